/*
 * Tests the file dialogs, form lookup and message boxes of TQVVclfn and the TQV dialog classes on
 * Qt's offscreen platform. Each test arms a handler with WhenModal before a blocking call such as
 * Execute, SelectDirectory, Confirm or ShowInfo. The handler runs while the window is up, inspects
 * it, and ends it by accepting, rejecting or clicking a button. The test then checks what the call
 * returned. A handler may arm further handlers for boxes that open inside the dialog's accept.
 */
#include "QVVclUtils.h"

#include "BaseFrm.h"
#include "ModalTestSupport.h"
#include "TestSupport.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// googletest uses this overload for QString values, so a failed comparison prints the text in
// quotes instead of raw bytes.
void PrintTo(const QString& AText, std::ostream* AStream)
{
    *AStream << '"' << AText.toStdString() << '"';
}

// Adds only its own Q_OBJECT, which gives FindForm a distinct class to look for; TFindTestSubForm
// derives from it to show that a subclass does not match.
class TFindTestForm : public TBaseForm {
    Q_OBJECT

public:
    using TBaseForm::TBaseForm;
};

class TFindTestSubForm : public TFindTestForm {
    Q_OBJECT

public:
    using TFindTestForm::TFindTestForm;
};

namespace {

// Each test gets an empty temporary folder of its own, removed with its contents when the fixture
// is destroyed.
class QVVclUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An application must exist before any widget or dialog is made.
        TestApplication("offscreen");
        ASSERT_TRUE(FDir.isValid());
    }
    // EndModalActions runs after every test, whether it passed or stopped at a failed ASSERT.
    void TearDown() override { EndModalActions(); }

    // Creates an empty file in the test's folder and returns its full path; a failed open is
    // recorded as a test failure, but the path is still returned.
    QString MakeFile(const QString& AName)
    {
        QFile File(FDir.filePath(AName));
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        return File.fileName();
    }

    QTemporaryDir FDir;
};

void Accept(QFileDialog* ADialog);

// As the user types it into the dialog's name box.
void TypeFileName(QFileDialog* ADialog, const QString& AName)
{
    // The name box is found by the Qt object name that the widget-based file dialog gives it; the
    // ASSERT stops the helper when no such box exists.
    auto* Edit = ADialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(Edit, nullptr);
    Edit->setText(AName);
}

// As the user clicks it in the dialog's list, once the dialog has listed the folder.
bool ClickFile(QFileDialog* ADialog, const QString& AName)
{
    // Returns false at once when the dialog has no list view under that object name.
    auto* List = ADialog->findChild<QAbstractItemView*>("listView");
    // The file model lists the folder in the background, so the search is retried until the name
    // appears or WaitFor gives up. match returns at most one exact hit among the root's children,
    // and making that hit current selects it as a click would.
    return List && WaitFor([List, &AName] {
               const QModelIndex First = List->model()->index(0, 0, List->rootIndex());
               const QModelIndexList Found =
                   List->model()->match(First, Qt::DisplayRole, AName, 1, Qt::MatchExactly);
               if (!Found.isEmpty())
                   List->setCurrentIndex(Found.first());
               return !Found.isEmpty();
           });
}

// One filter in the pipe-separated form description|patterns|description|patterns, and the Qt name
// filters it must become.
struct TFilterCase {
    const char* Filter;
    QStringList Expected;
};

