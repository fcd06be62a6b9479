/*
 * Tests the ring's recording sector on the offscreen platform. It checks that a start with an
 * unusable save folder, or with an input that cannot open, is refused and reported. It checks that
 * the encoder's end reports become either a failure box or an offer to play, and that the log
 * window collects lines. Terminate drives a recording's end by calling the encoder proxy's
 * OnTerminate twice, first with the given report and then with an empty one, so the ring's end
 * handling runs without a real encoder. Each test reads the boxes its ring raised through a
 * TBoxAnswerer's Texts and Owners lists.
 */
#include "BoxTestSupport.h"
#include "FFEncoderProxy.h"
#include "LogFrm.h"
#include "MainFrm.h"
#include "TestSupport.h"
#include "VeloraInfos.h"
#include "shell/RingTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The environment is registered while statics are set up, before any test runs; the constant only
// gives the call a place at namespace scope.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// The encoder's reports at the end of a recording: the task's, then the queue's.
void Terminate(TMainForm& ARing, const TTerminateInfo& ATaskReport)
{
    // A ring that was never painted has no encoder yet.
    ASSERT_TRUE(ARing.LoadFFmpeg());
    // A failed assertion above returns from this helper only, so the calling test goes on and its
    // own expectations fail instead.
    TFFEncoderProxy* Encoder = TMainFormTestAccess::Encoder(ARing);
    Encoder->OnTerminate(Encoder, ATaskReport);
    // The second, default-built report stands for the queue's end; the tests expect the ring to
    // have left recording only after both calls.
    Encoder->OnTerminate(Encoder, TTerminateInfo{});
}

} // namespace

TEST(MainFrmRecordTest, UnusableSaveFolderIsReportedAndNothingStarts)
{
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    QTemporaryDir Dir;
    // A regular file used as a parent makes "a-file/below" a path in which no folder can be made.
    const QString AFile = Dir.filePath(QStringLiteral("a-file"));
    QFile(AFile).open(QIODevice::WriteOnly);
    // Two cases: an empty save path, and a folder under that file.
    for (const QString& Folder : {QString(), AFile + QStringLiteral("/below")}) {
        AppInfo().GetSettingsInfo()->GetRecordSettings()->SetSavePath(Folder);
        // Made anew for each case, so the box list starts empty each time.
        const TBoxAnswerer Boxes;
        Ring->ToggleRecording();
        // The expected text is read from the ring's property, so the test follows any change to
        // that resource string.
        EXPECT_EQ(Boxes.Texts, QStringList{Ring->property("ResRecordSavePathInvalid").toString()});
        EXPECT_FALSE(Ring->IsRecording());
        // mbiRecord is the record sector's bit index, so 1u << mbiRecord masks its checked bit in
        // CheckedSectors.
        EXPECT_FALSE(Ring->CheckedSectors() & (1u << mbiRecord));
    }
}

TEST(MainFrmRecordTest, InputThatCannotOpenLogsFramedErrorAndStaysUnchecked)
{
    QTemporaryDir Dir;
    AppInfo().GetSettingsInfo()->GetRecordSettings()->SetSavePath(Dir.filePath(QStringLiteral("Records")));
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    // No display to capture.
    const QByteArray Display = qgetenv("DISPLAY");
    // The earlier value is put back right after the start, so later tests capture the real
    // display.
    qputenv("DISPLAY", ":999");
    // Dropping the log window makes the lines read below only this start's.
    FreeLogForm();
    const TBoxAnswerer Boxes;
    Ring->ToggleRecording();
    qputenv("DISPLAY", Display);
    EXPECT_FALSE(Ring->IsRecording());
    EXPECT_FALSE(Ring->CheckedSectors() & (1u << mbiRecord));
    // The recording's own lines come first; the encoder's log lines ("#...") follow once delivered.
    const QStringList Lines = LogForm()->memLog->toPlainText().split(u'\n');
    // On failure the whole log is printed to show what was written instead.
    ASSERT_GE(Lines.size(), 3) << LogForm()->memLog->toPlainText().toStdString();
    // Expected layout: an empty line, the error line, an empty line, then only encoder lines
    // starting with '#'.
    EXPECT_EQ(Lines[0], QString());
    const QString Prefix = QStringLiteral("***File open error: ");
    EXPECT_TRUE(Lines[1].startsWith(Prefix)) << Lines[1].toStdString();
    EXPECT_EQ(Lines[2], QString());
    for (const QString& Line : Lines.mid(3))
        EXPECT_TRUE(Line.startsWith(u'#')) << Line.toStdString();
    // The save folder exists even though the input failed, so the folder is expected to be made
    // before the input is opened.
    EXPECT_TRUE(QDir(Dir.filePath(QStringLiteral("Records"))).exists());
    // The user sees the reason too, in a box of the ring's.
    EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral(u"无法开始录制：") + Lines[1].mid(Prefix.size())});
    // value(0) gives a null pointer when no box was raised, so an empty list fails this check
    // instead of crashing.
    EXPECT_EQ(Boxes.Owners.value(0), Ring.get());
}

