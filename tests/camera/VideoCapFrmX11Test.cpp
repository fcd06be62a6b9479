#include "IconsFrm.h"
#include "MainFrm.h"
#include "MyVideoRenderer.h"
#include "SyntheticDevice.h"
#include "VeloraInfos.h"
#include "Velorafn.h"
#include "VideoCapFrm.h"
#include "VideoCapToolBarFrm.h"
#include "X11WindowAt.h"
#include "X11fn.h"
#include "XTestSupport.h"

#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

void XTestClickAt(QPoint ARoot)
{
    xcb_connection_t* C = TX11fn::Connection();
    xcb_test_fake_input(C, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, TX11fn::RootWindow(), int16_t(ARoot.x()),
                        int16_t(ARoot.y()), 0);
    xcb_test_fake_input(C, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(C, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(C);
}

// The synthetic camera of the size, alone.
void UseSyntheticCamera(int AWidth, int AHeight)
{
    TVideoCapForm::DeviceLister = [AWidth, AHeight] {
        std::vector<std::unique_ptr<ICaptureDevice>> List;
        List.push_back(std::make_unique<TSyntheticDevice>(AWidth, AHeight));
        return List;
    };
}

// Points across the middle row of the widget, as the screen shows them, that are not black.
int LitPoints(QWidget* AWidget)
{
    int Lit = 0;
    for (int I = 1; I <= 16; ++I) {
        const QPoint At = RootPosition(AWidget, {AWidget->width() * I / 17, AWidget->height() / 2});
        const QRgb Pixel = ServerPixel(TX11fn::RootWindow(), At);
        Lit += qRed(Pixel) + qGreen(Pixel) + qBlue(Pixel) > 60;
    }
    return Lit;
}

} // namespace

TEST(VideoCapFrmX11Test, CameraSectorShowsTheCameraTakesPenMarksAndItsSideBarsLeaveItTheFocus)
{
    UseSyntheticCamera(320, 240);
    AppInfo().GetVideoCapInfo()->SetFlipHorz(false);
    CreateIconsForm();
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    ASSERT_TRUE(WaitShown(Ring.get()));

    XTestClickAt(RootPosition(Ring.get(), Ring->Sector(mbiVideoCap).IconCenter));
    ASSERT_TRUE(WaitFor([&] {
        return qobject_cast<TVideoCapForm*>(Ring->VideoCapWindow()) &&
               qobject_cast<TVideoCapForm*>(Ring->VideoCapWindow())->GetRunning();
    }));
    TVideoCapForm* Camera = qobject_cast<TVideoCapForm*>(Ring->VideoCapWindow());
    ASSERT_TRUE(WaitFor([&] { return Camera->GetRenderer()->GetComposer().RenderedFrames() > 3; }));
    ASSERT_TRUE(WaitShown(Camera));
    ASSERT_TRUE(WaitFor([&] { return LitPoints(Camera->pnlVideo) >= 8; }));
    EXPECT_TRUE(
        Camera->windowTitle().startsWith(QStringLiteral(u"实物展台 Synthetic camera 320x240 320 x 240")));

    // A second click brings the same window back to the front.
    Camera->hide();
    XTestClickAt(RootPosition(Ring.get(), Ring->Sector(mbiVideoCap).IconCenter));
    ASSERT_TRUE(WaitFor([&] { return Camera->isVisible(); }));
    EXPECT_EQ(qobject_cast<TVideoCapForm*>(Ring->VideoCapWindow()), Camera);

    const quint32 CameraId = quint32(Camera->winId());
    ASSERT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == CameraId; }));
    TVideoCapToolBarForm* Bar = Camera->GetToolBar(1);
    ASSERT_TRUE(WaitFor([&] { return Bar->isVisible() && TX11fn::IsWindowVisible(quint32(Bar->winId())); }));
    EXPECT_TRUE(WaitFor([&] { return StackedOver(quint32(Bar->winId()), CameraId); }));
    // The bar follows the camera window with a move of its own once the window manager has placed the window:
    // click once the bar is what lies under its button.
    ASSERT_TRUE(WaitForWindowManager());
    ASSERT_TRUE(WaitFor([&] {
        const TX11WindowAt At =
            TX11WindowAt::Find(RootPosition(Bar->btnFlipHorz, Bar->btnFlipHorz->rect().center()));
        return At.Client == quint32(Bar->winId()) || At.TopLevel == quint32(Bar->winId());
    }));
    XTestClick(Bar->btnFlipHorz);
    ASSERT_TRUE(WaitFor([&] { return AppInfo().GetVideoCapInfo()->GetFlipHorz(); }));
    EXPECT_TRUE(Camera->GetRenderer()->GetFlipHorz());
    SyncWithServer();
    EXPECT_EQ(TX11fn::ActiveWindow(), CameraId);

    // Pen marks over the frozen picture, drawn with the mouse as the ring's pen sector would set them up.
    Camera->SetTool(3);
    Camera->SetPenColor(0xFFFF8000);
    QWidget* Video = Camera->GetRenderer()->VideoWindow();
    const QPoint From = RootPosition(Video, {Video->width() / 4, Video->height() / 2});
    xcb_connection_t* C = TX11fn::Connection();
    xcb_test_fake_input(C, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, TX11fn::RootWindow(), int16_t(From.x()),
                        int16_t(From.y()), 0);
    xcb_test_fake_input(C, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (int Step = 1; Step <= 20; ++Step)
        xcb_test_fake_input(C, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, TX11fn::RootWindow(),
                            int16_t(From.x() + Step * 10), int16_t(From.y()), 0);
    xcb_test_fake_input(C, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(C);
    const QPoint Middle = From + QPoint(100, 0);
    EXPECT_TRUE(WaitFor([&] {
        const QRgb Pixel = ServerPixel(TX11fn::RootWindow(), Middle);
        return std::abs(qRed(Pixel) - 255) < 20 && std::abs(qGreen(Pixel) - 128) < 30 && qBlue(Pixel) < 30;
    }));
    Camera->SetTool(0);
    EXPECT_TRUE(WaitFor([&] { return qGreen(ServerPixel(TX11fn::RootWindow(), Middle)) != 128; }));

    Camera->acClose->trigger();
    EXPECT_TRUE(WaitFor([&] { return !Ring->VideoCapWindow(); }));
}

TEST(VideoCapFrmX11Test, SideBarsStayWithTheCameraWindowAndNeverOverOtherPrograms)
{
    UseSyntheticCamera(320, 240);
    CreateIconsForm();
    std::unique_ptr<TVideoCapForm> Camera(QVCreate<TVideoCapForm>(nullptr));
    ASSERT_TRUE(WaitShown(Camera.get()));
    const quint32 CameraId = quint32(Camera->winId());
    const quint32 Bars[2] = {quint32(Camera->GetToolBar(0)->winId()), quint32(Camera->GetToolBar(1)->winId())};
    auto BarsShownOver = [&](quint32 AWindow) {
        for (const quint32 Bar : Bars)
            if (!TX11fn::IsWindowVisible(Bar) || !StackedOver(Bar, AWindow))
                return false;
        return true;
    };
    TX11fn::ActivateWindow(CameraId);
    ASSERT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == CameraId; }));
    ASSERT_TRUE(WaitFor([&] { return BarsShownOver(CameraId); }));

    // Another program's window activated over the camera window is over the bars too.
    TWindowProbe Other;
    const quint32 OtherId = Other.ReadWindow();
    ASSERT_NE(OtherId, 0u);
    TX11fn::ActivateWindow(OtherId);
    ASSERT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == OtherId; }));
    for (const quint32 Bar : Bars)
        EXPECT_TRUE(WaitFor([&] { return !TX11fn::IsWindowVisible(Bar) || StackedOver(OtherId, Bar); }));

    // The camera window in front again brings its bars with it.
    TX11fn::ActivateWindow(CameraId);
    ASSERT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == CameraId; }));
    EXPECT_TRUE(WaitFor([&] { return BarsShownOver(CameraId) && BarsShownOver(OtherId); }));

    // Minimised, the bars go; the next test sees them come back.
    Camera->showMinimized();
    // Minimised by the window manager before it is asked to give the window back.
    ASSERT_TRUE(WaitFor([&] { return !TX11fn::IsWindowVisible(CameraId); }));
    for (const quint32 Bar : Bars)
        EXPECT_TRUE(WaitFor([&] { return !TX11fn::IsWindowVisible(Bar); }));
    // Given back as the ring gives back its windows: a state change alone can cross the window manager's
    // late mark of the minimised window, which minimises it again.
    ASSERT_TRUE(WaitForWindowManager());
    TVelorafn::BringToFront(Camera.get());
    ASSERT_TRUE(WaitFor([&] { return TX11fn::IsWindowVisible(CameraId); }));
    EXPECT_TRUE(Other.Finish());
}