TEST_F(QVVclUtilsTest, FiltersOfTheSystemsFormBecomeQtNameFilters)
{
    // Traced: "Spaced| *.a ; *.b " splits its patterns at semicolons, trims each one and joins
    // them with spaces in parentheses, giving "Spaced (*.a *.b)"; "*.*" becomes "*". A pair with
    // empty patterns and a trailing description with no patterns are dropped, and an empty filter
    // yields no name filters.
    const TFilterCase Cases[] = {
        {"白板文件(*.bod)|*.bod", {"白板文件(*.bod) (*.bod)"}},
        {"白板文件(*.bod)|*.bod|所有文件(*.*)|*.*", {"白板文件(*.bod) (*.bod)", "所有文件(*.*) (*)"}},
        {"演示文稿和放映(*.ppt;*.pptx;*.pps)|*.ppt;*.pptx;*.pps",
         {"演示文稿和放映(*.ppt;*.pptx;*.pps) (*.ppt *.pptx *.pps)"}},
        {"Spaced| *.a ; *.b ", {"Spaced (*.a *.b)"}},
        {"No patterns||Text|*.txt|Dangling", {"Text (*.txt)"}},
        {"", {}},
    };
    for (const TFilterCase& Case : Cases) {
        SCOPED_TRACE(Case.Filter);
        EXPECT_EQ(TQVCustomFileDialog::NameFilters(QString::fromUtf8(Case.Filter)), Case.Expected);
    }
}

TEST_F(QVVclUtilsTest, FindFormFindsTheLastFormOfExactlyTheClass)
{
    // No form of the class exists yet, and a form of a subclass alone does not match: the class
    // must be exact.
    EXPECT_EQ(TQVVclfn::FindForm<TFindTestForm>(), nullptr);
    std::unique_ptr<TFindTestSubForm> Sub(QVCreate<TFindTestSubForm>());
    EXPECT_EQ(TQVVclfn::FindForm<TFindTestForm>(), nullptr);
    std::unique_ptr<TFindTestForm> First(QVCreate<TFindTestForm>());
    std::unique_ptr<TFindTestForm> Second(QVCreate<TFindTestForm>());
    // With two forms of the class, the one made last is found.
    EXPECT_EQ(TQVVclfn::FindForm<TFindTestForm>(), Second.get());
    EXPECT_EQ(TQVVclfn::FindForm<TFindTestSubForm>(), Sub.get());
    // Destroying the later form makes the earlier one the last again, so the lookup follows the
    // forms that are still alive.
    Second.reset();
    EXPECT_EQ(TQVVclfn::FindForm<TFindTestForm>(), First.get());
}

// The dialog is modal to its owner only and stands centred on its monitor by its frame size. When
// it closes, it reports the chosen file and the filter in use.
TEST_F(QVVclUtilsTest, OpenDialogIsOwnedCentredAndGivesTheChosenFile)
{
    const QString Board = MakeFile("a.bod");
    MakeFile("b.txt");
    QWidget Owner, Other;
    Owner.show();
    Other.show();
    auto* OtherButton = new QPushButton("other", &Other);
    OtherButton->show();
    int OtherClicks = 0;
    QObject::connect(OtherButton, &QPushButton::clicked, [&OtherClicks] { ++OtherClicks; });

    TQVOpenDialog Dialog;
    Dialog.Filter = "白板文件(*.bod)|*.bod|所有文件(*.*)|*.*";
    // FilterIndex counts from 1, so 2 opens the dialog on the second pair; after the first filter
    // is picked, it reads 1.
    Dialog.FilterIndex = 2;
    Dialog.InitialDir = FDir.path();
    WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
        EXPECT_EQ(ADialog->selectedNameFilter(), "所有文件(*.*)"); // the description as given
        // Window modality blocks the owner alone, so the click on the other window's button must
        // still get through, as OtherClicks shows at the end.
        EXPECT_EQ(ADialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(ADialog->parentWidget(), &Owner);
        EXPECT_EQ(ADialog->pos(),
                  TQVVclfn::CenterOnMonitor(ADialog->screen()->geometry(), ADialog->frameGeometry().size()));
        ClickWindow(OtherButton);
        // Selected in its Qt form, description and patterns together, as NameFilters builds it.
        ADialog->selectNameFilter("白板文件(*.bod) (*.bod)");
        ChooseFile(ADialog, Board);
    });
    EXPECT_TRUE(Dialog.Execute(&Owner));
    EXPECT_EQ(Dialog.ParentWnd(), &Owner);
    EXPECT_EQ(Dialog.FileName, Board);
    EXPECT_EQ(Dialog.Files, QStringList{Board});
    EXPECT_EQ(Dialog.FilterIndex, 1);
    EXPECT_EQ(OtherClicks, 1);
}

