#pragma once

#include <QtGlobal>

// Windows of ours that stay above every other top-level window, the active full-screen one included,
// without ever taking the focus. The window manager's "above" state cannot promise that: window managers
// let the active full-screen window cover it. So a kept window bypasses the window manager
// (override-redirect), and window managers stack their own windows below such windows. Should one put a
// window over it anyway, the kept window goes back just above that window, never to the very top, so
// menus and tool tips stay above it. While dialogs of the program's own (message boxes, file dialogs) are
// in front, with no other window over them, kept windows stand right below the lowest of them: the user
// must see and answer them; once another window comes over such a dialog, kept windows go back above it.
// A modal dialog of a kept window belongs to the whole program, so that the window manager keeps it above
// every window of the program. Only windows that a window manager handles are answered, so two keepers
// never fight each other, and the answers are rationed, so a window manager that insists cannot make them
// spin.
class TX11TopMost {
public:
    TX11TopMost() = delete;

    // Keeps the window on top, and on a kept window already shown puts it back above the managed windows.
    // Only a window that is not shown yet and asks for neither the focus nor a frame can bypass the window
    // manager: for any other, false, and it has only what the window manager gives ("above").
    static bool Keep(quint32 AWindow);
    // Stops keeping it; a window that is not shown goes back to the window manager.
    static void Release(quint32 AWindow);
    static bool IsKept(quint32 AWindow);
    // How often kept windows were put back over a window that had come above them.
    static int Restacks();
};
