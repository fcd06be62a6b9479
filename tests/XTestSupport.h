#pragma once

#include "TestSupport.h"
#include "X11Shape.h"
#include "X11XTest.h"
#include "X11fn.h"

#include <QApplication>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

// Real input for tests on the test desktop: XTest events go through the X server and the window manager
// exactly as the user's would.

// The root position of a point of a widget, asked from the server rather than from Qt.
inline QPoint RootPosition(QWidget* AWidget, QPoint ALocal)
{
    xcb_connection_t* C = TX11fn::Connection();
    const QPoint InWindow = AWidget->mapTo(AWidget->window(), ALocal);
    auto* Reply = xcb_translate_coordinates_reply(
        C,
        xcb_translate_coordinates(C, xcb_window_t(AWidget->window()->winId()), TX11fn::RootWindow(),
                                  int16_t(InWindow.x()), int16_t(InWindow.y())),
        nullptr);
    const QPoint Result = Reply ? QPoint(Reply->dst_x, Reply->dst_y) : QPoint(-1, -1);
    std::free(Reply);
    return Result;
}

// The place of a window's top level (its frame, where the window manager gave it one) in the stacking of
// the screen, from the bottom; -1 when it is not on the screen.
inline int StackingIndex(quint32 AWindow)
{
    xcb_connection_t* C = TX11fn::Connection();
    const xcb_window_t Root = TX11fn::RootWindow();
    xcb_window_t Top = AWindow;
    for (;;) {
        auto* Tree = xcb_query_tree_reply(C, xcb_query_tree(C, Top), nullptr);
        if (!Tree)
            return -1;
        const xcb_window_t Parent = Tree->parent;
        std::free(Tree);
        if (Parent == Root)
            break;
        Top = Parent;
    }
    auto* Tree = xcb_query_tree_reply(C, xcb_query_tree(C, Root), nullptr);
    int Result = -1;
    const xcb_window_t* Children = Tree ? xcb_query_tree_children(Tree) : nullptr;
    for (int I = 0; Tree && I < xcb_query_tree_children_length(Tree); ++I)
        if (Children[I] == Top)
            Result = I;
    std::free(Tree);
    return Result;
}

// The top-level windows: those the window manager manages and those that bypass it (straight under the
// root, like the ring).
inline QList<quint32> TopLevelWindows()
{
    QList<quint32> Result = TX11fn::ClientList();
    xcb_connection_t* C = TX11fn::Connection();
    auto* Tree = xcb_query_tree_reply(C, xcb_query_tree(C, TX11fn::RootWindow()), nullptr);
    if (Tree) {
        const xcb_window_t* Children = xcb_query_tree_children(Tree);
        Result += QList<quint32>(Children, Children + xcb_query_tree_children_length(Tree));
    }
    std::free(Tree);
    return Result;
}

inline bool StackedOver(quint32 AUpper, quint32 ALower)
{
    const int Lower = StackingIndex(ALower);
    return Lower >= 0 && StackingIndex(AUpper) > Lower;
}

// A pixel of a window as the server holds it; of the root window, what the screen shows. Alpha only
// means something for a window with an alpha channel.
inline QRgb ServerPixel(quint32 AWindow, QPoint APoint)
{
    xcb_connection_t* C = TX11fn::Connection();
    auto* Reply = xcb_get_image_reply(C,
                                      xcb_get_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, AWindow,
                                                    int16_t(APoint.x()), int16_t(APoint.y()), 1, 1, ~0u),
                                      nullptr);
    QRgb Result = 0;
    if (Reply && xcb_get_image_data_length(Reply) >= 4) {
        const uint8_t* Data = xcb_get_image_data(Reply); // B, G, R, A
        Result = qRgba(Data[2], Data[1], Data[0], Data[3]);
    }
    std::free(Reply);
    return Result;
}

