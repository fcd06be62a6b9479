#include "MainFrm.h"
#include "OfficeHelperClient.h"
#include "OfficePresentation.h"
#include "PPT.h"
#include "PPTToolBarFrm.h"
#include "PresentationRules.h"
#include "SideBarFrm.h"
#include "TestSupport.h"
#include "VeloraAppObj.h"
#include "X11XTest.h"
#include "X11fn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <ostream>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

// The office's first start with a fresh profile is slow on a loaded machine.
constexpr int OfficeStart = 180000;
constexpr int Answer = 20000;
// From the ring's start of a show to its first slide on the screen.
constexpr int ShowUp = 60000;

// The decks of tests/fixtures/OfficePresentation, made by hand: two slides, the first filled with this
// colour, the second blue.
const QRgb FirstSlideColour = qRgb(0x00, 0xA0, 0x40);

// Most of the screen has the colour: a show's slide, not the smaller picture of it in the editor.
bool ScreenShows(QRgb AColour)
{
    const QImage Screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const auto Near = [](int A, int B) { return qAbs(A - B) <= 16; };
    int Samples = 0;
    int Hits = 0;
    for (int Y = 4; Y < Screen.height(); Y += 8) {
        for (int X = 4; X < Screen.width(); X += 8) {
            const QRgb Pixel = Screen.pixel(X, Y);
            ++Samples;
            if (Near(qRed(Pixel), qRed(AColour)) && Near(qGreen(Pixel), qGreen(AColour)) &&
                Near(qBlue(Pixel), qBlue(AColour)))
                ++Hits;
        }
    }
    return Hits * 10 >= Samples * 6;
}

// Three slides, in the office's single-file format; the second has a block that appears on a click.
const char Deck[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:anim="urn:oasis:names:tc:opendocument:xmlns:animation:1.0"
 xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 xmlns:xml="http://www.w3.org/XML/1998/namespace"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:style style:name="red" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#ff0000" draw:stroke="none"/></style:style>
 </office:automatic-styles>
 <office:body><office:presentation>
  <draw:page draw:name="one"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="10cm" svg:height="3cm"><draw:text-box><text:p>One</text:p></draw:text-box></draw:frame></draw:page>
  <draw:page draw:name="two"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="10cm" svg:height="3cm"><draw:text-box><text:p>Two</text:p></draw:text-box></draw:frame>
   <draw:rect draw:style-name="red" xml:id="block" draw:id="block" svg:x="4cm" svg:y="6cm" svg:width="12cm" svg:height="6cm"/>
   <anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence">
    <anim:par smil:begin="indefinite"><anim:par smil:begin="0s">
     <anim:par smil:begin="0s" smil:fill="hold" presentation:node-type="on-click" presentation:preset-class="entrance" presentation:preset-id="ooo-entrance-appear">
      <anim:set smil:begin="0s" smil:dur="0.001s" smil:fill="hold" smil:targetElement="block" smil:attributeName="visibility" smil:to="visible"/>
     </anim:par>
    </anim:par></anim:par>
   </anim:seq></anim:par>
  </draw:page>
  <draw:page draw:name="three"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="10cm" svg:height="3cm"><draw:text-box><text:p>Three</text:p></draw:text-box></draw:frame></draw:page>
 </office:presentation></office:body>
</office:document>
)";

// Where the show stands: its slide and how many on-click effects of the slide are shown (the block).
struct TStep {
    int Slide;
    int Effects;
    bool operator==(const TStep&) const = default;
};

void PrintTo(const TStep& AStep, std::ostream* AOut)
{
    *AOut << "slide " << AStep.Slide << " with " << AStep.Effects << " effect(s)";
}

class TTargetHost : public IPPTToolBarHost {
public:
    bool Target = true;
    bool IsSlideShowTarget() const override { return Target; }
    uchar ToolBarAlphaValue() const override { return 255; }
    QIcon BoardImage(int) const override { return {}; }
    QPixmap ToolBarBackground() const override { return {}; }
};

