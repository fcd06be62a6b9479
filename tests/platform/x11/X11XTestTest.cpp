/*
 * Tests TX11XTest, which synthesises key events from a keysym. A recorder widget logs presses and
 * final releases, and the first test sends F5 down and up to it once it has focus. The second test
 * checks that a keysym with no key in the keyboard map is refused.
 */
#include "X11XTest.h"

#include "XTestSupport.h"

#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class TKeyRecorder : public QWidget {
public:
    QList<QString> Keys;

protected:
    void keyPressEvent(QKeyEvent* AEvent) override
    {
        Keys.append(QStringLiteral("down %1").arg(AEvent->key()));
    }
    void keyReleaseEvent(QKeyEvent* AEvent) override
    {
        // Auto-repeat releases are skipped, so holding a key adds no extra "up" entries.
        if (!AEvent->isAutoRepeat())
            Keys.append(QStringLiteral("up %1").arg(AEvent->key()));
    }
};

} // namespace

TEST(X11XTestTest, KeyBySymbolReachesTheFocusedWindow)
{
    TestApplication("xcb");
    ASSERT_TRUE(TX11XTest::Available());
    TKeyRecorder Window;
    Window.resize(200, 100);
    Window.show();
    Window.activateWindow();
    // Both the manager's active window and Qt's view must agree, or the synthetic keys could go
    // elsewhere.
    ASSERT_TRUE(WaitFor(
        [&] { return TX11fn::ActiveWindow() == quint32(Window.winId()) && Window.isActiveWindow(); }));

    const quint32 F5 = 0xffc2;
    ASSERT_TRUE(TX11XTest::KeyDown(F5));
    ASSERT_TRUE(TX11XTest::KeyUp(F5));
    EXPECT_TRUE(WaitFor([&] { return Window.Keys.size() >= 2; }));
    EXPECT_EQ(Window.Keys, (QList<QString>{QStringLiteral("down %1").arg(Qt::Key_F5),
                                           QStringLiteral("up %1").arg(Qt::Key_F5)}));
}

TEST(X11XTestTest, SymbolWithoutAKeyIsRefused)
{
    TestApplication("xcb");
    // A symbol from the private range that no keyboard map holds.
    EXPECT_FALSE(TX11XTest::KeyDown(0x1008ff00 + 0xfe));
}
