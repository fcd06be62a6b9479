/*
 * Tests how the ring chooses its target and shows its sectors, with every outside window replaced
 * by fakes. TFakeDesktop stands for the desktop and records what the ring asks of it, and Fake
 * makes the board, camera, slide-show bars and presentation program. The fixture makes a ring,
 * stops its tracking timer and hands it the fakes; Tick then sets the foreground window and runs
 * one check by hand. Through VeloraApp().TargetKind, shared global state that SetUp resets, the
 * tests cover the checked-sector bits, the target each sector's tool goes to, and the stack of
 * front windows. They also cover the slide-show bars, the desktop sector, the session's end, and
 * the presentation sector's dialog and play timer.
 */
#include "MainFrm.h"
#include "VeloraAppObj.h"

#include "BoxTestSupport.h"
#include "FileTestSupport.h"
#include "RegistryStore.h"
#include "TestSupport.h"
#include "foundation/ModalTestSupport.h"
#include "shell/RingTestSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// Builds a sector mask from bit indices, e.g. Bits({1, 3}) is 2 | 8 = 10; indices must be below 16
// to fit the quint16.
constexpr quint16 Bits(std::initializer_list<int> AButtons)
{
    quint16 Result = 0;
    for (const int Button : AButtons)
        Result |= quint16(1u << Button);
    return Result;
}

// The desktop as a test sets it up; what the ring asks of it is recorded.
class TFakeDesktop : public IRingDesktop {
public:
    quint32 ForegroundWindow() override { return Foreground; }
    // Zero is never a window, and a window in Closed is gone.
    bool IsWindow(quint32 AWindow) override { return AWindow != 0 && !Closed.contains(AWindow); }
    // A window must exist and not be in Hidden to count as visible.
    bool IsWindowVisible(quint32 AWindow) override { return IsWindow(AWindow) && !Hidden.contains(AWindow); }
    QList<quint32> TopLevelWindows() override { return Windows; }
    TPresentationWindowFacts WindowFacts(quint32) override { return {}; }
    // Recorded as "top <id>", so tests can compare the exact calls.
    void BringWindowToTop(quint32 AWindow) override { Calls << QStringLiteral("top %1").arg(AWindow); }
    void ToggleDesktop() override { Calls << QStringLiteral("toggle desktop"); }

    // Tests set these fields directly to shape what the ring sees.
    quint32 Foreground = 0;
    QSet<quint32> Closed;
    QSet<quint32> Hidden;
    QList<quint32> Windows;
    QStringList Calls;
};

// A ring whose sectors act on fakes; its own tracking timer is stopped, the test ticks by hand.
class MainFrmTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ring is made first and the global target reset after it, so each test starts with no
        // target.
        NewRing();
        VeloraApp().TargetKind = tkNone;
    }
    // Runs even when a test ends at a failed assertion.
    void TearDown() override { EndModalActions(); }

    void NewRing()
    {
        // reset destroys any earlier ring once the new one is made.
        Ring.reset(QVCreate<TMainForm>(nullptr));
        // With the timer stopped, foreground checks happen only through Tick.
        TMainFormTestAccess::CheckWnd(*Ring)->stop();
        // The parts share Desktop, so its fields and Calls are the ones the ring uses.
        Ring->SetRingParts(Fake.Parts(Desktop));
    }
    quint32 RingId() const { return quint32(Ring->winId()); }
    void Tick(quint32 AForeground)
    {
        Desktop->Foreground = AForeground;
        Ring->CheckForegroundWindow();
    }
    // The board, the camera and both slide-show bars, each with a tool that no sector shows.
    void MakeAllTargets()
    {
        Ring->ShowBoard();
        Ring->ShowVideoCap();
        // The bars are attached for a presentation window, with an id no fake desktop lists.
        VeloraApp().TargetKind = tkPPTWindow;
        Ring->AttachPPTToolBars(4242);
        for (TToolRecorder<IRingToolWindow>* Form :
             std::initializer_list<TToolRecorder<IRingToolWindow>*>{Fake.Board, Fake.Camera})
            Form->Tool = 7;
        // Bars[0] is the left bar, the one the sector tests read.
        Fake.Bars[0]->Tool = 7;
    }

    TFakeRingParts Fake;
    std::shared_ptr<TFakeDesktop> Desktop = std::make_shared<TFakeDesktop>();
    std::unique_ptr<TMainForm> Ring;
};

} // namespace

