/*
 * Checks on a live X server that the ring form opens in the bottom-right corner of the work area,
 * stays above other windows, is left off the taskbar and does not take the focus from the active
 * window. First a plain window is made active beneath the ring's corner. XTest then moves the real
 * pointer and clicks twice: once on a transparent corner of the ring, where the press must reach
 * the plain window, and once on a sector, where only the sector's action may run.
 */
#include "MainFrm.h"
#include "X11fn.h"

#include "XTestSupport.h"

#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Uses the "xcb" platform because XTest input needs a real X connection.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

// A plain window that counts the presses it gets.
class TPlainWindow : public QWidget {
public:
    int Presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++Presses; }
};

} // namespace

TEST(MainFrmX11Test, RingSitsInTheCornerAboveWithoutTakingTheFocusAndLetsCornerClicksThrough)
{
    const QRect Work = QGuiApplication::primaryScreen()->availableGeometry();
    TPlainWindow Plain;
    // Covers a 380 px square near the bottom-right of the work area, so it lies under the ring's
    // corner.
    Plain.setGeometry(Work.right() - 400, Work.bottom() - 400, 380, 380);
    ASSERT_TRUE(WaitShown(&Plain));
    Plain.activateWindow();
    const quint32 PlainId = quint32(Plain.winId());
    ASSERT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == PlainId; }));

    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    ASSERT_TRUE(WaitShown(Ring.get()));
    ASSERT_TRUE(WaitForWindowManager());
    const quint32 RingId = quint32(Ring->winId());

    const QPoint TopLeft = RootPosition(Ring.get(), QPoint(0, 0));
    // For example, a 1920×1040 work area at the origin puts the ring's top-left at (1700, 820).
    EXPECT_EQ(TopLeft, QPoint(Work.x() + Work.width() - 204 - 16, Work.y() + Work.height() - 204 - 16));
    EXPECT_TRUE(TX11fn::IsAbove(RingId));
    EXPECT_TRUE(TX11fn::HasWmState(RingId, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_EQ(TX11fn::ActiveWindow(), PlainId);

    // The ring's transparent corner belongs to the window below.
    xcb_connection_t* C = TX11fn::Connection();
    const QPoint Corner = RootPosition(Ring.get(), QPoint(3, 3));
    // The pointer moves in root coordinates; the press and release that follow name no window, so
    // they happen wherever the pointer is.
    xcb_test_fake_input(C, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, TX11fn::RootWindow(), int16_t(Corner.x()),
                        int16_t(Corner.y()), 0);
    xcb_test_fake_input(C, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(C, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(C);
    EXPECT_TRUE(WaitFor([&] { return Plain.Presses == 1; }, 5000));

    // A click on a sector stays with the ring and leaves the active window active.
    int Clicked = 0;
    Ring->SetButtonAction(mbiPen2, [&] { ++Clicked; });
    // Aims 12 px above the icon's centre, which is still inside the sector.
    const QPoint Pen2 = RootPosition(Ring.get(), Ring->Buttons[mbiPen2].IconCenter + QPoint(0, -12));
    xcb_test_fake_input(C, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, TX11fn::RootWindow(), int16_t(Pen2.x()),
                        int16_t(Pen2.y()), 0);
    xcb_test_fake_input(C, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(C, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(C);
    EXPECT_TRUE(WaitFor([&] { return Clicked == 1; }, 5000));
    EXPECT_EQ(Plain.Presses, 1);
    EXPECT_EQ(TX11fn::ActiveWindow(), PlainId);
}
