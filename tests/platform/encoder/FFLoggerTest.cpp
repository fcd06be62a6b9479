/*
 * Checks that FFmpeg's log output reaches TFFLogger's handler as whole lines: pieces without a
 * newline are joined, each line carries its level and the task index set on the writing thread,
 * and the handler runs on the main thread only later, never inside av_log. The fixture's handler
 * records each line together with whether it ran on the application thread.
 */
#include "FFLogger.h"

#include "TestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <thread>

namespace {

// One delivered line; OnMainThread is true when the handler ran on the application's thread.
struct TLine {
    int Task;
    int Level;
    QString Text;
    bool OnMainThread;
};

class TFFLoggerTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestApplication("offscreen");
        Logger.OnLog = [this](TFFLogger*, int ATaskIndex, int ALogLevel, const QString& ALogMsg) {
            Lines << TLine{ATaskIndex, ALogLevel, ALogMsg, QThread::currentThread() == qApp->thread()};
        };
    }

    TFFLogger Logger;
    QList<TLine> Lines;
};

TEST_F(TFFLoggerTest, JoinsPiecesIntoLinesOnTheMainThread)
{
    std::thread Writer([] {
        // While this object lives, lines written on this thread carry task 3; the line written
        // later from the main thread carries -1.
        const TFFLogTask Task(3);
        // No newline here, so this piece waits and is joined with the next one up to its first
        // newline.
        av_log(nullptr, AV_LOG_WARNING, "first %s", "piece");
        av_log(nullptr, AV_LOG_WARNING, " and the rest\nsecond line\n");
    });
    Writer.join();
    // Nothing reaches the handler inside the FFmpeg call, also on the main thread.
    av_log(nullptr, AV_LOG_ERROR, "main %d\n", 7);
    // av_log has returned on the main thread, yet the handler has not run; the lines arrive only
    // while WaitFor waits.
    EXPECT_TRUE(Lines.isEmpty());
    ASSERT_TRUE(WaitFor([this] { return Lines.size() == 3; }));
    EXPECT_EQ(Lines[0].Text, u"first piece and the rest");
    EXPECT_EQ(Lines[1].Text, u"second line");
    EXPECT_EQ(Lines[2].Text, u"main 7");
    EXPECT_EQ(Lines[0].Task, 3);
    EXPECT_EQ(Lines[2].Task, -1);
    EXPECT_EQ(Lines[0].Level, AV_LOG_WARNING);
    EXPECT_EQ(Lines[2].Level, AV_LOG_ERROR);
    for (const TLine& Line : Lines)
        EXPECT_TRUE(Line.OnMainThread);
}

TEST_F(TFFLoggerTest, ReportsUpToItsLevel)
{
    Logger.SetLogLevel(AV_LOG_WARNING);
    // At warning level, info is dropped while warning and panic, the more severe, are reported.
    av_log(nullptr, AV_LOG_INFO, "info\n");
    av_log(nullptr, AV_LOG_WARNING, "warning\n");
    av_log(nullptr, AV_LOG_PANIC, "panic\n");
    ASSERT_TRUE(WaitFor([this] { return Lines.size() == 2; }));
    // Pending events are handled once more so that a late third line would show up in the size
    // check.
    QCoreApplication::processEvents();
    ASSERT_EQ(Lines.size(), 2);
    EXPECT_EQ(Lines[0].Text, u"warning");
    EXPECT_EQ(Lines[1].Level, AV_LOG_PANIC);
}

TEST_F(TFFLoggerTest, ALoggerGoneGetsNothing)
{
    // A second logger whose handler would count lines; deleting it before the queued line is
    // delivered must keep its handler from running, while the fixture's logger still gets the
    // line.
    auto* Other = new TFFLogger;
    int OtherLines = 0;
    Other->OnLog = [&](TFFLogger*, int, int, const QString&) { ++OtherLines; };
    av_log(nullptr, AV_LOG_ERROR, "queued\n");
    delete Other;
    ASSERT_TRUE(WaitFor([this] { return Lines.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(OtherLines, 0);
}

} // namespace