TEST_F(MainFrmTargetTest, CheckedButtonsShowTheTargetKindAndItsTool)
{
    struct TCase {
        const char* name;
        TTargetKind Kind;
        int Tool;
        quint32 Color;
        bool Recording;
        quint16 Expected;
    };
    const TCase Cases[] = {
        {"board, red pen", tkBoard, 3, 0xFFFF0000, false, Bits({mbiBoard, mbiPen1})},
        {"board, red pen, recording", tkBoard, 3, 0xFFFF0000, true, Bits({mbiBoard, mbiPen1, mbiRecord})},
        {"board, white pen", tkBoard, 3, 0xFFFFFFFF, false, Bits({mbiBoard, mbiPen2})},
        {"board, green pen", tkBoard, 3, 0xFF00FF00, false, Bits({mbiBoard})},
        {"board, half-transparent red pen", tkBoard, 3, 0x80FF0000, false, Bits({mbiBoard})},
        {"board, eraser", tkBoard, 11, 0, false, Bits({mbiBoard, mbiEraser})},
        {"board, select", tkBoard, 0, 0xFFFF0000, false, Bits({mbiBoard, mbiMouse})},
        {"board, a tool of no sector", tkBoard, 5, 0xFFFF0000, false, Bits({mbiBoard})},
        {"camera, red pen", tkVideoCap, 3, 0xFFFF0000, false, Bits({mbiVideoCap, mbiPen1})},
        {"camera, eraser", tkVideoCap, 11, 0, false, Bits({mbiVideoCap, mbiEraser})},
        {"slide show, white pen on the bar", tkSlideShow, 3, 0xFFFFFFFF, false, Bits({mbiPPT, mbiPen2})},
        {"presentation window, bar on select", tkPPTWindow, 0, 0, false, Bits({mbiPPT, mbiMouse})},
        {"nothing in front", tkNone, 3, 0xFFFF0000, false, Bits({mbiDesktop, mbiMouse})},
        {"nothing in front, recording", tkNone, 3, 0xFFFF0000, true, Bits({mbiDesktop, mbiMouse, mbiRecord})},
    };
    // Made once; each case then overwrites the tools and colours it reads.
    MakeAllTargets();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        for (TToolRecorder<IRingToolWindow>* Form :
             std::initializer_list<TToolRecorder<IRingToolWindow>*>{Fake.Board, Fake.Camera}) {
            Form->Tool = Case.Tool;
            Form->PenColor = Case.Color;
        }
        Fake.Bars[0]->Tool = Case.Tool;
        Fake.Bars[0]->PenColor = Case.Color;
        VeloraApp().TargetKind = Case.Kind;
        Ring->SetRecording(Case.Recording);
        // Every sector's bit was on: the ones that do not belong go.
        Ring->SetCheckedButtons(Bits({0, 1, 2, 3, 4, 5, 6, 7, 8}));
        Ring->UpdateButtonStates();
        EXPECT_EQ(Ring->CheckedSectors(), Case.Expected);
    }
}

TEST_F(MainFrmTargetTest, PresentationWithoutItsBarsShowsNoTool)
{
    // No bars were attached, so no bar can report a tool.
    VeloraApp().TargetKind = tkPPTWindow;
    Ring->UpdateButtonStates();
    EXPECT_EQ(Ring->CheckedSectors(), Bits({mbiPPT}));
}

