#include "PPT.h"

#include "ScriptedPresentation.h"
#include "TestSupport.h"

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

// The starter's checks, made by hand until it stops (or far past its longest run): the presentation program
// as a row of the table sets it, its document ready from the given check on.
TEST(PPTTest, ThePlayedShowStartsOnceTheDocumentIsReadyAndAgainUntilItComesUp)
{
    using T = TSlideShowStarter;
    constexpr int Never = 0;
    const struct {
        const char* name;
        int ReadyAt; // the check from which the document is ready
        int LostStarts;
        bool WindowShown;
        bool Failing;
        int Starts;
        int FirstStartAt; // 0 without a start
        int Checks;       // until the starter stopped
    } Cases[] = {
        {"ready at once", 1, 0, true, false, 1, 1, 2},
        {"ready later", 5, 0, true, false, 1, 5, 6},
        {"never ready", Never, 0, true, false, 0, 0, T::ReadyChecks},
        {"not answering", 1, 0, true, true, 0, 0, T::ReadyChecks},
        {"the first start lost", 1, 1, true, false, 2, 1, 1 + T::ComeUpChecks + 1},
        {"no start comes up", 1, 99, true, false, T::MaxStarts, 1, 1 + T::MaxStarts * T::ComeUpChecks},
        {"running without its window", 1, 0, false, false, T::MaxStarts, 1,
         1 + T::MaxStarts * T::ComeUpChecks},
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
        int Checks = 0;
        int FirstStartAt = 0;
        while (Starter.IsPlaying() && Checks < 10 * T::ReadyChecks) {
            ++Checks;
            Script->DocumentReady = Case.ReadyAt != Never && Checks >= Case.ReadyAt;
            Starter.Check();
            if (FirstStartAt == 0 && Script->Calls.contains("StartShow"))
                FirstStartAt = Checks;
        }
        EXPECT_EQ(Script->Calls.count("StartShow"), Case.Starts);
        EXPECT_EQ(FirstStartAt, Case.FirstStartAt);
        EXPECT_EQ(Checks, Case.Checks);
    }
}

} // namespace