// Minimised through the window manager, the camera window comes back whole, with its bars over it, both when
// the window manager gives it back (as a task bar does) and when the ring's Camera sector is clicked.
TEST(VideoCapFrmX11Test, AMinimisedCameraComesBackWholeWithItsBars)
{
    UseSyntheticCamera(1280, 720);
    CreateIconsForm();
    const struct {
        const char* Name;
        bool BySector;
    } Ways[] = {{"the window manager gives it back", false}, {"the Camera sector", true}};
    for (const auto& Way : Ways) {
        SCOPED_TRACE(Way.Name);
        std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
        ASSERT_TRUE(WaitShown(Ring.get()));
        const QPoint CameraSector = RootPosition(Ring.get(), Ring->Sector(mbiVideoCap).IconCenter);
        XTestClickAt(CameraSector);
        ASSERT_TRUE(WaitFor([&] {
            auto* Camera = qobject_cast<TVideoCapForm*>(Ring->VideoCapWindow());
            return Camera && Camera->GetRunning() && TX11fn::IsWindowVisible(quint32(Camera->winId()));
        }));
        auto* Camera = qobject_cast<TVideoCapForm*>(Ring->VideoCapWindow());
        const quint32 CameraId = quint32(Camera->winId());
        const quint32 Bars[2] = {quint32(Camera->GetToolBar(0)->winId()), quint32(Camera->GetToolBar(1)->winId())};
        auto Whole = [&] {
            if (!TX11fn::IsWindowVisible(CameraId) || TX11fn::IsIconic(CameraId))
                return false;
            for (const quint32 Bar : Bars)
                if (!TX11fn::IsWindowVisible(Bar) || TX11fn::HasWmState(Bar, "_NET_WM_STATE_HIDDEN") ||
                    !StackedOver(Bar, CameraId))
                    return false;
            return true;
        };
        ASSERT_TRUE(WaitFor(Whole));

        // The window manager's minimise, as its title bar button or a task bar asks for it.
        ASSERT_TRUE(TX11fn::SendToWindowManager(CameraId, "WM_CHANGE_STATE", {3, 0, 0, 0, 0}));
        ASSERT_TRUE(WaitFor([&] { return TX11fn::IsIconic(CameraId); }));
        for (const quint32 Bar : Bars)
            EXPECT_TRUE(WaitFor([&] { return !TX11fn::IsWindowVisible(Bar); }));
        ASSERT_TRUE(WaitForWindowManager());

        if (Way.BySector)
            XTestClickAt(CameraSector);
        else
            TX11fn::ActivateWindow(CameraId);
        EXPECT_TRUE(WaitFor(Whole));
        // And it stays: the bars' return does not take the window down again.
        ASSERT_TRUE(WaitForWindowManager());
        QElapsedTimer Settle;
        Settle.start();
        while (Settle.elapsed() < 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(Whole());
        EXPECT_TRUE(Camera->GetRunning());
        Camera->acClose->trigger();
        EXPECT_TRUE(WaitFor([&] { return !Ring->VideoCapWindow(); }));
    }
}