TEST_F(MainFrmTargetTest, SectorsGiveTheirToolToTheTargetOfEachKind)
{
    using TSector = void (TMainForm::*)();
    struct TCase {
        const char* name;
        TTargetKind Kind;
        TSector Sector;
        QStringList Calls; // at the target of the kind
        quint16 Checked;
    };
    // A pen sends its tool and then its colour, formatted as eight hex digits.
    const QStringList Red = {"tool 3", "color ffff0000"};
    const QStringList White = {"tool 3", "color ffffffff"};
    const TCase Cases[] = {
        {"board, pen 1", tkBoard, &TMainForm::SelectPen1, Red, Bits({mbiBoard, mbiPen1})},
        {"board, pen 2", tkBoard, &TMainForm::SelectPen2, White, Bits({mbiBoard, mbiPen2})},
        {"board, eraser", tkBoard, &TMainForm::SelectEraser, {"tool 11"}, Bits({mbiBoard, mbiEraser})},
        {"board, mouse", tkBoard, &TMainForm::SelectMouse, {"tool 0"}, Bits({mbiBoard, mbiMouse})},
        {"camera, pen 1", tkVideoCap, &TMainForm::SelectPen1, Red, Bits({mbiVideoCap, mbiPen1})},
        {"camera, eraser", tkVideoCap, &TMainForm::SelectEraser, {"tool 11"}, Bits({mbiVideoCap, mbiEraser})},
        {"camera, mouse", tkVideoCap, &TMainForm::SelectMouse, {"tool 0"}, Bits({mbiVideoCap, mbiMouse})},
        {"slide show, pen 1", tkSlideShow, &TMainForm::SelectPen1, Red, Bits({mbiPPT, mbiPen1})},
        {"slide show, pen 2", tkSlideShow, &TMainForm::SelectPen2, White, Bits({mbiPPT, mbiPen2})},
        {"slide show, eraser", tkSlideShow, &TMainForm::SelectEraser, {"tool 11"}, Bits({mbiPPT, mbiEraser})},
        {"presentation window, pen 1", tkPPTWindow, &TMainForm::SelectPen1, {}, Bits({mbiPPT})},
        {"presentation window, mouse", tkPPTWindow, &TMainForm::SelectMouse, {}, Bits({mbiPPT})},
        {"nothing in front, pen 2", tkNone, &TMainForm::SelectPen2, {}, Bits({mbiDesktop, mbiMouse})},
        {"nothing in front, eraser", tkNone, &TMainForm::SelectEraser, {}, Bits({mbiDesktop, mbiMouse})},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        // A new ring, so that every target and bar is made anew.
        NewRing();
        MakeAllTargets();
        VeloraApp().TargetKind = Case.Kind;
        (Ring.get()->*Case.Sector)();
        EXPECT_EQ(Fake.Board->Calls, Case.Kind == tkBoard ? Case.Calls : QStringList());
        EXPECT_EQ(Fake.Camera->Calls, Case.Kind == tkVideoCap ? Case.Calls : QStringList());
        // A slide show takes the tool on its left bar only; the right bar never gets a call.
        EXPECT_EQ(Fake.Bars[0]->Calls, Case.Kind == tkSlideShow ? Case.Calls : QStringList());
        EXPECT_TRUE(Fake.Bars[1]->Calls.isEmpty());
        EXPECT_EQ(Ring->CheckedSectors(), Case.Checked);
    }
}

TEST_F(MainFrmTargetTest, SlideShowWithoutItsLeftBarTakesNoToolFromAnySector)
{
    // An empty parts set means no bars, so nothing can take a tool.
    Ring->SetRingParts({}); // no bars can be made
    VeloraApp().TargetKind = tkSlideShow;
    for (auto Sector :
         {&TMainForm::SelectPen1, &TMainForm::SelectPen2, &TMainForm::SelectEraser, &TMainForm::SelectMouse})
        (Ring.get()->*Sector)();
    EXPECT_EQ(Ring->CheckedSectors(), Bits({mbiPPT}));
}

