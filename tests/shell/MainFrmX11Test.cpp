/*
 * Checks the ring window on a real X server through the xcb platform: where it sits, its
 * window-manager states, that it does not take the focus, and how clicks on it are routed. Input
 * is injected with XTest at root coordinates from RootPosition. The window manager and compositor
 * act asynchronously, so most results are polled with WaitFor or follow WaitForWindowManager.
 * Further cases cover staying above another process's full-screen window with and without a
 * compositor, the idle ring's colours and its title properties.
 */
#include "MainFrm.h"
#include "QVVclUtils.h"
#include "X11TopMost.h"
#include "X11XTest.h"
#include "X11fn.h"
#include "XTestSupport.h"

#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

// A plain window that counts the presses it gets.
class TPlainWindow : public QWidget {
public:
    // Counted so a test can tell whether a click passed through the ring to this window.
    int Presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++Presses; }
};

// Returns an 8-bit property of the window, or empty when the atom, the reply or the format fails.
// The length 1024 is in 32-bit units, so up to 4096 bytes are read. Both replies are freed with
// free as xcb requires, and free accepts the null ones.
QByteArray TextProperty(quint32 AWindow, const char* AName)
{
    xcb_connection_t* C = TX11fn::Connection();
    auto* Atom = xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, uint16_t(qstrlen(AName)), AName), nullptr);
    auto* Reply =
        Atom
            ? xcb_get_property_reply(
                  C, xcb_get_property(C, 0, AWindow, Atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr)
            : nullptr;
    QByteArray Result;
    if (Reply && Reply->format == 8)
        Result = QByteArray(static_cast<const char*>(xcb_get_property_value(Reply)),
                            xcb_get_property_value_length(Reply));
    std::free(Reply);
    std::free(Atom);
    return Result;
}

} // namespace

