#pragma once

#include "TestSupport.h"
#include "X11fn.h"

#include <QApplication>
#include <QPoint>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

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

// Waits until the server has handled every request so far and Qt has handled what came back.
inline void SyncWithServer()
{
    xcb_connection_t* C = TX11fn::Connection();
    std::free(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr));
    QApplication::processEvents();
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

// Shown, mapped by the window manager and drawn.
inline bool WaitShown(QWidget* AWindow)
{
    AWindow->show();
    return WaitFor([AWindow] {
        return AWindow->windowHandle() && AWindow->windowHandle()->isExposed() &&
               TX11fn::IsWindowVisible(quint32(AWindow->winId()));
    });
}