TEST_F(MainFrmTargetTest, TargetFollowsForeignWindowsAndNeverTheRingsOwn)
{
    Ring->ShowBoard();
    Ring->ShowVideoCap();
    QWidget SideBar;
    TMainFormTestAccess::SetSideBar(*Ring, &SideBar);
    // Fake.PPT reports which windows are slide shows and which are documents.
    const quint32 Foreign = 1001, SlideShow = 1002, Document = 1003;
    Fake.PPT->SlideShows = {SlideShow};
    Fake.PPT->Documents = {Document};
    const quint32 Board = Fake.Board->WindowId(), Camera = Fake.Camera->WindowId();

    struct TStep {
        const char* name;
        // A function, so each id is read when its step runs.
        std::function<quint32()> Foreground;
        TTargetKind Kind;
        quint32 Top;
    };
    const TStep Steps[] = {
        {"a foreign window", [&] { return Foreign; }, tkNone, Foreign},
        {"the board", [&] { return Board; }, tkBoard, Board},
        {"the ring", [&] { return RingId(); }, tkBoard, Board},
        {"a tool bar of the board", [&] { return quint32(Fake.Board->ToolBars[1]->winId()); }, tkBoard,
         Board},
        {"the camera", [&] { return Camera; }, tkVideoCap, Camera},
        {"a tool bar of the camera", [&] { return quint32(Fake.Camera->ToolBars[0]->winId()); }, tkVideoCap,
         Camera},
        {"a presentation", [&] { return Document; }, tkPPTWindow, Document},
        {"a slide show", [&] { return SlideShow; }, tkSlideShow, SlideShow},
        {"the left slide-show bar", [&] { return Fake.Bars[0]->WindowId(); }, tkSlideShow, SlideShow},
        {"the right slide-show bar", [&] { return Fake.Bars[1]->WindowId(); }, tkSlideShow, SlideShow},
        {"the side bar", [&] { return quint32(SideBar.winId()); }, tkSlideShow, SlideShow},
        {"the board again", [&] { return Board; }, tkBoard, Board},
        {"no window", [] { return 0u; }, tkNone, Board},
    };
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.name);
        Tick(Step.Foreground());
        EXPECT_EQ(VeloraApp().TargetKind, Step.Kind);
        EXPECT_EQ(Ring->FrontWindows().Peek(), Step.Top);
    }
    // Each window appears once, oldest first: the board, pushed again last, moved from second
    // place to the top, and the foreign window stays in though it never was a target.
    EXPECT_EQ(Ring->FrontWindows().Items(), (QList<quint32>{Foreign, Camera, Document, SlideShow, Board}));
}

TEST_F(MainFrmTargetTest, WithTheRingInFrontHiddenAndClosedWindowsArePopped)
{
    const quint32 First = 2001, Second = 2002, Third = 2003;
    Fake.PPT->Documents = {First};
    for (const quint32 Window : {First, Second, Third})
        Tick(Window);
    Desktop->Closed = {Third};
    Desktop->Hidden = {Second};
    // With the ring in front, windows are popped from the top until one is visible: Third is
    // closed and Second hidden, leaving the document First.
    Tick(RingId());
    EXPECT_EQ(VeloraApp().TargetKind, tkPPTWindow);
    EXPECT_EQ(Ring->FrontWindows().Items(), QList<quint32>{First});

    Desktop->Closed.insert(First);
    // First closed too empties the stack, so the target falls to none.
    Tick(RingId());
    EXPECT_EQ(VeloraApp().TargetKind, tkNone);
    EXPECT_EQ(Ring->FrontWindows().Count(), 0);
    EXPECT_EQ(Ring->CheckedSectors(), Bits({mbiDesktop, mbiMouse}));
}

