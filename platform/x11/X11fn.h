#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

struct xcb_connection_t;

// Queries and requests on the X11 desktop through the connection the application already has.
// Every function answers 0, false or empty when the application does not run on X11.
class TX11fn {
public:
    TX11fn() = delete;

    // Qt's xcb connection; before the application exists, a connection of our own to $DISPLAY.
    // Null without an X display or when the application runs on another platform.
    static xcb_connection_t* Connection();
    // The root window of the default screen.
    static quint32 RootWindow();
    // The window the window manager names in _NET_ACTIVE_WINDOW.
    static quint32 ActiveWindow();
    // The managed top-level windows (_NET_CLIENT_LIST), in the window manager's order.
    static QList<quint32> ClientList();
    static bool IsWindow(quint32 AWindow);
    static bool IsWindowVisible(quint32 AWindow);
    // Minimised: the window manager keeps it unmapped in the iconic WM_STATE.
    static bool IsIconic(quint32 AWindow);
    // The class part of WM_CLASS.
    static QString WindowClassName(quint32 AWindow);
    // The owning process through _NET_WM_PID; 0 when unknown.
    static qint64 WindowPid(quint32 AWindow);
    // The owning process's executable through /proc/PID/exe; empty for a window of another machine.
    static QString WindowExePath(quint32 AWindow);
    // Sets or clears _NET_WM_STATE_ABOVE and restacks, without activating the window.
    static bool SetAbove(quint32 AWindow, bool AAbove);
    // Whether _NET_WM_STATE holds _NET_WM_STATE_ABOVE.
    static bool IsAbove(quint32 AWindow);
    // Whether the window bypasses the window manager (override-redirect).
    static bool IsOverrideRedirect(quint32 AWindow);
    // The window manager looks at it when the window is mapped, so it counts from the next show.
    static bool SetOverrideRedirect(quint32 AWindow, bool AValue);
    // Whether the window asks the window manager for the keyboard focus (WM_HINTS; yes without hints).
    static bool AcceptsFocus(quint32 AWindow);
    // Whether the window asks the window manager for a frame (_MOTIF_WM_HINTS; yes without hints).
    static bool WantsFrame(quint32 AWindow);
    // Keeps the window off the task bar and the pager (_NET_WM_STATE_SKIP_TASKBAR, _SKIP_PAGER).
    static bool SetSkipTaskbar(quint32 AWindow);
    // Asks the window manager to activate the window and raise it (_NET_ACTIVE_WINDOW, as a pager would).
    static bool ActivateWindow(quint32 AWindow);
    // Whether _NET_WM_STATE holds the named state, e.g. "_NET_WM_STATE_SKIP_TASKBAR".
    static bool HasWmState(quint32 AWindow, const char* AStateName);
    // The atom of the name, made when the server does not know it yet; 0 without X11.
    static quint32 Atom(const char* AName);
    // A request about AWindow to the window manager: a ClientMessage of the type to the root window.
    static bool SendToWindowManager(quint32 AWindow, const char* AType, const quint32 (&AData)[5]);
    // The owner window of a window (WM_TRANSIENT_FOR); 0 without one.
    static quint32 TransientFor(quint32 AWindow);
    // Writes the owner only when it differs, since the window manager restacks the window on every
    // write; 0 removes it. True when something was written.
    static bool SetTransientFor(quint32 AWindow, quint32 AOwner);
    // The desktop-showing mode of the window manager (_NET_SHOWING_DESKTOP).
    static bool ShowingDesktop();
    static bool SetShowingDesktop(bool AShowing);
    // Posts a message to a window of ours in this or another process (a ClientMessage).
    static bool PostMessage(quint32 AWindow, quint32 AMessage, quint32 AWParam = 0, quint32 ALParam = 0);
    // Whether the left button is the primary one, from the X pointer mapping; false without X11.
    static bool PointerLeftIsPrimary(bool& ALeftIsPrimary);

    // An unmapped input-only window that only receives messages; its WM_CLASS is AClassName twice.
    // A child of AParent, or of the root window when AParent is 0; 0 when it cannot be created.
    static quint32 CreateMessageWindow(quint32 AParent, const QString& AClassName);
    static void DestroyWindow(quint32 AWindow);
};

// A connection of the calling thread's own to $DISPLAY, which TX11fn's functions use on that thread while
// the object lives (none at all when the display cannot be reached): a worker asking the display waits for
// the display alone, never for the application's connection or the main thread. Made and dropped on the
// thread it serves.
class TX11ThreadConnection {
public:
    TX11ThreadConnection();
    ~TX11ThreadConnection();
    TX11ThreadConnection(const TX11ThreadConnection&) = delete;
    TX11ThreadConnection& operator=(const TX11ThreadConnection&) = delete;

    bool Connected() const { return FConnection != nullptr; }
    // From any thread: whatever the connection's thread waits for from the display fails at once, and so
    // does every later request.
    void Interrupt();

private:
    xcb_connection_t* FConnection = nullptr;
};

// Delivers messages posted with TX11fn::PostMessage to handlers registered per window.
class TX11MessageHub {
public:
    using THandler = std::function<void(quint32 AMessage, quint32 AWParam, quint32 ALParam)>;

    TX11MessageHub() = delete;

    // Must be called on the main thread; handlers run there.
    static void Register(quint32 AWindow, THandler AHandler);
    static void Unregister(quint32 AWindow);
};