// Colours that went through premultiplying and back may differ by rounding.
inline bool NearColour(QRgb AActual, QRgb AExpected)
{
    return std::abs(qRed(AActual) - qRed(AExpected)) <= 2 &&
           std::abs(qGreen(AActual) - qGreen(AExpected)) <= 2 &&
           std::abs(qBlue(AActual) - qBlue(AExpected)) <= 2;
}

// Waits until the server has handled every request so far and Qt has handled what came back.
inline void SyncWithServer()
{
    xcb_connection_t* C = TX11fn::Connection();
    std::free(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr));
    QApplication::processEvents();
}

// Moves the pointer and waits until the server has it there: a faked motion goes through the server's
// input queue, which a busy server may not have emptied when the next request is answered.
inline bool MovePointerTo(QPoint ARoot)
{
    if (!TX11XTest::MoveTo(ARoot))
        return false;
    xcb_connection_t* C = TX11fn::Connection();
    const bool There = WaitFor([&] {
        xcb_query_pointer_reply_t* Reply =
            xcb_query_pointer_reply(C, xcb_query_pointer(C, TX11fn::RootWindow()), nullptr);
        const bool At = Reply && Reply->root_x == ARoot.x() && Reply->root_y == ARoot.y();
        std::free(Reply);
        return At;
    });
    SyncWithServer();
    return There;
}

// Waits until the window manager has handled what it was sent so far: it handles client messages in
// order, so a state change of a window of ours that it has applied comes after them.
inline bool WaitForWindowManager()
{
    static QWidget* Marker = nullptr;
    if (!Marker) {
        Marker = new QWidget;
        Marker->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        Marker->setAttribute(Qt::WA_ShowWithoutActivating);
        Marker->setGeometry(1200, 960, 20, 20);
        Marker->show();
        if (!WaitFor([] { return TX11fn::IsWindowVisible(quint32(Marker->winId())); }))
            return false;
    }
    const quint32 Id = quint32(Marker->winId());
    const bool Above = !TX11fn::IsAbove(Id);
    TX11fn::SetAbove(Id, Above);
    const bool Done = WaitFor([Id, Above] { return TX11fn::IsAbove(Id) == Above; });
    SyncWithServer();
    return Done;
}

