/*
 * Checks, against a live X server and window manager, that the side bar docks as a 200-pixel strip
 * at the right edge of the primary screen. It also checks that the work area shrinks by that strip
 * and is restored whether the bar is closed or deleted. A helper reads a window's on-screen frame
 * straight from the server through xcb, so the tests see where the window manager placed it. When
 * a slide-show window is supplied, the bar's timer narrows the show to fit beside the strip, and
 * the show must become full screen again however the bar goes. Further tests open the bar from the
 * ring's hidden menu item and check that the presentation rules leave an unrelated full-screen
 * window alone.
 */
#include "MainFrm.h"
#include "PPT.h"
#include "PresentationProgram.h"
#include "QVVclUtils.h"
#include "SideBarFrm.h"
#include "X11AppBar.h"
#include "XTestSupport.h"
#include "camera/slideshow/ScriptedPresentation.h"

#include <QAction>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <memory>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

// Where a top-level window and its frame are on the screen, from the server.
QRect OuterGeometry(quint32 AWindow)
{
    // Walks up the window tree until the parent is the root. Under a reparenting window manager
    // the topmost ancestor is the frame; otherwise it is the window itself. A failed query returns
    // an empty rectangle.
    xcb_connection_t* C = TX11fn::Connection();
    xcb_window_t Top = AWindow;
    for (;;) {
        auto* Tree = xcb_query_tree_reply(C, xcb_query_tree(C, Top), nullptr);
        if (!Tree)
            return {};
        const xcb_window_t Parent = Tree->parent;
        std::free(Tree);
        if (Parent == TX11fn::RootWindow())
            break;
        Top = Parent;
    }
    // The top window's parent is the root, so its x and y are screen coordinates. X reports width
    // and height without the border, so the border is added on both sides. xcb replies are
    // malloc'd and released with std::free, which does nothing on a null reply.
    auto* Geometry = xcb_get_geometry_reply(C, xcb_get_geometry(C, Top), nullptr);
    QRect Result;
    if (Geometry)
        Result = QRect(Geometry->x, Geometry->y, Geometry->width + 2 * Geometry->border_width,
                       Geometry->height + 2 * Geometry->border_width);
    std::free(Geometry);
    return Result;
}

QRect Monitor()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// Makes a bar whose slide-show lookup always answers ASlideShow; the default 0 gives a bar with no
// show to fit.
TSideBarForm* NewBar(quint32 ASlideShow = 0)
{
    TSideBarForm* Bar = QVCreate<TSideBarForm>(nullptr);
    Bar->FindSlideShow = [ASlideShow] { return ASlideShow; };
    return Bar;
}

} // namespace

TEST(SideBarFrmX11Test, TheBarTakesItsStripOfTheWorkAreaAndGivesItBack)
{
    ASSERT_TRUE(WaitForWindowManager());
    const QRect Before = TX11AppBar::WorkArea();
    // Precondition: nothing else has reserved the right edge, so the bar's strip comes straight
    // off Before.
    ASSERT_EQ(Before.right(), Monitor().right());
    struct TCase {
        const char* name;
        std::function<void(TSideBarForm*)> Go;
    };
    const TCase Cases[] = {
        {"closed", [](TSideBarForm* ABar) { ABar->Button1->click(); }},
        {"freed", [](TSideBarForm* ABar) { delete ABar; }},
    };
    // Each way of ending the bar must give the strip back. The QPointer goes null once the form is
    // deleted, so the final delete frees only a bar that closing left alive; deleting null does
    // nothing.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        QPointer<TSideBarForm> Bar = NewBar();
        EXPECT_TRUE(WaitFor([&] { return TX11AppBar::WorkArea().width() == Before.width() - 200; }));
        EXPECT_EQ(TX11AppBar::WorkArea(), Before.adjusted(0, 0, -200, 0));
        EXPECT_EQ(Bar->MonitorWorkArea(), Before.adjusted(0, 0, -200, 0));
        // On a 1920-wide monitor at x 0, right() is 1919, so the frame starts at 1919 + 1 - 200 =
        // 1720 and covers 1720..1919 at full height.
        EXPECT_TRUE(
            WaitFor([&] { return OuterGeometry(quint32(Bar->winId())).x() == Monitor().right() + 1 - 200; }));
        EXPECT_EQ(OuterGeometry(quint32(Bar->winId())),
                  QRect(Monitor().right() + 1 - 200, 0, 200, Monitor().height()));
        // With no slide show the bar only docks.
        Bar->Timer1Timer();
        Case.Go(Bar);
        EXPECT_TRUE(WaitFor([&] { return TX11AppBar::WorkArea() == Before; }));
        delete Bar.data();
    }
}