// A real office with a deck of the test open read-only and its show running, driven through TPPTInfo.
class OfficePresentationX11Test : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // A pipe of this test's own, apart from any other office of the user.
    QString Pipe = QStringLiteral("velora_test_%1").arg(QCoreApplication::applicationPid());
    TOfficePresentation* Office = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(TOfficePresentation().IsInstalled())
            << "the office is missing: run scripts/install-deps.sh";
        auto Owned = std::make_unique<TOfficePresentation>(VELORA_OFFICE_HELPER, Pipe);
        Office = Owned.get();
        Office->SetTimeout(Answer);
        TPPTInfo::SetPresentation(std::move(Owned));
    }
    void TearDown() override
    {
        TPPTInfo::SetPresentation(nullptr);
        EndOurOffice();
    }

    // Its starter first: it starts the office again when the office asks to be restarted, as it does after
    // making a new profile, and a restarted office would hold this test's pipe for the next test.
    void EndOurOffice()
    {
        for (const QByteArray Process : {"oosplash", "soffice.bin"})
            while (const qint64 Pid = OfficeOf(Dir.path(), Process)) {
                ::kill(pid_t(Pid), SIGCONT);
                ::kill(pid_t(Pid), SIGKILL);
                WaitFor([&] { return OfficeOf(Dir.path(), Process) != Pid; }, Answer);
            }
    }

    // The office that has this test's deck open.
    qint64 OurOffice() const
    {
        const qint64 Pid = OfficeOf(Dir.path());
        return TOfficePresentation::OfficeProcesses().contains(Pid) ? Pid : 0;
    }
    // An office process of this user whose command line names the folder (its starter "oosplash" with
    // AProcess so).
    static qint64 OfficeOf(const QString& AFolder, const QByteArray& AProcess = "soffice.bin")
    {
        for (const QFileInfo& Entry : QDir("/proc").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile Comm(Entry.filePath() + "/comm");
            QFile CommandLine(Entry.filePath() + "/cmdline");
            if (Comm.open(QIODevice::ReadOnly) && Comm.readAll().trimmed() == AProcess &&
                CommandLine.open(QIODevice::ReadOnly) && CommandLine.readAll().contains(AFolder.toUtf8()))
                return Entry.fileName().toLongLong();
        }
        return 0;
    }
    QString WriteDeck()
    {
        const QString Name = Dir.filePath("deck.fodp");
        QFile File(Name);
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Deck);
        return Name;
    }
    static quint32 WindowOfKind(TPresentationWindowKind AKind)
    {
        for (const quint32 Window : TX11fn::ClientList()) {
            if (ClassifyPresentationWindow(TOfficePresentation::WindowRules, PresentationWindowFacts(Window)) ==
                AKind)
                return Window;
        }
        return 0;
    }
    static int Slide()
    {
        TPresentationShow Show;
        return TPPTInfo::Presentation().GetShow(Show) ? Show.SlideIndex : -2;
    }
    // The effects shown are not read: the office on the test's display does not paint them.
    static TStep Seen() { return TStep{Slide(), 0}; }
    static bool WaitStep(const TStep& AStep) { return WaitFor([&] { return Seen() == AStep; }, Answer); }

    // F5 into the editor, as the teacher starts the show; the editor is made the active window first.
    static bool PressF5IntoTheEditor(int ATimeout = Answer)
    {
        const quint32 Editor = WindowOfKind(pwkEditor);
        if (Editor == 0 || (TX11fn::ActiveWindow() != Editor && !TX11fn::ActivateWindow(Editor)) ||
            !WaitFor([&] { return TX11fn::ActiveWindow() == Editor; }, ATimeout))
            return false;
        constexpr quint32 F5 = 0xffc2;
        return TX11XTest::KeyDown(F5) && TX11XTest::KeyUp(F5);
    }
    // Opens the deck and starts its show as the teacher does, with F5 once the editor shows the document.
    void OpenAndPressF5()
    {
        ASSERT_TRUE(TPPTInfo::OpenPresentation(WriteDeck()));
        ASSERT_TRUE(WaitFor([] { return TPPTInfo::Presentation().IsDocumentReady(); }, OfficeStart));
        ASSERT_TRUE(PressF5IntoTheEditor());
        ASSERT_TRUE(WaitFor([] { return WindowOfKind(pwkShow) != 0 && Slide() == 0; }, Answer));
    }

    // Each deck of the fixtures opened as on a teacher's first day, with the ring up: an office profile of
    // its own, made as the deck opens. AThen follows the opening; the office goes after it.
    void OnAFirstDay(const std::function<void(TMainForm& ARing)>& AThen)
    {
        const QByteArray ConfigHome = qgetenv("XDG_CONFIG_HOME");
        const auto RestoreConfigHome = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", ConfigHome); });
        for (const char* const Deck : {"GreenFirst.pptx", "GreenFirst.odp"}) {
            SCOPED_TRACE(Deck);
            QTemporaryDir Profile;
            qputenv("XDG_CONFIG_HOME", Profile.path().toUtf8());
            const QString Name = Dir.filePath(Deck);
            ASSERT_TRUE(QFile::copy(QStringLiteral(VELORA_FIXTURES "/OfficePresentation/") + Deck, Name));
            std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
            ASSERT_TRUE(TPPTInfo::OpenPresentation(Name));
            AThen(*Ring);
            Ring.reset();
            EndOurOffice();
            if (HasFatalFailure())
                return;
        }
    }

    // Opens the deck (with a lock file left behind as by a crash) and starts its show.
    void OpenAndStart()
    {
        const QString Name = WriteDeck();
        QFile Lock(Dir.filePath(".~lock.deck.fodp#"));
        ASSERT_TRUE(Lock.open(QIODevice::WriteOnly));
        Lock.write("Someone,somewhere,host,01.01.2020 10:00,file:///home/someone/.config/libreoffice/4;");
        Lock.close();

        ASSERT_TRUE(TPPTInfo::OpenPresentation(Name));
        ASSERT_TRUE(WaitFor([] { return TPPTInfo::IsPowerPointRunning(); }, OfficeStart));
        ASSERT_TRUE(WaitFor([] { return WindowOfKind(pwkEditor) != 0; }, OfficeStart));
        EXPECT_TRUE(TPPTInfo::IsPowerPointWindow(WindowOfKind(pwkEditor)));
        EXPECT_TRUE(TPPTInfo::IsPowerPointProcess(WindowOfKind(pwkEditor)));
        ASSERT_TRUE(TPPTInfo::StartSlideShow());
        ASSERT_TRUE(WaitFor([] { return WindowOfKind(pwkShow) != 0; }, Answer));
        EXPECT_TRUE(TPPTInfo::IsSlideShowWindow(WindowOfKind(pwkShow)));
        EXPECT_FALSE(TPPTInfo::IsSlideShowWindow(WindowOfKind(pwkEditor)));
        EXPECT_TRUE(WaitFor([] { return Slide() == 0; }, Answer));
    }
};

