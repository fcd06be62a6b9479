/*
 * Exercises the ring's target tracking against a real X server: clicks go through XTest, and
 * results are read back from the server's active window, stacking order, showing-desktop state and
 * transient owners. The fixture builds a shown ring and swaps in TFakeRingParts, whose board,
 * camera and presentation fakes record the calls the ring makes on them. Each test then waits on
 * VeloraApp().TargetKind, the ring's checked-sector mask or its front-window stack. TearDown ends
 * pending modal answers and turns the desktop showing off, so a failed test leaves no windows
 * hidden for the next one.
 */
#include "MainFrm.h"
#include "QVVclUtils.h"
#include "RingWindows.h"
#include "SettingsFrm.h"
#include "VeloraAppObj.h"
#include "X11XTest.h"
#include "X11fn.h"

#include "XTestSupport.h"
#include "foundation/ModalTestSupport.h"
#include "RingTestSupport.h"

#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Registered with gtest during static initialisation, so the environment is up before any test
// runs; xcb is the name Qt gives its X11 platform, which the server-side checks below need.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

// Sets one bit per sector index, for comparison with CheckedSectors(): Bits({1, 3}) gives 0b1010,
// which is 10. A repeated index sets the same bit once, and a bit at 16 or above is lost in the
// quint16 cast.
constexpr quint16 Bits(std::initializer_list<int> AButtons)
{
    quint16 Result = 0;
    for (const int Button : AButtons)
        Result |= quint16(1u << Button);
    return Result;
}

// A slide-show bar that floats over its owner as the window manager knows it.
class TX11SlideShowBar : public TToolRecorder<IRingSlideShowBar> {
public:
    // Marks the window as a tool window, so it floats in the way the ring's own slide-show bars
    // do.
    TX11SlideShowBar() { Window.setWindowFlag(Qt::Tool); }
    // Calling winId() creates the native window if there is none yet, so the id always names a
    // real X window.
    quint32 WindowId() const override { return quint32(Window.winId()); }
    // The owner goes to the server through TX11fn::SetTransientFor; the tests read it back with
    // TX11fn::TransientFor and expect 0 once the ring clears it.
    void SetOwnerWindow(quint32 AWindow) override { TX11fn::SetTransientFor(WindowId(), AWindow); }

    QWidget Window;
};

// A presentation program's window; playing its show turns it into the slide show.
class TPresentationWindow : public QWidget {
public:
    // Set only by TStandInPresentation::StartShow; from then on the same window reports itself as
    // the show rather than the editor.
    bool SlideShow = false;
};

// The presentation program with its rules for the stand-in window, which opening a document shows; its
// show starts in that window.
class TStandInPresentation : public TScriptedPresentation {
public:
    // Window is a QPointer to a widget that is deleted on close, so closing the window makes this
    // false without any extra bookkeeping.
    bool IsRunning() override { return Window && Window->isVisible(); }
    bool BringToFront() override { return true; }
    // Records each file name and replaces Window with a new 480x360 window, titled with the file
    // name and shown at once; a second Open leaves the earlier window to itself.
    bool Open(const QString& AFileName) override
    {
        Opened << AFileName;
        Window = new TPresentationWindow;
        Window->setAttribute(Qt::WA_DeleteOnClose);
        Window->setWindowTitle(AFileName);
        Window->resize(480, 360);
        Window->show();
        return true;
    }
    bool IsDocumentReady() override { return Window; }
    bool StartShow() override
    {
        if (Window)
            Window->SlideShow = true;
        // Pointer to bool: the show starts only if a document window exists.
        return Window;
    }
    bool GetShow(TPresentationShow& AShow) override
    {
        // The slide index is always 0, but the call reports a show only after StartShow has run on
        // a live window.
        AShow.SlideIndex = 0;
        return Window && Window->SlideShow;
    }
    bool IsShowWindowShown() override { return Window && Window->SlideShow && Window->isVisible(); }
    TPresentationWindowKind WindowKind(quint32 AWindow) override
    {
        // Any window but ours is pwkNone; ours is pwkShow once its show has started, and pwkEditor
        // before that.
        return !Is(AWindow) ? pwkNone : Window->SlideShow ? pwkShow : pwkEditor;
    }

