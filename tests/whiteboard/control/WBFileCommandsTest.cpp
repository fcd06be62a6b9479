/*
 * Tests TWBFileCommands against a fake board window: opening and saving boards, the failure
 * messages, the file dialogs and where they start, and the work done off the main thread. Each
 * test gets a temporary folder, the fake host and commands bound to that host. Dialogs are
 * answered by WhenModal handlers, which are queued before the command that shows the dialog. Most
 * tests check three things: the host gets a new document only through SetDocument, which Handovers
 * counts; FileName changes only when a command succeeds; and the override cursor is gone
 * afterwards.
 */
#include "WBFileCommands.h"

#include "FileTestSupport.h"
#include "QVVclUtils.h"
#include "RegistryStore.h"
#include "TestSupport.h"
#include "foundation/ModalTestSupport.h"
#include "whiteboard/model/BoardFixtures.h"
#include "whiteboard/model/BoardTestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>

namespace {

// The window below must find the application.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// The board window as the commands see it.
class TFakeBoardWindow : public IWBFileHost {
public:
    // The starting document has one page, so a first save writes a one-page board, as the
    // first-save test expects.
    TFakeBoardWindow() { FDocument->GetPages()->Add(new TWBPage); }

    // Every dialog the commands show must have this window as its parent, which the dialog tests
    // compare.
    QWidget* FileOwnerWindow() override { return &Window; }
    // A test may replace FailureFmt to see how the commands fill in a translated format.
    QString OpenFileFailureFmt() const override { return FailureFmt; }
    const TWBFile* Document() const override { return FDocument.get(); }
    // Each handover is counted, so a test can prove that a failed or cancelled open replaced
    // nothing.
    void SetDocument(std::unique_ptr<TWBFile> ADocument) override
    {
        FDocument = std::move(ADocument);
        ++Handovers;
    }
    // Tests use this pointer to add pages, or to compare it and see whether the document was
    // swapped.
    TWBFile* Current() const { return FDocument.get(); }

    QWidget Window;
    QString FailureFmt = QString::fromUtf16(TWBFileCommands::ResOpenFileFailureFmt);
    int Handovers = 0;

private:
    std::unique_ptr<TWBFile> FDocument = std::make_unique<TWBFile>();
};

class WBFileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FHost.Window.show();
    }
    // Runs after every test, so a handler for a dialog that never came up does not answer a later
    // test.
    void TearDown() override { EndModalActions(); }

    QString WriteBoard(const QString& AName)
    {
        const QString Name = FDir.filePath(AName);
        // The board written here has two pages, which is why an open of it is expected to give a
        // page count of 2.
        MakeEveryKindBoard()->WriteBoardFile(Name);
        return Name;
    }

    // Closes the file dialog once it is up, after AInspect had a look at it.
    void CancelFileDialog(const std::function<void(QFileDialog*)>& AInspect = {})
    {
        WhenModal<QFileDialog>([AInspect](QFileDialog* ADialog) {
            if (AInspect)
                AInspect(ADialog);
            // Rejecting cancels the dialog, so the command that opened it gets no file name.
            ADialog->reject();
        });
    }

    QTemporaryDir FDir;
    TFakeBoardWindow FHost;
    // Declared after FHost because it takes the host's address; members are destroyed in reverse
    // order, so the commands go before the host does.
    TWBFileCommands FCommands{&FHost};
};

// Fails the test if any modal window comes up while it lives (and closes it, so nothing hangs).
class TNoModalWindow {
public:
    TNoModalWindow()
    {
        // A modal dialog runs its own event loop, so this timer still fires while the dialog is
        // up; closing the dialog lets the blocked command return.
        QObject::connect(&FTimer, &QTimer::timeout, [] {
            if (QWidget* Modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a " << Modal->metaObject()->className() << " came up";
                Modal->close();
            }
        });
        FTimer.start(10);
    }

private:
    QTimer FTimer;
};

