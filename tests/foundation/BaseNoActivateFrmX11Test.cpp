/*
 * Checks on a live X11 server that clicking a TBaseNoActivateForm runs its button while the window
 * that was active stays active and keeps its keyboard focus. Three windows built by TTestWindow
 * share the same button, edit and click counter. The test first proves that a click does activate
 * an ordinary window on this desktop, then that the same kind of click on the no-activate form
 * does not.
 */
#include "BaseNoActivateFrm.h"
#include "XTestSupport.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A top-level window with a button to click and an edit that holds the focus.
struct TTestWindow {
    // Lays out a window the caller owns. For the form, the unique_ptr in the test owns it and this
    // struct only points at it.
    explicit TTestWindow(QWidget* AWindow, QPoint APos) : Window(AWindow)
    {
        Window->setGeometry(APos.x(), APos.y(), 240, 120);
        Button = new QPushButton("click", Window);
        Button->setGeometry(10, 10, 100, 40);
        Edit = new QLineEdit(Window);
        Edit->setGeometry(10, 60, 200, 30);
        QObject::connect(Button, &QPushButton::clicked, [this] { ++Clicks; });
    }

    bool IsActive() const
    {
        // Active only when the X server and Qt agree on this window, so a window that only one of
        // them sees as active does not count.
        return TX11fn::ActiveWindow() == quint32(Window->winId()) && QApplication::activeWindow() == Window;
    }

    QWidget* Window;
    QPushButton* Button;
    QLineEdit* Edit;
    int Clicks = 0;
};

class BaseNoActivateFrmX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication("xcb");
        // Without an X connection the remaining steps are pointless, so the test stops here with a
        // message.
        ASSERT_NE(TX11fn::Connection(), nullptr) << "not running on X11";
    }
};

TEST_F(BaseNoActivateFrmX11Test, ClickLeavesTheActiveWindowActive)
{
    QWidget ActiveWidget, NormalWidget;
    TTestWindow Active(&ActiveWidget, {40, 40});
    TTestWindow Normal(&NormalWidget, {40, 400});
    std::unique_ptr<TBaseNoActivateForm> Form(QVCreate<TBaseNoActivateForm>());
    TTestWindow NoActivate(Form.get(), {600, 40});

    ASSERT_TRUE(WaitShown(&NormalWidget));
    ASSERT_TRUE(WaitShown(&ActiveWidget));
    ActiveWidget.activateWindow();
    Active.Edit->setFocus();
    ASSERT_TRUE(WaitFor([&] { return Active.IsActive(); }));
    ASSERT_TRUE(WaitShown(Form.get()));
    // Waits until the window manager has handled the form's mapping, so any activation caused by
    // showing it would already be visible.
    ASSERT_TRUE(WaitForWindowManager());
    EXPECT_TRUE(Active.IsActive()) << "showing took the activation";

    // On this desktop a click activates an ordinary window...
    XTestClick(Normal.Button);
    ASSERT_TRUE(WaitFor([&] { return Normal.Clicks == 1 && Normal.IsActive(); }));
    // Gives the activation back to the first window before the click that is actually under test.
    ActiveWidget.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return Active.IsActive(); }));

    // ...but a click on the no-activate window only reaches its button.
    XTestClick(NoActivate.Button);
    ASSERT_TRUE(WaitFor([&] { return NoActivate.Clicks == 1; }));
    // Activation changes arrive after the click, so the test waits for the window manager before
    // checking that nothing moved.
    ASSERT_TRUE(WaitForWindowManager());
    EXPECT_TRUE(Active.IsActive());
    EXPECT_EQ(QApplication::focusWidget(), Active.Edit);
    // Compared directly as well, so a failure shows which window the X server holds active.
    EXPECT_EQ(TX11fn::ActiveWindow(), quint32(ActiveWidget.winId()));
}

} // namespace
