#include "X11TopMost.h"

#include "X11Reply.h"
#include "X11fn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

namespace {

// A window manager that keeps putting its window back over a kept one gets at most this many answers a
// second: the two never spin.
constexpr int RestacksPerSecond = 10;

int RestackCount = 0;

// The window straight under the root that holds AWindow: the window manager's frame, or the window itself.
xcb_window_t TopLevelOf(xcb_connection_t* C, xcb_window_t AWindow)
{
    const xcb_window_t Root = TX11fn::RootWindow();
    for (xcb_window_t Window = AWindow;;) {
        TReply<xcb_query_tree_reply_t> Tree(xcb_query_tree_reply(C, xcb_query_tree(C, Window), nullptr));
        if (!Tree)
            return XCB_NONE;
        if (Tree->parent == Root || Tree->parent == XCB_NONE)
            return Window;
        Window = Tree->parent;
    }
}

// The program's own dialogs, message boxes and file dialogs: the user must see and answer them, so kept
// windows stand below them.
QSet<xcb_window_t> OwnDialogs(xcb_connection_t* C)
{
    QSet<xcb_window_t> Result;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return Result;
    for (const QWindow* Window : QGuiApplication::topLevelWindows()) {
        const bool Dialog = Window->type() == Qt::Dialog || Window->modality() != Qt::NonModal;
        if (Dialog && Window->isVisible() && Window->handle())
            if (const xcb_window_t Top = TopLevelOf(C, xcb_window_t(Window->winId())); Top != XCB_NONE)
                Result.insert(Top);
    }
    return Result;
}

// A modal dialog of a kept window (which the window manager does not see) or of no window holds up the whole
// program: as a transient of the program's group, WM_TRANSIENT_FOR the root window, it stays above every
// window of the program, also above one that the user clicks meanwhile.
void TieModalDialogsToTheProgram()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    for (const QWindow* Window : QGuiApplication::topLevelWindows()) {
        if (Window->modality() == Qt::NonModal || !Window->isVisible() || !Window->handle())
            continue;
        const QWindow* Owner = Window->transientParent();
        if (Owner && Owner->handle() && !TX11fn::IsOverrideRedirect(quint32(Owner->winId())))
            continue;
        TX11fn::SetTransientFor(quint32(Window->winId()), TX11fn::RootWindow());
    }
}

// Puts AWindow right above the highest managed window or, while dialogs of the program's own are in front,
// right below the lowest of them; true when it had to move. A dialog is in front while no other managed
// window lies over it: one that another window covers is no reason to stay low, the user cannot see it
// there either. Windows that bypass the window manager (menus, tool tips, other kept windows) stay where
// they are.
bool StackAboveManaged(quint32 AWindow)
{
    xcb_connection_t* C = TX11fn::Connection();
    if (!C)
        return false;
    const QSet<xcb_window_t> Dialogs = OwnDialogs(C);
    TReply<xcb_query_tree_reply_t> Tree(
        xcb_query_tree_reply(C, xcb_query_tree(C, TX11fn::RootWindow()), nullptr));
    if (!Tree)
        return false;
    const xcb_window_t* Children = xcb_query_tree_children(Tree.get()); // bottom to top
    const int Count = xcb_query_tree_children_length(Tree.get());
    const int Own = int(std::find(Children, Children + Count, AWindow) - Children);
    if (Own == Count)
        return false; // inside a window manager's frame: the window manager stacks it
    std::vector<xcb_get_window_attributes_cookie_t> Attributes;
    std::vector<xcb_get_geometry_cookie_t> Geometries;
    for (int I = 0; I < Count; ++I) {
        Attributes.push_back(xcb_get_window_attributes(C, Children[I]));
        Geometries.push_back(xcb_get_geometry(C, Children[I]));
    }
    struct TShown {
        int Index;
        bool Dialog;
        QRect Rect;
    };
    std::vector<TShown> Shown; // the managed windows and the dialogs, bottom to top
    for (int I = 0; I < Count; ++I) {
        xcb_generic_error_t* Error = nullptr;
        TReply<xcb_get_window_attributes_reply_t> Reply(
            xcb_get_window_attributes_reply(C, Attributes[size_t(I)], &Error));
        std::free(Error);
        TReply<xcb_get_geometry_reply_t> Geometry(xcb_get_geometry_reply(C, Geometries[size_t(I)], &Error));
        std::free(Error);
        if (!Reply || !Geometry || Reply->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const bool Dialog = Dialogs.contains(Children[I]);
        if (Dialog || !Reply->override_redirect)
            Shown.push_back({I, Dialog,
                             QRect(Geometry->x, Geometry->y, Geometry->width + 2 * Geometry->border_width,
                                   Geometry->height + 2 * Geometry->border_width)});
    }
    // The user must see and answer the program's questions in front: they come before any other window.
    int Limit = Count;
    for (auto Dialog = Shown.begin(); Dialog != Shown.end() && Limit == Count; ++Dialog)
        if (Dialog->Dialog && std::none_of(Dialog + 1, Shown.end(), [&](const TShown& AOver) {
                return !AOver.Dialog && AOver.Rect.intersects(Dialog->Rect);
            }))
            Limit = Dialog->Index;
    int Highest = -1;
    for (const TShown& Window : Shown)
        if (!Window.Dialog && Window.Index < Limit)
            Highest = Window.Index;
    if (Own > Highest && Own < Limit)
        return false;
    if (Limit == Count && Highest < 0)
        return false;
    // Not redirected to the window manager: the window bypasses it.
    const quint32 Values[] = {Limit < Count ? Children[Limit] : Children[Highest],
                              quint32(Limit < Count ? XCB_STACK_MODE_BELOW : XCB_STACK_MODE_ABOVE)};
    xcb_configure_window(C, AWindow, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, Values);
    xcb_flush(C);
    ++RestackCount;
    return true;
}

// The window whose stacking the event reports, or none. Whether it went over a kept window is for the
// check to find out: an event tells neither the whole stacking nor whether a window still bypasses the
// window manager.
xcb_window_t Restacked(const xcb_generic_event_t* AEvent)
{
    switch (AEvent->response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY:
        return reinterpret_cast<const xcb_configure_notify_event_t*>(AEvent)->window;
    case XCB_MAP_NOTIFY:
        return reinterpret_cast<const xcb_map_notify_event_t*>(AEvent)->window;
    case XCB_UNMAP_NOTIFY: // a window that went may leave a dialog in front again
        return reinterpret_cast<const xcb_unmap_notify_event_t*>(AEvent)->window;
    case XCB_REPARENT_NOTIFY:
        return reinterpret_cast<const xcb_reparent_notify_event_t*>(AEvent)->window;
    case XCB_CIRCULATE_NOTIFY:
        return reinterpret_cast<const xcb_circulate_notify_event_t*>(AEvent)->window;
    default:
        return XCB_NONE;
    }
}

// Watches the stacking of the top-level windows on a connection of its own, so that Qt's event mask on
// the root window stays as Qt set it. A child of the application object: it goes with the application.
class TStackWatcher : public QObject {
public:
    explicit TStackWatcher(QObject* AParent) : QObject(AParent)
    {
        FCheck.setSingleShot(true);
        connect(&FCheck, &QTimer::timeout, this, &TStackWatcher::Check);
        FConnection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(FConnection))
            return;
        const quint32 Mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, TX11fn::RootWindow(), XCB_CW_EVENT_MASK, &Mask);
        xcb_flush(FConnection);
        FNotifier = new QSocketNotifier(xcb_get_file_descriptor(FConnection), QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, &TStackWatcher::ReadEvents);
    }
    ~TStackWatcher() override { xcb_disconnect(FConnection); }

    QSet<quint32> Windows;
    // The windows whose override-redirect we set, and so may clear again.
    QSet<quint32> Bypassed;