TEST_F(WBFileCommandsTest, OpenFileHandsTheNewDocumentOverAndRemembersTheName)
{
    const QString Name = WriteBoard("board.bod");
    const TNoModalWindow NoBox;
    // A good open must show nothing modal, not even a message box.
    EXPECT_TRUE(FCommands.OpenFile(Name));
    EXPECT_EQ(FHost.Handovers, 1);
    EXPECT_EQ(FHost.Current()->GetPages()->Count(), 2);
    EXPECT_EQ(FCommands.FileName(), Name);
    // The wait cursor set during the open has been removed again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The board is read on a worker: the window keeps its board and answers meanwhile, and no second file
// command starts until the first is done.
TEST_F(WBFileCommandsTest, OpenReadsWhileTheWindowAnswersWithItsBoardAndOneCommandAtATime)
{
    // Four pages of 500 strokes with 40 points each, 80,000 points in all, so reading the file
    // takes many turns of the event loop.
    auto Large = std::make_unique<TWBFile>();
    for (int PageIndex = 0; PageIndex < 4; ++PageIndex) {
        auto* Page = new TWBPage;
        for (int Stroke = 0; Stroke < 500; ++Stroke) {
            auto* Meta = new TNormalPenMeta;
            for (int I = 0; I < 40; ++I)
                Meta->GetPoints()->AddPoint(float(Stroke % 700 + I * 3), float(Stroke / 7 + I % 5));
            Page->GetMetas()->Add(Meta);
        }
        Large->GetPages()->Add(Page);
    }
    const QString Name = FDir.filePath(QStringLiteral("large.bod"));
    Large->WriteBoardFile(Name);
    const QString Other = WriteBoard("other.bod");
    const TWBFile* Shown = FHost.Current();

    int Ticks = 0;
    bool KeptItsBoard = true;
    bool SecondOpened = true, SecondSaved = true;
    QTimer Tick;
    QObject::connect(&Tick, &QTimer::timeout, [&] {
        // Only the first tick acts, so the second commands are tried once, while the first
        // OpenFile is still running.
        if (Ticks++ > 0)
            return;
        // A pointer comparison: the host still holds the board it had before the open.
        KeptItsBoard = FHost.Current() == Shown;
        SecondOpened = FCommands.OpenFile(Other);
        SecondSaved = FCommands.Save();
        EXPECT_THROW(FCommands.SaveFile(FDir.filePath(QStringLiteral("meanwhile.bod"))), EInvalidOperation);
    });
    // A zero-interval timer fires on each pass of the event loop, so it only ticks if OpenFile
    // keeps handling events while the worker reads.
    Tick.start(0);
    EXPECT_TRUE(FCommands.OpenFile(Name));
    Tick.stop();
    EXPECT_GT(Ticks, 0) << "the window answered while the board was read";
    EXPECT_TRUE(KeptItsBoard);
    EXPECT_FALSE(SecondOpened);
    EXPECT_FALSE(SecondSaved);
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("meanwhile.bod"))));
    EXPECT_EQ(FHost.Current()->GetPages()->Count(), 4);
    // Only the first open replaced the document; the second open was refused.
    EXPECT_EQ(FHost.Handovers, 1);
    EXPECT_EQ(FCommands.FileName(), Name);
    EXPECT_FALSE(FCommands.Busy());
}