    QPointer<TPresentationWindow> Window;
    QStringList Opened;

private:
    // Compares by X window id, because that is all the ring passes in; a deleted window never
    // matches.
    bool Is(quint32 AWindow) const { return Window && quint32(Window->winId()) == AWindow; }
};

class MainFrmTargetX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // VeloraApp() persists from test to test, so the target is reset before a new ring starts
        // tracking.
        VeloraApp().TargetKind = tkNone;
        Ring.reset(QVCreate<TMainForm>(nullptr));
        ASSERT_TRUE(WaitShown(Ring.get()));
        // The fakes go in after the ring is shown, so every sector action from here on reaches
        // Fake's recorders.
        Ring->SetRingParts(Fake.Parts());
        // Tracking runs on the check-window timer; tests that count its ticks rely on its being
        // active.
        ASSERT_TRUE(TMainFormTestAccess::CheckWnd(*Ring)->isActive());
    }
    void TearDown() override
    {
        EndModalActions();
        TX11fn::SetShowingDesktop(false);
    }

    // A click on the sector as the user's would come, through the server.
    void ClickSector(int AIndex)
    {
        // Aims 10 pixels above the sector's icon centre, mapped to root coordinates because XTest
        // clicks at screen positions.
        const QPoint At = RootPosition(Ring.get(), Ring->Sector(AIndex).IconCenter + QPoint(0, -10));
        ASSERT_TRUE(TX11XTest::Click(At));
    }
    // Waits for the ring's own tracking to see the target.
    bool WaitTarget(TTargetKind AKind)
    {
        // Polls for as long as WaitFor's default timeout allows; false means the ring never
        // reached that target.
        return WaitFor([&] { return VeloraApp().TargetKind == AKind; });
    }
    bool Activate(QWidget* AWindow)
    {
        if (!WaitShown(AWindow))
            return false;
        // activateWindow only asks the window manager, so success is judged by what the server
        // reports as the active window.
        AWindow->activateWindow();
        return WaitFor([&] { return TX11fn::ActiveWindow() == quint32(AWindow->winId()); });
    }

    TFakeRingParts Fake;
    std::unique_ptr<TMainForm> Ring;
};

} // namespace

// Another client holding the display (a starting office does that now and then) holds up no tick: the tick
// returns at once, and the target follows the window in front once the display answers again.
TEST_F(MainFrmTargetX11Test, ATrackingTickWaitsForNoDisplayThatIsHeld)
{
    ClickSector(mbiBoard);
    ASSERT_TRUE(WaitTarget(tkBoard));
    // The timer is stopped so that only the two explicit ticks below run while the server is
    // grabbed.
    TMainFormTestAccess::CheckWnd(*Ring)->stop();
    QWidget Other;
    Other.resize(320, 240);
    ASSERT_TRUE(Activate(&Other));
    bool TickedWhileHeld = false;
    {
        TServerGrab Grab;
        Ring->tmCheckWndTimer();
        // The next tick finds the look still under way.
        Ring->tmCheckWndTimer();
        // Still held after both ticks means neither tick blocked on the grabbed display.
        TickedWhileHeld = Grab.Held();
    }
    EXPECT_TRUE(TickedWhileHeld);
    // The look started under the grab finishes once the grab ends; Other belongs to no known kind,
    // so the target becomes tkNone.
    EXPECT_TRUE(WaitTarget(tkNone));
}

