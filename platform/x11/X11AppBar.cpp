#include "X11AppBar.h"

#include "X11Reply.h"
#include "X11fn.h"

#include <xcb/xcb.h>

namespace {

const xcb_screen_t* Screen(xcb_connection_t* AConnection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(AConnection)).data;
}

QList<quint32> Cardinals(xcb_connection_t* AConnection, quint32 AWindow, const char* AProperty,
                         quint32 ALongs)
{
    TReply<xcb_get_property_reply_t> Reply(xcb_get_property_reply(
        AConnection,
        xcb_get_property(AConnection, 0, AWindow, TX11fn::Atom(AProperty), XCB_ATOM_CARDINAL, 0, ALongs),
        nullptr));
    if (!Reply || Reply->format != 32)
        return {};
    const auto* Data = static_cast<const quint32*>(xcb_get_property_value(Reply.get()));
    return QList<quint32>(Data, Data + xcb_get_property_value_length(Reply.get()) / 4);
}

void SetCardinals(xcb_connection_t* AConnection, quint32 AWindow, const char* AProperty,
                  const QList<quint32>& AValues)
{
    xcb_change_property(AConnection, XCB_PROP_MODE_REPLACE, AWindow, TX11fn::Atom(AProperty),
                        XCB_ATOM_CARDINAL, 32, quint32(AValues.size()), AValues.constData());
}

} // namespace

bool TX11AppBar::SetDockType(quint32 AWindow)
{
    xcb_connection_t* C = TX11fn::Connection();
    if (!C || AWindow == 0)
        return false;
    const quint32 Dock = TX11fn::Atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(C, XCB_PROP_MODE_REPLACE, AWindow, TX11fn::Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                        32, 1, &Dock);
    xcb_flush(C);
    return true;
}

bool TX11AppBar::Reserve(quint32 AWindow, TAppBarEdge AEdge, const QRect& AMonitor, int AThickness)
{
    xcb_connection_t* C = TX11fn::Connection();
    if (!C || AWindow == 0)
        return false;
    // left, right, top, bottom, then the start and end of each along its edge; all measured from the
    // edges of the whole screen, so a monitor inside it adds its distance from them.
    QList<quint32> Strut(12, 0);
    if (AThickness > 0) {
        const xcb_screen_t* Root = Screen(C);
        const quint32 Thickness = quint32(AThickness);
        switch (AEdge) {
        case abeLeft:
            Strut[0] = quint32(AMonitor.left()) + Thickness;
            Strut[4] = quint32(AMonitor.top());
            Strut[5] = quint32(AMonitor.bottom());
            break;
        case abeRight:
            Strut[1] = Root->width_in_pixels - quint32(AMonitor.right() + 1) + Thickness;
            Strut[6] = quint32(AMonitor.top());
            Strut[7] = quint32(AMonitor.bottom());
            break;
        case abeTop:
            Strut[2] = quint32(AMonitor.top()) + Thickness;
            Strut[8] = quint32(AMonitor.left());
            Strut[9] = quint32(AMonitor.right());
            break;
        case abeBottom:
            Strut[3] = Root->height_in_pixels - quint32(AMonitor.bottom() + 1) + Thickness;
            Strut[10] = quint32(AMonitor.left());
            Strut[11] = quint32(AMonitor.right());
            break;
        }
    }
    SetCardinals(C, AWindow, "_NET_WM_STRUT_PARTIAL", Strut);
    // The older form, for window managers without the partial one.
    SetCardinals(C, AWindow, "_NET_WM_STRUT", Strut.mid(0, 4));
    xcb_flush(C);
    return true;
}

QRect TX11AppBar::WorkArea()
{
    xcb_connection_t* C = TX11fn::Connection();
    if (!C)
        return {};
    const QList<quint32> Desktop = Cardinals(C, TX11fn::RootWindow(), "_NET_CURRENT_DESKTOP", 1);
    const quint32 Index = Desktop.isEmpty() ? 0 : Desktop.first();
    // Four numbers for each desktop.
    const QList<quint32> Areas = Cardinals(C, TX11fn::RootWindow(), "_NET_WORKAREA", 4 * (Index + 1));
    if (Areas.size() < qsizetype(4 * (Index + 1)))
        return {};
    const qsizetype At = qsizetype(4 * Index);
    return QRect(int(Areas[At]), int(Areas[At + 1]), int(Areas[At + 2]), int(Areas[At + 3]));
}

bool TX11AppBar::MoveWindow(quint32 AWindow, const QRect& AGeometry)
{
    if (!TX11fn::IsWindow(AWindow))
        return false;
    if (TX11fn::HasWmState(AWindow, "_NET_WM_STATE_FULLSCREEN"))
        SetFullScreen(AWindow, false);
    // The geometry is the outer one, frame included; the window manager sizes the client. Frame extents
    // that change with the move (a full-screen window has none) are caught up with by the next move.
    QList<quint32> Frame = Cardinals(TX11fn::Connection(), AWindow, "_NET_FRAME_EXTENTS", 4);
    Frame.resize(4, 0);
    const QRect Client = AGeometry.adjusted(int(Frame[0]), int(Frame[2]), -int(Frame[1]), -int(Frame[3]));
    // North-west gravity: x and y place the frame's corner; x, y, width and height given; asked as a
    // pager (2) would.
    const quint32 Flags = 1 | 0xF00 | 2u << 12;
    return TX11fn::SendToWindowManager(AWindow, "_NET_MOVERESIZE_WINDOW",
                                       {Flags, quint32(AGeometry.x()), quint32(AGeometry.y()),
                                        quint32(qMax(1, Client.width())), quint32(qMax(1, Client.height()))});
}

bool TX11AppBar::SetFullScreen(quint32 AWindow, bool AFullScreen)
{
    if (!TX11fn::IsWindow(AWindow))
        return false;
    // Add (1) or remove (0) one state, asked as a pager.
    return TX11fn::SendToWindowManager(
        AWindow, "_NET_WM_STATE", {AFullScreen ? 1u : 0u, TX11fn::Atom("_NET_WM_STATE_FULLSCREEN"), 0, 2, 0});
}
