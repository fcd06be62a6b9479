#include "X11TopMost.h"

#include "XTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A window like the ring or a tool bar: no frame, never the focus. Counts the presses it gets.
class TToolWindow : public QWidget {
public:
    explicit TToolWindow(Qt::WindowFlags AFlags = Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
        : QWidget(nullptr, AFlags)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setGeometry(500, 400, 120, 80);
    }
    quint32 Id() { return quint32(winId()); }
    int Presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++Presses; }
};

// A top-level window made straight on the server and restacked the way a window manager restacks the
// windows it manages: directly, while the window does not bypass it. (Ours cannot ask the test desktop's
// window manager, which carries out the moves of windows it does not manage, but not their restacking.)
class TForeignWindow {
public:
    TForeignWindow()
    {
        xcb_connection_t* C = TX11fn::Connection();
        Id = xcb_generate_id(C);
        const quint32 Bypass = 1;
        xcb_create_window(C, XCB_COPY_FROM_PARENT, Id, TX11fn::RootWindow(), 450, 350, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                          &Bypass);
        xcb_map_window(C, Id);
        TX11fn::SetOverrideRedirect(Id, false);
    }
    ~TForeignWindow()
    {
        xcb_destroy_window(TX11fn::Connection(), Id);
        xcb_flush(TX11fn::Connection());
    }
    void StackRightAbove(quint32 ASibling)
    {
        TX11fn::SetOverrideRedirect(Id, true);
        const quint32 Values[] = {ASibling, XCB_STACK_MODE_ABOVE};
        xcb_configure_window(TX11fn::Connection(), Id,
                             XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, Values);
        TX11fn::SetOverrideRedirect(Id, false);
    }

    quint32 Id = 0;
};

class X11TopMostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication("xcb");
        ASSERT_NE(TX11fn::Connection(), nullptr) << "not running on X11";
    }
};

} // namespace

// The board will be a full-screen window of our own; the tool windows must stay on it and usable.
TEST_F(X11TopMostTest, KeptWindowStaysAboveAnActiveFullScreenWindowWithoutTakingTheFocus)
{
    TToolWindow Tool;
    ASSERT_TRUE(TX11TopMost::Keep(Tool.Id()));
    EXPECT_TRUE(TX11TopMost::IsKept(Tool.Id()));
    EXPECT_TRUE(TX11fn::IsAbove(Tool.Id()));
    ASSERT_TRUE(WaitShown(&Tool));

    QWidget Board;
    Board.showFullScreen();
    Board.activateWindow();
    const quint32 BoardId = quint32(Board.winId());
    ASSERT_TRUE(WaitFor([&] {
        return TX11fn::ActiveWindow() == BoardId && TX11fn::HasWmState(BoardId, "_NET_WM_STATE_FULLSCREEN");
    }));
    ASSERT_TRUE(WaitForWindowManager());
    EXPECT_TRUE(StackedOver(Tool.Id(), BoardId));

    XTestClick(&Tool);
    EXPECT_TRUE(WaitFor([&] { return Tool.Presses == 1; }, 5000));
    ASSERT_TRUE(WaitForWindowManager());
    EXPECT_EQ(TX11fn::ActiveWindow(), BoardId);

    // Once hidden and released, the window goes back to the window manager.
    Tool.hide();
    TX11TopMost::Release(Tool.Id());
    EXPECT_FALSE(TX11TopMost::IsKept(Tool.Id()));
    EXPECT_FALSE(TX11fn::IsOverrideRedirect(Tool.Id()));
}