// Qt's file model speaks the machine's locale; the program's dialogs speak the language of its texts.
TEST_F(QVVclUtilsTest, FileDialogsShowSizesDatesAndFoldersInTheProgramsLocale)
{
    // The scope guard restores the default locale even when an ASSERT below returns early, so
    // later tests keep the usual locale.
    const QLocale Saved;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const auto Restore = qScopeGuard([&] { QLocale::setDefault(Saved); });
    ASSERT_TRUE(QDir(FDir.path()).mkdir("sub"));
    QFile File(FDir.filePath("a.txt"));
    ASSERT_TRUE(File.open(QIODevice::WriteOnly) && File.write("abc") == 3);
    File.close();
    QStringList Folder, Text;
    // Reads the size, type and date columns (1 to 3 of QFileSystemModel) of one path's row as the
    // dialog shows them, mapped through its proxy model. The list is empty when the dialog has no
    // proxy over a file system model.
    const auto Row = [](QFileDialog* ADialog, const QString& APath) {
        QAbstractProxyModel* Proxy = ADialog->proxyModel();
        auto* Files = Proxy ? qobject_cast<QFileSystemModel*>(Proxy->sourceModel()) : nullptr;
        if (!Files)
            return QStringList();
        const QModelIndex Source = Files->index(APath);
        QStringList Result;
        for (int Column = 1; Column < 4; ++Column)
            Result << Proxy->mapFromSource(Source.siblingAtColumn(Column)).data().toString();
        return Result;
    };
    TQVOpenDialog Dialog;
    Dialog.InitialDir = FDir.path();
    WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
        // Rows fill in as the model gathers file details; value(2) is the date column, and it
        // stays empty until the file's details are known.
        WaitFor([&] { return !Row(ADialog, File.fileName()).value(2).isEmpty(); });
        Folder = Row(ADialog, FDir.filePath("sub"));
        Text = Row(ADialog, File.fileName());
        ADialog->reject();
    });
    EXPECT_FALSE(Dialog.Execute(nullptr));
    // Built after setDefault, so this is the Chinese locale that formats the expected date.
    const QLocale Chinese;
    ASSERT_EQ(Folder.size(), 3);
    EXPECT_EQ(Folder[1], QStringLiteral(u"文件夹"));
    ASSERT_EQ(Text.size(), 3);
    EXPECT_EQ(Text[0], QStringLiteral(u"3 字节"));
    // Told from the name, as the dialog lists a folder without looking into its files.
    EXPECT_EQ(Text[1], QStringLiteral(u"TXT 文件"));
    EXPECT_EQ(Text[2], Chinese.toString(QFileInfo(File.fileName()).lastModified(), QLocale::ShortFormat));
}