TEST_F(OfficePresentationX11Test, TurnsTheShowsPagesAndSetsItsPen)
{
    OpenAndStart();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(TPPTInfo::CanCreatePowerPoint());
    EXPECT_TRUE(TPPTInfo::ShowPowerPoint());
    EXPECT_TRUE(WaitFor([] { return TX11fn::ActiveWindow() == WindowOfKind(pwkShow); }, Answer));

    TPPTInfo::SendPageDownKey();
    EXPECT_TRUE(WaitStep({1, 0}));
    TPPTInfo::SendHomeKey();
    EXPECT_TRUE(WaitStep({0, 0}));

    // What is read comes from the answers, which follow the commands.
    const auto PointerIs = [](int AType) {
        return WaitFor([&] { return TPPTInfo::GetPointerType() == AType; }, Answer);
    };
    const auto ColourIs = [](TColorRef AColour) {
        return WaitFor([&] { return TPPTInfo::GetPenColor() == AColour; }, Answer);
    };
    ASSERT_TRUE(PointerIs(TPPTInfo::pptAutoArrow));
    TPPTInfo::SetPenPointer();
    EXPECT_TRUE(PointerIs(TPPTInfo::pptPen));
    TPPTInfo::SetPenColor(0x00FF0000); // blue
    EXPECT_TRUE(ColourIs(0x00FF0000u));
    EXPECT_TRUE(PointerIs(TPPTInfo::pptPen));
    TPPTInfo::SetEraserPointer();
    EXPECT_TRUE(PointerIs(TPPTInfo::pptEraser));
    // A colour written in arrow mode leaves the arrow.
    TPPTInfo::SetArrowPointer();
    TPPTInfo::SetPenColor(0x0000FF00);
    EXPECT_TRUE(ColourIs(0x0000FF00u));
    EXPECT_TRUE(PointerIs(TPPTInfo::pptAutoArrow));
    TPPTInfo::SetPenPointer();
    EXPECT_TRUE(PointerIs(TPPTInfo::pptPen));

    // The bars mirror the show as they appear.
    TTargetHost Host;
    std::unique_ptr<TPPTToolBarForm> Bar(QVCreate<TPPTToolBarForm>(nullptr, quint8(0), &Host));
    EXPECT_TRUE(Bar->isVisible());
    EXPECT_EQ(Bar->Tool, wtPaiPen);
    EXPECT_EQ(Bar->PenColor, 0xFF00FF00u);
}

