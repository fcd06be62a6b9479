#include "RecordOptions.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct TOptionsCase {
    const char* Name;
    QRect Screen;
    bool HasSound;
    const char* InputName;
    const char* InputOptions;
    const char* OutputOptions;
};

class TRecordOptionsTest : public testing::TestWithParam<TOptionsCase> {};

TEST_P(TRecordOptionsTest, BuildsTheEncoderTexts)
{
    const TOptionsCase& Case = GetParam();
    EXPECT_EQ(TRecordOptions::InputName(Case.HasSound), QString::fromUtf8(Case.InputName));
    EXPECT_EQ(TRecordOptions::InputOptions(Case.Screen, Case.HasSound), QString::fromUtf8(Case.InputOptions));
    EXPECT_EQ(TRecordOptions::OutputOptions(Case.Screen.size(), Case.HasSound,
                                            QStringLiteral("aac -strict experimental")),
              QString::fromUtf8(Case.OutputOptions));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TRecordOptionsTest,
    testing::Values(
        TOptionsCase{"FullHDWithoutSound", QRect(0, 0, 1920, 1080), false, "video=0",
                     "-f x11grab -grab_x 0 -grab_y 0 -draw_mouse 1 -s 1920,1080 -r 25",
                     " -c:v libx264 -s 1920x1080 -b:v 2000k"},
        TOptionsCase{
            "WithSound", QRect(0, 0, 1280, 1024), true, "video=0:audio=-1",
            "-f x11grab -grab_x 0 -grab_y 0 -draw_mouse 1 -s 1280,1024 -r 25 -ar 44100 -ac 2 -sample_fmt s16",
            " -c:v libx264 -s 1280x1024 -b:v 2000k -c:a aac -strict experimental -b:a 128k -ar 44100"},
        TOptionsCase{"PrimaryRightOfAnother", QRect(1920, 56, 1366, 768), false, "video=0",
                     "-f x11grab -grab_x 1920 -grab_y 56 -draw_mouse 1 -s 1366,768 -r 25",
                     " -c:v libx264 -s 1366x768 -b:v 2000k"}),
    [](const testing::TestParamInfo<TOptionsCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(TRecordOptionsFileTest, PutsTheTimeInTheFolderWithOneSeparator)
{
    const QDateTime Time(QDate(2024, 3, 3), QTime(9, 5, 7));
    for (const char* Folder : {"/data/Rec", "/data/Rec/"})
        EXPECT_EQ(TRecordOptions::FileName(QString::fromUtf8(Folder), Time),
                  u"/data/Rec/2024-03-03 09-05-07.mp4")
            << Folder;
    EXPECT_EQ(
        TRecordOptions::FileName(QStringLiteral("/r"), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))),
        u"/r/2024-12-31 23-59-59.mp4");
}

TEST(TRecordOptionsAACTest, TakesTheFirstEncoderThatExists)
{
    const struct {
        QStringList Present;
        const char* Expected;
    } Cases[] = {
        {{}, "aac -strict experimental"},
        {{"aac"}, "aac -strict experimental"},
        {{"libvo_aacenc"}, "libvo_aacenc"},
        {{"libvo_aacenc", "libfaac"}, "libfaac"},
        {{"libfaac", "libaacplus"}, "libaacplus"},
        {{"libvo_aacenc", "libfaac", "libaacplus", "libfdk_aac"}, "libfdk_aac"},
    };
    for (const auto& Case : Cases) {
        const QString Name = TRecordOptions::AACEncoderName(
            [&](const QString& AName) { return Case.Present.contains(AName); });
        EXPECT_EQ(Name, QString::fromUtf8(Case.Expected)) << Case.Present.join(u',').toStdString();
    }
}

} // namespace
