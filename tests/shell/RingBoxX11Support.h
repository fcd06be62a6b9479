#pragma once

#include "MainFrm.h"
#include "XTestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

// Answers a box of the ring's as the user would: once the box is on the screen, the ring is moved under
// the answer's button, and the button is clicked through the X server at its centre, so the click lands
// on whatever window stands on top there. Checks on the way that the box opened inside the work area of
// the ring's monitor and stands above the ring. False when the box did not close.
inline bool ClickRingBox(QMessageBox* ABox, TMainForm* ARing, QMessageBox::StandardButton AAnswer)
{
    const QPointer<QMessageBox> Box = ABox;
    QAbstractButton* Button = ABox->button(AAnswer);
    EXPECT_NE(Button, nullptr);
    if (!Button)
        return false;
    const quint32 BoxId = quint32(ABox->winId());
    const quint32 RingId = quint32(ARing->winId());
    EXPECT_TRUE(WaitFor([&] {
        return Box && Box->windowHandle()->isExposed() && TX11fn::IsWindowVisible(BoxId) &&
               StackedOver(BoxId, RingId);
    })) << "the box does not stand above the ring";
    if (!Box)
        return false;
    EXPECT_TRUE(WaitForWindowManager());
    const QRect Area = ARing->screen()->availableGeometry();
    EXPECT_TRUE(Area.contains(ABox->frameGeometry()));
    const QRect Frame = ABox->frameGeometry();
    EXPECT_LE(std::abs(Frame.center().x() - Area.center().x()), Frame.width() / 8) << "centred on the monitor";
    // A sector of the ring, not its centre disc, lies under the button's centre.
    const QPoint At = RootPosition(Button, Button->rect().center());
    ARing->move(At - QPoint(ARing->width() / 2 - 68, ARing->height() / 2));
    SyncWithServer();
    EXPECT_TRUE(WaitFor([&] { return Box && StackedOver(BoxId, RingId); }));
    XTestClick(Button);
    return WaitFor([&] { return !Box || !Box->isVisible(); }, 10000);
}
