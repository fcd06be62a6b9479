#include "X11fn.h"

#include "X11Reply.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QSysInfo>

#include <xcb/xcb.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char MessageAtomName[] = "_VELORA_MESSAGE";
// The third WM_STATE value (ICCCM 4.1.3.1).
const quint32 IconicState = 3;
// Enough for any property we read as a list; the server sends what there is.
const quint32 MaxLongs = 0x10000;

xcb_atom_t InternAtom(xcb_connection_t* AConnection, const char* AName)
{
    TReply<xcb_intern_atom_reply_t> Reply(xcb_intern_atom_reply(
        AConnection, xcb_intern_atom(AConnection, 0, uint16_t(std::strlen(AName)), AName), nullptr));
    return Reply ? Reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Errors are taken here so that a window that vanished does not reach Qt's error log.
TReply<xcb_get_property_reply_t> GetProperty(xcb_connection_t* AConnection, quint32 AWindow,
                                             xcb_atom_t AProperty, xcb_atom_t AType, quint32 ALongs)
{
    xcb_generic_error_t* Error = nullptr;
    TReply<xcb_get_property_reply_t> Reply(xcb_get_property_reply(
        AConnection, xcb_get_property(AConnection, 0, AWindow, AProperty, AType, 0, ALongs), &Error));
    std::free(Error);
    return Reply;
}

TReply<xcb_get_window_attributes_reply_t> Attributes(xcb_connection_t* AConnection, quint32 AWindow)
{
    if (!AConnection || AWindow == 0)
        return nullptr;
    xcb_generic_error_t* Error = nullptr;
    TReply<xcb_get_window_attributes_reply_t> Reply(xcb_get_window_attributes_reply(
        AConnection, xcb_get_window_attributes(AConnection, AWindow), &Error));
    std::free(Error);
    return Reply;
}

QList<quint32> Values32(const xcb_get_property_reply_t* AReply)
{
    if (!AReply || AReply->format != 32)
        return {};
    const auto* Data = static_cast<const quint32*>(xcb_get_property_value(AReply));
    return QList<quint32>(Data, Data + xcb_get_property_value_length(AReply) / 4);
}

QByteArray Bytes(const xcb_get_property_reply_t* AReply)
{
    if (!AReply || AReply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(AReply)),
                      xcb_get_property_value_length(AReply));
}

// A window manager sets WM_STATE while it manages a window; a withdrawn window has none (or 0).
bool IsManaged(xcb_connection_t* AConnection, quint32 AWindow)
{
    const xcb_atom_t WmState = InternAtom(AConnection, "WM_STATE");
    const QList<quint32> State = Values32(GetProperty(AConnection, AWindow, WmState, WmState, 2).get());
    return !State.isEmpty() && State.first() != 0;
}

// The window manager only reads the property when it maps a window; afterwards it owns it.
void ChangeStateProperty(xcb_connection_t* AConnection, quint32 AWindow, xcb_atom_t AState, bool AAdd)
{
    const xcb_atom_t Property = InternAtom(AConnection, "_NET_WM_STATE");
    QList<quint32> States =
        Values32(GetProperty(AConnection, AWindow, Property, XCB_ATOM_ATOM, MaxLongs).get());
    States.removeAll(AState);
    if (AAdd)
        States.append(AState);
    if (States.isEmpty())
        xcb_delete_property(AConnection, AWindow, Property);
    else
        xcb_change_property(AConnection, XCB_PROP_MODE_REPLACE, AWindow, Property, XCB_ATOM_ATOM, 32,
                            quint32(States.size()), States.constData());
}

void SendToRoot(xcb_connection_t* AConnection, quint32 AWindow, xcb_atom_t AType, const quint32 (&AData)[5])
{
    xcb_client_message_event_t Event{};
    Event.response_type = XCB_CLIENT_MESSAGE;
    Event.format = 32;
    Event.window = AWindow;
    Event.type = AType;
    std::memcpy(Event.data.data32, AData, sizeof(AData));
    xcb_send_event(AConnection, 0, TX11fn::RootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&Event));
}

