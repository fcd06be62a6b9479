/*
 * Tests TPPTToolBarForm against a fake host and a scripted presentation program, so each test
 * controls both sides of the bar. The host's Target flag decides whether the show is the target.
 * CheckSlideShow, run by the bar's own timers or called directly, shows or hides the bar on that
 * flag. On appearing, the bar copies the show's pointer and pen colour into Tool and PenColor.
 * SetTool, SetPenColor and the page buttons act in the other direction, and the tests check them
 * through the script's ordered Calls log.
 */
#include "PPTToolBarFrm.h"

#include "ScriptedPresentation.h"
#include "TestSupport.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Registered during static initialisation so gtest sets the offscreen environment up before any
// test runs; the pointer is kept only so the call is made.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

class TFakeHost : public IPPTToolBarHost {
public:
    bool Target = false;
    bool IsSlideShowTarget() const override { return Target; }
    // 153 of 255 is the 0.6 window opacity checked in the visibility test.
    uchar ToolBarAlphaValue() const override { return 153; }
    QIcon BoardImage(int AIndex) const override
    {
        QPixmap Image(30, 30);
        // Each index gets its own red level (index 2 gives 60), so images for different indices
        // differ.
        Image.fill(QColor(AIndex * 30, 0, 0));
        return QIcon(Image);
    }
    // 44 by 127 is the bar size these tests expect, so the bar's height follows this pixmap.
    QPixmap ToolBarBackground() const override { return QPixmap(44, 127); }
};

class PPTToolBarFrmTest : public ::testing::Test {
protected:
    // Installs the scripted program behind TPPTInfo for each test; its Calls log is what the tests
    // compare.
    TScriptedPPT Script;
    TFakeHost Host;

    std::unique_ptr<TPPTToolBarForm> MakeBar(quint8 ASide = 0)
    {
        // The unique_ptr owns the parentless bar, so it is destroyed at the end of each test or
        // loop pass.
        return std::unique_ptr<TPPTToolBarForm>(QVCreate<TPPTToolBarForm>(nullptr, ASide, &Host));
    }
    // The bar appears as the show becomes the target.
    void Appear(TPPTToolBarForm& ABar)
    {
        // Calling CheckSlideShow directly makes the bar read the show at once instead of waiting
        // for its timer.
        Host.Target = true;
        ABar.CheckSlideShow();
    }
};

TEST_F(PPTToolBarFrmTest, StandsAtTheScreenEdgesCentredVertically)
{
    // The vertical position is (1080 - 127) / 2 = 476, with the half pixel dropped; the right edge
    // gives 1920 - 44 = 1876.
    const QSize Screen(1920, 1080);
    const QSize Bar(44, 127);
    const struct {
        const char* name;
        quint8 Side;
        QPoint Expected;
    } Cases[] = {{"left", 0, {0, 476}},
                 {"right", 1, {1920 - 44, 476}},
                 {"unknown side keeps its left", 2, {333, 476}}};
    // The current position (333, 5) keeps only its x for an unknown side; y is still centred.
    for (const auto& Case : Cases)
        EXPECT_EQ(TPPTToolBarForm::Placement(Screen, Bar, Case.Side, QPoint(333, 5)), Case.Expected)
            << Case.name;
}

TEST_F(PPTToolBarFrmTest, AppearsOnlyWhileTheShowIsTheTargetAtItsEdge)
{
    auto Left = MakeBar(0);
    auto Right = MakeBar(1);
    EXPECT_FALSE(Left->isVisible());
    EXPECT_EQ(Left->height(), 127);
    EXPECT_NEAR(Left->windowOpacity(), 153 / 255.0, 0.01);
    // No CheckSlideShow call here: the bars must notice the change by themselves.
    Host.Target = true;
    // The bars' own timers show them.
    ASSERT_TRUE(WaitFor([&] { return Left->isVisible() && Right->isVisible(); }));
    const QRect Screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(Left->pos(), QPoint(0, (Screen.height() - 127) / 2));
    EXPECT_EQ(Right->pos(), QPoint(Screen.width() - Right->width(), (Screen.height() - 127) / 2));
    Host.Target = false;
    ASSERT_TRUE(WaitFor([&] { return !Left->isVisible() && !Right->isVisible(); }));
}

TEST_F(PPTToolBarFrmTest, MirrorsTheShowWhenAppearing)
{
    const struct {
        const char* name;
        bool ShowRunning;
        TPresentationPointer Pointer;
        quint32 OfficeColor;
        quint8 Tool;
        TGPColor PenColor;
    } Cases[] = {
        {"red pen", true, ppPen, 0xFF0000, wtPaiPen, 0xFFFF0000},
        {"green pen", true, ppPen, 0x00FF00, wtPaiPen, 0xFF00FF00},
        {"eraser keeps the colour", true, ppEraser, 0xFF0000, wtEraser, 0x11223344},
        {"arrow", true, ppArrow, 0xFF0000, wtSelect, 0x11223344},
        {"no show gives the arrow", false, ppPen, 0xFF0000, wtSelect, 0x11223344},
    };
    for (const auto& Case : Cases) {
        // A fresh bar per case starts hidden, so Appear really shows it and reads the show.
        Host.Target = false;
        auto Bar = MakeBar();
        // Sentinel values that no case produces, so an unchanged Tool or PenColor is visible.
        Bar->Tool = 99;
        Bar->PenColor = 0x11223344;
        Script->ShowRunning = Case.ShowRunning;
        Script->Show.Pointer = Case.Pointer;
        // A colour of 0xFF0000 comes back as 0xFFFF0000: the same bytes with full alpha added.
        Script->Show.PenColor = Case.OfficeColor;
        Appear(*Bar);
        EXPECT_EQ(Bar->Tool, Case.Tool) << Case.name;
        EXPECT_EQ(Bar->PenColor, Case.PenColor) << Case.name;
    }
}

