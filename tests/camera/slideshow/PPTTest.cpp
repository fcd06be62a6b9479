#include "PPT.h"

#include "ScriptedPresentation.h"
#include "TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

struct TCallCase {
    const char* name;
    std::function<void()> Operation;
    TPresentationPointer Before;
    QStringList Calls;
};

TEST(PPTTest, PointerAndColourChangesReachTheShowInTheirOrder)
{
    const TCallCase Cases[] = {
        {"arrow", [] { TPPTInfo::SetArrowPointer(); }, ppPen, {"GetShow", "SetPointer arrow"}},
        {"pen passes through type 0",
         [] { TPPTInfo::SetPenPointer(); },
         ppArrow,
         {"GetShow", "SetPointer arrow", "SetPointer pen"}},
        {"pen while already the pen",
         [] { TPPTInfo::SetPenPointer(); },
         ppPen,
         {"GetShow", "SetPointer arrow", "SetPointer pen"}},
        {"eraser passes through type 0",
         [] { TPPTInfo::SetEraserPointer(); },
         ppPen,
         {"GetShow", "SetPointer arrow", "SetPointer eraser"}},
        {"colour passes through black",
         [] { TPPTInfo::SetPenColor(0x0000FF); },
         ppPen,
         {"GetShow", "SetPenColor 000000", "SetPenColor ff0000"}},
        {"first slide", [] { TPPTInfo::SendHomeKey(); }, ppArrow, {"GotoFirst"}},
        {"next effect", [] { TPPTInfo::SendPageDownKey(); }, ppArrow, {"NextEffect"}},
        {"previous effect", [] { TPPTInfo::SendPageUpKey(); }, ppArrow, {"PreviousEffect"}},
    };
    for (const TCallCase& Case : Cases) {
        TScriptedPPT Script;
        Script->Show.Pointer = Case.Before;
        Case.Operation();
        EXPECT_EQ(Script->Calls, Case.Calls) << Case.name;
    }
}

TEST(PPTTest, NothingIsWrittenWithoutAShow)
{
    struct TNoShow {
        const char* name;
        bool Running;
        bool Failing;
    };
    for (const TNoShow Situation : {TNoShow{"no show", true, false}, TNoShow{"not running", false, false},
                                    TNoShow{"not answering", true, true}}) {
        TScriptedPPT Script;
        Script->ShowRunning = false;
        Script->Running = Situation.Running;
        Script->Failing = Situation.Failing;
        TPPTInfo::SetArrowPointer();
        TPPTInfo::SetPenPointer();
        TPPTInfo::SetEraserPointer();
        TPPTInfo::SetPenColor(0x00FF00);
        EXPECT_EQ(Script->Calls, QStringList({"GetShow", "GetShow", "GetShow", "GetShow"})) << Situation.name;
        EXPECT_EQ(TPPTInfo::GetPointerType(), TPPTInfo::pptNone) << Situation.name;
        EXPECT_EQ(TPPTInfo::GetPenColor(), 0u) << Situation.name;
    }
}

TEST(PPTTest, AFailingProgramGivesNothing)
{
    TScriptedPPT Script;
    Script->Show = {ppPen, 0x123456, 1};
    Script->Failing = true;
    EXPECT_EQ(TPPTInfo::GetPointerType(), 0);
    EXPECT_EQ(TPPTInfo::GetPenColor(), 0u);
    EXPECT_FALSE(TPPTInfo::CanCreatePowerPoint());
    EXPECT_FALSE(TPPTInfo::IsPowerPointRunning());
    EXPECT_FALSE(TPPTInfo::ShowPowerPoint());
    TPPTInfo::SendPageDownKey();
    EXPECT_EQ(Script->Show.SlideIndex, 1);
}

// Before the program's start chooses the presentation program, and after a test's is gone, there is none.
TEST(PPTTest, WithoutAChosenProgramNothingIsInstalledOrRecognised)
{
    TPPTInfo::SetPresentation(nullptr);
    EXPECT_FALSE(TPPTInfo::CanCreatePowerPoint());
    EXPECT_FALSE(TPPTInfo::IsPowerPointRunning());
    EXPECT_FALSE(TPPTInfo::ShowPowerPoint());
    EXPECT_FALSE(TPPTInfo::OpenPresentation("/tmp/deck.pptx"));
    EXPECT_FALSE(TPPTInfo::StartSlideShow());
    TPPTInfo::SetPenPointer();
    TPPTInfo::SetPenColor(0x0000FF);
    TPPTInfo::SendPageDownKey();
    EXPECT_EQ(TPPTInfo::GetPointerType(), TPPTInfo::pptNone);
    EXPECT_EQ(TPPTInfo::GetPenColor(), 0u);
    for (const quint32 Window : {0u, 1u, 0x400001u}) {
        EXPECT_FALSE(TPPTInfo::IsPowerPointWindow(Window)) << Window;
        EXPECT_FALSE(TPPTInfo::IsSlideShowWindow(Window)) << Window;
        EXPECT_FALSE(TPPTInfo::IsPowerPointProcess(Window)) << Window;
    }
}