TEST(SideBarFrmX11Test, TheSlideShowFitsBesideTheBarAndGetsItsMonitorBackHoweverTheBarGoes)
{
    ASSERT_TRUE(WaitForWindowManager());
    // Starts a full-screen window in another process and reads its id; it must fill the monitor
    // before any bar exists.
    TWindowProbe Show({QStringLiteral("--fullscreen")});
    const quint32 Window = Show.ReadWindow();
    ASSERT_NE(Window, 0u);
    ASSERT_TRUE(WaitFor([&] { return OuterGeometry(Window) == Monitor(); }));
    // The program is told which show stands fitted, so that it still takes it for the show.
    const TScriptedPPT Program;
    const struct {
        const char* name;
        std::function<void(QPointer<TSideBarForm>&)> Go;
    } Ways[] = {
        {"closed", [](QPointer<TSideBarForm>& ABar) { ABar->close(); }},
        {"freed", [](QPointer<TSideBarForm>& ABar) { delete ABar.data(); }},
    };
    for (const auto& Way : Ways) {
        SCOPED_TRACE(Way.name);
        QPointer<TSideBarForm> Bar = NewBar(Window);
        // ASSERT rather than EXPECT, because without the strip reserved the fitting checks have no
        // work area to compare with.
        ASSERT_TRUE(WaitFor([&] { return TX11AppBar::WorkArea().width() == Monitor().width() - 200; }));
        const QRect WorkArea = TX11AppBar::WorkArea();
        // The bar's own timer does the fitting.
        EXPECT_TRUE(WaitFor([&] {
            const QRect Outer = OuterGeometry(Window);
            return Outer.left() == WorkArea.left() && Outer.right() == WorkArea.right();
        }));
        // Fitted means the show starts at the top, has lost its full-screen state and is the one
        // window the program records as fitted.
        EXPECT_EQ(OuterGeometry(Window).top(), 0);
        EXPECT_FALSE(TX11fn::HasWmState(Window, "_NET_WM_STATE_FULLSCREEN"));
        EXPECT_EQ(Program->Fitted, QSet<quint32>{Window});

        Way.Go(Bar);
        // Closing may leave the form alive; if it does, its timer must already be stopped so it
        // cannot fit the show again.
        if (Bar) {
            EXPECT_FALSE(Bar->Timer1->isActive());
        }
        EXPECT_TRUE(WaitFor([&] { return TX11fn::HasWmState(Window, "_NET_WM_STATE_FULLSCREEN"); }));
        EXPECT_TRUE(WaitFor([&] { return OuterGeometry(Window) == Monitor(); }));
        EXPECT_TRUE(WaitFor([&] { return TX11AppBar::WorkArea().width() == Monitor().width(); }));
        EXPECT_TRUE(Program->Fitted.isEmpty()) << "the show given back is still taken as fitted";
        delete Bar.data();
    }
}

TEST(SideBarFrmX11Test, TheRingsHiddenItemOpensTheBarAndFreesIt)
{
    ASSERT_TRUE(WaitForWindowManager());
    const QRect Before = TX11AppBar::WorkArea();
    // The side-bar item is hidden but still triggers. The first trigger creates and shows the bar,
    // found by type, and the second frees it, which the QPointer sees as null.
    const std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    EXPECT_FALSE(Ring->MenuAction(mmiSideBar)->isVisible());
    Ring->MenuAction(mmiSideBar)->trigger();
    const QPointer<TSideBarForm> Bar = TQVVclfn::FindForm<TSideBarForm>();
    ASSERT_TRUE(Bar);
    EXPECT_TRUE(Bar->isVisible());
    EXPECT_TRUE(WaitFor([&] { return TX11AppBar::WorkArea().width() == Before.width() - 200; }));
    Ring->MenuAction(mmiSideBar)->trigger();
    EXPECT_TRUE(Bar.isNull());
    EXPECT_TRUE(WaitFor([&] { return TX11AppBar::WorkArea() == Before; }));
}

// By default the bar looks for the show with the presentation program's rules: a full-screen window of
// some other program is left alone.
TEST(SideBarFrmX11Test, OnlyAWindowThatThePresentationRulesTakeForAShowIsFitted)
{
    TPPTInfo::SetPresentation(NewPresentationProgram());
    // The real presentation rules stay installed only for this test; the guard removes them on
    // every exit, including a failed ASSERT.
    const auto NoProgramAfter = qScopeGuard([] { TPPTInfo::SetPresentation(nullptr); });
    ASSERT_TRUE(WaitForWindowManager());
    TWindowProbe Other({QStringLiteral("--fullscreen")});
    const quint32 Window = Other.ReadWindow();
    ASSERT_NE(Window, 0u);
    ASSERT_TRUE(WaitFor([&] { return OuterGeometry(Window) == Monitor(); }));
    // No lookup is replaced here, so FindSlideShow applies the rules and answers 0 for the other
    // program's window.
    const std::unique_ptr<TSideBarForm> Bar(QVCreate<TSideBarForm>(nullptr));
    EXPECT_EQ(Bar->FindSlideShow(), 0u);
    ASSERT_TRUE(WaitFor([&] { return TX11AppBar::WorkArea().width() == Monitor().width() - 200; }));
    Bar->Timer1Timer();
    // Lets the window manager finish anything the timer asked for before the window is checked as
    // untouched.
    EXPECT_TRUE(WaitForWindowManager());
    EXPECT_EQ(OuterGeometry(Window), Monitor());
    EXPECT_TRUE(TX11fn::HasWmState(Window, "_NET_WM_STATE_FULLSCREEN"));
}
