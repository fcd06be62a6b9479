#include "MainFrm.h"

#include "BoardFrm.h"
#include "BoardToolBarFrm.h"
#include "IconsFrm.h"
#include "MouseHookFrm.h"
#include "QVOneApp.h"
#include "RingTestSupport.h"
#include "SyntheticDevice.h"
#include "TwoMonitorSupport.h"
#include "VeloraInfos.h"
#include "VideoCapFrm.h"
#include "VideoCapToolBarFrm.h"
#include "foundation/ModalTestSupport.h"

#include <QMenu>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <memory>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

// Where the ring stands on the projector when the cable is pulled, and where it comes back: at the laptop's
// right edge, at the same height.
const QPoint OnProjector(2598, 598);
const QPoint AtLaptopEdge(1920 - 204, 598);

class MainFrmMonitorsX11Test : public TTwoMonitorTest {
protected:
    void TearDown() override
    {
        EndModalActions();
        TTwoMonitorTest::TearDown();
    }

    // The ring shown and moved where a drag would leave it.
    static std::unique_ptr<TMainForm> RingAt(QPoint APosition)
    {
        std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
        EXPECT_TRUE(WaitShown(Ring.get()));
        Ring->move(APosition);
        EXPECT_TRUE(WaitFor([&] { return RootPosition(Ring.get(), QPoint()) == APosition; }));
        return Ring;
    }
};

// The root position of the last mouse move that the program handled.
class TMoveWatch : public QObject {
public:
    QPoint Seen;

protected:
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::MouseMove)
            Seen = static_cast<QMouseEvent*>(AEvent)->globalPosition().toPoint();
        return false;
    }
};

// Where the window stands, as the server has it: Qt may learn late where the window manager put a window.
QRect OnScreen(QWidget* AWindow)
{
    return QRect(RootPosition(AWindow, QPoint()), AWindow->size());
}

bool Within(QWidget* AWindow, const QRect& AMonitor)
{
    return AMonitor.contains(OnScreen(AWindow));
}

} // namespace

TEST_F(MainFrmMonitorsX11Test, RingAndTheWindowsOnAnUnpluggedMonitorComeBackOntoTheOneThatRemains)
{
    TVideoCapForm::DeviceLister = [] {
        std::vector<std::unique_ptr<ICaptureDevice>> List;
        List.push_back(std::make_unique<TSyntheticDevice>(320, 240));
        return List;
    };
    CreateIconsForm();
    const auto Ring = RingAt(OnProjector);
    // The camera opens full-screen on the ring's monitor, its bars at its edges.
    Ring->ShowVideoCap();
    auto* Camera = qobject_cast<TVideoCapForm*>(Ring->VideoCapWindow());
    ASSERT_NE(Camera, nullptr);
    auto CameraOn = [Camera](const QRect& AMonitor) {
        return OnScreen(Camera) == AMonitor && Camera->GetToolBar(0)->isVisible() &&
               Within(Camera->GetToolBar(0), AMonitor) && Within(Camera->GetToolBar(1), AMonitor);
    };
    ASSERT_TRUE(WaitFor([&] { return CameraOn(ProjectorMonitor); }));
    // A dialog of the ring, as the settings are, and the board, maximised, with its bars at its edges.
    std::unique_ptr<TBaseForm> Dialog(QVCreate<TBaseForm>(Ring.get()));
    Dialog->setGeometry(2200, 300, 400, 300);
    ASSERT_TRUE(WaitShown(Dialog.get()));
    std::unique_ptr<TBoardForm> Board(QVCreate<TBoardForm>(nullptr));
    Board->move(ProjectorMonitor.topLeft() + QPoint(80, 80));
    ASSERT_TRUE(WaitShown(Board.get()));
    ASSERT_TRUE(WaitFor([&] {
        return OnScreen(Board.get()) == ProjectorMonitor && Board->ToolBars[1]->isVisible() &&
               Within(Board->ToolBars[1], ProjectorMonitor);
    }));
    ASSERT_TRUE(Within(Dialog.get(), ProjectorMonitor));

    ASSERT_TRUE(TTwoMonitors::Unplug());
    // The ring bypasses the window manager: it comes back at the nearest edge, whole.
    EXPECT_TRUE(WaitFor([&] { return RootPosition(Ring.get(), QPoint()) == AtLaptopEdge; }))
        << RootPosition(Ring.get(), QPoint()).x() << "," << RootPosition(Ring.get(), QPoint()).y();
    EXPECT_TRUE(WaitFor([&] { return Within(Dialog.get(), LaptopMonitor); }))
        << OnScreen(Dialog.get()).x() << "," << OnScreen(Dialog.get()).y();
    EXPECT_TRUE(WaitFor([&] {
        return OnScreen(Board.get()) == LaptopMonitor && Within(Board->ToolBars[0], LaptopMonitor) &&
               Within(Board->ToolBars[1], LaptopMonitor);
    }));
    EXPECT_TRUE(WaitFor([&] { return CameraOn(LaptopMonitor); }));

    // The projector back: nothing jumps over to it.
    ASSERT_TRUE(TTwoMonitors::PlugIn());
    ASSERT_TRUE(WaitForWindowManager());
    EXPECT_EQ(RootPosition(Ring.get(), QPoint()), AtLaptopEdge);
    EXPECT_TRUE(Within(Dialog.get(), LaptopMonitor));
}

