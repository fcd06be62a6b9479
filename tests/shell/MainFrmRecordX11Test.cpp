/*
 * Tests recording against a real X server through the xcb platform. Starting and stopping records
 * an mp4 in the save folder, and a stop taken while the server is grabbed still leaves a decodable
 * file. Unwritable folders are refused with their reason, and the play question after a recording
 * stacks above the ring and the board and takes real clicks. The real encoder ends asynchronously,
 * so the tests poll with WaitFor and long timeouts while events run. Boxes are answered by a
 * TBoxAnswerer or, where real clicks are needed, through WhenModal with ClickRingBox, and
 * EndModalActions follows once the ring has stopped.
 */
#include "BoxTestSupport.h"
#include "LogFrm.h"
#include "MainFrm.h"
#include "RingBoxX11Support.h"
#include "TestSupport.h"
#include "VeloraInfos.h"
#include "XTestSupport.h"
#include "foundation/ModalTestSupport.h"
#include "platform/encoder/FFProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// Every test here runs against the X display, not offscreen.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

} // namespace

TEST(MainFrmRecordX11Test, RecordSectorStartsAndStopsARecordingAndOffersToPlayIt)
{
    QTemporaryDir Dir;
    AppInfo().GetSettingsInfo()->GetRecordSettings()->SetSavePath(Dir.filePath(QStringLiteral("Records")));
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    Ring->show();

    Ring->ToggleRecording();
    // On failure the log tells why the encoder did not start.
    ASSERT_TRUE(Ring->IsRecording()) << LogForm()->memLog->toPlainText().toStdString();
    EXPECT_TRUE(Ring->CheckedSectors() & (1u << mbiRecord));
    // This log line is written when the encoder accepts the input and output.
    EXPECT_TRUE(LogForm()->memLog->toPlainText().contains(QStringLiteral("***Can do convert.")));
    // Two seconds of events let the encoder write frames before the stop; the 50 ms cap keeps each
    // pass short.
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // The end asks whether to play the file; the answer here is no.
    const TBoxAnswerer Boxes(QMessageBox::No);
    Ring->ToggleRecording();
    // The sector stays checked until the encoder reports the end.
    EXPECT_TRUE(WaitFor([&] { return !Ring->IsRecording(); }, 20000));
    EXPECT_FALSE(Ring->CheckedSectors() & (1u << mbiRecord));
    EXPECT_EQ(Boxes.Texts, QStringList{Ring->property("ResConfirmPlayRecordedFile").toString()});
    // RecordingFileName still names the finished file after the end.
    const QFileInfo File(Ring->RecordingFileName());
    EXPECT_TRUE(File.isFile());
    // More than 1000 bytes is taken as a file with recorded content.
    EXPECT_GT(File.size(), 1000);
    EXPECT_TRUE(File.fileName().endsWith(QStringLiteral(".mp4")));
    EXPECT_EQ(File.absolutePath(), QDir(Dir.filePath(QStringLiteral("Records"))).absolutePath());
}