TEST_F(MainFrmTargetX11Test, BoardSectorOpensTheBoardAndPenOneThenDrawsRedOnIt)
{
    QWidget Other;
    Other.resize(300, 200);
    ASSERT_TRUE(Activate(&Other));
    // With an unknown window in front, only the desktop and mouse sectors are lit.
    ASSERT_TRUE(WaitFor([&] { return Ring->CheckedSectors() == Bits({mbiDesktop, mbiMouse}); }));

    ClickSector(mbiBoard);
    ASSERT_TRUE(WaitFor([&] { return Fake.Board != nullptr; }));
    EXPECT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == Fake.Board->WindowId(); }));
    EXPECT_TRUE(WaitTarget(tkBoard));

    ClickSector(mbiPen1);
    ASSERT_TRUE(WaitFor([&] { return !Fake.Board->Calls.isEmpty(); }));
    // The pen click reaches the board as exactly these two calls, in this order.
    EXPECT_EQ(Fake.Board->Calls, (QStringList{"tool 3", "color ffff0000"}));
    EXPECT_TRUE(WaitFor([&] { return Ring->CheckedSectors() == Bits({mbiBoard, mbiPen1}); }));
    // The click went to the ring without taking the board's place in front.
    EXPECT_EQ(TX11fn::ActiveWindow(), Fake.Board->WindowId());
    EXPECT_EQ(VeloraApp().TargetKind, tkBoard);
}

TEST_F(MainFrmTargetX11Test, CameraSectorOpensTheCameraAndTheEraserSwitchesItsTool)
{
    ClickSector(mbiVideoCap);
    ASSERT_TRUE(WaitFor([&] { return Fake.Camera != nullptr; }));
    ASSERT_TRUE(WaitTarget(tkVideoCap));
    ClickSector(mbiEraser);
    // The eraser sends a single tool call and no colour, unlike a pen.
    EXPECT_TRUE(WaitFor([&] { return Fake.Camera->Calls == QStringList{"tool 11"}; }));
    EXPECT_TRUE(WaitFor([&] { return Ring->CheckedSectors() == Bits({mbiVideoCap, mbiEraser}); }));
}

TEST_F(MainFrmTargetX11Test, TheRingsOwnWindowsNeverBecomeTheTarget)
{
    QWidget SideBar(nullptr, Qt::Tool);
    SideBar.resize(60, 300);
    // Registers the bar as one of the ring's own windows, which tracking has to skip.
    TMainFormTestAccess::SetSideBar(*Ring, &SideBar);
    int Ticks = 0;
    // Counts the check timer's ticks, so a wait can require several tracking passes to have run.
    QObject::connect(TMainFormTestAccess::CheckWnd(*Ring), &QTimer::timeout, [&] { ++Ticks; });

    ClickSector(mbiBoard);
    ASSERT_TRUE(WaitTarget(tkBoard));
    const quint32 BoardId = Fake.Board->WindowId();
    // Each of the ring's own windows is put in front in turn; after three ticks the board must
    // still be both the target and the top of the stack.
    for (QWidget* Own : {Fake.Board->ToolBars[0].data(), &SideBar}) {
        SCOPED_TRACE(Own == &SideBar ? "side bar" : "board tool bar");
        ASSERT_TRUE(Activate(Own));
        const int Seen = Ticks;
        ASSERT_TRUE(WaitFor([&] { return Ticks >= Seen + 3; }));
        EXPECT_EQ(VeloraApp().TargetKind, tkBoard);
        EXPECT_EQ(Ring->FrontWindows().Peek(), BoardId);
        EXPECT_FALSE(Ring->FrontWindows().Items().contains(quint32(Own->winId())));
    }
    // The ring's own window is likewise never pushed.
    EXPECT_FALSE(Ring->FrontWindows().Items().contains(quint32(Ring->winId())));
}

TEST_F(MainFrmTargetX11Test, ClosedWindowIsPoppedAndAMinimisedOneStays)
{
    QWidget SideBar(nullptr, Qt::Tool);
    SideBar.resize(60, 300);
    TMainFormTestAccess::SetSideBar(*Ring, &SideBar);
    auto* Presentation = new QWidget;
    Presentation->resize(300, 200);
    const quint32 PresentationId = quint32(Presentation->winId());
    // Lists the window as a presentation document, so tracking classifies it as tkPPTWindow.
    Fake.PPT->Documents = {PresentationId};
    ASSERT_TRUE(Activate(Presentation));
    ASSERT_TRUE(WaitTarget(tkPPTWindow));

    // The side bar comes to the front before the minimise, so what follows is a minimised window
    // under one of the ring's own, not a new front window.
    ASSERT_TRUE(Activate(&SideBar));
    Presentation->showMinimized();
    ASSERT_TRUE(WaitFor([&] { return TX11fn::IsIconic(PresentationId); }));
    int Ticks = 0;
    QObject::connect(TMainFormTestAccess::CheckWnd(*Ring), &QTimer::timeout, [&] { ++Ticks; });
    ASSERT_TRUE(WaitFor([&] { return Ticks >= 3; }));
    EXPECT_EQ(VeloraApp().TargetKind, tkPPTWindow);
    // A minimised document stays the target and on top of the stack.
    EXPECT_EQ(Ring->FrontWindows().Peek(), PresentationId);

    // Destroying the window is the only change; the ring has to notice it is gone, pop it, and
    // leave the stack empty.
    delete Presentation;
    EXPECT_TRUE(WaitTarget(tkNone));
    EXPECT_EQ(Ring->FrontWindows().Count(), 0);
    EXPECT_TRUE(WaitFor([&] { return Ring->CheckedSectors() == Bits({mbiDesktop, mbiMouse}); }));
}

