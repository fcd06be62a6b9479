#pragma once

#include <QtGlobal>

struct xcb_connection_t;

// Queries of the X11 desktop through the connection the application already has.
class TX11fn {
public:
    TX11fn() = delete;

    // Qt's xcb connection; null when the application does not run on X11.
    static xcb_connection_t* Connection();
    // The root window of the default screen; 0 without X11.
    static quint32 RootWindow();
    // The window the window manager names in _NET_ACTIVE_WINDOW; 0 when none or without X11.
    static quint32 ActiveWindow();
};