// The dialog window made ahead of the first run, or by it, serves the next run too: each run starts in its
// own folder with its own filter and no name left from the one before.
TEST_F(QVVclUtilsTest, AFileDialogKeptForTheNextRunStartsItAfresh)
{
    ASSERT_TRUE(QDir(FDir.path()).mkdir("first"));
    ASSERT_TRUE(QDir(FDir.path()).mkdir("second"));
    QWidget Owner;
    Owner.show();
    TQVOpenDialog Dialog;
    Dialog.InitialDir = FDir.filePath("first");
    Dialog.Filter = "白板文件(*.bod)|*.bod";
    // Build is called with the owner before the first Execute; the loop then checks that this
    // window serves both runs.
    Dialog.Build(&Owner);
    const struct {
        const char* name;
        const char* Folder;
        const char* Filter;
        QStringList Shown; // folder, filter, name box
    } Runs[] = {
        {"made ahead", "first", "白板文件(*.bod)|*.bod", {"first", "白板文件(*.bod)", ""}},
        {"the next run", "second", "所有文件(*.*)|*.*", {"second", "所有文件(*.*)", ""}},
    };
    // Collects the window each run shows; two equal pointers prove that one window served both
    // runs.
    QList<QFileDialog*> Windows;
    for (const auto& Run : Runs) {
        SCOPED_TRACE(Run.name);
        Dialog.InitialDir = FDir.filePath(Run.Folder);
        Dialog.Filter = QString::fromUtf8(Run.Filter);
        QStringList Shown;
        WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
            Windows << ADialog;
            Shown << ADialog->directory().dirName() << ADialog->selectedNameFilter()
                  << ADialog->findChild<QLineEdit*>("fileNameEdit")->text();
            // A name is typed and then abandoned, yet the next run must still open with an empty
            // name box.
            TypeFileName(ADialog, QStringLiteral("left-over.bod"));
            ADialog->reject();
        });
        EXPECT_FALSE(Dialog.Execute(&Owner));
        EXPECT_EQ(Shown, Run.Shown);
    }
    ASSERT_EQ(Windows.size(), 2);
    EXPECT_EQ(Windows[0], Windows[1]);
}

// Enter on a name typed with the completions below it closes the dialog; the kept window's completions go
// with it.
TEST_F(QVVclUtilsTest, TheCompletionsOfAKeptDialogGoWithIt)
{
    MakeFile("deck1.fodp");
    MakeFile("deck2.fodp");
    QWidget Owner;
    Owner.show();
    TQVOpenDialog Dialog;
    Dialog.InitialDir = FDir.path();
    QPointer<QWidget> Completions;
    WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
        auto* Edit = ADialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(Edit, nullptr);
        Edit->setFocus();
        // Sent as key presses instead of setText, so the edit handles them as typing, which is the
        // path that drives its completer.
        for (const QChar Char : QStringLiteral("deck")) {
            QKeyEvent Press(QEvent::KeyPress, 0, Qt::NoModifier, Char);
            QCoreApplication::sendEvent(Edit, &Press);
        }
        EXPECT_TRUE(WaitFor([&] { return Edit->completer() && Edit->completer()->popup()->isVisible(); }));
        // Held in a QPointer, so the checks after Execute can tell a deleted popup from one that
        // is only hidden.
        Completions = Edit->completer() ? Edit->completer()->popup() : nullptr;
        TypeFileName(ADialog, FDir.filePath("deck1.fodp"));
        Accept(ADialog);
    });
    EXPECT_TRUE(Dialog.Execute(&Owner));
    ASSERT_TRUE(Completions);
    EXPECT_FALSE(Completions->isVisible());
}

TEST_F(QVVclUtilsTest, OpenDialogRefusesAMissingFile)
{
    TQVOpenDialog Dialog;
    Dialog.InitialDir = FDir.path();
    bool Warned = false, StillOpen = false;
    WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
        // Armed before Accept, because the warning box runs its own event loop inside accept and
        // is answered there.
        WhenModal<QMessageBox>([&Warned](QMessageBox* ABox) {
            Warned = true;
            ABox->close();
        });
        TypeFileName(ADialog, FDir.filePath("missing.bod"));
        Accept(ADialog);

        // Read after the box has closed and accept has returned: the dialog refused to close on a
        // missing file.
        StillOpen = ADialog->isVisible();
        ADialog->reject();
    });
    EXPECT_FALSE(Dialog.Execute(nullptr));
    EXPECT_TRUE(Warned);
    EXPECT_TRUE(StillOpen);
}

// What the dialog's accepting button runs.
void Accept(QFileDialog* ADialog)
{
    // QFileDialog's accept is protected; calling it through QDialog's public accept still reaches
    // the file dialog's own accept by virtual dispatch.
    static_cast<QDialog*>(ADialog)->accept();
}