TEST_F(WBFileCommandsTest, FailedOpenShowsTheMessageAndChangesNothing)
{
    const QString Good = WriteBoard("good.bod");
    ASSERT_TRUE(FCommands.OpenFile(Good));
    const TWBFile* Shown = FHost.Current();
    // Each row gives a file name, whether the file exists, its bytes and the reason that must end
    // the message.
    const QString Utf16 = QStringLiteral("<TWBFile><Pages><TWBPage/></Pages></TWBFile>");
    const struct {
        const char* name;
        const char* File;
        bool Exists;
        QByteArray Bytes;
        const char16_t* Reason;
    } Rows[] = {
        {"not a board file", "text.bod", true, "just some text", TWBFileCommands::ResNotABoard},
        {"empty file", "empty.bod", true, "", TWBFileCommands::ResNotABoard},
        {"UTF-16 board", "utf16.bod", true,
         BoardBytesOf(QByteArray(reinterpret_cast<const char*>(Utf16.utf16()), Utf16.size() * 2)),
         TWBFileCommands::ResNotABoard},
        {"truncated board", "cut.bod", true, ReadFile(Good).left(100), TWBFileCommands::ResBoardDamaged},
        {"text ending unclosed", "unclosed.bod", true, BoardBytesOf("<TWBFile><Pages><TWBPage>"),
         TWBFileCommands::ResBoardDamaged},
        {"missing file", "missing.bod", false, {}, TWBFileCommands::ResBoardUnreadable},
    };
    for (const auto& Row : Rows) {
        const QString Name = FDir.filePath(Row.File);
        // The missing-file row writes nothing, so the open fails for lack of a file.
        if (Row.Exists) {
            ASSERT_TRUE(WriteFile(Name, Row.Bytes)) << Row.name;
        }
        QString Text;
        bool WaitCursor = true;
        // The handler also notes whether the override cursor is still set when the box appears.
        WhenModal<QMessageBox>([&](QMessageBox* ABox) {
            Text = ABox->text();
            WaitCursor = QApplication::overrideCursor() != nullptr;
            ABox->close();
        });
        EXPECT_FALSE(FCommands.OpenFile(Name)) << Row.name;
        // The expected text is the failure format with %1 filled in by the path, followed directly
        // by the reason.
        EXPECT_EQ(Text, QStringLiteral(u"打开文件 %1 失败。").arg(Name) + QString::fromUtf16(Row.Reason))
            << Row.name;
        EXPECT_FALSE(WaitCursor) << Row.name << ": the cursor is back before the message";
        EXPECT_EQ(FHost.Current(), Shown) << Row.name;
        EXPECT_EQ(FHost.Handovers, 1) << Row.name;
        EXPECT_EQ(FCommands.FileName(), Good) << Row.name;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << Row.name;
        // Clears this row's handler before the next row queues its own.
        EndModalActions();
    }
}

TEST_F(WBFileCommandsTest, TranslatedMessageIsNoPrintfFormat)
{
    // Only %s is filled in, with the path, and %% becomes %; %d and %n stay as they are. For a
    // path P the expected text is "%d %n: P, 100%" followed by the reason.
    FHost.FailureFmt = QStringLiteral("%d %n: %s, 100%%");
    const QString Name = FDir.filePath("missing.bod");
    QString Text;
    WhenModal<QMessageBox>([&](QMessageBox* ABox) {
        Text = ABox->text();
        ABox->close();
    });
    EXPECT_FALSE(FCommands.OpenFile(Name));
    EXPECT_EQ(Text, QStringLiteral("%d %n: %1, 100%").arg(Name) +
                        QString::fromUtf16(TWBFileCommands::ResBoardUnreadable));
}

