#include "LogFrm.h"
#include "MainFrm.h"
#include "VeloraInfos.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

// Keeps what the process has mapped when the window's first paint begins.
class TMapsAtFirstPaint : public QObject {
public:
    explicit TMapsAtFirstPaint(QWidget* AWindow) : QObject(AWindow) { AWindow->installEventFilter(this); }

    QByteArray Maps;

    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && Maps.isEmpty())
            Maps = MappedFiles();
        return false;
    }
};

} // namespace

// First in this file: ctest runs each test in a process of its own, and a loaded module stays loaded.
TEST(MainFrmRecordX11Test, FFmpegLoadsOnlyOnceTheRingIsPainted)
{
    ASSERT_FALSE(MappedFiles().contains("libav"));
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    // Installed after the ring's own painter, so it sees the paint first.
    const auto* Spy = new TMapsAtFirstPaint(Ring.get());
    Ring->show();
    ASSERT_TRUE(WaitFor([&] { return !Spy->Maps.isEmpty(); }));
    EXPECT_FALSE(Spy->Maps.contains("libav"));
    EXPECT_FALSE(Spy->Maps.contains("libvelora-encoder"));
    // Then, without a click, the encoder comes from the program's folder.
    const QByteArray Module = QFile::encodeName(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libvelora-encoder.so")));
    EXPECT_TRUE(WaitFor([&] { return MappedFiles().contains(Module); }));
    EXPECT_TRUE(MappedFiles().contains("libavcodec"));
}

TEST(MainFrmRecordX11Test, RecordSectorStartsAndStopsARecordingAndOffersToPlayIt)
{
    QTemporaryDir Dir;
    AppInfo().GetSettingsInfo()->GetRecordSettings()->SetSavePath(Dir.filePath(QStringLiteral("Records")));
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    Ring->show();

    Ring->ToggleRecording();
    ASSERT_TRUE(Ring->Recording) << LogForm()->memLog->toPlainText().toStdString();
    EXPECT_TRUE(Ring->CheckedButtons & (1u << mbiRecord));
    EXPECT_TRUE(LogForm()->memLog->toPlainText().contains(QStringLiteral("***Can do convert.")));
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // The end asks whether to play the file; the answer here is no.
    QString Asked;
    QTimer Answer;
    QObject::connect(&Answer, &QTimer::timeout, [&] {
        for (QWidget* Top : QApplication::topLevelWidgets())
            if (auto* Box = qobject_cast<QMessageBox*>(Top); Box && Box->isVisible()) {
                Asked = Box->text();
                Box->reject();
            }
    });
    Answer.start(20);
    Ring->ToggleRecording();
    // The sector stays checked until the encoder reports the end.
    EXPECT_TRUE(WaitFor([&] { return !Ring->Recording; }, 20000));
    EXPECT_FALSE(Ring->CheckedButtons & (1u << mbiRecord));
    EXPECT_EQ(Asked, Ring->ResConfirmPlayRecordedFile);
    const QFileInfo File(Ring->RecordFileName);
    EXPECT_TRUE(File.isFile());
    EXPECT_GT(File.size(), 1000);
    EXPECT_TRUE(File.fileName().endsWith(QStringLiteral(".mp4")));
    EXPECT_EQ(File.absolutePath(), QDir(Dir.filePath(QStringLiteral("Records"))).absolutePath());
}