// A recording stopped at once, or later, is a file with the picture at the stop. The encoder's threads write
// the file's end: the ring's stop waits for none of it, also while the display keeps every other client
// waiting.
TEST(MainFrmRecordX11Test, AStoppedRecordingIsAFileWithAPictureThatTheEncoderFinishes)
{
    const struct {
        const char* Name;
        bool Later;
    } Cases[] = {{"a double click", false}, {"stopped later while the display is held", true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QTemporaryDir Dir;
        // A fresh folder each case, so each case's file is alone in it.
        AppInfo().GetSettingsInfo()->GetRecordSettings()->SetSavePath(Dir.path());
        std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
        Ring->show();
        const TBoxAnswerer Boxes(QMessageBox::No);
        Ring->ToggleRecording();
        ASSERT_TRUE(Ring->IsRecording()) << LogForm()->memLog->toPlainText().toStdString();
        // True by default, so the double-click case passes this check unchanged.
        bool StoppedWhileHeld = true;
        if (Case.Later) {
            // The stop comes only after more than 1000 bytes were written.
            ASSERT_TRUE(WaitFor([&] { return QFileInfo(Ring->RecordingFileName()).size() > 1000; }, 20000));
            // While Grab lives, the display serves no other client; the stop must return without
            // any reply from it.
            TServerGrab Grab;
            Ring->ToggleRecording();
            // Held is read after ToggleRecording returned, so a true value shows the stop finished
            // under the grab; the grab ends with the block.
            StoppedWhileHeld = Grab.Held();
        } else {
            Ring->ToggleRecording();
        }
        EXPECT_TRUE(StoppedWhileHeld);
        ASSERT_TRUE(WaitFor([&] { return !Ring->IsRecording(); }, 20000));
        // Uses WaitFor's default timeout; the question box is raised after recording ends.
        ASSERT_TRUE(WaitFor([&] { return !Boxes.Texts.isEmpty(); }));
        EXPECT_EQ(Boxes.Texts, QStringList{Ring->property("ResConfirmPlayRecordedFile").toString()});
        // ProbeFile decodes the file: at least one frame and no decode error means the encoder
        // wrote a complete picture.
        const TProbedFile Probed = ProbeFile(Ring->RecordingFileName());
        ASSERT_TRUE(Probed.Opened);
        EXPECT_GE(Probed.Video.Decoded, 1);
        EXPECT_EQ(Probed.Video.DecodeErrors, 0);
    }
}

TEST(MainFrmRecordX11Test, RecordOnAFolderThatCannotBeWrittenSaysWhyAndStaysUnchecked)
{
    QTemporaryDir Dir;
    const QString ReadOnly = Dir.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(ReadOnly));
    struct TCase {
        const char* Name;
        // False skips the case; the first case is false when running as the superuser.
        bool Applies;
        QString Folder;
        // Block and Unblock bracket the start only, so the folder is writable again for
        // QTemporaryDir's removal.
        std::function<void()> Block;
        std::function<void()> Unblock;
    } const Cases[] = {
        // The owner's rights do not bind the superuser.
        {"FolderWithoutWritePermission", geteuid() != 0, ReadOnly,
         [&] { QFile::setPermissions(ReadOnly, QFile::ReadOwner | QFile::ExeOwner); },
         [&] { QFile::setPermissions(ReadOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }},
        // No one makes files here.
        {"SystemFolder", true, QStringLiteral("/sys"), [] {}, [] {}},
    };
    // One ring serves both cases.
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    Ring->show();
    for (const TCase& Case : Cases) {
        if (!Case.Applies)
            continue;
        SCOPED_TRACE(Case.Name);
        AppInfo().GetSettingsInfo()->GetRecordSettings()->SetSavePath(Case.Folder);
        // A fresh log window, so the log check reads this case's lines only.
        FreeLogForm();
        const TBoxAnswerer Boxes;
        Case.Block();
        Ring->ToggleRecording();
        // Undone right after the start, before any expectation can fail and leave the folder
        // read-only.
        Case.Unblock();
        EXPECT_FALSE(Ring->IsRecording());
        EXPECT_FALSE(Ring->CheckedSectors() & (1u << mbiRecord));
        ASSERT_EQ(Boxes.Texts.size(), 1);
        EXPECT_TRUE(Boxes.Texts[0].startsWith(
            QStringLiteral(u"无法开始录制：Cannot create the output file '%1/").arg(Case.Folder)))
            << Boxes.Texts[0].toStdString();
        EXPECT_EQ(Boxes.Owners.value(0), Ring.get());
        EXPECT_TRUE(
            LogForm()->memLog->toPlainText().contains(QStringLiteral("***Cannot do convert, error: ")));
        // No mp4 may be left behind in the folder.
        EXPECT_EQ(QDir(Case.Folder).entryList(QStringList{QStringLiteral("*.mp4")}), QStringList());
    }
}

// The question after a recording opens above the ring, in the middle of the ring's monitor, and its
// buttons take real clicks, also where the ring lies under them: Yes plays the file, No does not.
TEST(MainFrmRecordX11Test, TheQuestionAfterARecordingStandsAboveTheRingAndItsButtonsAct)
{
    QTemporaryDir Dir;
    AppInfo().GetSettingsInfo()->GetRecordSettings()->SetSavePath(Dir.filePath(QStringLiteral("Records")));
    // The desktop's opener notes the file it was asked to open.
    const QString Bin = Dir.filePath(QStringLiteral("bin"));
    // The opener script writes its first argument into this file.
    const QString Opened = Dir.filePath(QStringLiteral("opened"));
    ASSERT_TRUE(QDir().mkpath(Bin));
    QFile Opener(Bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(Opener.open(QIODevice::WriteOnly));
    // printf %s writes the path without a trailing newline, so the file reads back exactly as
    // RecordingFileName.
    Opener.write("#!/bin/sh\nprintf %s \"$1\" > \"" + QFile::encodeName(Opened) + "\"\n");
    Opener.close();
    Opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray OldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(Bin));
    // The guard restores PATH on every exit, also when an assertion ends the test early.
    const auto RestorePath = qScopeGuard([&] { qputenv("PATH", OldPath); });

    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    // Real clicks need the ring mapped first.
    ASSERT_TRUE(WaitShown(Ring.get()));
    const struct {
        const char* Name;
        QMessageBox::StandardButton Answer;
        bool Plays;
    } Cases[] = {{"Yes", QMessageBox::Yes, true}, {"No", QMessageBox::No, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Removed each case, so the No case does not see the file left by Yes.
        QFile::remove(Opened);
        Ring->ToggleRecording();
        ASSERT_TRUE(Ring->IsRecording()) << LogForm()->memLog->toPlainText().toStdString();
        ASSERT_TRUE(WaitFor([&] { return QFileInfo(Ring->RecordingFileName()).size() > 1000; }, 20000));
        QString Question;
        bool Closed = false;
        // The action runs when the question box is modal; it records the box's text and clicks the
        // answer at the box's real position.
        WhenModal<QMessageBox>([&](QMessageBox* ABox) {
            Question = ABox->text();
            Closed = ClickRingBox(ABox, Ring.get(), Case.Answer);
        });
        Ring->ToggleRecording();
        ASSERT_TRUE(WaitFor([&] { return !Ring->IsRecording(); }, 20000));
        // Called after the stop, once the box has been raised and answered.
        EndModalActions();
        EXPECT_EQ(Question, Ring->property("ResConfirmPlayRecordedFile").toString());
        EXPECT_TRUE(Closed);
        if (Case.Plays) {
            // The opener runs apart from the ring, so its output is waited for.
            EXPECT_TRUE(WaitFor([&] { return QFileInfo(Opened).size() > 0; }));
            QFile File(Opened);
            EXPECT_TRUE(File.open(QIODevice::ReadOnly));
            EXPECT_EQ(QFile::decodeName(File.readAll()), Ring->RecordingFileName());
        } else {
            // With No the opener never ran, so the file it writes does not exist.
            EXPECT_FALSE(QFileInfo::exists(Opened));
        }
    }
}

// The question after a recording made over the board holds up the ring: a click on the board meanwhile
// leaves it above the board, and the ring between them.
TEST(MainFrmRecordX11Test, TheQuestionAfterARecordingStaysAboveTheBoardClickedMeanwhile)
{
    QTemporaryDir Dir;
    AppInfo().GetSettingsInfo()->GetRecordSettings()->SetSavePath(Dir.filePath(QStringLiteral("Records")));
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    ASSERT_TRUE(WaitShown(Ring.get()));
    // A real click 10 px above the board sector's icon centre, in root coordinates, opens the
    // board.
    ASSERT_TRUE(
        TX11XTest::Click(RootPosition(Ring.get(), Ring->Sector(mbiBoard).IconCenter + QPoint(0, -10))));
    // The board is used only once it exists and the server shows it.
    ASSERT_TRUE(WaitFor([&] { return Ring->BoardWindow() && TX11fn::IsWindowVisible(quint32(Ring->BoardWindow()->winId())); }));
    QWidget* Board = Ring->BoardWindow();
    const quint32 BoardId = quint32(Board->winId());
    const quint32 RingId = quint32(Ring->winId());
    // The board must be the active window before recording starts.
    ASSERT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == BoardId; }));

    Ring->ToggleRecording();
    ASSERT_TRUE(Ring->IsRecording()) << LogForm()->memLog->toPlainText().toStdString();
    // The stop comes only after more than 1000 bytes were written.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(Ring->RecordingFileName()).size() > 1000; }, 20000));
    bool Closed = false;
    WhenModal<QMessageBox>([&](QMessageBox* ABox) {
        const quint32 BoxId = quint32(ABox->winId());
        // The order wanted: the box above the ring and the ring above the board.
        auto InOrder = [&] { return StackedOver(BoxId, RingId) && StackedOver(RingId, BoardId); };
        EXPECT_TRUE(WaitFor([&] { return ABox->windowHandle()->isExposed() && InOrder(); }));
        // A click on the board beside the question, as a teacher who goes on writing would.
        EXPECT_TRUE(TX11XTest::Click(RootPosition(Board, {Board->width() / 4, Board->height() / 4})));
        // Lets the window manager finish restacking after the click before the order is read.
        EXPECT_TRUE(WaitForWindowManager());
        // Printed on failure, giving each window's stacking index.
        auto Order = [&] {
            return testing::Message() << "question " << StackingIndex(BoxId) << ", ring " << StackingIndex(RingId)
                                      << ", board " << StackingIndex(BoardId);
        };
        EXPECT_TRUE(WaitFor(InOrder)) << Order();
        Closed = ClickRingBox(ABox, Ring.get(), QMessageBox::No);
    });
    Ring->ToggleRecording();
    ASSERT_TRUE(WaitFor([&] { return !Ring->IsRecording(); }, 20000));
    // Called after the stop, once the box has been raised and answered.
    EndModalActions();
    EXPECT_TRUE(Closed);
}