TEST_F(PPTToolBarFrmTest, ReadsTheShowOnlyWhenAppearing)
{
    auto Bar = MakeBar();
    Script->Show.Pointer = ppPen;
    Appear(*Bar);
    ASSERT_EQ(Bar->Tool, wtPaiPen);
    Script->Show.Pointer = ppEraser;
    Script->Calls.clear();
    // A second check while already shown reads nothing: no call is logged and Tool stays the pen.
    Bar->CheckSlideShow();
    EXPECT_EQ(Bar->Tool, wtPaiPen);
    EXPECT_TRUE(Script->Calls.isEmpty()) << Script->Calls.join(", ").toStdString();
    // Leaving the show hides the bar; coming back reads the pointer again.
    Host.Target = false;
    Bar->CheckSlideShow();
    EXPECT_FALSE(Bar->isVisible());
    Appear(*Bar);
    EXPECT_EQ(Bar->Tool, wtEraser);
}

TEST_F(PPTToolBarFrmTest, SetToolChangesTheShowsPointer)
{
    const struct {
        const char* name;
        quint8 Tool;
        QStringList Calls;
    } Cases[] = {
        {"arrow", 0, {"GetShow", "SetPointer arrow"}},
        {"pen through type 0", 3, {"GetShow", "SetPointer arrow", "SetPointer pen"}},
        {"eraser through type 0", 11, {"GetShow", "SetPointer arrow", "SetPointer eraser"}},
        {"another tool is only stored", 5, {}},
    };
    auto Bar = MakeBar();
    for (const auto& Case : Cases) {
        Script->Calls.clear();
        // Pen (3) and eraser (11) first set the arrow pointer, then their own; tool 5 causes no
        // call at all.
        Bar->SetTool(Case.Tool);
        EXPECT_EQ(Bar->Tool, Case.Tool) << Case.name;
        EXPECT_EQ(Script->Calls, Case.Calls) << Case.name;
    }
}

TEST_F(PPTToolBarFrmTest, TranslucentPenColourReachesTheShowOpaque)
{
    auto Bar = MakeBar();
    Script->Show.Pointer = ppPen;
    // The bar keeps the 0x80 alpha, but the show only holds 24 bits (0xFFFF00).
    Bar->SetPenColor(0x80FFFF00);
    EXPECT_EQ(Bar->PenColor, 0x80FFFF00u);
    EXPECT_EQ(Script->Show.PenColor, 0xFFFF00u);
    Appear(*Bar);
    // Reading back on appearing returns the colour as opaque, so the alpha set earlier is lost.
    EXPECT_EQ(Bar->PenColor, 0xFFFFFF00u);
}

TEST_F(PPTToolBarFrmTest, ButtonsTurnTheShowsPages)
{
    auto Bar = MakeBar();
    const struct {
        const char* Button;
        const char* Action;
        const char* Caption;
        const char* Call;
    } Cases[] = {
        {"btnFormats", "acPageHome", "首页", "GotoFirst"},
        {"btnDevices", "acPagePrev", "上一页", "PreviousEffect"},
        {"btnRotateLeft", "acPageDown", "下一页", "NextEffect"},
    };
    for (const auto& Case : Cases) {
        auto* Button = Bar->findChild<QToolButton*>(Case.Button);
        ASSERT_NE(Button, nullptr) << Case.Button;
        ASSERT_NE(Button->defaultAction(), nullptr) << Case.Button;
        EXPECT_EQ(Button->defaultAction()->objectName(), Case.Action) << Case.Button;
        EXPECT_EQ(Button->defaultAction()->text(), QString::fromUtf8(Case.Caption)) << Case.Button;
        EXPECT_GE(Button->minimumSize().width(), 40) << Case.Button;
        Script->Calls.clear();
        // Each click must produce exactly one call on the program, in this order of buttons.
        Button->click();
        EXPECT_EQ(Script->Calls, QStringList{Case.Call}) << Case.Button;
    }
}

TEST_F(PPTToolBarFrmTest, NeverTakesTheFocus)
{
    auto Bar = MakeBar();
    EXPECT_TRUE(Bar->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(Bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Together these flags keep the bar on top without taking focus from the running show.
    EXPECT_TRUE(Bar->testAttribute(Qt::WA_ShowWithoutActivating));
}

} // namespace
