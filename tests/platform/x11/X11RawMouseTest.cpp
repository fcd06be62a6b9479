/*
 * Checks TX11RawMouse on a live X11 desktop driven through XTest. It reports the desktop's button
 * presses and releases through ButtonChanged and leaves out only the clicks it synthesized itself.
 * It also reports the pointer position and maps physical buttons through the server's pointer
 * mapping.
 */
#include "X11RawMouse.h"

#include "X11XTest.h"
#include "XTestSupport.h"

#include <gtest/gtest.h>

// Readable failures: the event, not its bytes.
void PrintTo(const TX11ButtonEvent& AEvent, std::ostream* AStream)
{
    *AStream << (AEvent.Press ? "press " : "release ") << AEvent.Button;
}

namespace {

// The xcb platform, so Qt runs on X11.
QApplication& App()
{
    return TestApplication("xcb");
}

struct TRecorder {
    explicit TRecorder(TX11RawMouse& AMouse)
    {
        // Tying the connection to Context drops it when the recorder is destroyed.
        QObject::connect(&AMouse, &TX11RawMouse::ButtonChanged, &Context,
                         [this](const TX11ButtonEvent& AEvent) { Events.append(AEvent); });
    }
    QObject Context;
    QList<TX11ButtonEvent> Events;
};

} // namespace

TEST(X11RawMouseTest, ReportsTheButtonsOfTheDesktop)
{
    App();
    TX11RawMouse Mouse;
    ASSERT_TRUE(Mouse.Watching());
    TRecorder Recorder(Mouse);
    TX11XTest::MoveTo({600, 500});
    for (const int Button : {1, 3, 2, 4}) {
        TX11XTest::Press(Button);
        TX11XTest::Release(Button);
    }
    const QList<TX11ButtonEvent> Expected = {{1, true}, {1, false}, {3, true}, {3, false},
                                             {2, true}, {2, false}, {4, true}, {4, false}};
    // The test waits for the count and then compares the whole list, so extra or misordered events
    // also fail.
    EXPECT_TRUE(WaitFor([&] { return Recorder.Events.size() >= Expected.size(); }));
    EXPECT_EQ(Recorder.Events, Expected);
    QPoint Pointer;
    // The pointer must be where MoveTo put it.
    ASSERT_TRUE(Mouse.QueryPointer(Pointer));
    EXPECT_EQ(Pointer, QPoint(600, 500));
}

TEST(X11RawMouseTest, LeavesOutItsOwnInputOnly)
{
    App();
    TX11RawMouse Mouse;
    TX11RawMouse Other;
    TRecorder Own(Mouse);
    TRecorder Others(Other);
    const QList<TX11ButtonEvent> Clicks = {{1, true}, {1, false}, {1, true}, {1, false}};
    ASSERT_TRUE(Mouse.Synthesize(Clicks));
    // The user's press after the synthesis is reported, and the other watcher sees everything.
    TX11XTest::Press(1);
    TX11XTest::Release(1);
    EXPECT_TRUE(WaitFor([&] { return Own.Events.size() >= 2 && Others.Events.size() >= 6; }));
    // A round trip to the server lets any stray event for Own arrive before the lists are
    // compared.
    SyncWithServer();
    EXPECT_EQ(Own.Events, (QList<TX11ButtonEvent>{{1, true}, {1, false}}));
    // The other watcher sees the synthesized clicks first, then the XTest click.
    EXPECT_EQ(Others.Events, Clicks + QList<TX11ButtonEvent>({{1, true}, {1, false}}));
}

TEST(X11RawMouseTest, LogicalButtonsFollowThePointerMapping)
{
    App();
    TX11RawMouse Mouse;
    ASSERT_GE(PointerMapping().size(), 3);
    int SwappedLeft = 0, SwappedRight = 0;
    {
        // While Swapped lives, the mapping swaps buttons 1 and 3. Afterwards it is restored, as
        // the last two checks show.
        const TSwappedButtons Swapped;
        SwappedLeft = Mouse.LogicalButton(1);
        SwappedRight = Mouse.LogicalButton(3);
    }
    EXPECT_EQ(SwappedLeft, 3);
    EXPECT_EQ(SwappedRight, 1);
    EXPECT_EQ(Mouse.LogicalButton(1), 1);
    EXPECT_EQ(Mouse.LogicalButton(2), 2);
}