TEST_F(X11TopMostTest, OnlyAWindowNotShownThatWantsNeitherFocusNorFrameBypassesTheWindowManager)
{
    const struct {
        const char* Name;
        Qt::WindowFlags Flags;
        bool Shown;
        bool Kept;
    } Cases[] = {
        {"ordinary window", {}, false, false},
        {"frameless window that takes the focus", Qt::FramelessWindowHint, false, false},
        {"framed window without the focus", Qt::WindowDoesNotAcceptFocus, false, false},
        {"tool window already shown", Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus, true, false},
        {"tool window", Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus, false, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TToolWindow Window(Case.Flags);
        if (Case.Shown) {
            ASSERT_TRUE(WaitShown(&Window));
        }
        EXPECT_EQ(TX11TopMost::Keep(Window.Id()), Case.Kept);
        EXPECT_EQ(TX11TopMost::IsKept(Window.Id()), Case.Kept);
        EXPECT_EQ(TX11fn::IsOverrideRedirect(Window.Id()), Case.Kept);
        TX11TopMost::Release(Window.Id());
    }
}

// Window managers stack their windows below windows that bypass them, but one may not; and a menu or a
// tool tip of another program must stay above the kept window.
TEST_F(X11TopMostTest, AWindowStackedOverAKeptWindowIsAnsweredOnceAndMenusStayAbove)
{
    TForeignWindow Intruder;
    TToolWindow Tool;
    ASSERT_TRUE(TX11TopMost::Keep(Tool.Id()));
    ASSERT_TRUE(WaitShown(&Tool));
    QWidget Menu(nullptr, Qt::Popup);
    Menu.setGeometry(520, 420, 60, 60);
    ASSERT_TRUE(WaitShown(&Menu));
    ASSERT_TRUE(WaitForWindowManager());
    ASSERT_TRUE(StackedOver(Tool.Id(), Intruder.Id));
    ASSERT_TRUE(StackedOver(quint32(Menu.winId()), Tool.Id()));

    // Stacked right over the kept window: the kept window goes back right over it, still below the menu.
    const int Before = TX11TopMost::Restacks();
    Intruder.StackRightAbove(Tool.Id());
    EXPECT_TRUE(WaitFor([&] { return StackedOver(Tool.Id(), Intruder.Id); }));
    EXPECT_TRUE(StackedOver(quint32(Menu.winId()), Tool.Id()));
    const int Answered = TX11TopMost::Restacks();
    EXPECT_EQ(Answered, Before + 1);

    // Nothing goes on after the answer.
    ASSERT_TRUE(WaitForWindowManager());
    ASSERT_TRUE(WaitForWindowManager());
    EXPECT_EQ(TX11TopMost::Restacks(), Answered);
    EXPECT_TRUE(StackedOver(Tool.Id(), Intruder.Id));
}

namespace {

// Counts the events of one type that reach a window or any widget in it.
class TEventCounter : public QObject {
public:
    TEventCounter(QWidget* AWindow, QEvent::Type AType, int& ACount)
        : FWindow(AWindow), FType(AType), FCount(ACount)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == FType && AWatched->isWidgetType() &&
            static_cast<QWidget*>(AWatched)->window() == FWindow)
            ++FCount;
        return false;
    }

private:
    QWidget* FWindow;
    QEvent::Type FType;
    int& FCount;
};

} // namespace

// The user must see and answer the program's own boxes and dialogs, also where a kept window lies under
// them; the kept window still stays above every other window.
TEST_F(X11TopMostTest, TheProgramsOwnDialogsStandAboveKeptWindowsAndTakeTheirClicks)
{
    TToolWindow Tool;
    ASSERT_TRUE(TX11TopMost::Keep(Tool.Id()));
    ASSERT_TRUE(WaitShown(&Tool));
    const struct {
        const char* Name;
        std::function<QDialog*()> Make;
        bool Click; // where the window manager lets the test place it over the kept window
    } Cases[] = {
        {"message box owned by the kept window",
         [&Tool] {
             auto* Box = new QMessageBox(QMessageBox::Question, "box", "a question over the kept window",
                                         QMessageBox::Yes | QMessageBox::No, &Tool);
             Box->setWindowModality(Qt::WindowModal);
             return Box;
         },
         true},
        {"dialog of no owner", [] { return new QDialog; }, false},
    };
    // A full-screen window of another program, active, under everything.
    QWidget Board;
    Board.showFullScreen();
    Board.activateWindow();
    const quint32 BoardId = quint32(Board.winId());
    ASSERT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == BoardId; }));
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::unique_ptr<QDialog> Dialog(Case.Make());
        Dialog->setMinimumSize(240, 160);
        // Its middle over the middle of the kept window.
        ASSERT_TRUE(WaitShown(Dialog.get()));
        Dialog->move(Tool.geometry().center() - Dialog->rect().center());
        EXPECT_TRUE(WaitFor([&] { return Dialog->geometry().contains(Tool.geometry().center()); }));
        const quint32 DialogId = quint32(Dialog->winId());
        ASSERT_TRUE(WaitForWindowManager());
        EXPECT_TRUE(
            WaitFor([&] { return StackedOver(DialogId, Tool.Id()) && StackedOver(Tool.Id(), BoardId); }));

        if (Case.Click) {
            int DialogPresses = 0;
            TEventCounter Counter(Dialog.get(), QEvent::MouseButtonPress, DialogPresses);
            const int ToolPresses = Tool.Presses;
            XTestClick(&Tool);
            EXPECT_TRUE(WaitFor([&] { return DialogPresses >= 1; }, 5000));
            EXPECT_EQ(Tool.Presses, ToolPresses);
        }

        // Closed, the kept window stands above the full-screen window again.
        Dialog.reset();
        Board.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == BoardId; }));
        EXPECT_TRUE(WaitFor([&] { return StackedOver(Tool.Id(), BoardId); }));
    }
}
