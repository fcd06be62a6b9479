#include "OfficeHelperClient.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// Long enough for a helper to start on a loaded machine; only requests to a hanging helper wait it out.
constexpr int Timeout = 5000;

class OfficeHelperClientTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString LogName = Dir.filePath("requests.log");
    TOfficeHelperClient Client{VELORA_PROBES "/FakeOfficeHelperProbe", {LogName}};

    // The requests the helpers received, as "<pid> <cmd>".
    QStringList Log() const
    {
        QFile File(LogName);
        if (!File.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(File.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QStringList Commands() const
    {
        QStringList Result;
        for (const QString& Line : Log())
            Result << Line.section(' ', 1);
        return Result;
    }
    void Hang(bool AHang)
    {
        QFile Flag(LogName + ".hang");
        if (AHang)
            ASSERT_TRUE(Flag.open(QIODevice::WriteOnly));
        else
            ASSERT_TRUE(Flag.remove());
    }
    // Hands the request over and waits for its answer.
    QJsonObject Send(const char* ACommand, int ATimeout = Timeout)
    {
        return Send(Client, ACommand, ATimeout);
    }
    static QJsonObject Send(TOfficeHelperClient& AClient, const char* ACommand, int ATimeout)
    {
        std::optional<QJsonObject> Answer;
        AClient.Request(QJsonObject{{"cmd", ACommand}}, ATimeout, [&](const QJsonObject& A) { Answer = A; });
        // Never answered inside the call.
        EXPECT_FALSE(Answer.has_value()) << ACommand;
        EXPECT_TRUE(WaitFor([&] { return Answer.has_value(); }, 4 * ATimeout)) << ACommand;
        return Answer.value_or(QJsonObject());
    }
};

TEST_F(OfficeHelperClientTest, AnswersEachRequestInTurn)
{
    for (const char* Command : {"state", "next", "previous", "first"}) {
        const QJsonObject Answer = Send(Command);
        EXPECT_TRUE(Answer["ok"].toBool()) << Command;
        EXPECT_EQ(Answer["cmd"].toString(), Command);
    }
    EXPECT_EQ(Commands(), QStringList({"state", "next", "previous", "first"}));
}

TEST_F(OfficeHelperClientTest, TimeOutKillsTheHelperAndNeverRepeatsThePageCommand)
{
    ASSERT_TRUE(Send("state")["ok"].toBool());
    const qint64 First = Client.ProcessId();
    Client.SetProbeTimeout(300);
    Hang(true);
    const QJsonObject Answer = Send("next", 500);
    EXPECT_FALSE(Answer["ok"].toBool());
    EXPECT_EQ(Answer["error"].toString(), "time-out");
    EXPECT_NE(Client.ProcessId(), First);
    // While the new helper cannot reach the office, requests fail at once and reach nobody.
    EXPECT_FALSE(Client.IsResponsive());
    EXPECT_EQ(Send("previous")["error"].toString(), "unresponsive");
    Hang(false);
    // A short probe only served to find the hang quickly; on a busy machine (a sanitizer run) an answer
    // may take longer than that.
    Client.SetProbeTimeout(5000);
    ASSERT_TRUE(WaitFor([&] { return Client.IsResponsive(); }));
    EXPECT_TRUE(Send("previous")["ok"].toBool());
    const QStringList Received = Commands();
    EXPECT_EQ(Received.count("next"), 1) << Received.join(", ").toStdString();
    EXPECT_EQ(Received.count("previous"), 1) << Received.join(", ").toStdString();
    EXPECT_EQ(Received.first(), "state");
    EXPECT_EQ(Received.last(), "previous");
    // The helper that took the page command is not the one that answered after it.
    const QStringList Lines = Log();
    EXPECT_NE(Lines[1].section(' ', 0, 0), Lines.last().section(' ', 0, 0));
}

TEST_F(OfficeHelperClientTest, AHelperThatEndsFailsTheRequestAndIsStartedAgain)
{
    ASSERT_TRUE(Send("state")["ok"].toBool());
    const QJsonObject Answer = Send("die");
    EXPECT_FALSE(Answer["ok"].toBool());
    EXPECT_EQ(Answer["error"].toString(), "helper ended");
    EXPECT_TRUE(Send("next")["ok"].toBool());
    EXPECT_EQ(Commands(), QStringList({"state", "die", "next"}));
}

TEST_F(OfficeHelperClientTest, AMissingHelperFailsAtOnce)
{
    TOfficeHelperClient Missing(Dir.filePath("no-such-helper"), {});
    const QJsonObject Answer = Send(Missing, "state", Timeout);
    EXPECT_FALSE(Answer["ok"].toBool());
    EXPECT_EQ(Answer["error"].toString(), "no helper");
}

TEST_F(OfficeHelperClientTest, RequestsMadeWhileOneIsOutGoInTurnEachOnce)
{
    QStringList Answers;
    for (const char* Command : {"next", "next", "previous", "state"})
        Client.Request(QJsonObject{{"cmd", Command}}, Timeout,
                       [&](const QJsonObject& AAnswer) { Answers << AAnswer["cmd"].toString(); });
    EXPECT_TRUE(Answers.isEmpty());
    ASSERT_TRUE(WaitFor([&] { return Answers.size() == 4; }));
    EXPECT_EQ(Answers, QStringList({"next", "next", "previous", "state"}));
    EXPECT_EQ(Commands(), Answers);
    EXPECT_EQ(Client.PendingCount(), 0);
}

TEST_F(OfficeHelperClientTest, RequestsQueuedBehindOneThatTimesOutAreNeverSent)
{
    ASSERT_TRUE(Send("state")["ok"].toBool());
    Client.SetProbeTimeout(60000);
    Hang(true);
    QStringList Errors;
    for (const char* Command : {"next", "previous", "first"})
        Client.Request(QJsonObject{{"cmd", Command}}, 300,
                       [&](const QJsonObject& AAnswer) { Errors << AAnswer["error"].toString(); });
    ASSERT_TRUE(WaitFor([&] { return Errors.size() == 3; }));
    EXPECT_EQ(Errors, QStringList({"unresponsive", "unresponsive", "time-out"}));
    Hang(false);
    ASSERT_TRUE(WaitFor([&] { return Client.IsResponsive(); }));
    EXPECT_EQ(Commands(), QStringList({"state", "next", "state"}));
}

// A helper that never ends its line: the time-out holds whatever it writes, and what it writes is not kept
// past the longest line.
TEST_F(OfficeHelperClientTest, AnAnswerWithoutEndNeitherOutlastsItsTimeOutNorFillsMemory)
{
    const struct {
        const char* name;
        const char* Command;
        int Timeout;
        const char* Error;
    } Cases[] = {
        {"a byte now and then", "drip", 500, "time-out"},
        {"as fast as it can", "flood", 60000, "answer too long"},
    };
    for (const auto& Case : Cases) {
        const QJsonObject Answer = Send(Case.Command, Case.Timeout);
        EXPECT_EQ(Answer["error"].toString(), Case.Error) << Case.name;
        ASSERT_TRUE(WaitFor([&] { return Client.IsResponsive(); })) << Case.name;
    }
}

} // namespace