TEST(PPTTest, ReadsTheShowsPointerAsPublishedTypes)
{
    const struct {
        const char* name;
        TPresentationPointer Pointer;
        int Type;
    } Cases[] = {{"arrow", ppArrow, TPPTInfo::pptAutoArrow},
                 {"pen", ppPen, TPPTInfo::pptPen},
                 {"eraser", ppEraser, TPPTInfo::pptEraser}};
    for (const auto& Case : Cases) {
        TScriptedPPT Script;
        Script->Show.Pointer = Case.Pointer;
        EXPECT_EQ(TPPTInfo::GetPointerType(), Case.Type) << Case.name;
    }
}

TEST(PPTTest, ColoursCrossAsColorRefAndReachTheOfficeAsRGB)
{
    const struct {
        const char* name;
        TGPColor ARGB;
        TColorRef ColorRef;
        quint32 Office;
        TGPColor ReadBack;
    } Cases[] = {
        {"red", 0xFFFF0000, 0x000000FF, 0xFF0000, 0xFFFF0000},
        {"blue", 0xFF0000FF, 0x00FF0000, 0x0000FF, 0xFF0000FF},
        {"translucent yellow reads back opaque", 0x80FFFF00, 0x0000FFFF, 0xFFFF00, 0xFFFFFF00},
        {"mixed bytes", 0xFF123456, 0x00563412, 0x123456, 0xFF123456},
    };
    for (const auto& Case : Cases) {
        TScriptedPPT Script;
        EXPECT_EQ(ARGBToColorRef(Case.ARGB), Case.ColorRef) << Case.name;
        TPPTInfo::SetPenColor(ARGBToColorRef(Case.ARGB));
        EXPECT_EQ(Script->Show.PenColor, Case.Office) << Case.name;
        EXPECT_EQ(TPPTInfo::GetPenColor(), Case.ColorRef) << Case.name;
        EXPECT_EQ(ColorRefToARGB(TPPTInfo::GetPenColor()), Case.ReadBack) << Case.name;
    }
}

TEST(PPTTest, StartingAndOpeningGoToTheProgram)
{
    TScriptedPPT Script;
    Script->Running = false;
    Script->ShowRunning = false;
    EXPECT_TRUE(TPPTInfo::CanCreatePowerPoint());
    EXPECT_FALSE(TPPTInfo::IsPowerPointRunning());
    EXPECT_TRUE(TPPTInfo::ShowPowerPoint());
    EXPECT_TRUE(TPPTInfo::IsPowerPointRunning());
    EXPECT_TRUE(TPPTInfo::OpenPresentation("/tmp/deck.pptx"));
    EXPECT_TRUE(TPPTInfo::StartSlideShow());
    EXPECT_EQ(TPPTInfo::GetPointerType(), TPPTInfo::pptAutoArrow);
}

// A show is played for the presentation program it was asked of, not for one that replaced it.
TEST(PPTTest, PlayingStopsWithThePresentationProgram)
{
    auto Script = std::make_unique<TScriptedPPT>();
    (*Script)->DocumentReady = false;
    TPPTInfo::PlaySlideShow();
    EXPECT_TRUE(TPPTInfo::IsPlayingSlideShow());
    Script.reset();
    EXPECT_FALSE(TPPTInfo::IsPlayingSlideShow());
}

// The starts the program was asked for, in order.
QString Starts(const TScriptedPresentation& AScript)
{
    return AScript.Calls.filter(QRegularExpression("^(Re)?[Ss]tartShow$")).join(u' ');
}

// Runs the starter's checks by hand until it stops (or far past its longest run); ABefore sets the program up
// before each check, which is counted from 1. Gives the number of checks.
int RunStarter(TSlideShowStarter& AStarter, const std::function<void(int)>& ABefore)
{
    int Checks = 0;
    while (AStarter.IsPlaying() && Checks < 10 * TSlideShowStarter::ReadyChecks) {
        ++Checks;
        ABefore(Checks);
        AStarter.Check();
    }
    return Checks;
}