// Arms a handler for the next box that records its text when AText is given, then clicks AButton.
void Answer(QMessageBox::StandardButton AButton, QString* AText = nullptr)
{
    WhenModal<QMessageBox>([AButton, AText](QMessageBox* ABox) {
        if (AText)
            *AText = ABox->text();
        ABox->button(AButton)->click();
    });
}

TEST_F(QVVclUtilsTest, SaveDialogAsksBeforeCreatingAFile)
{
    TQVSaveDialog Dialog;
    Dialog.Filter = "白板文件(*.bod)|*.bod";
    // The default extension is given with "*." in front, yet the typed "new" still becomes
    // "new.bod".
    Dialog.DefaultExt = "*.bod";
    Dialog.InitialDir = FDir.path();
    QString Question;
    bool StillOpen = false;
    WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
        TypeFileName(ADialog, "new");
        // Each answer is armed before its Accept, because the question opens inside accept. No
        // leaves the dialog open; the later Yes lets it close.
        Answer(QMessageBox::No, &Question);
        Accept(ADialog);
        StillOpen = ADialog->isVisible();
        Answer(QMessageBox::Yes);
        Accept(ADialog);
    });
    EXPECT_TRUE(Dialog.Execute(nullptr));
    EXPECT_TRUE(StillOpen);
    EXPECT_TRUE(Question.startsWith(FDir.filePath("new.bod"))) << Question.toStdString();
    EXPECT_EQ(Dialog.FileName, FDir.filePath("new.bod"));
    EXPECT_FALSE(QFile::exists(Dialog.FileName)); // the dialog only chooses
}

TEST_F(QVVclUtilsTest, SaveDialogAsksBeforeOverwritingAFile)
{
    // A FileName naming an existing file opens the dialog on that file; accepting it unchanged
    // asks exactly once before overwriting.
    const QString Old = MakeFile("old.bod");
    TQVSaveDialog Dialog;
    Dialog.FileName = Old;
    int Questions = 0;
    WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
        WhenModal<QMessageBox>([&Questions](QMessageBox* ABox) {
            ++Questions;
            ABox->button(QMessageBox::Yes)->click();
        });
        Accept(ADialog);
    });
    EXPECT_TRUE(Dialog.Execute(nullptr));
    EXPECT_EQ(Questions, 1);
    EXPECT_EQ(Dialog.FileName, Old);
}

TEST_F(QVVclUtilsTest, PictureDialogListsPictureFormatsAndPreviewsThePicture)
{
    const QString Picture = FDir.filePath("p.png");
    // A 40 x 20 picture, so a preview of that size proves the preview follows the selected file.
    QImage Image(40, 20, QImage::Format_RGB32);
    Image.fill(Qt::red);
    ASSERT_TRUE(Image.save(Picture));
    EXPECT_TRUE(TQVOpenPictureDialog::DefaultFilter().contains("*.png"));

    // A phone photo stored lying, 16 x 8, whose EXIF orientation stands it up.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELORA_FIXTURES "/QVBitmap/ExifRotated.jpg"), FDir.filePath("photo.jpg")));

    TQVOpenPictureDialog Dialog;
    Dialog.InitialDir = FDir.path();
    bool Previewed = false;
    QSize Photo;
    WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
        EXPECT_TRUE(ADialog->selectedNameFilter().startsWith(u"所有图片 ("));
        EXPECT_TRUE(ADialog->nameFilters().contains(
            TQVCustomFileDialog::NameFilters(QStringLiteral(u"PNG 图片 (*.png)|*.png")).value(0)));
        auto* Preview = ADialog->findChild<QLabel*>("Preview");
        ASSERT_NE(Preview, nullptr);
        // The photo is selected first, so the wait below for the 40 x 20 size can only end once
        // the preview has moved to the PNG.
        ASSERT_TRUE(ClickFile(ADialog, "photo.jpg"));
        if (WaitFor([Preview] { return !Preview->pixmap().isNull(); }))
            Photo = Preview->pixmap().size();
        ASSERT_TRUE(ClickFile(ADialog, "p.png"));
        Previewed = WaitFor([Preview] { return Preview->pixmap().size() == QSize(40, 20); });
        Accept(ADialog);
    });
    EXPECT_TRUE(Dialog.Execute(nullptr));
    EXPECT_TRUE(Previewed);
    EXPECT_EQ(Photo, QSize(8, 16)) << "the photo previews upright";
    EXPECT_EQ(Dialog.FileName, Picture);
}

