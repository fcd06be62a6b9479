#include "LogFrm.h"
#include "MainFrm.h"
#include "VeloraInfos.h"

#include "TestSupport.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// Closes the next message box that opens and keeps its text.
void CloseNextBox(QString& AText)
{
    QTimer::singleShot(0, [&AText] {
        for (QWidget* Top : QApplication::topLevelWidgets())
            if (auto* Box = qobject_cast<QMessageBox*>(Top); Box && Box->isVisible()) {
                AText = Box->text();
                Box->reject();
                return;
            }
        CloseNextBox(AText);
    });
}

} // namespace

TEST(MainFrmRecordTest, UnusableSaveFolderIsReportedAndNothingStarts)
{
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    QTemporaryDir Dir;
    const QString AFile = Dir.filePath(QStringLiteral("a-file"));
    QFile(AFile).open(QIODevice::WriteOnly);
    for (const QString& Folder : {QString(), AFile + QStringLiteral("/below")}) {
        AppInfo().GetSettingsInfo()->GetRecordSettings()->SetSavePath(Folder);
        QString Shown;
        CloseNextBox(Shown);
        Ring->ToggleRecording();
        EXPECT_EQ(Shown, Ring->ResRecordSavePathInvalid);
        EXPECT_FALSE(Ring->Recording);
        EXPECT_FALSE(Ring->CheckedButtons & (1u << mbiRecord));
    }
}

TEST(MainFrmRecordTest, InputThatCannotOpenLogsFramedErrorAndStaysUnchecked)
{
    QTemporaryDir Dir;
    AppInfo().GetSettingsInfo()->GetRecordSettings()->SetSavePath(Dir.filePath(QStringLiteral("Records")));
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    // No display to capture.
    const QByteArray Display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":999");
    FreeLogForm();
    Ring->ToggleRecording();
    qputenv("DISPLAY", Display);
    EXPECT_FALSE(Ring->Recording);
    EXPECT_FALSE(Ring->CheckedButtons & (1u << mbiRecord));
    const QStringList Lines = LogForm()->memLog->toPlainText().split(u'\n');
    ASSERT_EQ(Lines.size(), 3) << LogForm()->memLog->toPlainText().toStdString();
    EXPECT_EQ(Lines[0], QString());
    EXPECT_TRUE(Lines[1].startsWith(QStringLiteral("***File open error: "))) << Lines[1].toStdString();
    EXPECT_EQ(Lines[2], QString());
    EXPECT_TRUE(QDir(Dir.filePath(QStringLiteral("Records"))).exists());
}

TEST(MainFrmRecordTest, LogWindowCollectsLinesAndOnlyHidesOnClose)
{
    FreeLogForm();
    TLogForm* Log = LogForm();
    EXPECT_EQ(Log, LogForm());
    Log->AddLog(QStringLiteral("#0.32: line one"));
    Log->AddLog(QStringLiteral("line two"));
    EXPECT_EQ(Log->memLog->toPlainText(), QStringLiteral("#0.32: line one\nline two"));
    Log->ShowLog();
    EXPECT_TRUE(Log->isVisible());
    Log->close();
    EXPECT_FALSE(Log->isVisible());
    EXPECT_EQ(LogForm(), Log);
}