// Each press of the bars' page buttons is one press of Page Down or Page Up in the show: the next on-click
// effect, else the next slide; back, the effect undone, else the previous slide with its effects shown.
TEST_F(OfficePresentationX11Test, EveryPressMovesOneStepAtAHumanPaceAndFast)
{
    OpenAndStart();
    if (HasFatalFailure())
        return;
    TTargetHost Host;
    std::unique_ptr<TPPTToolBarForm> Bar(QVCreate<TPPTToolBarForm>(nullptr, quint8(0), &Host));
    QToolButton* const Next = Bar->btnRotateLeft;
    QToolButton* const Previous = Bar->btnDevices;
    const struct {
        const char* name;
        QToolButton* Button;
        TStep After;
    } Presses[] = {
        {"next: the second slide", Next, {1, 0}},
        {"next: its effect, on the same slide", Next, {1, 0}},
        {"next: the third slide", Next, {2, 0}},
        {"previous: the second", Previous, {1, 0}},
    };
    const struct {
        const char* name;
        int Pause; // between presses, in ms
    } Paces[] = {{"a human's pace", 1000}, {"fast", 0}};
    for (const auto& Pace : Paces) {
        Bar->btnFormats->click();
        ASSERT_TRUE(WaitStep({0, 0})) << Pace.name;
        for (const auto& Press : Presses) {
            QElapsedTimer SincePress;
            SincePress.start();
            Press.Button->click();
            EXPECT_TRUE(WaitStep(Press.After)) << Pace.name << ", " << Press.name << ": " << ::testing::PrintToString(Seen());
            if (Pace.Pause > 0) {
                WaitFor([&] { return SincePress.elapsed() >= Pace.Pause; }, 2 * Pace.Pause);
                // One press made one step and no more.
                EXPECT_EQ(Seen(), Press.After) << Pace.name << ", " << Press.name;
            }
        }
    }
    // Presses faster than the office answers are each carried out once, in turn.
    Bar->btnFormats->click();
    ASSERT_TRUE(WaitStep({0, 0}));
    for (int Press = 0; Press < 3; ++Press)
        Next->click();
    EXPECT_TRUE(WaitStep({2, 0})) << ::testing::PrintToString(Seen());
    Previous->click();
    EXPECT_TRUE(WaitStep({1, 0})) << ::testing::PrintToString(Seen());
}

// A teacher's first day: the office makes its profile as the deck opens from the ring, and the ring's check
// comes the moment the editor is in front; the show's first slide is on the screen all the same.
TEST_F(OfficePresentationX11Test, TheFirstShowWithANewProfileDrawsItsFirstSlide)
{
    OnAFirstDay([&](TMainForm& ARing) {
        ASSERT_TRUE(WaitFor([] { return VeloraApp().TargetKind == tkPPTWindow; }, OfficeStart));
        ARing.tmCheckAndPlayPPTTimer();
        EXPECT_TRUE(WaitFor([] { return ScreenShows(FirstSlideColour); }, ShowUp));
        EXPECT_TRUE(TPPTInfo::IsSlideShowWindow(WindowOfKind(pwkShow)));
        // Its checks are over before its office goes.
        EXPECT_TRUE(WaitFor([] { return !TPPTInfo::IsPlayingSlideShow(); }, ShowUp));
        EXPECT_TRUE(ScreenShows(FirstSlideColour));
    });
}