TEST(MainFrmRecordTest, ARecordingWithoutAPictureEndsWithItsFailureAndNoOfferToPlay)
{
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    QTemporaryDir Dir;
    // The encoder removed the file.
    TMainFormTestAccess::SetRecordFileName(*Ring, Dir.filePath(QStringLiteral("2024-03-03 09-05-07.mp4")));
    // Puts the ring into recording without starting any encoder.
    Ring->SetRecording(true);
    // Yes would accept an offer to play; the expected texts show none is made.
    const TBoxAnswerer Boxes(QMessageBox::Yes);
    Terminate(*Ring,
              {0, true, QStringLiteral("Nothing was recorded: no picture arrived before the stop"), true});
    // The ring shows its own fixed failure text rather than the report's message.
    EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral(u"录制失败：没有录到任何画面。")});
    EXPECT_EQ(Boxes.Owners.value(0), Ring.get());
    EXPECT_FALSE(Ring->IsRecording());
    EXPECT_FALSE(Ring->CheckedSectors() & (1u << mbiRecord));
}

TEST(MainFrmRecordTest, PlayingARecordingThatNoProgramOpensSaysSoWithItsPath)
{
    QTemporaryDir Dir;
    const QString Bin = Dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(Bin));
    const QString FileName = Dir.filePath(QStringLiteral("2024-03-03 09-05-07.mp4"));
    ASSERT_TRUE(QFile(FileName).open(QIODevice::WriteOnly));
    const QByteArray OldPath = qgetenv("PATH");
    struct TCase {
        const char* Name;
        // The desktop's opener on the search path; without it no program opens the file.
        bool Opener;
        QStringList Shown;
    } const Cases[] = {
        {"NoProgram",
         false,
         {QStringLiteral(u"录制成功，您现在就要播放吗？"),
          QStringLiteral(u"无法打开文件 %1。").arg(FileName)}},
        {"Opened", true, {QStringLiteral(u"录制成功，您现在就要播放吗？")}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The same opener path serves both cases, so NoProgram must run first, before Opened
        // writes the script that would otherwise remain.
        QFile Opener(Bin + QStringLiteral("/xdg-open"));
        if (Case.Opener) {
            ASSERT_TRUE(Opener.open(QIODevice::WriteOnly));
            // A script that exits 0, so the open counts as done and no failure box follows.
            Opener.write("#!/bin/sh\nexit 0\n");
            Opener.close();
            // Without the owner's execute bit the search path would not yield the script.
            Opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH is the bin folder alone, so no opener of the system can be found.
        qputenv("PATH", QFile::encodeName(Bin));
        std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
        TMainFormTestAccess::SetRecordFileName(*Ring, FileName);
        Ring->SetRecording(true);
        {
            const TBoxAnswerer Boxes(QMessageBox::Yes);
            Terminate(*Ring, {0, false, {}});
            EXPECT_EQ(Boxes.Texts, Case.Shown);
            // Every box, the question and the failure alike, must be owned by the ring.
            for (const QPointer<QWidget>& Owner : Boxes.Owners)
                EXPECT_EQ(Owner, Ring.get());
        }
        qputenv("PATH", OldPath);
        EXPECT_FALSE(Ring->IsRecording());
    }
}

TEST(MainFrmRecordTest, LogWindowCollectsLinesAndOnlyHidesOnClose)
{
    // LogForm hands out one window until FreeLogForm drops it, so the title checked below is a
    // fresh window's.
    FreeLogForm();
    TLogForm* Log = LogForm();
    EXPECT_EQ(Log, LogForm());
    // Until the first progress report names the recording.
    EXPECT_EQ(Log->windowTitle(), QStringLiteral(u"日志"));
    Log->AddLog(QStringLiteral("#0.32: line one"));
    Log->AddLog(QStringLiteral("line two"));
    // Lines are joined by newlines with no trailing one.
    EXPECT_EQ(Log->memLog->toPlainText(), QStringLiteral("#0.32: line one\nline two"));
    Log->ShowLog();
    EXPECT_TRUE(Log->isVisible());
    // Closing only hides the window; LogForm still returns the same object.
    Log->close();
    EXPECT_FALSE(Log->isVisible());
    EXPECT_EQ(LogForm(), Log);
}