TEST_F(WBFileCommandsTest, FirstSaveAsksForANameLaterOnesDoNot)
{
    // With no file name yet, Save must show a save dialog that uses the board filter and the bod
    // suffix.
    WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
        EXPECT_EQ(ADialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(ADialog->nameFilters(), TQVCustomFileDialog::NameFilters(QStringLiteral(u"白板文件(*.bod)|*.bod")));
        EXPECT_EQ(ADialog->defaultSuffix(), "bod");
        EXPECT_EQ(ADialog->parentWidget(), &FHost.Window);
        ADialog->setDirectory(FDir.path());
        // Typing board without a suffix makes the dialog add .bod; because board.bod does not
        // exist yet, the dialog asks before creating it.
        ADialog->findChild<QLineEdit*>("fileNameEdit")->setText("board");
        // The save dialog asks before it makes a new file, in the program's language; Enter confirms.
        WhenModal<QMessageBox>([&](QMessageBox* ABox) {
            EXPECT_EQ(ABox->text(), QStringLiteral(u"%1\n该文件不存在。\n是否创建该文件？")
                                        .arg(QDir::toNativeSeparators(FDir.filePath("board.bod"))));
            PressKey(ABox, Qt::Key_Return);
        });
        // If the new file was not confirmed the dialog stays open, and it is rejected so that Save
        // can return and the test can fail.
        static_cast<QDialog*>(ADialog)->accept();
        if (ADialog->isVisible()) {
            ADD_FAILURE() << "the new file was not confirmed";
            ADialog->reject();
        }
    });
    FCommands.Save();
    const QString Name = FDir.filePath("board.bod");
    EXPECT_EQ(FCommands.FileName(), Name);
    // One page, the one the host's starting document holds.
    ASSERT_EQ(TWBFile::ReadBoardFile(Name)->GetPages()->Count(), 1);
    EndModalActions();

    // A second page shows that the next Save writes to the same file again, this time without a
    // dialog.
    FHost.Current()->GetPages()->Add(new TWBPage);
    {
        const TNoModalWindow NoDialog;
        FCommands.Save();
    }
    EXPECT_EQ(TWBFile::ReadBoardFile(Name)->GetPages()->Count(), 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WBFileCommandsTest, SaveAsksAgainWhenTheFileWasDeleted)
{
    const QString Name = FDir.filePath("board.bod");
    // SaveFile with a path writes without a dialog and adopts that path as the file name.
    FCommands.SaveFile(Name);
    ASSERT_EQ(FCommands.FileName(), Name);
    // After the file is deleted, Save must ask for a name again instead of writing to the old
    // path.
    ASSERT_TRUE(QFile::remove(Name));
    bool Asked = false;
    CancelFileDialog([&Asked](QFileDialog*) { Asked = true; });
    FCommands.Save();
    EXPECT_TRUE(Asked);
    EXPECT_FALSE(QFile::exists(Name)) << "a cancelled dialog saves nothing";
    EXPECT_EQ(FCommands.FileName(), Name);
}