// Past the last slide the show stands at its end screen, where "上一页" goes back to the last slide and
// "下一页" ends the show, as Page Up and Page Down do there; alike whether the ring started the show or the
// teacher did, with F5 in the editor.
TEST_F(OfficePresentationX11Test, OnTheEndScreenPreviousGoesBackAndNextEndsTheShow)
{
    const struct {
        const char* name;
        std::function<void()> Start;
    } Starts[] = {{"started by the ring", [this] { OpenAndStart(); }},
                  {"started with F5 in the editor", [this] { OpenAndPressF5(); }}};
    for (const auto& Start : Starts) {
        SCOPED_TRACE(Start.name);
        Start.Start();
        if (HasFatalFailure())
            return;
        TTargetHost Host;
        std::unique_ptr<TPPTToolBarForm> Bar(QVCreate<TPPTToolBarForm>(nullptr, quint8(0), &Host));
        const auto Press = [&](QToolButton* AButton) {
            AButton->click();
            return WaitFor([&] { return Office->Helper().PendingCount() == 0; }, Answer);
        };
        // The second slide, its effect, the third slide, the end screen.
        for (int Step = 0; Step < 4; ++Step)
            ASSERT_TRUE(Press(Bar->btnRotateLeft)) << "press " << Step + 1;
        ASSERT_EQ(Slide(), 2);
        // Back on the last slide, the next press goes to the end screen again, and only the one after ends
        // the show. (The end screen itself is not read: the office on the test's display may leave it
        // unpainted.)
        ASSERT_TRUE(Press(Bar->btnDevices));
        EXPECT_EQ(Slide(), 2);
        ASSERT_TRUE(Press(Bar->btnRotateLeft));
        EXPECT_EQ(Slide(), 2) << "the press on the last slide ended the show";
        EXPECT_NE(WindowOfKind(pwkShow), 0u);
        ASSERT_TRUE(Press(Bar->btnRotateLeft));
        EXPECT_TRUE(WaitFor([] { return Slide() == -2 && WindowOfKind(pwkShow) == 0; }, Answer))
            << "slide " << Slide();
        Bar.reset();
        EndOurOffice();
    }
}

// The ring's check of the opened presentation saw the editor a moment before the teacher pressed F5: the show
// that runs is watched, never started a second time (which would end it, show the editor, and start it over).
TEST_F(OfficePresentationX11Test, AShowTheTeacherStartedIsNeverStartedAgain)
{
    OpenAndPressF5();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitFor([] { return TPPTInfo::Presentation().IsDocumentReady(); }, Answer));
    const quint32 Show = WindowOfKind(pwkShow);
    TPPTInfo::PlaySlideShow();
    bool Gone = false;
    QSet<quint32> Shows;
    EXPECT_TRUE(WaitFor(
        [&] {
            const quint32 Now = WindowOfKind(pwkShow);
            if (Now == 0)
                Gone = true;
            else
                Shows << Now;
            return !TPPTInfo::IsPlayingSlideShow();
        },
        ShowUp));
    EXPECT_FALSE(Gone);
    EXPECT_EQ(Shows, QSet<quint32>{Show});
    EXPECT_EQ(WindowOfKind(pwkShow), Show);
    EXPECT_EQ(Slide(), 0);
}

