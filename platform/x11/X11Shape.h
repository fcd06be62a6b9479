#pragma once

#include <QList>
#include <QRect>
#include <QtGlobal>

// Window shapes through the X Shape extension. Rectangles are in window coordinates. Every function
// answers false or empty when the application does not run on X11 or the server lacks the extension.
class TX11Shape {
public:
    TX11Shape() = delete;

    static bool Available();
    // Where the window takes pointer input; clicks elsewhere go to what lies below. No rectangles: none.
    static bool SetInputRegion(quint32 AWindow, const QList<QRect>& ARects);
    // What of the window is shown at all.
    static bool SetBoundingRegion(quint32 AWindow, const QList<QRect>& ARects);
    // Back to the window's whole rectangle.
    static bool ResetInputRegion(quint32 AWindow);
    static bool ResetBoundingRegion(quint32 AWindow);
    static QList<QRect> InputRegion(quint32 AWindow);
    static QList<QRect> BoundingRegion(quint32 AWindow);
    // Whether a compositing manager owns the screen's _NET_WM_CM_S0 selection: without one, the
    // transparent pixels of a window would show black.
    static bool CompositorRunning();
};