TEST_F(MainFrmTargetTest, ClosedBoardIsNoTargetAndTheSectorMakesANewOne)
{
    // A second ShowBoard reuses the board and only brings it to front again.
    Ring->ShowBoard();
    Ring->ShowBoard();
    EXPECT_EQ(Fake.BoardsMade, 1);
    EXPECT_EQ(Fake.Board->Fronted, 2);
    const quint32 OldBoard = Fake.Board->WindowId();
    Tick(OldBoard);
    ASSERT_EQ(VeloraApp().TargetKind, tkBoard);

    Fake.Board->Window->close();
    // Closing finishes asynchronously, so the test waits until the fake reports the board gone.
    ASSERT_TRUE(WaitFor([&] { return !Fake.Board->Exists(); }));
    // The old id no longer names a board, so the target falls to none and the board slot is
    // emptied.
    Ring->DetectTarget(OldBoard);
    EXPECT_EQ(VeloraApp().TargetKind, tkNone);
    EXPECT_EQ(Ring->TargetSlot(tkBoard)->Window, nullptr);

    Ring->ShowBoard();
    // Fake.Board now points at the newly made board, fronted only once.
    EXPECT_EQ(Fake.BoardsMade, 2);
    EXPECT_EQ(Fake.Board->Fronted, 1);
}

TEST_F(MainFrmTargetTest, SlideShowBarsFloatOverThePresentationAndAreLetGoAfter)
{
    const quint32 Document = 3001, SlideShow = 3002, Other = 3003;
    Fake.PPT->Documents = {Document};
    Fake.PPT->SlideShows = {SlideShow};
    Tick(Other);
    // No bars are made while another window is in front.
    EXPECT_EQ(Fake.BarsMade, 0);

    struct TStep {
        const char* name;
        quint32 Foreground;
        quint32 Owner;
    };
    // Bars belong to the presentation or slide show in front; for any other window their owner is
    // 0.
    const TStep Steps[] = {
        {"presentation", Document, Document},
        {"slide show", SlideShow, SlideShow},
        {"another window", Other, 0},
        {"slide show again", SlideShow, SlideShow},
    };
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.name);
        Tick(Step.Foreground);
        for (int Side = 0; Side < 2; ++Side) {
            ASSERT_NE(Fake.Bars[Side], nullptr);
            EXPECT_EQ(Fake.Bars[Side]->Side, Side);
            EXPECT_EQ(Fake.Bars[Side]->Owner, Step.Owner);
        }
    }
    // Both bars are made once and reused across every step.
    EXPECT_EQ(Fake.BarsMade, 2);
}

// A show in front is seen to come up whoever started it: the ring tells of each show window it finds.
TEST_F(MainFrmTargetTest, EveryNewSlideShowInFrontIsSeenToComeUp)
{
    const quint32 Document = 3101, SlideShow = 3102, NextSlideShow = 3103;
    // A running program at slide 0, so a show can be taken up.
    Fake.PPT->Running = true;
    Fake.PPT->Show.SlideIndex = 0;
    Fake.PPT->Documents = {Document};
    Fake.PPT->SlideShows = {SlideShow, NextSlideShow};
    const struct {
        const char* name;
        quint32 Foreground;
        bool Watched;
    } Steps[] = {
        {"the presentation", Document, false},     {"its slide show", SlideShow, true},
        {"the same show again", SlideShow, false}, {"the presentation again", Document, false},
        {"a new show", NextSlideShow, true},
    };
    for (const auto& Step : Steps) {
        SCOPED_TRACE(Step.name);
        Tick(Step.Foreground);
        EXPECT_EQ(TPPTInfo::IsPlayingSlideShow(), Step.Watched);
        // The show comes up: drawn at its first slide in its window.
        ASSERT_TRUE(WaitFor([] { return !TPPTInfo::IsPlayingSlideShow(); }));
    }
    // Showing is watched only: the program is never asked to start or restart a show.
    EXPECT_FALSE(Fake.PPT->Calls.contains("StartShow") || Fake.PPT->Calls.contains("RestartShow"));
}