// The teacher presses F5 the moment the editor of a deck appears, on a first day: the office brings its show
// window up on top and leaves it blank. The ring sees the show and its first slide gets drawn; the first
// "下一页" then shows the second slide.
TEST_F(OfficePresentationX11Test, AShowStartedAsTheEditorAppearsDrawsItsFirstSlide)
{
    OnAFirstDay([&](TMainForm&) {
        ASSERT_TRUE(WaitFor([] { return WindowOfKind(pwkEditor) != 0; }, OfficeStart));
        // A key that comes before the editor takes keys is lost; the next one is as early.
        for (int Press = 0; Press < 3 && WindowOfKind(pwkShow) == 0; ++Press) {
            ASSERT_TRUE(PressF5IntoTheEditor());
            WaitFor([] { return WindowOfKind(pwkShow) != 0; }, 5000);
        }
        ASSERT_NE(WindowOfKind(pwkShow), 0u);
        EXPECT_TRUE(WaitFor([] { return ScreenShows(FirstSlideColour); }, ShowUp));
        EXPECT_TRUE(WaitFor([] { return Slide() == 0; }, Answer));
        TTargetHost Host;
        std::unique_ptr<TPPTToolBarForm> Bar(QVCreate<TPPTToolBarForm>(nullptr, quint8(0), &Host));
        Bar->btnRotateLeft->click();
        EXPECT_TRUE(WaitFor([] { return Slide() == 1 && !ScreenShows(FirstSlideColour); }, Answer))
            << "slide " << Slide();
    });
}

// With the office stopped, neither the bars nor the ring wait for it; once it runs again the next press
// acts once.
TEST_F(OfficePresentationX11Test, AStoppedOfficeFreezesNothing)
{
    OpenAndStart();
    if (HasFatalFailure())
        return;
    const qint64 Pid = OurOffice();
    ASSERT_NE(Pid, 0);
    Office->SetTimeout(2000);
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    ASSERT_TRUE(TPPTInfo::ShowPowerPoint());
    ASSERT_TRUE(WaitFor([] { return VeloraApp().TargetKind == tkSlideShow; }, Answer));
    TTargetHost Host;
    std::unique_ptr<TPPTToolBarForm> Bar(QVCreate<TPPTToolBarForm>(nullptr, quint8(0), &Host));
    ASSERT_TRUE(Bar->isVisible());
    ASSERT_TRUE(WaitStep({0, 0}));

    ASSERT_EQ(::kill(pid_t(Pid), SIGSTOP), 0);
    qint64 Longest = 0;
    const auto Timed = [&](const std::function<void()>& AClick) {
        QElapsedTimer Elapsed;
        Elapsed.start();
        AClick();
        Longest = std::max(Longest, Elapsed.elapsed());
        return Elapsed.elapsed();
    };
    const QPoint Pen = Ring->Sector(mbiPen1).IconCenter;
    const struct {
        const char* name;
        std::function<void()> Click;
    } Clicks[] = {
        {"the bar's next page", [&] { Bar->btnRotateLeft->click(); }},
        {"the ring's pen", [&] { Ring->ClickButtonAt(Pen); }},
        {"the bar's next page, again", [&] { Bar->btnRotateLeft->click(); }},
        {"the ring's pen, again", [&] { Ring->ClickButtonAt(Pen); }},
    };
    for (const auto& Click : Clicks)
        EXPECT_LT(Timed(Click.Click), 100) << Click.name;
    // The first page command times out unanswered: the show reads as none (its failure comes through the
    // event loop), later clicks fail at once.
    EXPECT_TRUE(WaitFor([&] { return !Office->Helper().IsResponsive(); }, Answer));
    EXPECT_TRUE(WaitFor([] { return TPPTInfo::GetPointerType() == 0; }, Answer));
    for (const auto& Click : Clicks)
        EXPECT_LT(Timed(Click.Click), 100) << Click.name << " while unresponsive";
    // The bars go on following the ring's target by their own timers.
    Host.Target = false;
    EXPECT_TRUE(WaitFor([&] { return !Bar->isVisible(); }));
    std::printf("longest main-thread stall with the office stopped: %lld ms\n", static_cast<long long>(Longest));

    ASSERT_EQ(::kill(pid_t(Pid), SIGCONT), 0);
    ASSERT_TRUE(WaitFor([&] { return Office->Helper().IsResponsive(); }, Answer));
    // The page command that was out when the office stopped may still have run, but only once.
    ASSERT_TRUE(WaitFor([] { return Slide() >= 0; }, Answer));
    const TStep AfterStop = Seen();
    EXPECT_TRUE(AfterStop == TStep({0, 0}) || AfterStop == TStep({1, 0})) << ::testing::PrintToString(AfterStop);
    TPPTInfo::SendPageDownKey();
    // One step: to the second slide, or to its effect.
    EXPECT_TRUE(WaitStep({1, 0})) << ::testing::PrintToString(Seen());
    EXPECT_TRUE(WaitFor([&] { return Office->Helper().PendingCount() == 0; }, Answer));
    EXPECT_EQ(Seen(), TStep({1, 0}));
}