TEST(MainFrmX11Test, RingSitsInTheCornerAboveWithoutTakingTheFocusAndLetsCornerClicksThrough)
{
    const QRect Work = QGuiApplication::primaryScreen()->availableGeometry();
    TPlainWindow Plain;
    // A 380-pixel window near the work area's bottom-right corner, so it lies under the ring
    // placed there.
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
    // The ring is 204 pixels square and sits 16 pixels in from the work area's bottom-right
    // corner. For a 1920×1040 work area at the origin, that puts its top left at (1700, 820).
    EXPECT_EQ(TopLeft, QPoint(Work.x() + Work.width() - 204 - 16, Work.y() + Work.height() - 204 - 16));
    EXPECT_TRUE(TX11fn::IsAbove(RingId));
    EXPECT_TRUE(TX11fn::HasWmState(RingId, "_NET_WM_STATE_SKIP_TASKBAR"));
    // Showing the ring must leave the plain window active.
    EXPECT_EQ(TX11fn::ActiveWindow(), PlainId);

    // The ring's transparent corner belongs to the window below.
    xcb_connection_t* C = TX11fn::Connection();
    // (3, 3) lies in the ring's transparent corner, so the press should reach the plain window
    // below.
    const QPoint Corner = RootPosition(Ring.get(), QPoint(3, 3));
    xcb_test_fake_input(C, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, TX11fn::RootWindow(), int16_t(Corner.x()),
                        int16_t(Corner.y()), 0);
    xcb_test_fake_input(C, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(C, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(C);
    EXPECT_TRUE(WaitFor([&] { return Plain.Presses == 1; }, 5000));

    // A click on a sector stays with the ring and leaves the active window active.
    int Clicked = 0;
    Ring->SetButtonAction(mbiPen2, [&] { ++Clicked; });
    // 12 pixels above the icon's centre is still inside the sector but off its picture.
    const QPoint Pen2 = RootPosition(Ring.get(), Ring->Sector(mbiPen2).IconCenter + QPoint(0, -12));
    xcb_test_fake_input(C, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, TX11fn::RootWindow(), int16_t(Pen2.x()),
                        int16_t(Pen2.y()), 0);
    xcb_test_fake_input(C, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(C, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(C);
    EXPECT_TRUE(WaitFor([&] { return Clicked == 1; }, 5000));
    EXPECT_EQ(Plain.Presses, 1);
    EXPECT_EQ(TX11fn::ActiveWindow(), PlainId);
}

TEST(MainFrmX11Test, RingStaysAboveAFullScreenWindowOfAnotherProcessAndTakesItsClicksWithoutTheFocus)
{
    const struct {
        const char* Name;
        bool RingFirst;
        bool Composited;
    } Cases[] = {
        {"ring shown before the full-screen window", true, false},
        {"ring shown after the full-screen window", false, false},
        {"under a compositor", true, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TCompositor Compositor;
        if (Case.Composited) {
            // A missing picom is recorded as a failure, and only this case is skipped.
            if (!TCompositor::Installed()) {
                ADD_FAILURE() << "picom is not installed";
                continue;
            }
            ASSERT_TRUE(Compositor.Start());
        }
        std::unique_ptr<TMainForm> Ring;
        auto ShowRing = [&] {
            Ring.reset(QVCreate<TMainForm>(nullptr));
            return WaitShown(Ring.get());
        };
        if (Case.RingFirst) {
            ASSERT_TRUE(ShowRing());
        }
        // A separate process opens the full-screen window, so the ring must stay above a window
        // that is not its own.
        TWindowProbe Document({QStringLiteral("--fullscreen")});
        const quint32 DocumentId = Document.ReadWindow();
        ASSERT_NE(DocumentId, 0u);
        ASSERT_TRUE(WaitFor([&] {
            return TX11fn::ActiveWindow() == DocumentId && TX11fn::IsWindowVisible(DocumentId) &&
                   TX11fn::HasWmState(DocumentId, "_NET_WM_STATE_FULLSCREEN");
        }));
        if (!Case.RingFirst) {
            ASSERT_TRUE(ShowRing());
        }
        ASSERT_TRUE(WaitForWindowManager());
        const quint32 RingId = quint32(Ring->winId());
        EXPECT_TRUE(StackedOver(RingId, DocumentId));

        // The pointer passes over the ring to a sector and clicks it: the ring gets the click, the document
        // keeps the focus and stays below.
        int Clicked = 0;
        Ring->SetButtonAction(mbiPen2, [&] { ++Clicked; });
        // The pointer first moves to the ring's centre, (102, 102), so it crosses the ring before
        // reaching the sector.
        ASSERT_TRUE(TX11XTest::MoveTo(RootPosition(Ring.get(), QPoint(102, 102))));
        ASSERT_TRUE(
            TX11XTest::Click(RootPosition(Ring.get(), Ring->Sector(mbiPen2).IconCenter + QPoint(0, -12))));
        EXPECT_TRUE(WaitFor([&] { return Clicked == 1; }, 5000));
        ASSERT_TRUE(WaitForWindowManager());
        EXPECT_EQ(TX11fn::ActiveWindow(), DocumentId);
        EXPECT_TRUE(StackedOver(RingId, DocumentId));

        // Settled: the window manager's own restacking sets off nothing more.
        const int Restacks = TX11TopMost::Restacks();
        ASSERT_TRUE(WaitForWindowManager());
        ASSERT_TRUE(WaitForWindowManager());
        EXPECT_EQ(TX11TopMost::Restacks(), Restacks);
    }
}

// The idle ring is mostly translucent; without a compositor it shows in its own colours, not darkened.
TEST(MainFrmX11Test, IdleRingWithoutACompositorShowsItsOwnColours)
{
    // The test expects no compositor; with one, the translucency would blend the ring's pixels
    // with what lies below.
    ASSERT_FALSE(TX11Shape::CompositorRunning());
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    ASSERT_TRUE(WaitShown(Ring.get()));
    ASSERT_LT(Ring->Opacity(), 255);
    const QImage Background = Ring->BackgroundPicture().convertToFormat(QImage::Format_ARGB32);
    // Inside the eraser sector and the centre disc, away from their pictures.
    for (const QPoint At : {QPoint(102 - 88, 102), QPoint(102 - 20, 102 + 20)}) {
        const QRgb Own = Background.pixel(At);
        ASSERT_EQ(qAlpha(Own), 255);
        EXPECT_TRUE(WaitFor(
            [&] { return NearColour(ServerPixel(TX11fn::RootWindow(), RootPosition(Ring.get(), At)), Own); },
            5000))
            << std::hex << ServerPixel(TX11fn::RootWindow(), RootPosition(Ring.get(), At)) << " for " << Own;
    }
}

TEST(MainFrmX11Test, RingCarriesTheApplicationTitle)
{
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    ASSERT_TRUE(WaitShown(Ring.get()));
    const QString Title = TQVVclfn::ApplicationTitle();
    ASSERT_FALSE(Title.isEmpty());
    // The ring must carry the title in both the EWMH and the older ICCCM name property.
    EXPECT_EQ(TextProperty(quint32(Ring->winId()), "_NET_WM_NAME").toStdString(), Title.toStdString());
    EXPECT_EQ(TextProperty(quint32(Ring->winId()), "WM_NAME").toStdString(), Title.toStdString());
}