// The presentation program as a row of the table sets it, its document ready from the given check on and
// the user's own show (F5 in the editor) running from another.
TEST(PPTTest, ThePlayedShowStartsOnceTheDocumentIsReadyAndAgainUntilItComesUp)
{
    using T = TSlideShowStarter;
    constexpr int Never = 0;
    const struct {
        const char* name;
        int ReadyAt;    // the check from which the document is ready
        int UserShowAt; // the check from which the user's show runs
        int LostStarts;
        bool WindowShown;
        bool Drawn; // how the user's show stands
        bool Failing;
        const char* Starts;
        int FirstStartAt; // 0 without a start
        int Checks;       // until the starter stopped
    } Cases[] = {
        {"ready at once", 1, Never, 0, true, true, false, "StartShow", 1, 3},
        {"ready later", 5, Never, 0, true, true, false, "StartShow", 5, 7},
        {"never ready", Never, Never, 0, true, true, false, "", 0, T::ReadyChecks},
        {"not answering", 1, Never, 0, true, true, true, "", 0, T::ReadyChecks},
        {"the first start lost", 1, Never, 1, true, true, false, "StartShow StartShow", 1,
         1 + T::ComeUpChecks + 2},
        {"no start comes up", 1, Never, 99, true, true, false, "StartShow StartShow StartShow", 1,
         1 + T::MaxStarts * T::ComeUpChecks},
        {"running without its window", 1, Never, 0, false, true, false, "StartShow RestartShow RestartShow",
         1, 1 + T::MaxStarts * T::ComeUpChecks},
        {"the user's show runs as the document gets ready", 3, 2, 0, true, true, false, "", 0, 3 + 2},
        {"the user's show runs, never drawn", 3, 2, 0, true, false, false, "RestartShow", 3 + T::ComeUpChecks,
         3 + T::ComeUpChecks + 2},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TScriptedPPT Script;
        Script->ShowRunning = false;
        Script->Show.SlideIndex = -1;
        Script->DocumentReady = false;
        Script->LostStarts = Case.LostStarts;
        Script->ShowWindowShown = Case.WindowShown;
        Script->Failing = Case.Failing;
        TSlideShowStarter Starter;
        Starter.Play();
        int FirstStartAt = 0;
        const int Checks = RunStarter(Starter, [&](int ACheck) {
            Script->DocumentReady = Case.ReadyAt != Never && ACheck >= Case.ReadyAt;
            if (ACheck == Case.UserShowAt) {
                Script->ShowRunning = true;
                Script->ShowDrawn = Case.Drawn;
                Script->Show.SlideIndex = 0;
            }
            if (FirstStartAt == 0 && !Starts(*Script.Script).isEmpty())
                FirstStartAt = ACheck - 1;
        });
        EXPECT_EQ(Starts(*Script.Script), Case.Starts);
        EXPECT_EQ(FirstStartAt, Case.FirstStartAt);
        EXPECT_EQ(Checks, Case.Checks);
    }
}

// A show that came up without the starter (the user's F5) is seen to come up the same way; it is started
// again from its first slide only when it never comes up, its user's start counted among the starts.
TEST(PPTTest, AShowTheUserStartedIsStartedAgainOnlyWhenItNeverComesUp)
{
    using T = TSlideShowStarter;
    const struct {
        const char* name;
        bool Drawn;
        bool WindowShown;
        int EndedAt; // the check at which the user ends the show; 0 never
        const char* Starts;
        int Checks;
    } Cases[] = {
        {"drawn in its window", true, true, 0, "", 2},
        {"never drawn", false, true, 0, "RestartShow", T::ComeUpChecks + 2},
        {"never in its window", true, false, 0, "RestartShow RestartShow", T::MaxStarts * T::ComeUpChecks},
        {"ended by the user before it came up", false, true, 5, "", 5},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TScriptedPPT Script;
        Script->ShowDrawn = Case.Drawn;
        Script->ShowWindowShown = Case.WindowShown;
        Script->Show.SlideIndex = 0;
        TSlideShowStarter Starter;
        Starter.Watch();
        const int Checks = RunStarter(Starter, [&](int ACheck) {
            if (ACheck == Case.EndedAt)
                Script->ShowRunning = false;
        });
        EXPECT_EQ(Starts(*Script.Script), Case.Starts);
        EXPECT_EQ(Checks, Case.Checks);
    }
}

// The ring tells of every show window in front; a window is watched the first time only, and not while a
// show is being played.
TEST(PPTTest, EachShowWindowInFrontIsWatchedOnce)
{
    TScriptedPPT Script;
    Script->Show.SlideIndex = 0;
    TPPTInfo::SlideShowInFront(0x500001);
    EXPECT_TRUE(TPPTInfo::IsPlayingSlideShow());
    ASSERT_TRUE(WaitFor([] { return !TPPTInfo::IsPlayingSlideShow(); }));
    TPPTInfo::SlideShowInFront(0x500001);
    EXPECT_FALSE(TPPTInfo::IsPlayingSlideShow());
    TPPTInfo::SlideShowInFront(0x500002);
    EXPECT_TRUE(TPPTInfo::IsPlayingSlideShow());
    ASSERT_TRUE(WaitFor([] { return !TPPTInfo::IsPlayingSlideShow(); }));
    EXPECT_EQ(Starts(*Script.Script), "");

    // A show being played is seen to come up already: its window in front leaves the player waiting for the
    // document.
    Script->DocumentReady = false;
    TPPTInfo::PlaySlideShow();
    TPPTInfo::SlideShowInFront(0x500003);
    Script->Calls.clear();
    ASSERT_TRUE(WaitFor([&] { return Script->Calls.count("IsDocumentReady") >= 2; }));
    EXPECT_FALSE(Script->Calls.contains("IsShowDrawn"));
}

} // namespace