TEST_F(MainFrmTargetX11Test, DesktopSectorShowsTheDesktopAndBringsTheWindowsBack)
{
    // Not activated by us: a late activation would end the showing of the desktop.
    QWidget Other;
    Other.resize(300, 200);
    ASSERT_TRUE(WaitShown(&Other));
    // Starting from a desktop that is not shown, so the first click has to turn the showing on.
    ASSERT_FALSE(TX11fn::ShowingDesktop());

    ClickSector(mbiDesktop);
    EXPECT_TRUE(WaitFor(
        [&] { return TX11fn::ShowingDesktop() && !TX11fn::IsWindowVisible(quint32(Other.winId())); }));
    EXPECT_EQ(VeloraApp().TargetKind, tkNone);
    EXPECT_TRUE(WaitFor([&] { return Ring->CheckedSectors() == Bits({mbiDesktop, mbiMouse}); }));

    ClickSector(mbiDesktop);
    EXPECT_TRUE(WaitFor(
        [&] { return !TX11fn::ShowingDesktop() && TX11fn::IsWindowVisible(quint32(Other.winId())); }));
}

TEST_F(MainFrmTargetX11Test, WhileTheDesktopIsShownNothingOfTheHiddenBoardIsLit)
{
    ClickSector(mbiBoard);
    ASSERT_TRUE(WaitFor([&] { return Fake.Board != nullptr; }));
    ASSERT_TRUE(WaitTarget(tkBoard));
    ClickSector(mbiPen1);
    ASSERT_TRUE(WaitFor([&] { return Ring->CheckedSectors() == Bits({mbiBoard, mbiPen1}); }));

    int Ticks = 0;
    QObject::connect(TMainFormTestAccess::CheckWnd(*Ring), &QTimer::timeout, [&] { ++Ticks; });
    ClickSector(mbiDesktop);
    // The board's window is hidden along with the rest.
    ASSERT_TRUE(WaitFor([&] { return TX11fn::ShowingDesktop() && !Fake.Board->Window->isVisible(); }));
    // The tracking goes on meanwhile and keeps the desktop's state.
    const int Seen = Ticks;
    ASSERT_TRUE(WaitFor([&] { return Ticks >= Seen + 3; }));
    EXPECT_EQ(VeloraApp().TargetKind, tkNone);
    // The hidden board keeps neither its own sector nor the pen lit; only the desktop state is
    // shown.
    EXPECT_EQ(Ring->CheckedSectors(), Bits({mbiDesktop, mbiMouse}));

    ClickSector(mbiDesktop);
    EXPECT_TRUE(WaitFor([&] { return !TX11fn::ShowingDesktop() && Fake.Board->Window->isVisible(); }));
    // Once the desktop comes back the board is in front again, and its pen comes back lit with it.
    EXPECT_TRUE(WaitFor([&] { return Ring->CheckedSectors() == Bits({mbiBoard, mbiPen1}); }));
}