// Fitted beside the side bar the show leaves full screen but stays the show for the ring and its bars; the
// bar freed, as the ring's menu item does, the show has its monitor and full screen back.
TEST_F(OfficePresentationX11Test, AShowFittedBesideTheSideBarStaysAShow)
{
    OpenAndStart();
    if (HasFatalFailure())
        return;
    const quint32 Show = WindowOfKind(pwkShow);
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    ASSERT_TRUE(TPPTInfo::ShowPowerPoint());
    ASSERT_TRUE(WaitFor([] { return VeloraApp().TargetKind == tkSlideShow; }, Answer));
    Ring->MenuAction(mmiSideBar)->trigger();
    ASSERT_TRUE(WaitFor([&] { return !TX11fn::HasWmState(Show, "_NET_WM_STATE_FULLSCREEN"); }, Answer));
    EXPECT_TRUE(TPPTInfo::IsSlideShowWindow(Show));
    TX11fn::ActivateWindow(Show);
    EXPECT_TRUE(WaitFor([] { return VeloraApp().TargetKind == tkSlideShow; }, Answer));
    EXPECT_TRUE(WaitFor(
        [&] { return Ring->SlideShowBar(0) && TX11fn::IsWindowVisible(Ring->SlideShowBar(0)->WindowId()); }));

    Ring->MenuAction(mmiSideBar)->trigger();
    EXPECT_TRUE(WaitFor([&] { return TX11fn::HasWmState(Show, "_NET_WM_STATE_FULLSCREEN"); }, Answer));
    EXPECT_TRUE(TPPTInfo::IsSlideShowWindow(Show));
}

// An office of another profile (the user's own, beside the one this program drives) is none of the
// program's business.
TEST_F(OfficePresentationX11Test, AnOfficeTheUserStartsListensOnceTheProfileSaysSo)
{
    const QString Soffice = TOfficePresentation::ProgramFolder() + "/soffice";
    QTemporaryDir OtherProfile;
    ASSERT_TRUE(QProcess::startDetached(
        Soffice, {"--headless", "--norestore", "-env:UserInstallation=" + QUrl::fromLocalFile(OtherProfile.path()).toString()}));
    qint64 Other = 0;
    // The office restarts itself once after making a new profile: whichever runs at the end goes.
    const auto Cleanup = qScopeGuard([&] {
        for (const QByteArray Process : {"oosplash", "soffice.bin"}) {
            while (const qint64 Pid = OfficeOf(OtherProfile.path(), Process)) {
                ::kill(pid_t(Pid), SIGKILL);
                WaitFor([&] { return OfficeOf(OtherProfile.path(), Process) != Pid; }, Answer);
            }
        }
    });
    ASSERT_TRUE(WaitFor(
        [&] {
            Other = OfficeOf(OtherProfile.path());
            return Other != 0;
        },
        OfficeStart));
    EXPECT_FALSE(TOfficePresentation::OfficeProcesses().contains(Other));
    EXPECT_FALSE(TPPTInfo::IsPowerPointRunning());
    // A profile with a setting of the user's, as the office leaves it.
    const QString Settings = TOfficePresentation::ProfileSettingsFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Settings).path()));
    QFile File(Settings);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
               "xmlns:oor=\"http://openoffice.org/2001/registry\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
               "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"ShowTipOfTheDay\" "
               "oor:op=\"fuse\"><value>false</value></prop></item>\n</oor:items>\n");
    File.close();
    ASSERT_TRUE(Office->EnsureProfileListens());
    // Started as the user would, without the accept argument.
    ASSERT_TRUE(QProcess::startDetached(Soffice, {"--norestore", WriteDeck()}));
    ASSERT_TRUE(WaitFor([] { return TPPTInfo::IsPowerPointRunning(); }, OfficeStart));
    ASSERT_TRUE(TPPTInfo::StartSlideShow());
    EXPECT_TRUE(WaitFor([] { return Slide() == 0; }, Answer));
}

} // namespace