// A later start of the program hands over to the running one; a ring that is on no monitor then comes back.
TEST_F(MainFrmMonitorsX11Test, ALaterStartBringsBackARingThatIsOnNoMonitor)
{
    ASSERT_TRUE(TTwoMonitors::Unplug());
    // The unplugging is over and done with before the ring gets lost.
    ASSERT_TRUE(WaitForWindowManager());
    const auto Ring = RingAt(OnProjector);
    ASSERT_TRUE(WaitForWindowManager());
    ASSERT_EQ(RootPosition(Ring.get(), QPoint()), OnProjector);
    int HandedOver = 0;
    QObject::connect(Ring.get(), &TMainForm::ParamsReceived, [&] { ++HandedOver; });
    ASSERT_TRUE(TX11fn::PostMessage(quint32(Ring->winId()), WM_ONEAPP_PARAMS));
    ASSERT_TRUE(WaitFor([&] { return HandedOver == 1; }));
    EXPECT_TRUE(WaitFor([&] { return RootPosition(Ring.get(), QPoint()) == AtLaptopEdge; }));
}

// The projector plugged in again under a ring that stayed where it was while the projector was out, as
// the ring always did before it learned to come back: what opens by the ring's monitor opens where the
// ring is, not on the monitor that the ring was last seen on.
TEST_F(MainFrmMonitorsX11Test, AfterTheProjectorIsPluggedInAgainWhatOpensByTheRingsMonitorOpensWhereTheRingIs)
{
    ASSERT_TRUE(TTwoMonitors::Unplug());
    const auto Ring = RingAt(OnProjector);
    ASSERT_TRUE(TTwoMonitors::PlugIn());
    ASSERT_TRUE(WaitForWindowManager());
    ASSERT_EQ(RootPosition(Ring.get(), QPoint()), OnProjector);

    // Shown centred on its owner's monitor, as the camera window and the settings are.
    std::unique_ptr<TBaseForm> Centred(QVCreate<TBaseForm>(Ring.get()));
    Centred->SetPosition(poScreenCenter);
    ASSERT_TRUE(WaitShown(Centred.get()));
    EXPECT_TRUE(Within(Centred.get(), ProjectorMonitor))
        << OnScreen(Centred.get()).x() << "," << OnScreen(Centred.get()).y();

    QRect Box;
    WhenModal<QMessageBox>([&](QMessageBox* ABox) {
        Box = ABox->frameGeometry();
        ABox->accept();
    });
    TQVVclfn::ShowInfo(Ring.get(), QStringLiteral(u"录制成功"));
    EXPECT_TRUE(ProjectorMonitor.contains(Box)) << Box.x() << "," << Box.y();
}

TEST_F(MainFrmMonitorsX11Test, NudgeOutwardsAtAnEdgeIsADragThatOpensNothing)
{
    // The long-press helper runs as in the program, at its shortest delay.
    TMouseSettings* Mouse = AppInfo().GetSettingsInfo()->GetMouseSettings();
    Mouse->SetMode(TMouseSettings::smmeDoublClick);
    Mouse->SetDelay(TMouseSettings::MinDelay);
    TMouseHookForm Hook;
    // Snapped to the laptop's right edge.
    const auto Ring = RingAt(QPoint(1716, 400));
    QAction* Feedback = Ring->MenuAction(mmiSubmitQuestion);
    QObject::disconnect(Feedback, &QAction::triggered, nullptr, nullptr);
    int Opened = 0, Menus = 0;
    QObject::connect(Feedback, &QAction::triggered, [&] { ++Opened; });
    QObject::connect(Ring->MainMenu(), &QMenu::aboutToShow, [&] { ++Menus; });

    const QPoint Disc = RootPosition(Ring.get(), QPoint(102, 102));
    ASSERT_TRUE(MovePointerTo(Disc + QPoint(1, 0)));
    ASSERT_TRUE(MovePointerTo(Disc));
    ASSERT_TRUE(WaitFor([&] { return Ring->HotSector() == mbiMainMenu; }));
    ASSERT_TRUE(TX11XTest::Press(1));
    ASSERT_TRUE(WaitFor([&] { return Hook.Pressed; }));
    // 5 pixels further out, held there past the long-press delay: the edge keeps the ring where it is.
    ASSERT_TRUE(MovePointerTo(Disc + QPoint(5, 0)));
    ASSERT_TRUE(WaitFor([&] { return !Hook.tmMon->isActive(); }));
    ASSERT_TRUE(TX11XTest::Release(1));
    // Everything the server had before the release is handled once a move after it has come through.
    TMoveWatch Moves;
    qApp->installEventFilter(&Moves);
    ASSERT_TRUE(MovePointerTo(Disc + QPoint(5, 9)));
    EXPECT_TRUE(WaitFor([&] { return Moves.Seen == Disc + QPoint(5, 9); }));
    qApp->removeEventFilter(&Moves);
    ASSERT_TRUE(WaitFor([&] { return !TMainFormTestAccess::Pressed(*Ring); }));
    EXPECT_EQ(Opened, 0);
    EXPECT_EQ(Menus, 0);
    EXPECT_EQ(Ring->pos(), QPoint(1716, 400));
    Ring->MainMenu()->hide();
}