TEST_F(MainFrmTargetX11Test, SlideShowBarsAreOwnedByTheSlideShowWhileItIsTheTarget)
{
    TX11SlideShowBar* Bars[2] = {};
    auto Parts = Fake.Parts();
    // The ring creates its bars through this factory; each one is stored at its side index, while
    // the ring keeps ownership through the unique_ptr.
    Parts.NewPPTToolBar = [&](QWidget*, int ASide) {
        Bars[ASide] = new TX11SlideShowBar;
        return std::unique_ptr<IRingSlideShowBar>(Bars[ASide]);
    };
    Ring->SetRingParts(Parts);
    // A separate process opens a full-screen window; ReadWindow yields its id, which is 0 when no
    // window came.
    TWindowProbe SlideShow({"--fullscreen"});
    const quint32 SlideShowId = SlideShow.ReadWindow();
    ASSERT_NE(SlideShowId, 0u);
    // Naming the window as a slide show is enough for tracking to pick tkSlideShow.
    Fake.PPT->SlideShows = {SlideShowId};

    ASSERT_TRUE(WaitTarget(tkSlideShow));
    // Reaching the slide-show target has created a bar for each of the two sides.
    ASSERT_TRUE(Bars[0] && Bars[1]);
    for (const TX11SlideShowBar* Bar : Bars)
        EXPECT_TRUE(WaitFor([&] { return TX11fn::TransientFor(Bar->WindowId()) == SlideShowId; }));

    QWidget Other;
    Other.resize(300, 200);
    ASSERT_TRUE(Activate(&Other));
    EXPECT_TRUE(WaitTarget(tkNone));
    for (const TX11SlideShowBar* Bar : Bars)
        EXPECT_TRUE(WaitFor([&] { return TX11fn::TransientFor(Bar->WindowId()) == 0; }));
}

TEST_F(MainFrmTargetX11Test, PresentationOpenedFromTheRingStartsItsSlideShowOnceInFront)
{
    const TScriptedPPTOf<TStandInPresentation> Presentation;
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("lesson.ppt"));
    QFile(File).open(QIODevice::WriteOnly);

    // Answers the file dialog the sector opens by choosing the file.
    WhenModal<QFileDialog>([&](QFileDialog* ADialog) { ChooseFile(ADialog, File); });
    ClickSector(mbiPPT);
    ASSERT_TRUE(WaitFor([&] { return !Presentation->Opened.isEmpty(); }));
    EXPECT_EQ(Presentation->Opened, QStringList{File});
    ASSERT_TRUE(Presentation->Window);

    // The check every two seconds finds the presentation in front and plays its show.
    EXPECT_TRUE(WaitFor([&] { return Presentation->Window->SlideShow; }, 30000));
    EXPECT_TRUE(WaitTarget(tkSlideShow));
    // Once the show has been played, the check timer is stopped rather than left to play it again.
    EXPECT_FALSE(TMainFormTestAccess::CheckAndPlayPPT(*Ring)->isActive());
    // Tested with & because other sectors may be lit beside it.
    EXPECT_TRUE(WaitFor([&] { return Ring->CheckedSectors() & Bits({mbiPPT}); }));
    // The window has no parent, so it is deleted here rather than left open for the next test.
    delete Presentation->Window.data();
}

TEST_F(MainFrmTargetX11Test, ProgramSlideShowBarsFloatOverTheSlideShowOnceShown)
{
    TRingParts Parts = Fake.Parts();
    // Only the slide-show bar factory is the program's own; every other part stays fake.
    Parts.NewPPTToolBar = ProgramRingParts().NewPPTToolBar;
    Ring->SetRingParts(Parts);
    TWindowProbe SlideShow({"--fullscreen"});
    const quint32 SlideShowId = SlideShow.ReadWindow();
    ASSERT_NE(SlideShowId, 0u);
    Fake.PPT->SlideShows = {SlideShowId};

    ASSERT_TRUE(WaitTarget(tkSlideShow));
    for (IRingSlideShowBar* Bar : {Ring->SlideShowBar(0), Ring->SlideShowBar(1)}) {
        ASSERT_TRUE(Bar);
        // The bar shows itself while the slide show is the target; the ring's next tick gives it its owner.
        EXPECT_TRUE(WaitFor(
            [&] { return Bar->WindowId() != 0 && TX11fn::TransientFor(Bar->WindowId()) == SlideShowId; }));
    }

    QWidget Other;
    Other.resize(300, 200);
    ASSERT_TRUE(Activate(&Other));
    EXPECT_TRUE(WaitTarget(tkNone));
    for (IRingSlideShowBar* Bar : {Ring->SlideShowBar(0), Ring->SlideShowBar(1)})
        EXPECT_TRUE(WaitFor([&] { return TX11fn::TransientFor(Bar->WindowId()) == 0; }));
}