TEST_F(MainFrmTargetTest, DesktopSectorHidesTheWindowsAndTogglesTheDesktop)
{
    Ring->ShowBoard();
    Ring->ShowVideoCap();
    Tick(Fake.Camera->WindowId());
    ASSERT_EQ(VeloraApp().TargetKind, tkVideoCap);

    // Every shown target is hidden once and the desktop toggled, whichever target was in front.
    Ring->ShowDesktop();
    EXPECT_EQ(Fake.Board->Hidden, 1);
    EXPECT_EQ(Fake.Camera->Hidden, 1);
    EXPECT_FALSE(Fake.Camera->Window->isVisible());
    EXPECT_EQ(Desktop->Calls, QStringList{"toggle desktop"});
    EXPECT_EQ(VeloraApp().TargetKind, tkNone);
    EXPECT_EQ(Ring->CheckedSectors(), Bits({mbiDesktop, mbiMouse}));
}

TEST_F(MainFrmTargetTest, TheHiddenBoardIsNoTargetWhileTheWindowManagerStillNamesItActive)
{
    Ring->ShowBoard();
    Tick(Fake.Board->WindowId());
    Ring->SelectPen1();
    ASSERT_EQ(Ring->CheckedSectors(), Bits({mbiBoard, mbiPen1}));

    Ring->ShowDesktop();
    // The fake keeps naming the board as foreground, only marked hidden.
    Desktop->Hidden = {Fake.Board->WindowId()};
    Tick(Fake.Board->WindowId());
    EXPECT_EQ(VeloraApp().TargetKind, tkNone);
    EXPECT_EQ(Ring->CheckedSectors(), Bits({mbiDesktop, mbiMouse}));

    // The second click gives the board back with its pen 1 tool still on.
    Ring->ShowDesktop();
    Desktop->Hidden.clear();
    Tick(Fake.Board->WindowId());
    EXPECT_EQ(Ring->CheckedSectors(), Bits({mbiBoard, mbiPen1}));
}

TEST_F(MainFrmTargetTest, ASecondDesktopClickGivesBackWhatTheFirstHid)
{
    Ring->ShowBoard();
    ASSERT_TRUE(Fake.Board->Window->isVisible());
    Ring->ShowDesktop();
    ASSERT_FALSE(Fake.Board->Window->isVisible());
    const int FrontedBefore = Fake.Board->Fronted;

    Ring->ShowDesktop();
    EXPECT_TRUE(Fake.Board->Window->isVisible());
    // Restoring brings the board to front once more without hiding it again.
    EXPECT_EQ(Fake.Board->Fronted, FrontedBefore + 1) << "back in front";
    EXPECT_EQ(Fake.Board->Hidden, 1);
    EXPECT_EQ(Desktop->Calls, QStringList({"toggle desktop", "toggle desktop"}));

    // Shown again by its own sector in between, the window is hidden by the next click, not restored.
    Ring->ShowDesktop();
    Ring->ShowBoard();
    Ring->ShowDesktop();
    EXPECT_FALSE(Fake.Board->Window->isVisible());
    EXPECT_EQ(Fake.Board->Hidden, 3);
    EXPECT_EQ(VeloraApp().TargetKind, tkNone);
}

TEST_F(MainFrmTargetTest, TheSessionsEndAsksWhereItMayAndElseKeepsTheBoard)
{
    // With no board there is nothing to keep, so the session ends whether or not asking is
    // possible.
    EXPECT_TRUE(Ring->EndSession(true)) << "no board, nothing to ask";
    EXPECT_TRUE(Ring->EndSession(false));
    struct TCase {
        const char* name;
        bool CanAsk;
        bool KeepOpen;
        bool Ends;
        bool Kept;
    };
    // When asking is possible the user's answer decides; when not, the session ends and the board
    // stays visible, kept under RecoveredBoardFileName.
    const TCase Cases[] = {
        {"asked, the user keeps the board", true, true, false, false},
        {"asked and answered", true, false, true, false},
        {"nobody to ask", false, false, true, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        Ring->ShowBoard();
        Fake.Board->KeepOpen = Case.KeepOpen;
        EXPECT_EQ(Ring->EndSession(Case.CanAsk), Case.Ends);
        EXPECT_EQ(Fake.Board->Window && Fake.Board->Window->isVisible(), !Case.CanAsk || Case.KeepOpen);
        EXPECT_EQ(Fake.Board->Kept,
                  Case.Kept ? QStringList{TMainForm::RecoveredBoardFileName()} : QStringList());
        // Cleared and closed so the next case starts with a board that has not yet answered.
        Fake.Board->KeepOpen = false;
        if (Fake.Board->Window)
            Fake.Board->Window->close();
    }
}

TEST_F(MainFrmTargetTest, PresentationSectorWithoutTheProgramOnlyTellsSo)
{
    // With the program missing, the sector shows its fixed text and nothing else.
    Fake.PPT->Installed = false;
    Ring->ShowBoard();
    const TBoxAnswerer Boxes(QMessageBox::Ok);
    Ring->OpenPPT();
    // The presentation program this system drives.
    EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral(u"请先安装 LibreOffice Impress 软件，然后再试。")});
    EXPECT_EQ(Fake.Board->Hidden, 0);
    EXPECT_EQ(Fake.PPT->Shown, 0);
    EXPECT_TRUE(Desktop->Calls.isEmpty());
    EXPECT_TRUE(Fake.PPT->Opened.isEmpty());
}

