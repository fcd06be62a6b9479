#pragma once

#include <QRect>
#include <QtGlobal>

// The edges a bar docks at, in the system's order.
enum TAppBarEdge { abeLeft, abeTop, abeRight, abeBottom };

// A desktop application bar on X11: a dock window along an edge of a monitor whose strip the window
// manager keeps out of the work area (_NET_WM_STRUT_PARTIAL). The strip comes back when the window is
// unmapped or destroyed. Every function answers false or empty without X11.
class TX11AppBar {
public:
    TX11AppBar() = delete;

    // A dock window: the window manager reads the type when it maps the window, so set it before.
    static bool SetDockType(quint32 AWindow);
    // Reserves AThickness pixels along AEdge of AMonitor (root coordinates); 0 gives the strip back.
    static bool Reserve(quint32 AWindow, TAppBarEdge AEdge, const QRect& AMonitor, int AThickness);
    // The work area of the current desktop (_NET_WORKAREA); empty when the window manager keeps none.
    static QRect WorkArea();

    // Another program's window: moved and sized by way of the window manager (_NET_MOVERESIZE_WINDOW),
    // out of full screen first, since a window manager keeps a full-screen window on its monitor.
    static bool MoveWindow(quint32 AWindow, const QRect& AGeometry);
    // Back to full screen (_NET_WM_STATE_FULLSCREEN), on the monitor it is on.
    static bool SetFullScreen(quint32 AWindow, bool AFullScreen);
};