// The connection that a thread has of its own (TX11ThreadConnection), if any.
struct TThreadConnection {
    bool Set = false;
    xcb_connection_t* Connection = nullptr;
};
thread_local TThreadConnection ThreadConnection;

} // namespace

xcb_connection_t* TX11fn::Connection()
{
    if (ThreadConnection.Set)
        return ThreadConnection.Connection;
    if (auto* Gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        auto* App = Gui->nativeInterface<QNativeInterface::QX11Application>();
        return App ? App->connection() : nullptr;
    }
    // Before the application exists (a later start handing over its arguments) we talk to the
    // display on a connection of our own, kept for the rest of the process.
    static xcb_connection_t* const Own = [] {
        xcb_connection_t* C = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(C)) {
            xcb_disconnect(C);
            return static_cast<xcb_connection_t*>(nullptr);
        }
        return C;
    }();
    return Own;
}

quint32 TX11fn::RootWindow()
{
    xcb_connection_t* C = Connection();
    if (!C)
        return 0;
    const xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(C)).data;
    return Screen ? Screen->root : 0;
}

quint32 TX11fn::ActiveWindow()
{
    xcb_connection_t* C = Connection();
    if (!C)
        return 0;
    const QList<quint32> Active =
        Values32(GetProperty(C, RootWindow(), InternAtom(C, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1).get());
    return Active.isEmpty() ? 0 : Active.first();
}

QList<quint32> TX11fn::ClientList()
{
    xcb_connection_t* C = Connection();
    if (!C)
        return {};
    return Values32(
        GetProperty(C, RootWindow(), InternAtom(C, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, MaxLongs).get());
}

bool TX11fn::IsWindow(quint32 AWindow)
{
    return bool(Attributes(Connection(), AWindow));
}

bool TX11fn::IsWindowVisible(quint32 AWindow)
{
    const auto Reply = Attributes(Connection(), AWindow);
    return Reply && Reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool TX11fn::IsIconic(quint32 AWindow)
{
    xcb_connection_t* C = Connection();
    if (!C || AWindow == 0)
        return false;
    const xcb_atom_t WmState = InternAtom(C, "WM_STATE");
    const QList<quint32> State = Values32(GetProperty(C, AWindow, WmState, WmState, 2).get());
    return !State.isEmpty() && State.first() == IconicState;
}

QString TX11fn::WindowClassName(quint32 AWindow)
{
    xcb_connection_t* C = Connection();
    if (!C || AWindow == 0)
        return {};
    // "instance\0class\0"; a value without its second string has no class.
    const QByteArray Value = Bytes(GetProperty(C, AWindow, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 1024).get());
    const qsizetype Split = Value.indexOf('\0');
    if (Split < 0)
        return {};
    const QByteArray Class = Value.mid(Split + 1);
    const qsizetype End = Class.indexOf('\0');
    return QString::fromUtf8(End < 0 ? Class : Class.left(End));
}

qint64 TX11fn::WindowPid(quint32 AWindow)
{
    xcb_connection_t* C = Connection();
    if (!C || AWindow == 0)
        return 0;
    const QList<quint32> Pid =
        Values32(GetProperty(C, AWindow, InternAtom(C, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 1).get());
    return Pid.isEmpty() ? 0 : qint64(Pid.first());
}

QString TX11fn::WindowExePath(quint32 AWindow)
{
    const qint64 Pid = WindowPid(AWindow);
    if (Pid <= 0)
        return {};
    // The process id of a client on another machine would name an unrelated local process.
    const QByteArray Machine =
        Bytes(GetProperty(Connection(), AWindow, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 256).get());
    if (!Machine.isEmpty() && QString::fromUtf8(Machine) != QSysInfo::machineHostName())
        return {};
    const QByteArray Link = "/proc/" + QByteArray::number(Pid) + "/exe";
    char Target[PATH_MAX];
    const ssize_t Length = ::readlink(Link.constData(), Target, sizeof(Target));
    if (Length <= 0 || Length >= ssize_t(sizeof(Target)))
        return {};
    return QString::fromLocal8Bit(Target, Length);
}

bool TX11fn::SetAbove(quint32 AWindow, bool AAbove)
{
    xcb_connection_t* C = Connection();
    if (!C || !IsWindow(AWindow))
        return false;
    const xcb_atom_t Above = InternAtom(C, "_NET_WM_STATE_ABOVE");
    if (!IsManaged(C, AWindow))
        ChangeStateProperty(C, AWindow, Above, AAbove);
    // Action add (1) or remove (0), one property, source indication 1: a normal application.
    SendToRoot(C, AWindow, InternAtom(C, "_NET_WM_STATE"), {AAbove ? 1u : 0u, Above, 0, 1, 0});
    if (AAbove) {
        // Redirected to the window manager as a restack request, which raises without focusing.
        const quint32 StackMode = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(C, AWindow, XCB_CONFIG_WINDOW_STACK_MODE, &StackMode);
    }
    xcb_flush(C);
    return true;
}

bool TX11fn::IsAbove(quint32 AWindow)
{
    xcb_connection_t* C = Connection();
    if (!C || AWindow == 0)
        return false;
    const QList<quint32> States =
        Values32(GetProperty(C, AWindow, InternAtom(C, "_NET_WM_STATE"), XCB_ATOM_ATOM, MaxLongs).get());
    return States.contains(InternAtom(C, "_NET_WM_STATE_ABOVE"));
}

bool TX11fn::IsOverrideRedirect(quint32 AWindow)
{
    const auto Reply = Attributes(Connection(), AWindow);
    return Reply && Reply->override_redirect;
}

bool TX11fn::SetOverrideRedirect(quint32 AWindow, bool AValue)
{
    xcb_connection_t* C = Connection();
    if (!C || AWindow == 0)
        return false;
    const quint32 Value = AValue ? 1 : 0;
    TReply<xcb_generic_error_t> Error(xcb_request_check(
        C, xcb_change_window_attributes_checked(C, AWindow, XCB_CW_OVERRIDE_REDIRECT, &Value)));
    return !Error;
}

bool TX11fn::AcceptsFocus(quint32 AWindow)
{
    xcb_connection_t* C = Connection();
    if (!C || AWindow == 0)
        return false;
    // flags, input, ...: the input field counts when the first flag bit says it is there.
    const QList<quint32> Hints =
        Values32(GetProperty(C, AWindow, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 2).get());
    return Hints.size() < 2 || !(Hints[0] & 1) || Hints[1] != 0;
}

bool TX11fn::WantsFrame(quint32 AWindow)
{
    xcb_connection_t* C = Connection();
    if (!C || AWindow == 0)
        return false;
    const xcb_atom_t Motif = InternAtom(C, "_MOTIF_WM_HINTS");
    // flags, functions, decorations, ...: the decorations count when flag bit 2 says they are there.
    const QList<quint32> Hints = Values32(GetProperty(C, AWindow, Motif, Motif, 3).get());
    return Hints.size() < 3 || !(Hints[0] & 2) || Hints[2] != 0;
}

bool TX11fn::SetSkipTaskbar(quint32 AWindow)
{
    xcb_connection_t* C = Connection();
    if (!C || !IsWindow(AWindow))
        return false;
    const xcb_atom_t Taskbar = InternAtom(C, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t Pager = InternAtom(C, "_NET_WM_STATE_SKIP_PAGER");
    if (!IsManaged(C, AWindow)) {
        ChangeStateProperty(C, AWindow, Taskbar, true);
        ChangeStateProperty(C, AWindow, Pager, true);
    }
    SendToRoot(C, AWindow, InternAtom(C, "_NET_WM_STATE"), {1u, Taskbar, Pager, 1, 0});
    xcb_flush(C);
    return true;
}

bool TX11fn::ActivateWindow(quint32 AWindow)
{
    xcb_connection_t* C = Connection();
    if (!C || AWindow == 0)
        return false;
    // Source 2: a pager, which window managers obey without focus-stealing checks.
    SendToRoot(C, AWindow, InternAtom(C, "_NET_ACTIVE_WINDOW"), {2u, XCB_CURRENT_TIME, 0, 0, 0});
    xcb_flush(C);
    return true;
}

bool TX11fn::HasWmState(quint32 AWindow, const char* AStateName)
{
    xcb_connection_t* C = Connection();
    if (!C || AWindow == 0)
        return false;
    const QList<quint32> States =
        Values32(GetProperty(C, AWindow, InternAtom(C, "_NET_WM_STATE"), XCB_ATOM_ATOM, MaxLongs).get());
    return States.contains(InternAtom(C, AStateName));
}

quint32 TX11fn::Atom(const char* AName)
{
    xcb_connection_t* C = Connection();
    return C ? InternAtom(C, AName) : 0;
}

bool TX11fn::SendToWindowManager(quint32 AWindow, const char* AType, const quint32 (&AData)[5])
{
    xcb_connection_t* C = Connection();
    if (!C || AWindow == 0)
        return false;
    SendToRoot(C, AWindow, InternAtom(C, AType), AData);
    xcb_flush(C);
    return true;
}

quint32 TX11fn::TransientFor(quint32 AWindow)
{
    xcb_connection_t* C = Connection();
    if (!C || AWindow == 0)
        return 0;
    const QList<quint32> Owner =
        Values32(GetProperty(C, AWindow, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1).get());
    return Owner.isEmpty() ? 0 : Owner.first();
}

bool TX11fn::SetTransientFor(quint32 AWindow, quint32 AOwner)
{
    xcb_connection_t* C = Connection();
    if (!C || AWindow == 0 || TransientFor(AWindow) == AOwner)
        return false;
    if (AOwner == 0)
        xcb_delete_property(C, AWindow, XCB_ATOM_WM_TRANSIENT_FOR);
    else
        xcb_change_property(C, XCB_PROP_MODE_REPLACE, AWindow, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                            1, &AOwner);
    xcb_flush(C);
    return true;
}

bool TX11fn::ShowingDesktop()
{
    xcb_connection_t* C = Connection();
    if (!C)
        return false;
    const QList<quint32> Value = Values32(
        GetProperty(C, RootWindow(), InternAtom(C, "_NET_SHOWING_DESKTOP"), XCB_ATOM_CARDINAL, 1).get());
    return !Value.isEmpty() && Value.first() != 0;
}

bool TX11fn::SetShowingDesktop(bool AShowing)
{
    xcb_connection_t* C = Connection();
    if (!C)
        return false;
    SendToRoot(C, RootWindow(), InternAtom(C, "_NET_SHOWING_DESKTOP"), {AShowing ? 1u : 0u, 0, 0, 0, 0});
    xcb_flush(C);
    return true;
}

bool TX11fn::PostMessage(quint32 AWindow, quint32 AMessage, quint32 AWParam, quint32 ALParam)
{
    xcb_connection_t* C = Connection();
    if (!C || AWindow == 0)
        return false;
    xcb_client_message_event_t Event{};
    Event.response_type = XCB_CLIENT_MESSAGE;
    Event.format = 32;
    Event.window = AWindow;
    Event.type = InternAtom(C, MessageAtomName);
    Event.data.data32[0] = AMessage;
    Event.data.data32[1] = AWParam;
    Event.data.data32[2] = ALParam;
    // With no event mask the server hands the event to the client that created the window.
    xcb_generic_error_t* Error =
        xcb_request_check(C, xcb_send_event_checked(C, 0, AWindow, XCB_EVENT_MASK_NO_EVENT,
                                                    reinterpret_cast<const char*>(&Event)));
    const bool Sent = !Error;
    std::free(Error);
    return Sent;
}

bool TX11fn::PointerLeftIsPrimary(bool& ALeftIsPrimary)
{
    xcb_connection_t* C = Connection();
    if (!C)
        return false;
    TReply<xcb_get_pointer_mapping_reply_t> Reply(
        xcb_get_pointer_mapping_reply(C, xcb_get_pointer_mapping(C), nullptr));
    if (!Reply || xcb_get_pointer_mapping_map_length(Reply.get()) < 1)
        return false;
    // Swapped buttons map the first physical button to logical button 3.
    ALeftIsPrimary = xcb_get_pointer_mapping_map(Reply.get())[0] != 3;
    return true;
}

quint32 TX11fn::CreateMessageWindow(quint32 AParent, const QString& AClassName)
{
    xcb_connection_t* C = Connection();
    if (!C)
        return 0;
    const quint32 Window = xcb_generate_id(C);
    xcb_generic_error_t* Error = xcb_request_check(
        C, xcb_create_window_checked(C, XCB_COPY_FROM_PARENT, Window, AParent ? AParent : RootWindow(), 0, 0,
                                     1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr));
    if (Error) {
        std::free(Error);
        return 0;
    }
    const QByteArray Name = AClassName.toUtf8();
    const QByteArray Class = Name + '\0' + Name + '\0';
    xcb_change_property(C, XCB_PROP_MODE_REPLACE, Window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        quint32(Class.size()), Class.constData());
    xcb_flush(C);
    return Window;
}

void TX11fn::DestroyWindow(quint32 AWindow)
{
    xcb_connection_t* C = Connection();
    if (!C || AWindow == 0)
        return;
    TX11MessageHub::Unregister(AWindow);
    xcb_generic_error_t* Error = xcb_request_check(C, xcb_destroy_window_checked(C, AWindow));
    std::free(Error);
}

namespace {

QHash<quint32, TX11MessageHub::THandler>& Handlers()
{
    static QHash<quint32, TX11MessageHub::THandler> Map;
    return Map;
}

// A child of the application object, so a new application gets a new filter.
class TMessageFilter : public QObject, public QAbstractNativeEventFilter {
public:
    TMessageFilter(xcb_atom_t AAtom, QObject* AParent) : QObject(AParent), FAtom(AAtom) {}

    bool nativeEventFilter(const QByteArray& AEventType, void* AMessage, qintptr*) override
    {
        if (AEventType != "xcb_generic_event_t")
            return false;
        const auto* Event = static_cast<const xcb_generic_event_t*>(AMessage);
        if ((Event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* Message = reinterpret_cast<const xcb_client_message_event_t*>(Event);
        if (Message->type != FAtom || Message->format != 32)
            return false;
        const auto Found = Handlers().constFind(Message->window);
        if (Found != Handlers().constEnd()) {
            // A copy: the handler may unregister itself.
            const TX11MessageHub::THandler Handler = Found.value();
            Handler(Message->data.data32[0], Message->data.data32[1], Message->data.data32[2]);
        }
        return true;
    }

private:
    xcb_atom_t FAtom;
};

void EnsureFilter()
{
    static QPointer<TMessageFilter> Filter;
    xcb_connection_t* C = TX11fn::Connection();
    if (Filter || !C)
        return;
    Filter = new TMessageFilter(InternAtom(C, MessageAtomName), QCoreApplication::instance());
    QCoreApplication::instance()->installNativeEventFilter(Filter);
}

} // namespace

void TX11MessageHub::Register(quint32 AWindow, THandler AHandler)
{
    if (AWindow == 0 || !AHandler) {
        Unregister(AWindow);
        return;
    }
    EnsureFilter();
    Handlers().insert(AWindow, std::move(AHandler));
}

void TX11MessageHub::Unregister(quint32 AWindow)
{
    Handlers().remove(AWindow);
}

TX11ThreadConnection::TX11ThreadConnection()
{
    xcb_connection_t* C = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(C))
        xcb_disconnect(C);
    else
        FConnection = C;
    ThreadConnection = {true, FConnection};
}

TX11ThreadConnection::~TX11ThreadConnection()
{
    ThreadConnection = {};
    if (FConnection)
        xcb_disconnect(FConnection);
}

void TX11ThreadConnection::Interrupt()
{
    // The socket's end wakes a thread waiting for a reply; xcb then fails the connection for good.
    if (FConnection)
        ::shutdown(xcb_get_file_descriptor(FConnection), SHUT_RDWR);
}