TEST_F(MainFrmTargetTest, PresentationSectorWithTheProgramRunningShowsItsSlideShow)
{
    const quint32 Document = 4001, SlideShow = 4002;
    Fake.PPT->Running = true;
    Fake.PPT->Documents = {Document};
    Fake.PPT->SlideShows = {SlideShow};
    Desktop->Windows = {Document, SlideShow};
    Ring->ShowBoard();

    // A visible slide show hides the board and is brought to top, while the program itself is not
    // shown.
    Ring->OpenPPT();
    EXPECT_EQ(Fake.Board->Hidden, 1);
    EXPECT_EQ(Desktop->Calls, QStringList{QStringLiteral("top %1").arg(SlideShow)});
    EXPECT_EQ(Fake.PPT->Shown, 0);

    // A slide show that is not shown is not brought up; the program is.
    Desktop->Calls.clear();
    Desktop->Hidden = {SlideShow};
    Ring->OpenPPT();
    EXPECT_TRUE(Desktop->Calls.isEmpty());
    EXPECT_EQ(Fake.PPT->Shown, 1);
}

TEST_F(MainFrmTargetTest, PresentationSectorAsksForAFileAndOpensIt)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("lesson.pptx"));
    // An empty file is enough for the dialog to choose.
    QFile(File).open(QIODevice::WriteOnly);

    WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
        EXPECT_EQ(ADialog->nameFilters(),
                  QStringList{QStringLiteral(u"演示文稿和放映(*.ppt;*.pptx;*.pps;*.ppsx;*.odp;*.fodp) "
                                             u"(*.ppt *.pptx *.pps *.ppsx *.odp *.fodp)")});
        EXPECT_EQ(ADialog->defaultSuffix(), "ppt");
        // Rejecting still shows the program but opens nothing and starts no timer.
        ADialog->reject();
    });
    Ring->OpenPPT();
    EXPECT_EQ(Fake.PPT->Shown, 1);
    EXPECT_FALSE(TMainFormTestAccess::CheckAndPlayPPT(*Ring)->isActive());
    EXPECT_TRUE(Fake.PPT->Opened.isEmpty());

    // Set beforehand to show that opening a file resets the tag to 0.
    TMainFormTestAccess::CheckAndPlayPPTTag(*Ring) = 5;
    WhenModal<QFileDialog>([&](QFileDialog* ADialog) { ChooseFile(ADialog, File); });
    Ring->OpenPPT();
    EXPECT_EQ(Fake.PPT->Opened, QStringList{File});
    EXPECT_TRUE(TMainFormTestAccess::CheckAndPlayPPT(*Ring)->isActive());
    // Opening starts the play checks at a 2000 ms interval; the program is not shown a second
    // time.
    EXPECT_EQ(TMainFormTestAccess::CheckAndPlayPPT(*Ring)->interval(), 2000);
    EXPECT_EQ(TMainFormTestAccess::CheckAndPlayPPTTag(*Ring), 0);
    EXPECT_EQ(Fake.PPT->Shown, 1);
}

