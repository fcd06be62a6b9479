#include "OfficeHelperClient.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

QJsonObject ReadAnswer(QProcess& AHelper)
{
    EXPECT_TRUE(WaitFor(
        [&] {
            if (!AHelper.canReadLine())
                AHelper.waitForReadyRead(50);
            return AHelper.canReadLine();
        },
        60000));
    return QJsonDocument::fromJson(AHelper.readLine()).object();
}

// A request line far past the longest the client writes is refused, and the helper goes on answering the
// next one (what the long line costs it is measured in bench/PictureBench). No office runs: the request
// after it fails with the office's absence.
TEST(OfficeHelperTest, ARequestLinePastTheLimitIsRefusedAndTheNextAnswered)
{
    QProcess Helper;
    Helper.start(VELORA_OFFICE_HELPER, {"pipe,name=velora_no_office_here;urp"});
    ASSERT_TRUE(Helper.waitForStarted());
    const qint64 LineLength = 64 * 1024 * 1024;
    const QByteArray Chunk(1024 * 1024, 'x');
    for (qint64 Written = 0; Written < LineLength; Written += Chunk.size()) {
        Helper.write(Chunk);
        while (Helper.bytesToWrite() > 0)
            ASSERT_TRUE(Helper.waitForBytesWritten(30000));
    }
    Helper.write("\n{\"id\": 7, \"cmd\": \"state\"}\n");
    const QJsonObject TooLong = ReadAnswer(Helper);
    EXPECT_FALSE(TooLong["ok"].toBool());
    EXPECT_EQ(TooLong["error"].toString(), "request too long");
    const QJsonObject Next = ReadAnswer(Helper);
    EXPECT_EQ(Next["id"].toInt(), 7);
    EXPECT_EQ(Next["error"].toString(), "not running");
    Helper.closeWriteChannel();
    EXPECT_TRUE(Helper.waitForFinished());
}

} // namespace