// The ring stands right below a dialog of the program's own only while the dialog is in front: a window that
// comes over the dialog, the full-screen board or another program's, has the ring above it, and once that
// window goes the ring is below the dialog again.
TEST_F(MainFrmTargetX11Test, RingStandsBelowTheSettingsOnlyWhileNothingCoversThem)
{
    TRingParts Parts = Fake.Parts();
    // Wraps the fake factory so that the board opens full-screen, as the first case needs a
    // full-screen cover.
    Parts.NewBoardForm = [Make = Parts.NewBoardForm](QWidget* AOwner) {
        std::unique_ptr<IRingToolWindow> Board = Make(AOwner);
        Board->Widget()->setWindowState(Qt::WindowFullScreen);
        return Board;
    };
    Ring->SetRingParts(Parts);
    // Kept outside the case table, so the probe process lives from Cover until Uncover finishes
    // it.
    std::unique_ptr<TWindowProbe> Program;
    // Cover brings a window over the settings and returns its id, or 0 on failure; Uncover takes
    // it away again.
    const struct {
        const char* Name;
        std::function<quint32()> Cover;
        std::function<void()> Uncover;
    } Cases[] = {
        {"the board from the Board sector",
         [&] {
             ClickSector(mbiBoard);
             return WaitFor([&] { return Fake.Board && TX11fn::IsWindowVisible(Fake.Board->WindowId()); })
                        ? Fake.Board->WindowId()
                        : 0u;
         },
         [&] { Fake.Board->Hide(); }},
        {"another program's full-screen window",
         [&] {
             Program = std::make_unique<TWindowProbe>(QStringList{QStringLiteral("--fullscreen")});
             return Program->ReadWindow();
         },
         [&] { EXPECT_TRUE(Program->Finish()); }},
    };

    // Opened from the ring's menu, and left open.
    ClickSector(mbiMainMenu);
    ASSERT_TRUE(WaitFor([&] { return Ring->MainMenu()->isVisible(); }));
    // Clicks the settings item at its centre through the server, as a user would.
    ASSERT_TRUE(TX11XTest::Click(RootPosition(
        Ring->MainMenu(), Ring->MainMenu()->actionGeometry(Ring->MenuAction(mmiSettings)).center())));
    // The form is created by the menu action, so it is looked up only after it appears.
    ASSERT_TRUE(WaitFor([] { return TQVVclfn::FindForm<TSettingsForm>(); }));
    TSettingsForm* Settings = TQVVclfn::FindForm<TSettingsForm>();
    ASSERT_TRUE(WaitShown(Settings));
    const quint32 SettingsId = quint32(Settings->winId());
    const quint32 RingId = quint32(Ring->winId());
    // This is the state to come back to: the settings directly over the ring.
    EXPECT_TRUE(WaitFor([&] { return StackedOver(SettingsId, RingId); }));
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const quint32 Cover = Case.Cover();
        ASSERT_NE(Cover, 0u);
        ASSERT_TRUE(WaitFor([&] { return StackedOver(Cover, SettingsId); }));
        // Waits for the window manager to finish with the cover before the ring's place is judged,
        // so the stacking is not read too early.
        ASSERT_TRUE(WaitForWindowManager());
        EXPECT_TRUE(WaitFor([&] { return StackedOver(RingId, Cover); }));

        Case.Uncover();
        ASSERT_TRUE(WaitFor([&] { return !TX11fn::IsWindowVisible(Cover); }));
        // Once the cover is gone, the ring returns below the settings, which stay open.
        EXPECT_TRUE(WaitFor([&] { return StackedOver(SettingsId, RingId); }));
        EXPECT_TRUE(Settings->isVisible());
    }
}