// Not in the program's working folder: in the documents folder, then where the last presentation was chosen.
TEST_F(MainFrmTargetTest, PresentationDialogStartsInTheDocumentsThenWhereTheLastOneWasChosen)
{
    QTemporaryDir Dir;
    // With the stored settings removed, no last folder is remembered.
    QFile::remove(TRegistryStore::Location());
    const QString Documents = Dir.filePath(QStringLiteral("Dokumente"));
    const QString Lessons = Dir.filePath(QStringLiteral("lessons"));
    const QString Work = Dir.filePath(QStringLiteral("work"));
    for (const QString& Folder : {Documents, Lessons, Work})
        ASSERT_TRUE(QDir().mkpath(Folder));
    ASSERT_TRUE(WriteUserDir("XDG_DOCUMENTS_DIR", Documents));
    const QString Deck = Lessons + QStringLiteral("/lesson.fodp");
    ASSERT_TRUE(WriteFile(Deck, "<office:document/>"));
    const QString Earlier = QDir::currentPath();
    const auto Restore = qScopeGuard([&] { QDir::setCurrent(Earlier); });
    // Work is made current, so a dialog starting in the working folder would be caught by the
    // check.
    ASSERT_TRUE(QDir::setCurrent(Work));

    // The first run starts in the documents folder, the second where the deck was chosen.
    EXPECT_EQ(StartFoldersOfTwoRuns(Deck, [&] { Ring->OpenPPT(); }), QStringList({Documents, Lessons}));
    EXPECT_EQ(Fake.PPT->Opened, QStringList{Deck});
}

TEST_F(MainFrmTargetTest, OpenedPresentationIsPlayedOnceItIsInFrontWithinNineChecks)
{
    struct TCase {
        const char* name;
        int InFrontAt; // the check at which the presentation is the target; 0 never
        TTargetKind Kind;
        int Checks;
        int Played;
    };
    // Each check is one timer tick: at most nine checks, after which the timer stops; a target
    // already showing a slide show stops the checks without any play.
    const TCase Cases[] = {
        {"never opens", 0, tkPPTWindow, 10, 0},
        {"in front at the first check", 1, tkPPTWindow, 1, 1},
        {"in front at the fourth check", 4, tkPPTWindow, 4, 1},
        {"in front at the ninth check", 9, tkPPTWindow, 9, 1},
        {"too late", 10, tkPPTWindow, 10, 0},
        // The user started it: it is not started again, nor later, once the user has ended it.
        {"already a slide show", 1, tkSlideShow, 1, 0},
        {"a slide show by the third check", 3, tkSlideShow, 3, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        // A show being played ends with the program it was asked of.
        const TScriptedPPT Program;
        VeloraApp().TargetKind = tkNone;
        // Tag and timer are reset so each case starts its count at zero.
        TMainFormTestAccess::CheckAndPlayPPTTag(*Ring) = 0;
        TMainFormTestAccess::CheckAndPlayPPT(*Ring)->start();
        int Checks = 0;
        int Played = 0;
        // The cap of 20 ends the loop should the timer never stop.
        while (TMainFormTestAccess::CheckAndPlayPPT(*Ring)->isActive() && Checks < 20) {
            ++Checks;
            if (Checks == Case.InFrontAt)
                VeloraApp().TargetKind = Case.Kind;
            Ring->tmCheckAndPlayPPTTimer();
            // A play request shows up as the slide show being watched.
            if (TPPTInfo::IsPlayingSlideShow()) {
                ++Played;
                // Stopped again with the same program in place, so that every later request is counted.
                TPPTInfo::SetPresentation(TPPTInfo::SetPresentation(nullptr));
            }
        }
        EXPECT_EQ(Checks, Case.Checks);
        EXPECT_EQ(Played, Case.Played);
        // The play path never touches the desktop.
        EXPECT_TRUE(Desktop->Calls.isEmpty());
    }
}