TEST_F(WBFileCommandsTest, FailedSaveRaisesAndKeepsTheName)
{
    const QString Name = FDir.filePath("board.bod");
    FCommands.SaveFile(Name);
    const QByteArray Old = ReadFile(Name);
    // This opens the two-page board, so the board in memory is larger than the one-page file saved
    // above.
    ASSERT_TRUE(FCommands.OpenFile(WriteBoard("big.bod")));
    {
        // The limit is the one-page file's size plus 16 bytes; writing the larger board must fail
        // with EWriteError.
        const TFileSizeLimit Limit(Old.size() + 16);
        EXPECT_THROW(FCommands.SaveFile(FDir.filePath("other.bod")), EWriteError);
    }
    // The name stays the one from the open, and the failed save leaves no other.bod behind.
    EXPECT_EQ(FCommands.FileName(), FDir.filePath("big.bod"));
    EXPECT_FALSE(QFile::exists(FDir.filePath("other.bod")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A stroke whose region cannot be had, as when the memory runs out.
class TOutOfMemoryStroke : public TNormalPenMeta {
protected:
    // Every attempt to build this stroke's region throws.
    void UpdateRegion() override { throw std::bad_alloc(); }
};

// The regions are made on several threads before the writing: memory running out there fails the save,
// which keeps the file as it was.
TEST_F(WBFileCommandsTest, ASaveThatRunsOutOfMemoryOnAHelperThreadFailsAndKeepsTheFile)
{
    const QString Name = FDir.filePath("board.bod");
    FCommands.SaveFile(Name);
    const QByteArray Old = ReadFile(Name);
    TWBPage* Page = FHost.Current()->GetPage(0);
    // 4096 two-point strokes, so building the regions is split across helper threads. For example,
    // I = 1234 starts its stroke at (234, 2).
    for (int I = 0; I < 4096; ++I) {
        auto* Stroke = new TOutOfMemoryStroke;
        Stroke->GetPoints()->AddPoint(float(I % 500), float(I / 500));
        Stroke->GetPoints()->AddPoint(float(I % 500 + 20), float(I / 500 + 5));
        Page->GetMetas()->Add(Stroke);
    }
    // The bad_alloc thrown on a helper thread reaches the caller with its type kept.
    EXPECT_THROW(FCommands.SaveFile(Name), std::bad_alloc);
    // The file on disk is byte for byte what the earlier save wrote.
    EXPECT_EQ(ReadFile(Name), Old);
    EXPECT_EQ(FCommands.FileName(), Name);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The work waits until the main thread, still handling events, shows the busy indication; an error of
// the work reaches the caller.
TEST_F(WBFileCommandsTest, LongWorkKeepsTheWindowsAnsweringAndShowsThatItIsBusy)
{
    // Atomic because the main thread's timer sets it while the worker reads it.
    std::atomic<bool> Shown = false;
    QTimer Watch;
    // This runs on the main thread, so it only sees the progress dialog if that thread keeps
    // handling events during the work.
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        const auto* Dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (Dialog && Dialog->isVisible() && Dialog->labelText() == QString::fromUtf16(TWBFileCommands::ResSavingBoard))
            Shown = true;
    });
    Watch.start(10);
    bool SawIt = false;
    // The worker waits, for at most 60 seconds, until the progress dialog with the saving label is
    // visible.
    TWBFileCommands::RunAnswering(&FHost.Window, [&] {
        const QDeadlineTimer Deadline(60000);
        while (!Shown && !Deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SawIt = Shown;
    });
    EXPECT_TRUE(SawIt);
    // The progress dialog is gone once RunAnswering returns.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // An exception thrown by the work is rethrown to the caller of RunAnswering.
    EXPECT_THROW(TWBFileCommands::RunAnswering(&FHost.Window, [] { throw EWriteError(QStringLiteral("disk full")); }),
                 EWriteError);
}

// A paint rebuilds stale regions, and a brush rebuilds its points with its region: a save must write
// what the board held, whatever the main thread paints while the worker writes.
TEST_F(WBFileCommandsTest, PaintsDuringASaveChangeNothingItWrites)
{
    // 3000 brushes of 60 points each, so the save takes long enough for paints to run while it
    // writes.
    constexpr int BrushCount = 3000;
    constexpr int PointCount = 60;
    TWBPage* Page = FHost.Current()->GetPage(0);
    for (int Brush = 0; Brush < BrushCount; ++Brush) {
        auto* Meta = new TPaiPenMeta;
        for (int I = 0; I < PointCount; ++I)
            Meta->GetPoints()->AddPoint(float(Brush % 500 + I), float(Brush / 500 * 10 + I % 7));
        // Marking the region stale makes the next GetRegion rebuild it, and for a brush that
        // rebuild also rebuilds its points.
        Meta->SetRegionDirty(true);
        Page->GetMetas()->Add(Meta);
    }
    // What a paint does to each object it draws.
    QTimer Paint;
    // Copies the lambda the page pointer only; on every turn of the main loop it asks each object
    // for its region, as a paint would, while the save's worker is writing.
    QObject::connect(&Paint, &QTimer::timeout, [Page] {
        const TMetaList* Metas = Page->GetMetas();
        for (int I = 0; I < Metas->Count(); ++I)
            Metas->GetItem(I)->GetRegion();
    });
    Paint.start(0);
    const QString Name = FDir.filePath(QStringLiteral("brushes.bod"));
    FCommands.SaveFile(Name);
    Paint.stop();
    const auto Saved = TWBFile::ReadBoardFile(Name);
    const TMetaList* Metas = Saved->GetPage(0)->GetMetas();
    ASSERT_EQ(Metas->Count(), BrushCount);
    for (int I = 0; I < BrushCount; ++I)
        ASSERT_EQ(Metas->GetItem(I)->GetPoints()->Count(), PointCount) << "brush " << I;
}

TEST_F(WBFileCommandsTest, OpenDialogOpensTheChosenBoard)
{
    const QString Name = WriteBoard("board.bod");
    WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
        EXPECT_EQ(ADialog->acceptMode(), QFileDialog::AcceptOpen);
        // The open dialog accepts only an existing file, and its filters also include all files.
        EXPECT_EQ(ADialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(ADialog->nameFilters(),
                  TQVCustomFileDialog::NameFilters(QStringLiteral(u"白板文件(*.bod)|*.bod|所有文件(*.*)|*.*")));
        EXPECT_EQ(ADialog->parentWidget(), &FHost.Window);
        ChooseFile(ADialog, Name);
    });
    FCommands.OpenDialog();
    EXPECT_EQ(FHost.Handovers, 1);
    EXPECT_EQ(FCommands.FileName(), Name);
}

TEST_F(WBFileCommandsTest, OpenDialogStartsInTheDocumentsFolderThenWhereTheLastBoardWasChosen)
{
    // Removing the stored settings means no earlier folder is remembered, so the first dialog
    // falls back to the documents folder named by XDG_DOCUMENTS_DIR.
    QFile::remove(TRegistryStore::Location());
    const QString Documents = FDir.filePath(QStringLiteral("Dokumente"));
    ASSERT_TRUE(QDir().mkpath(Documents));
    ASSERT_TRUE(WriteUserDir("XDG_DOCUMENTS_DIR", Documents));
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("lessons")));
    const QString Name = WriteBoard(QStringLiteral("lessons/board.bod"));
    // The first dialog must start in Documents and the second in lessons, the folder where the
    // first board was chosen.
    EXPECT_EQ(StartFoldersOfTwoRuns(Name, [&] { FCommands.OpenDialog(); }),
              QStringList({Documents, FDir.filePath(QStringLiteral("lessons"))}));
}

