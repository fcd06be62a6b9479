/*
 * Checks TSignalNotifier. Raised signals reach its callback later, from the event loop on the main
 * thread, in the order they were raised. Only one notifier is active at a time, and the handling
 * the signals had before it comes back when the active one is destroyed.
 */
#include "SignalNotifier.h"

#include <QThread>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

class TSignalNotifierTest : public testing::Test {
protected:
    void SetUp() override { TestApplication("offscreen"); }

    // Returns the handler currently set for ASignal, read by passing null as the new action so
    // nothing changes.
    static void (*Handling(int ASignal))(int)
    {
        struct sigaction Action;
        ::sigaction(ASignal, nullptr, &Action);
        return Action.sa_handler;
    }
};

} // namespace

TEST_F(TSignalNotifierTest, SignalsReachTheHandlerOnTheMainThread)
{
    QList<int> Received;
    bool OnMainThread = true;
    const TSignalNotifier Notifier({SIGTERM, SIGUSR1}, [&](int ASignal) {
        Received.append(ASignal);
        OnMainThread = OnMainThread && QThread::currentThread() == qApp->thread();
    });
    ASSERT_TRUE(Notifier.IsActive());
    // Nothing runs inside the signal handler itself: the signals wait for the event loop.
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGUSR1), 0);
    EXPECT_TRUE(Received.isEmpty());
    EXPECT_TRUE(WaitFor([&] { return Received.size() == 2; }));
    EXPECT_EQ(Received, (QList<int>{SIGTERM, SIGUSR1}));
    EXPECT_TRUE(OnMainThread);
}

TEST_F(TSignalNotifierTest, FormerHandlingComesBackAndOnlyOneAtATime)
{
    ::signal(SIGUSR2, SIG_IGN);
    {
        int Count = 0;
        const TSignalNotifier First({SIGUSR2}, [&Count](int) { ++Count; });
        ASSERT_TRUE(First.IsActive());
        // While First is active, SIGUSR2 is no longer ignored, so raising it below reaches the
        // callback.
        EXPECT_NE(Handling(SIGUSR2), SIG_IGN);

        const TSignalNotifier Second({SIGUSR1}, [](int) {});
        // First is still alive, so Second stays inactive and installs no handler.
        EXPECT_FALSE(Second.IsActive());
        EXPECT_EQ(Handling(SIGUSR1), SIG_DFL) << "a second notifier changes nothing";

        ASSERT_EQ(::raise(SIGUSR2), 0);
        EXPECT_TRUE(WaitFor([&Count] { return Count == 1; }));
    }
    // With First destroyed, the SIG_IGN set before it is back; the next line restores the default
    // for later tests.
    EXPECT_EQ(Handling(SIGUSR2), SIG_IGN);
    ::signal(SIGUSR2, SIG_DFL);
}