private:
    void ReadEvents()
    {
        bool Covered = false;
        while (xcb_generic_event_t* Event = xcb_poll_for_event(FConnection)) {
            if ((Event->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
                const quint32 Gone = reinterpret_cast<xcb_destroy_notify_event_t*>(Event)->window;
                Windows.remove(Gone);
                Bypassed.remove(Gone);
            }
            // The kept windows' own moves, ours among them, call for nothing.
            const xcb_window_t Window = Restacked(Event);
            Covered = Covered || (Window != XCB_NONE && !Windows.contains(Window));
            std::free(Event);
        }
        if (xcb_connection_has_error(FConnection))
            FNotifier->setEnabled(false);
        // A burst of events (a window dragged about) makes one check.
        if (Covered && !FCheck.isActive())
            FCheck.start(0);
    }

    void Check()
    {
        TieModalDialogsToTheProgram();
        if (!FBudgetClock.isValid() || FBudgetClock.elapsed() >= 1000) {
            FBudgetClock.start();
            FBudgetUsed = 0;
        }
        if (FBudgetUsed >= RestacksPerSecond) {
            FCheck.start(int(1000 - FBudgetClock.elapsed()));
            return;
        }
        for (const quint32 Window : std::as_const(Windows))
            if (TX11fn::IsWindowVisible(Window) && StackAboveManaged(Window))
                ++FBudgetUsed;
    }

    xcb_connection_t* FConnection = nullptr;
    QSocketNotifier* FNotifier = nullptr;
    QTimer FCheck;
    QElapsedTimer FBudgetClock;
    int FBudgetUsed = 0;
};

TStackWatcher* Watcher(bool ACreate)
{
    static QPointer<TStackWatcher> Instance;
    if (!Instance && ACreate && QCoreApplication::instance())
        Instance = new TStackWatcher(QCoreApplication::instance());
    return Instance;
}

} // namespace

bool TX11TopMost::Keep(quint32 AWindow)
{
    xcb_connection_t* C = TX11fn::Connection();
    if (!C || AWindow == 0)
        return false;
    xcb_generic_error_t* Error = nullptr;
    TReply<xcb_get_window_attributes_reply_t> Attributes(
        xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, AWindow), &Error));
    std::free(Error);
    TStackWatcher* Keeper = Watcher(true);
    if (!Attributes || !Keeper)
        return false;
    const bool Shown = Attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    if (!Attributes->override_redirect) {
        // Bypassing the window manager costs only the focus and the frame that it would give.
        if (Shown || TX11fn::AcceptsFocus(AWindow) || TX11fn::WantsFrame(AWindow) ||
            !TX11fn::SetOverrideRedirect(AWindow, true))
            return false;
        Keeper->Bypassed.insert(AWindow);
    }
    Keeper->Windows.insert(AWindow);
    if (Shown)
        StackAboveManaged(AWindow);
    else
        TX11fn::SetAbove(AWindow, true); // the state for those who ask; a window being shown goes on top
    return true;
}

void TX11TopMost::Release(quint32 AWindow)
{
    TStackWatcher* Keeper = Watcher(false);
    if (!Keeper || !Keeper->Windows.remove(AWindow))
        return;
    if (Keeper->Bypassed.contains(AWindow) && !TX11fn::IsWindowVisible(AWindow) &&
        TX11fn::SetOverrideRedirect(AWindow, false))
        Keeper->Bypassed.remove(AWindow);
}

bool TX11TopMost::IsKept(quint32 AWindow)
{
    const TStackWatcher* Keeper = Watcher(false);
    return Keeper && Keeper->Windows.contains(AWindow);
}

int TX11TopMost::Restacks()
{
    return RestackCount;
}
