#include "X11fn.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t InternAtom(xcb_connection_t* AConnection, const char* AName)
{
    xcb_intern_atom_reply_t* Reply = xcb_intern_atom_reply(
        AConnection, xcb_intern_atom(AConnection, 0, uint16_t(std::strlen(AName)), AName), nullptr);
    const xcb_atom_t Atom = Reply ? Reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(Reply);
    return Atom;
}

} // namespace

xcb_connection_t* TX11fn::Connection()
{
    auto* App = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return App ? App->connection() : nullptr;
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
    const xcb_atom_t Atom = InternAtom(C, "_NET_ACTIVE_WINDOW");
    xcb_get_property_reply_t* Reply = xcb_get_property_reply(
        C, xcb_get_property(C, 0, RootWindow(), Atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    quint32 Result = 0;
    if (Reply && Reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(Reply) >= 4)
        Result = *static_cast<const quint32*>(xcb_get_property_value(Reply));
    std::free(Reply);
    return Result;
}

// --- provisional: to be completed
QList<quint32> TX11fn::ClientList() { return {}; }
bool TX11fn::IsWindow(quint32) { return false; }
bool TX11fn::IsWindowVisible(quint32) { return false; }
QString TX11fn::WindowClassName(quint32) { return {}; }
qint64 TX11fn::WindowPid(quint32) { return 0; }
QString TX11fn::WindowExePath(quint32) { return {}; }
bool TX11fn::SetAbove(quint32, bool) { return false; }
bool TX11fn::PostMessage(quint32, quint32, quint32, quint32) { return false; }
bool TX11fn::PointerLeftIsPrimary(bool&) { return false; }
void TX11MessageHub::Register(quint32, THandler) {}
void TX11MessageHub::Unregister(quint32) {}