TEST_F(WBFileCommandsTest, SaveDialogStartsInTheDocumentsFolderAndTheOpenDialogWhereTheBoardWasSaved)
{
    QFile::remove(TRegistryStore::Location());
    const QString Documents = FDir.filePath(QStringLiteral("Dokumente"));
    ASSERT_TRUE(QDir().mkpath(Documents));
    ASSERT_TRUE(WriteUserDir("XDG_DOCUMENTS_DIR", Documents));
    const QString Lessons = FDir.filePath(QStringLiteral("lessons"));
    ASSERT_TRUE(QDir().mkpath(Lessons));
    QStringList Starts;
    WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
        Starts << ADialog->directory().absolutePath();
        // Confirms creating new.bod, which does not exist yet.
        WhenModal<QMessageBox>([](QMessageBox* ABox) { ABox->button(QMessageBox::Yes)->click(); });
        ChooseFile(ADialog, Lessons + QStringLiteral("/new.bod"));
    });
    ASSERT_TRUE(FCommands.Save());
    EXPECT_TRUE(QFile::exists(Lessons + QStringLiteral("/new.bod")));
    WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
        Starts << ADialog->directory().absolutePath();
        ADialog->reject();
    });
    // The open dialog now starts in Lessons, the folder the board was saved to.
    FCommands.OpenDialog();
    EXPECT_EQ(Starts, QStringList({Documents, Lessons}));
}

TEST_F(WBFileCommandsTest, CancelledOpenDialogOpensNothing)
{
    CancelFileDialog();
    FCommands.OpenDialog();
    // A cancelled open hands nothing over and leaves the file name empty.
    EXPECT_EQ(FHost.Handovers, 0);
    EXPECT_TRUE(FCommands.FileName().isEmpty());
}

} // namespace