// A left click at the middle of the widget.
inline void XTestClick(QWidget* AWidget)
{
    xcb_connection_t* C = TX11fn::Connection();
    const QPoint At = RootPosition(AWidget, AWidget->rect().center());
    xcb_test_fake_input(C, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, TX11fn::RootWindow(), int16_t(At.x()),
                        int16_t(At.y()), 0);
    xcb_test_fake_input(C, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(C, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(C);
}

// A press and release of the key that types the symbol.
inline void XTestKey(quint32 ASymbol)
{
    ASSERT_TRUE(TX11XTest::KeyDown(ASymbol)) << "no key types symbol " << ASymbol;
    ASSERT_TRUE(TX11XTest::KeyUp(ASymbol));
}

// The server's pointer mapping, asked and set straight on the application's connection.
inline QList<uint8_t> PointerMapping()
{
    xcb_connection_t* C = TX11fn::Connection();
    auto* Reply = xcb_get_pointer_mapping_reply(C, xcb_get_pointer_mapping(C), nullptr);
    QList<uint8_t> Map;
    if (Reply) {
        const uint8_t* Data = xcb_get_pointer_mapping_map(Reply);
        Map = QList<uint8_t>(Data, Data + xcb_get_pointer_mapping_map_length(Reply));
    }
    std::free(Reply);
    return Map;
}

inline void SetPointerMapping(const QList<uint8_t>& AMap)
{
    xcb_connection_t* C = TX11fn::Connection();
    std::free(xcb_set_pointer_mapping_reply(
        C, xcb_set_pointer_mapping(C, uint8_t(AMap.size()), AMap.constData()), nullptr));
}

// Left and right swapped for as long as it lives.
class TSwappedButtons {
public:
    TSwappedButtons() : FSaved(PointerMapping())
    {
        QList<uint8_t> Swapped = FSaved;
        std::swap(Swapped[0], Swapped[2]);
        SetPointerMapping(Swapped);
    }
    ~TSwappedButtons() { SetPointerMapping(FSaved); }
    TSwappedButtons(const TSwappedButtons&) = delete;
    TSwappedButtons& operator=(const TSwappedButtons&) = delete;

private:
    QList<uint8_t> FSaved;
};

// Shown, mapped by the window manager and drawn.
inline bool WaitShown(QWidget* AWindow)
{
    AWindow->show();
    return WaitFor([AWindow] {
        return AWindow->windowHandle() && AWindow->windowHandle()->isExposed() &&
               TX11fn::IsWindowVisible(quint32(AWindow->winId()));
    });
}

// X11WindowProbe in its own process: a shown window of class "VeloraProbeClass" (full-screen with
// "--fullscreen").
class TWindowProbe {
public:
    explicit TWindowProbe(const QStringList& AArguments = {}) { FProcess.start(Path(), AArguments); }
    ~TWindowProbe()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
    static QString Path() { return QStringLiteral(VELORA_PROBES "/X11WindowProbe"); }
    QString ReadLine()
    {
        if (!WaitFor([&] { return FProcess.canReadLine(); }, 10000))
            return {};
        return QString::fromUtf8(FProcess.readLine()).trimmed();
    }
    quint32 ReadWindow()
    {
        const QString Line = ReadLine();
        return Line.startsWith(QLatin1String("window ")) ? Line.mid(7).toUInt() : 0;
    }
    bool Finish()
    {
        FProcess.closeWriteChannel();
        return WaitFor([&] { return FProcess.state() == QProcess::NotRunning; }, 10000);
    }
    qint64 Pid() const { return FProcess.processId(); }

private:
    QProcess FProcess;
};

// picom, the compositor of the test desktop, for as long as the object lives.
class TCompositor {
public:
    ~TCompositor()
    {
        FProcess.terminate();
        FProcess.waitForFinished(5000);
        WaitFor([] { return !TX11Shape::CompositorRunning(); }, 5000);
    }
    static bool Installed() { return !QStandardPaths::findExecutable(QStringLiteral("picom")).isEmpty(); }
    // True once it owns the screen's compositor selection.
    bool Start()
    {
        FProcess.start(QStandardPaths::findExecutable(QStringLiteral("picom")), {"--backend", "xrender"});
        return WaitFor([] { return TX11Shape::CompositorRunning(); }, 10000);
    }

private:
    QProcess FProcess;
};

// The X server held by a client of the test's own, as a program may hold it for a while (a starting office
// does): every other client's requests wait. It is let go by Release, or by itself after the guard, so that
// a caller that waits for the server cannot hold the test up for ever.
class TServerGrab {
public:
    explicit TServerGrab(int AGuardMs = 20000) : FConnection(xcb_connect(nullptr, nullptr))
    {
        xcb_grab_server(FConnection);
        // In force once the server has answered a request after it.
        std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
        FGuard = std::thread([this, AGuardMs] {
            std::unique_lock Lock(FLock);
            FChanged.wait_for(Lock, std::chrono::milliseconds(AGuardMs), [this] { return !FHeld; });
            FHeld = false;
            xcb_ungrab_server(FConnection);
            xcb_flush(FConnection);
        });
    }
    ~TServerGrab()
    {
        Release();
        FGuard.join();
        xcb_disconnect(FConnection);
    }
    void Release()
    {
        std::lock_guard Lock(FLock);
        FHeld = false;
        FChanged.notify_all();
    }
    // Neither Release nor the guard let it go yet.
    bool Held()
    {
        std::lock_guard Lock(FLock);
        return FHeld;
    }

private:
    xcb_connection_t* FConnection;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FHeld = true;
    std::thread FGuard;
};