TEST_F(QVVclUtilsTest, SelectDirectoryGivesTheFolderWithOneTrailingSeparator)
{
    const QString Long = FDir.filePath(QString(140, u'd'));
    ASSERT_TRUE(QDir().mkpath(Long));
    struct TCase {
        QString Chosen;
        QString Expected;
    };
    // A chosen folder gets exactly one separator appended; the root already ends in one, so "/"
    // comes back as "/" and not "//".
    const TCase Cases[] = {{Long, Long + "/"}, {"/", "/"}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Chosen.toStdString());
        QString Path = FDir.path();
        WhenModal<QFileDialog>([&Case](QFileDialog* ADialog) {
            EXPECT_EQ(ADialog->windowTitle(), "将录制文件保存到：");
            ADialog->setDirectory(Case.Chosen);
            Accept(ADialog);
        });
        EXPECT_TRUE(TQVVclfn::SelectDirectory(nullptr, "将录制文件保存到：", Path));
        EXPECT_EQ(Path, Case.Expected);
    }
}

TEST_F(QVVclUtilsTest, SelectDirectoryOfAMissingFolderStartsElsewhereAndKeepsThePathOnCancel)
{
    // Path names a folder that does not exist. The dialog opens somewhere else, and cancelling
    // returns false with Path unchanged.
    QString Path = FDir.filePath("missing");
    QString Shown;
    WhenModal<QFileDialog>([&Shown](QFileDialog* ADialog) {
        Shown = ADialog->directory().absolutePath();
        ADialog->reject();
    });
    EXPECT_FALSE(TQVVclfn::SelectDirectory(nullptr, "", Path));
    EXPECT_NE(Shown, FDir.filePath("missing"));
    EXPECT_EQ(Path, FDir.filePath("missing"));
}

TEST_F(QVVclUtilsTest, MessageBoxesShowPlainTextUnderTheApplicationTitle)
{
    QGuiApplication::setApplicationDisplayName("课堂工具");
    QString Title;
    // Starts as rich text, so a box that never shows leaves a value that fails the check.
    Qt::TextFormat Format = Qt::RichText;
    WhenModal<QMessageBox>([&](QMessageBox* ABox) {
        Title = ABox->windowTitle();
        Format = ABox->textFormat();
        ABox->button(QMessageBox::Ok)->click();
    });
    TQVVclfn::ShowInfo(nullptr, "<b>不是粗体</b>");
    EXPECT_EQ(Title, "课堂工具");
    EXPECT_EQ(Format, Qt::PlainText);

    struct TCase {
        const char* Name;
        std::function<void(QMessageBox*)> Answer;
        bool Expected;
    };
    // Only Yes confirms; No and closing the box without an answer both give false.
    const TCase Cases[] = {
        {"yes", [](QMessageBox* B) { B->button(QMessageBox::Yes)->click(); }, true},
        {"no", [](QMessageBox* B) { B->button(QMessageBox::No)->click(); }, false},
        {"closed", [](QMessageBox* B) { B->close(); }, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        WhenModal<QMessageBox>(Case.Answer);
        EXPECT_EQ(TQVVclfn::Confirm(nullptr, "继续吗？"), Case.Expected);
    }
}

} // namespace

#include "QVVclUtilsTest.moc"
