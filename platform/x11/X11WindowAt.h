#pragma once

#include <QPoint>
#include <QtGlobal>

// What lies under a point of the screen. Only the server is asked, never the window's client, so a hung
// program cannot hold the caller up.
struct TX11WindowAt {
    // The top-level window: a frame of the window manager, or a window that has none.
    quint32 TopLevel = 0;
    // The program's window in it (the one with WM_STATE); 0 for a window the window manager does not manage.
    quint32 Client = 0;
    // The point is on the window manager's frame (border, title, grip), outside the client window.
    bool OnFrame = false;

    // In root coordinates; all 0 when nothing is there or there is no X11 display.
    static TX11WindowAt Find(QPoint APoint);
};
