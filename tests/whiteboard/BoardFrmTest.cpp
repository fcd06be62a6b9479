/*
 * Exercises the whiteboard's main form through its controller, its two tool bars, its canvas and
 * its modal dialogs, under the offscreen platform. Each test gets a fresh, shown board from the
 * fixture and a temporary folder where helpers write solid-colour pictures; Pictures and Centre
 * then read back what landed on page 0. Drops are simulated by sending drag-enter and drop events
 * straight to the canvas. Dialogs and message boxes are answered by handlers registered with
 * WhenModal before the call that opens them. Settings changed through AppInfo are shared by every
 * test, so the tests that change them put them back.
 */
#include "BoardFrm.h"
#include "BoxTestSupport.h"

#include "BoardSettingsFrm.h"
#include "BoardToolBarFrm.h"
#include "FileTestSupport.h"
#include "IconsFrm.h"
#include "RegistryStore.h"
#include "TestSupport.h"
#include "VeloraInfos.h"
#include "WBCanvas.h"
#include "WBFile.h"
#include "foundation/ModalTestSupport.h"
#include "whiteboard/model/BoardTestSupport.h"

#include "QVStrfn.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// gtest sets up this global environment before the first test runs; it gets the "offscreen"
// platform, so boards can be shown without a display.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

class BoardFrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateIconsForm();
        Board.reset(QVCreate<TBoardForm>(nullptr));
        Board->show();
    }
    void TearDown() override
    {
        // Runs before the board is released; the close and open tests also call it at the end of
        // each row.
        EndModalActions();
        Board.reset();
    }

    // Reads through the controller's current file, so after SetDocument it returns the new
    // document's pages, not those the test began with.
    TWBPage* Page(int AIndex) const { return Board->Controller()->GetWBFile()->GetPage(AIndex); }

    // A stroke of the current tool across the canvas, as the mouse would draw it.
    static void DrawStroke(TBoardForm* ABoard, QPoint AFrom, QPoint ATo)
    {
        // Drives the controller directly rather than the widget: one press, a move to the
        // midpoint, a move to the end, then the release. From (100,100) to (300,200) the midpoint
        // is (200,150); integer division truncates odd sums.
        TWBController* Controller = ABoard->Controller();
        Controller->MouseDown(Qt::LeftButton, Qt::NoModifier, AFrom.x(), AFrom.y());
        Controller->MouseMove(Qt::NoModifier, (AFrom.x() + ATo.x()) / 2, (AFrom.y() + ATo.y()) / 2);
        Controller->MouseMove(Qt::NoModifier, ATo.x(), ATo.y());
        Controller->MouseUp(Qt::LeftButton, Qt::NoModifier, ATo.x(), ATo.y());
    }

    QString Picture(const QString& AName, QSize ASize, QColor AColor)
    {
        // Fills a solid RGB32 image, and QImage::save picks the format from the suffix, so
        // "red.png" is written as PNG. EXPECT_TRUE is used rather than ASSERT_TRUE because gtest's
        // fatal assertions need a void function.
        QImage Image(ASize, QImage::Format_RGB32);
        Image.fill(AColor);
        const QString Name = FDir.filePath(AName);
        EXPECT_TRUE(Image.save(Name));
        return Name;
    }

    QTemporaryDir FDir;
    std::unique_ptr<TBoardForm> Board;
};

QList<TGraphicMeta*> Pictures(TWBPage* APage)
{
    QList<TGraphicMeta*> Result;
    // Keeps only picture elements, in the page's own order, and skips strokes and any other
    // element type.
    for (int I = 0; I < APage->GetMetas()->Count(); ++I)
        if (auto* Picture = dynamic_cast<TGraphicMeta*>(APage->GetMetas()->Items(I)))
            Result.append(Picture);
    return Result;
}

QPointF Centre(TGraphicMeta* APicture)
{
    // Takes the midpoint of the first two stored points. For corners (0,0) and (9,9) that is
    // (4.5,4.5).
    const auto* Points = APicture->GetPoints();
    return QPointF((Points->Points(0).X + Points->Points(1).X) / 2,
                   (Points->Points(0).Y + Points->Points(1).Y) / 2);
}

} // namespace

namespace {

// A page that says on which thread it went.
class TWatchedPage : public TWBPage {
public:
    // Holds a reference to the caller's atomic, which must outlive the page; the destructor stores
    // the thread it runs on.
    explicit TWatchedPage(std::atomic<QThread*>& AFreedOn) : FFreedOn(AFreedOn) {}
    ~TWatchedPage() override { FFreedOn = QThread::currentThread(); }

private:
    // Atomic because the page may be destroyed on another thread while the test thread polls the
    // value.
    std::atomic<QThread*>& FFreedOn;
};

} // namespace

// Freeing a large board takes a while: the board that another one replaces goes on a worker.
TEST_F(BoardFrmTest, AReplacedBoardIsFreedOffTheWindowsThread)
{
    // Stays null until the watched page's destructor has run.
    std::atomic<QThread*> FreedOn = nullptr;
    auto Document = std::make_unique<TWBFile>();
    Document->GetPages()->Add(new TWatchedPage(FreedOn));
    // The first document holds the watched page; the second SetDocument replaces it, and that is
    // what sends the first document off to be freed.
    Board->SetDocument(std::move(Document));
    Board->SetDocument(std::make_unique<TWBFile>());
    // Polls until the destructor has run, on whichever thread that happens.
    ASSERT_TRUE(WaitFor([&] { return FreedOn != nullptr; }));
    EXPECT_NE(FreedOn, QThread::currentThread());
}

TEST_F(BoardFrmTest, StartsWithThePageThumbnailsBehindAHiddenPanelAndBarsAtBothEdges)
{
    EXPECT_TRUE(Board->isMaximized());
    EXPECT_EQ(Board->minimumSize(), QSize(640, 480));
    EXPECT_TRUE(Board->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(Board->ResourcePane(), brpPageThumbs);
    EXPECT_NE(Board->PageThumbFrame(), nullptr);
    EXPECT_FALSE(Board->ResourceVisible());
    EXPECT_TRUE(Board->tbResource->isHidden());
    EXPECT_TRUE(Board->splittResource->isHidden());
    EXPECT_EQ(Board->lblHideResource->text(), QStringLiteral("隐藏索引区"));
    EXPECT_EQ(Board->lblHideResource->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(Board->windowTitle(), QStringLiteral("velora"));
    EXPECT_EQ(Board->Controller()->GetWBFile()->GetPages()->Count(), 1);
    EXPECT_EQ(Board->Controller()->GetTool(), wtPaiPen) << "the pen of the settings' pen style";
    EXPECT_EQ(Board->Controller()->GetBgColor(), AppInfo().GetWBCanvasInfo()->GetPageColor());
    EXPECT_EQ(Board->Controller()->GetPopupMenu(), Board->ppCanvas);
    for (TBoardToolBarForm* Bar : Board->ToolBars) {
        ASSERT_NE(Bar, nullptr);
        // The bars turn visible only once the board's show has been processed, so visibility is
        // polled rather than read at once.
        EXPECT_TRUE(WaitFor([&] { return Bar->isVisible(); })) << "once the board is on the screen";
        EXPECT_EQ(Bar->height(), TBoardToolBarForm::BarHeight);
        EXPECT_TRUE(Bar->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        EXPECT_FALSE(Bar->acSettings->isVisible());
    }
}

TEST_F(BoardFrmTest, BarActionsTurnAndAppendPagesAndFollowThePageAndThePanel)
{
    // One row per action: the page index and page count expected afterwards, and whether the
    // resource panel is shown.
    struct TStep {
        const char* name;
        std::function<void(TBoardToolBarForm*)> Action;
        int PageIndex, PageCount;
        bool Panel;
    };
    // Rows run in order and each starts from the state the previous one left. After "again" the
    // board has three pages at index 2, so "home" goes to 0 without changing the count.
    const TStep Steps[] = {
        {"at the start", [](TBoardToolBarForm*) {}, 0, 1, false},
        {"down on the last page appends", [](TBoardToolBarForm* B) { B->acPageDown->trigger(); }, 1, 2,
         false},
        {"again", [](TBoardToolBarForm* B) { B->acPageDown->trigger(); }, 2, 3, false},
        {"home", [](TBoardToolBarForm* B) { B->acPageHome->trigger(); }, 0, 3, false},
        {"up on the first page", [](TBoardToolBarForm* B) { B->acPageUp->trigger(); }, 0, 3, false},
        {"down inside the board only turns", [](TBoardToolBarForm* B) { B->acPageDown->trigger(); }, 1, 3,
         false},
        {"up", [](TBoardToolBarForm* B) { B->acPageUp->trigger(); }, 0, 3, false},
        {"the panel button shows the panel", [](TBoardToolBarForm* B) { B->acResource->trigger(); }, 0, 3,
         true},
        {"and hides it", [](TBoardToolBarForm* B) { B->acResource->trigger(); }, 0, 3, false},
    };
    int Turn = 0;
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.name);
        // The bars take turns: both act on the same board and both show its state.
        Step.Action(Board->ToolBars[size_t(Turn++ % 2)]);
        EXPECT_EQ(Board->GetPageIndex(), Step.PageIndex);
        EXPECT_EQ(Board->PageCount(), Step.PageCount);
        EXPECT_EQ(Board->ResourceVisible(), Step.Panel);
        for (TBoardToolBarForm* Bar : Board->ToolBars) {
            // Home and up are enabled exactly when the board is past page 0. Down stays enabled on
            // every page because on the last page it appends a new one.
            EXPECT_EQ(Bar->acPageHome->isEnabled(), Step.PageIndex != 0);
            EXPECT_EQ(Bar->acPageUp->isEnabled(), Step.PageIndex >= 1);
            EXPECT_TRUE(Bar->acPageDown->isEnabled());
            // The panel toggle's checked state must match on both bars, not only on the bar that
            // was triggered.
            EXPECT_EQ(Bar->acResource->isChecked(), Step.Panel);
        }
    }
}

TEST_F(BoardFrmTest, TheHideLabelHidesThePanelAndUnchecksTheBars)
{
    // Opens the panel first so the label has something to hide.
    Board->ToggleResource();
    ASSERT_TRUE(Board->ResourceVisible());
    // Press and release at (3,3) inside the label, sent directly to it; no platform mouse is
    // involved.
    QMouseEvent Press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Board->lblHideResource, &Press);
    QCoreApplication::sendEvent(Board->lblHideResource, &Release);
    EXPECT_FALSE(Board->ResourceVisible());
    EXPECT_TRUE(Board->splittResource->isHidden());
    for (TBoardToolBarForm* Bar : Board->ToolBars)
        EXPECT_FALSE(Bar->acResource->isChecked());
}

TEST_F(BoardFrmTest, DroppedFilesComeInCentredOnTheDropPointFoldersAndMissingFilesLeftOut)
{
    // The two pictures differ in width, 40 and 10, so the order check further down can tell them
    // apart.
    const QString Red = Picture("red.png", {40, 20}, Qt::red);
    const QString Blue = Picture("blue.png", {10, 30}, Qt::blue);
    ASSERT_TRUE(QDir(FDir.path()).mkdir("folder"));
    struct TDrop {
        const char* name;
        QStringList Files;
        Qt::DropActions Actions;
        int Inserted; // pictures on the page afterwards; -1: the drop is refused
    };
    // The first row mixes two pictures with a folder and a missing path, which are skipped, so 2
    // pictures result. A folder alone is accepted yet inserts nothing. A move-only action, or data
    // with no local file, is refused at drag-enter.
    const TDrop Drops[] = {
        {"pictures, a folder and a missing file",
         {Red, FDir.filePath("folder"), FDir.filePath("missing.png"), Blue},
         Qt::CopyAction,
         2},
        {"a link", {Red}, Qt::LinkAction, 1},
        {"only a folder", {FDir.filePath("folder")}, Qt::CopyAction, 0},
        {"a move only", {Red}, Qt::MoveAction, -1},
        {"no local file", {}, Qt::CopyAction, -1},
    };
    for (const TDrop& Drop : Drops) {
        SCOPED_TRACE(Drop.name);
        // Each row gets a fresh empty document and the normal pen, so a changed tool afterwards
        // shows that the drop reached the canvas.
        Board->SetDocument(std::make_unique<TWBFile>());
        Board->Controller()->SetTool(wtNormalPen);
        QMimeData Data;
        QList<QUrl> Urls;
        for (const QString& File : Drop.Files)
            Urls.append(QUrl::fromLocalFile(File));
        // With no files the data still carries one URL, but not a local file, so the drop has URLs
        // and no path to read.
        if (Drop.Files.isEmpty())
            Urls.append(QUrl(QStringLiteral("https://example.org/a.png")));
        Data.setUrls(Urls);
        const QPointF At(300, 200);
        QDragEnterEvent Enter(At.toPoint(), Drop.Actions, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Board->Canvas, &Enter);
        // Only the drag-enter event's acceptance decides refusal; the drop event is sent in every
        // row.
        EXPECT_EQ(Enter.isAccepted(), Drop.Inserted >= 0);
        QDropEvent Dropped(At, Drop.Actions, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Board->Canvas, &Dropped);

        const QList<TGraphicMeta*> Inserted = Pictures(Page(0));
        // std::max turns the refused rows' -1 into an expected count of 0.
        ASSERT_EQ(Inserted.size(), std::max(Drop.Inserted, 0));
        for (TGraphicMeta* Picture : Inserted) {
            // Each picture is centred on the drop point to within 1 pixel, even when two come in
            // together.
            EXPECT_NEAR(Centre(Picture).x(), At.x(), 1);
            EXPECT_NEAR(Centre(Picture).y(), At.y(), 1);
        }
        if (Inserted.size() == 2) {
            // In the dropped order, so the last one lies on top.
            EXPECT_EQ(Inserted[0]->GetGraphic()->GetWidth(), 40);
            EXPECT_EQ(Inserted[1]->GetGraphic()->GetWidth(), 10);
        }
        if (Drop.Inserted == 0) {
            // A drop of a lone folder inserts nothing yet still switches the tool to select, the
            // same tool InsertFiles leaves behind in the large-picture test.
            EXPECT_EQ(Board->Controller()->GetTool(), wtSelect) << "the canvas was still called";
        }
        if (Drop.Inserted < 0) {
            EXPECT_EQ(Board->Controller()->GetTool(), wtNormalPen)
                << "a refused drop does not reach the canvas";
        }
    }
}

// A board of pages each holding one picture element: a good one, or data that is no picture.
QByteArray BoardWithPictures(const QList<bool>& AReadable)
{
    // One 100×100 red PNG is encoded once into the buffer, and its hex is reused for every
    // readable page.
    QImage Good(100, 100, QImage::Format_RGB32);
    Good.fill(Qt::red);
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    Good.save(&Buffer, "PNG");
    QByteArray Text = "<TWBFile><Pages>";
    // Each page gets a picture element with corners (0,0) and (9,9). Readable pages carry the
    // PNG's hex; the others carry a short hex payload that is not a picture.
    for (const bool Readable : AReadable)
        Text += "<TWBPage><Metas><TGraphicMeta><Points><TQVPointF X=\"0\" Y=\"0\"/><TQVPointF X=\"9\" Y=\"9\"/>"
                "</Points><Graphic Format=\"PNG\"><Data>" +
                (Readable ? Buffer.data().toHex() : QByteArray("0BAD")) + "</Data></Graphic></TGraphicMeta></Metas></TWBPage>";
    // The result feeds TWBFile::ReadBoard directly.
    return BoardBytesOf(Text + "</Pages></TWBFile>");
}

// What opening could not keep is told once, after the board shows, in one message.
TEST_F(BoardFrmTest, ABoardThatLostOrReducedPicturesSaysSoOnceItShows)
{
    // The expected text names pages 2 and 4, the unreadable entries in the first and third rows.
    const QString Lost = QStringLiteral(u"第 2、4 页上的图片无法读取，未能显示。");
    const QString Reduced = QString::fromUtf16(TBoardForm::ResPicturesReduced);
    // Each readable picture has 100×100 = 10,000 pixels. The second row's three total 30,000
    // against a budget of 20000, the third row's two total 20,000 against 10000, and the first row
    // uses the default budget.
    const struct {
        const char* name;
        QList<bool> Readable;
        qint64 Budget;
        QString Told; // empty: nothing
    } Rows[] = {
        {"pages 2 and 4 lost theirs", {true, false, true, false}, TQVPictureBudget::DefaultPixels, Lost},
        {"pictures past the budget", {true, true, true}, 20000, Reduced},
        {"both", {true, false, true, false}, 10000, Lost + u'\n' + Reduced},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.name);
        // A fresh answerer per row collects only that row's message texts.
        TBoxAnswerer Boxes;
        // Reads with the board limits and the row's pixel budget, then hands the result to the
        // form, which must report once it shows.
        Board->SetDocument(TWBFile::ReadBoard(BoardWithPictures(Row.Readable), TWBFile::BoardLimits, Row.Budget));
        EXPECT_EQ(Board->PageCount(), Row.Readable.size());
        ASSERT_TRUE(WaitFor([&] { return !Boxes.Texts.isEmpty(); }));
        // A second message would follow within the same round of events.
        WaitFor([] { return false; }, 100);
        // Exactly one message is expected, with both notes joined by a newline when both apply.
        EXPECT_EQ(Boxes.Texts, QStringList{Row.Told});
    }
}

// A dropped picture that cannot be read is named, and nothing stands in its place.
TEST_F(BoardFrmTest, DroppedPicturesThatCannotBeReadAreNamed)
{
    const QString Deep = FDir.filePath(QStringLiteral("deep.png"));
    ASSERT_TRUE(WriteFile(Deep, StreamedPng(90, 70, 16, 2, QByteArray("\xFF\xFF\xA5\xA5\0\0", 6))));
    const QString Broken = FDir.filePath(QStringLiteral("broken.png"));
    // A plain text file with a .png name, which cannot be decoded as a picture.
    ASSERT_TRUE(WriteFile(Broken, "not a picture"));
    QString Told;
    // The handler records the message text and closes the box; it must be registered before
    // InsertFiles because the box is modal.
    WhenModal<QMessageBox>([&](QMessageBox* ABox) {
        Told = ABox->text();
        ABox->accept();
    });
    // Both files go in at one point, but only the readable one becomes an element.
    Board->InsertFiles({Deep, Broken}, QPoint(300, 200));
    const QList<TGraphicMeta*> Inserted = Pictures(Page(0));
    ASSERT_EQ(Inserted.size(), 1);
    EXPECT_EQ(Inserted[0]->GetGraphic()->GetWidth(), 90);
    ASSERT_TRUE(WaitFor([&] { return !Told.isEmpty(); }));
    // Builds the expected text the same way the form fills its format resource, with the broken
    // file's path for the 's' placeholder.
    EXPECT_EQ(Told, TQVStrfn::FormatOne(QString::fromUtf16(TBoardForm::ResPicturesUnreadableFmt), u's', Broken));
}

// Centred on the drop point as far as the board allows: a picture never lands partly beyond its edges.
TEST_F(BoardFrmTest, PicturesDroppedNearTheEdgesStayWhollyOnTheBoard)
{
    // The picture is 200×100, so a centre must stay 100 from the left and right edges and 50 from
    // the top and bottom.
    const QString Photo = Picture("photo.png", {200, 100}, Qt::red);
    // Points and centres from the canvas's far edges where negative.
    const struct {
        const char* name;
        QPoint At;
        QPoint Centre;
    } Drops[] = {
        {"inside", {400, 300}, {400, 300}},
        {"top left corner", {5, 5}, {100, 50}},
        {"right edge", {-2, 300}, {-100, 300}},
        {"bottom right corner", {-1, -1}, {-100, -50}},
    };
    for (const auto& Row : Drops) {
        SCOPED_TRACE(Row.name);
        // The canvas size is read per row, so the expected points follow the canvas as it is at
        // that moment.
        const QSize Size = Board->Canvas->size();
        const auto OnCanvas = [&Size](QPoint APoint) {
            // Negative values count back from the far edge. On a canvas 1200 wide, -2 becomes 1198
            // and -100 becomes 1100, so "right edge" expects a centre 100 in from the right.
            return QPoint(APoint.x() < 0 ? Size.width() + APoint.x() : APoint.x(),
                          APoint.y() < 0 ? Size.height() + APoint.y() : APoint.y());
        };
        const QPoint At = OnCanvas(Row.At), Expected = OnCanvas(Row.Centre);
        Board->SetDocument(std::make_unique<TWBFile>());
        QMimeData Data;
        Data.setUrls({QUrl::fromLocalFile(Photo)});
        QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Board->Canvas, &Enter);
        QDropEvent Dropped(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Board->Canvas, &Dropped);
        const QList<TGraphicMeta*> Inserted = Pictures(Page(0));
        ASSERT_EQ(Inserted.size(), 1);
        EXPECT_NEAR(Centre(Inserted[0]).x(), Expected.x(), 1);
        EXPECT_NEAR(Centre(Inserted[0]).y(), Expected.y(), 1);
        // The width stays 200, so staying on the board moves the picture rather than shrinking it.
        EXPECT_EQ(Inserted[0]->GetPoints()->Bounds().Width, 200);
    }
}

// A large picture takes long to decode: the board answers meanwhile.
TEST_F(BoardFrmTest, LargePicturesAreReadWhileTheBoardAnswers)
{
    const QString Name = FDir.filePath(QStringLiteral("large.png"));
    // A solid 8000×4000 picture, 32 million pixels.
    ASSERT_TRUE(WriteFile(Name, SolidPng(8000, 4000, qRgb(10, 200, 30))));
    int Ticks = 0;
    QTimer Tick;
    // A zero-interval timer fires only while the event loop runs, so a positive count shows
    // InsertFiles kept handling events during the decode.
    QObject::connect(&Tick, &QTimer::timeout, [&Ticks] { ++Ticks; });
    Tick.start(0);
    Board->InsertFiles({Name}, QPoint(300, 200));
    Tick.stop();
    EXPECT_GT(Ticks, 0);
    const QList<TGraphicMeta*> Inserted = Pictures(Page(0));
    ASSERT_EQ(Inserted.size(), 1);
    // The graphic keeps the image's own width of 8000; the 70 % fit checked in a later test is
    // measured on the element's bounds, not on the graphic.
    EXPECT_EQ(Inserted[0]->GetGraphic()->GetWidth(), 8000);
    // Inserting pictures leaves the select tool active.
    EXPECT_EQ(Board->Controller()->GetTool(), wtSelect);
}

TEST_F(BoardFrmTest, PicturesFromTheDialogComeInAtTheCanvasCentre)
{
    // Written into the temporary folder for the dialog to pick; the returned paths are not needed.
    Picture("red.png", {40, 20}, Qt::red);
    Picture("blue.png", {10, 30}, Qt::blue);
    // With the panel open the canvas's centre is not the window's.
    Board->ToggleResource();
    // Waits until the canvas has moved right by at least the panel's width before its centre is
    // measured.
    ASSERT_TRUE(WaitFor([&] { return Board->Canvas->x() >= TBoardForm::ResourceWidth; }));
    WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
        // The dialog must allow choosing several existing files.
        EXPECT_EQ(ADialog->fileMode(), QFileDialog::ExistingFiles);
        ADialog->setDirectory(FDir.path());
        // Quoted, space-separated names select both files at once in Qt's own file dialog.
        ADialog->selectFile(QStringLiteral("\"red.png\" \"blue.png\""));
        static_cast<QDialog*>(ADialog)->accept();
    });
    Board->InsertPicturesDialog();
    const QList<TGraphicMeta*> Inserted = Pictures(Page(0));
    ASSERT_EQ(Inserted.size(), 2);
    for (TGraphicMeta* Picture : Inserted) {
        // These are canvas-local coordinates: the expected centre is half the canvas size,
        // wherever the canvas sits in the window.
        EXPECT_NEAR(Centre(Picture).x(), Board->Canvas->width() / 2, 1);
        EXPECT_NEAR(Centre(Picture).y(), Board->Canvas->height() / 2, 1);
    }
}

TEST_F(BoardFrmTest, InsertDialogStartsInThePicturesFolderThenWhereTheLastPictureWasChosen)
{
    // Removing the registry store leaves no remembered folder, so the first run must fall back to
    // the user's pictures folder.
    QFile::remove(TRegistryStore::Location());
    const QString PicturesFolder = FDir.filePath(QStringLiteral("Bilder"));
    ASSERT_TRUE(QDir().mkpath(PicturesFolder));
    ASSERT_TRUE(WriteUserDir("XDG_PICTURES_DIR", PicturesFolder));
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("lessons")));
    // The picture sits in its own subfolder, so the second run's start folder differs from both
    // the temporary folder and the pictures folder.
    const QString Name = Picture(QStringLiteral("lessons/red.png"), {40, 20}, Qt::red);
    // The first run should start in the pictures folder, the second in the folder of the picture
    // chosen during the first run.
    EXPECT_EQ(StartFoldersOfTwoRuns(Name, [&] { Board->InsertPicturesDialog(); }),
              QStringList({PicturesFolder, FDir.filePath(QStringLiteral("lessons"))}));
    EXPECT_EQ(Pictures(Page(0)).size(), 1);
}

TEST_F(BoardFrmTest, InsertedPicturesFitIntoTheCanvas)
{
    // With the panel open the canvas is narrower than the window.
    Board->ToggleResource();
    ASSERT_TRUE(WaitFor([&] { return Board->Canvas->x() >= TBoardForm::ResourceWidth; }));
    // A 4000×100 picture is far wider than the canvas; with the panel open the fit is measured
    // against the narrowed canvas.
    Board->InsertFiles({Picture("wide.png", {4000, 100}, Qt::blue)}, QPoint(200, 150));
    const QList<TGraphicMeta*> Inserted = Pictures(Page(0));
    ASSERT_EQ(Inserted.size(), 1);
    // 70 % of the canvas's width.
    EXPECT_NEAR(Inserted[0]->GetPoints()->Bounds().Width, Board->Canvas->width() * 0.7, 1);
}

TEST_F(BoardFrmTest, DeleteActsOnlyOnASelection)
{
    // Centres the 40×20 picture on (200,200), covering x 180..220 and y 190..210, and leaves the
    // select tool active.
    Board->InsertFiles({Picture("red.png", {40, 20}, Qt::red)}, QPoint(200, 200));
    ASSERT_EQ(Pictures(Page(0)).size(), 1);
    // With nothing selected the action is disabled, and triggering it anyway must remove nothing.
    EXPECT_FALSE(Board->acEditDelete->isEnabled());
    Board->acEditDelete->trigger();
    EXPECT_EQ(Pictures(Page(0)).size(), 1) << "nothing selected, nothing deleted";

    // A click on the picture with the select tool selects it.
    for (const QEvent::Type Type :
         {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // (190,205) lies inside that 40×20 rectangle, left of and below its centre.
        const QPointF At(190, 205);
        // Moves carry no button; the press gives the left button as both cause and held; the
        // release gives left as cause with none held.
        QMouseEvent Event(Type, At, Board->Canvas->mapToGlobal(At),
                          Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Board->Canvas, &Event);
    }
    ASSERT_TRUE(Board->Controller()->HasSelection());
    // Polled because the action's enabled state may update only after the click's events are
    // handled.
    EXPECT_TRUE(WaitFor([&] { return Board->acEditDelete->isEnabled(); }));
    EXPECT_EQ(Board->acEditDelete->shortcut(), QKeySequence(Qt::Key_Delete));
    // The same action also sits in the canvas's popup menu.
    EXPECT_TRUE(Board->ppCanvas->actions().contains(Board->acEditDelete));
    Board->acEditDelete->trigger();
    EXPECT_TRUE(Pictures(Page(0)).isEmpty());
    // Deleting clears the selection, so delete goes back to disabled.
    EXPECT_FALSE(Board->acEditDelete->isEnabled());
}

TEST_F(BoardFrmTest, SettingsReachTheCanvasAndTheFileOnlyOnOK)
{
    TWBCanvasInfo* Settings = AppInfo().GetWBCanvasInfo();
    const quint32 Before = Settings->GetPageColor();
    // Cancel runs first and so starts from the stored colour; OK then applies the new one.
    for (const bool Confirmed : {false, true}) {
        SCOPED_TRACE(Confirmed ? "OK" : "Cancel");
        WhenModal<TBoardSettingsForm>([&](TBoardSettingsForm* ADialog) {
            // The handler edits only the dialog's working copy; whether the change reaches the
            // settings depends on the button pressed.
            ADialog->WorkingCopy()->SetPageColor(0xFF204060);
            (Confirmed ? ADialog->btnOk : ADialog->btnCancel)->click();
        });
        Board->ShowSettings();
        const quint32 Expected = Confirmed ? 0xFF204060 : Before;
        EXPECT_EQ(Settings->GetPageColor(), Expected);
        EXPECT_EQ(Board->Controller()->GetBgColor(), Expected);
        QFile File(AppInfo().IniFileName());
        const QByteArray Stored = File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
        // The ini stores the colour as a signed 32-bit number, and qint32(0xFF204060) is
        // -14663584. The file should hold PageColor="-14663584" only after OK.
        EXPECT_EQ(Stored.contains("PageColor=\"" + QByteArray::number(qint32(0xFF204060)) + '"'), Confirmed);
    }
    // Restores the shared setting and writes it to the file, so later tests start from the old
    // colour.
    Settings->SetPageColor(Before);
    AppInfo().Save();
}

TEST_F(BoardFrmTest, BothBarsTakeTheOpacityOfTheSettingsAndFollowItsChanges)
{
    TGeneralSettings* General = AppInfo().GetSettingsInfo()->GetGeneralSettings();
    const uchar Before = General->GetToolBarAlphaValue();
    // The value is 200 only while the new board is built and is restored right after, so 200 on
    // its bars shows it was read at construction.
    General->SetToolBarAlphaValue(200);
    std::unique_ptr<TBoardForm> Other(QVCreate<TBoardForm>(nullptr));
    General->SetToolBarAlphaValue(Before);
    for (TBoardToolBarForm* Bar : Other->ToolBars) {
        EXPECT_EQ(Bar->GetAlphaBlendValue(), 200);
        // Window opacity is the alpha scaled to 0..1: 200 / 255 ≈ 0.784.
        EXPECT_NEAR(Bar->windowOpacity(), 200 / 255.0, 0.01);
    }
    // A later change through the board reaches both bars: 90 / 255 ≈ 0.353.
    Other->SetToolBarAlpha(90);
    for (TBoardToolBarForm* Bar : Other->ToolBars) {
        EXPECT_EQ(Bar->GetAlphaBlendValue(), 90);
        EXPECT_NEAR(Bar->windowOpacity(), 90 / 255.0, 0.01);
    }
}

TEST_F(BoardFrmTest, BarsStandAtTheEdgesCentredAndHideWithTheBoard)
{
    Board->showNormal();
    Board->setGeometry(100, 50, 800, 601);
    ASSERT_TRUE(WaitFor([&] { return Board->geometry() == QRect(100, 50, 800, 601); }));
    const auto [Left, Right] = std::pair(Board->ToolBars[0], Board->ToolBars[1]);
    // Positions are global and the odd height checks integer halving: (601 - 284) / 2 is 158, so
    // both bars sit at y = 50 + 158 = 208. The left bar stands at x = 100, and the right bar ends
    // flush with x = 100 + 800.
    EXPECT_EQ(Left->pos(), QPoint(100, 50 + (601 - 284) / 2));
    EXPECT_EQ(Right->pos(), QPoint(100 + 800 - Right->width(), 50 + (601 - 284) / 2));
    ASSERT_TRUE(WaitFor([&] { return Left->isVisible() && Right->isVisible(); }));
    Board->hide();
    // Hiding the board hides the bars at once, while showing it again takes a round of events,
    // hence the wait.
    EXPECT_FALSE(Left->isVisible());
    EXPECT_FALSE(Right->isVisible());
    Board->show();
    EXPECT_TRUE(WaitFor([&] { return Left->isVisible() && Right->isVisible(); }));
}

TEST_F(BoardFrmTest, ClosingWithUnsavedChangesAsksFirst)
{
    struct TClose {
        const char* name;
        bool Drawn;
        bool HasFile;
        QMessageBox::StandardButton Answer; // NoButton: no question comes
        bool Closed;
        int SavedMetas; // strokes in the file afterwards
    };
    // In the last row the board has no file, so Yes leads to a save dialog that is cancelled. The
    // close is then refused, and there is no file to check (-1).
    const TClose Closes[] = {
        {"unchanged", false, true, QMessageBox::NoButton, true, 0},
        {"no discards", true, true, QMessageBox::No, true, 0},
        {"cancel keeps the board", true, true, QMessageBox::Cancel, false, 0},
        {"yes saves to the board's file", true, true, QMessageBox::Yes, true, 1},
        {"yes without a file asks for one; cancelled there keeps the board", true, false, QMessageBox::Yes,
         false, -1},
    };
    for (const TClose& Close : Closes) {
        SCOPED_TRACE(Close.name);
        // A new board per row, separate from the fixture's, so each row starts unmodified.
        std::unique_ptr<TBoardForm> Other(QVCreate<TBoardForm>(nullptr));
        Other->show();
        const QString Name = FDir.filePath(QStringLiteral("%1.bod").arg(Close.name));
        // Saving before drawing gives the board a file and leaves it unmodified, so the stroke is
        // the only change.
        if (Close.HasFile)
            Other->SaveFile(Name);
        if (Close.Drawn)
            DrawStroke(Other.get(), {100, 100}, {300, 200});
        EXPECT_EQ(Other->Modified(), Close.Drawn);
        bool Asked = false;
        if (Close.Answer != QMessageBox::NoButton)
            WhenModal<QMessageBox>([&](QMessageBox* ABox) {
                Asked = true;
                EXPECT_EQ(ABox->text(), QStringLiteral("白板内容已修改，是否保存？"));
                if (!Close.HasFile)
                    WhenModal<QFileDialog>([](QFileDialog* ADialog) { ADialog->reject(); });
                ABox->button(Close.Answer)->click();
            });
        // close returns false when the close is refused, and the board then stays visible.
        EXPECT_EQ(Other->close(), Close.Closed);
        EXPECT_EQ(Asked, Close.Answer != QMessageBox::NoButton);
        EXPECT_EQ(Other->isVisible(), !Close.Closed);
        if (Close.SavedMetas >= 0) {
            // Reads the saved file back: "unchanged" and "No" leave its one page empty, while
            // "Yes" adds the stroke.
            EXPECT_EQ(TWBFile::ReadBoardFile(Name)->GetPage(0)->GetMetas()->Count(), Close.SavedMetas);
        }
        EndModalActions();
    }
}

TEST_F(BoardFrmTest, OpeningWithUnsavedChangesAsksFirstAsClosingDoes)
{
    struct TOpen {
        const char* name;
        bool Drawn;
        QMessageBox::StandardButton Answer; // NoButton: no question comes
        bool Opened;
        int SavedMetas; // strokes in the board's own file afterwards
    };
    const TOpen Opens[] = {
        {"unchanged", false, QMessageBox::NoButton, true, 0},
        {"no discards and opens", true, QMessageBox::No, true, 0},
        {"cancel keeps the board and opens nothing", true, QMessageBox::Cancel, false, 0},
        {"yes saves, then opens", true, QMessageBox::Yes, true, 1},
    };
    // The board to open has two pages, so a successful open shows as a page count of 2.
    const QString Other = FDir.filePath(QStringLiteral("other.bod"));
    {
        TWBFile Document;
        Document.GetPages()->Add(new TWBPage);
        Document.GetPages()->Add(new TWBPage);
        Document.WriteBoardFile(Other);
    }
    for (const TOpen& Open : Opens) {
        SCOPED_TRACE(Open.name);
        // This local board hides the fixture's for the row.
        std::unique_ptr<TBoardForm> Board(QVCreate<TBoardForm>(nullptr));
        Board->show();
        const QString Own = FDir.filePath(QStringLiteral("%1.bod").arg(Open.name));
        // Every row saves first, so Own exists and can be read back at the end.
        Board->SaveFile(Own);
        if (Open.Drawn)
            DrawStroke(Board.get(), {100, 100}, {300, 200});
        QStringList Seen;
        if (Open.Answer != QMessageBox::NoButton)
            WhenModal<QMessageBox>([&](QMessageBox* ABox) {
                Seen << ABox->text();
                ABox->button(Open.Answer)->click();
            });
        // The file dialog handler is registered only for rows that should reach the dialog;
        // ChooseFile picks the two-page board.
        if (Open.Opened)
            WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
                Seen << QStringLiteral("file dialog");
                ChooseFile(ADialog, Other);
            });
        Board->OpenDialog();
        QStringList Expected;
        if (Open.Answer != QMessageBox::NoButton)
            Expected << QStringLiteral("白板内容已修改，是否保存？");
        if (Open.Opened)
            Expected << QStringLiteral("file dialog");
        EXPECT_EQ(Seen, Expected) << "the question comes before the file is asked for";
        EXPECT_EQ(Board->FileName(), Open.Opened ? Other : Own);
        EXPECT_EQ(Board->PageCount(), Open.Opened ? 2 : 1);
        // An opened board is unmodified, while a cancelled open keeps the drawn stroke and stays
        // modified.
        EXPECT_EQ(Board->Modified(), !Open.Opened);
        // After Yes the board's own file holds the stroke; in the other rows its page stays empty.
        EXPECT_EQ(TWBFile::ReadBoardFile(Own)->GetPage(0)->GetMetas()->Count(), Open.SavedMetas);
        EndModalActions();
    }
}

TEST_F(BoardFrmTest, DraggingThePanelsCaptionDocksItAtEitherSideWithTheBarsBesideIt)
{
    Board->showNormal();
    Board->setGeometry(100, 50, 1000, 700);
    ASSERT_TRUE(WaitFor([&] { return Board->geometry() == QRect(100, 50, 1000, 700); }));
    Board->ToggleResource();
    // Looks up the panel's caption bar by its object name.
    auto* Caption = Board->findChild<QToolBar*>(QStringLiteral("dkpResourceCaption"));
    ASSERT_NE(Caption, nullptr);
    // Presses at the caption's centre and releases at a board point mapped back into caption
    // coordinates, with no move events in between.
    const auto Drag = [&](QPoint AToInBoard) {
        const QPointF From = Caption->rect().center();
        const QPointF FromGlobal = Caption->mapToGlobal(From);
        QMouseEvent Press(QEvent::MouseButtonPress, From, FromGlobal, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(Caption, &Press);
        const QPointF ToGlobal = Board->mapToGlobal(QPointF(AToInBoard));
        QMouseEvent Release(QEvent::MouseButtonRelease, Caption->mapFromGlobal(ToGlobal), ToGlobal,
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Caption, &Release);
    };
    const auto [Left, Right] = std::pair(Board->ToolBars[0], Board->ToolBars[1]);
    struct TStep {
        const char* name;
        QPoint To;
        Qt::DockWidgetArea Area;
    };
    // Steps run in order: dock right at x 800 of the 1000-wide board, then release on the
    // caption's own centre, which must not move it, then dock left at x 200.
    const TStep Steps[] = {
        {"dropped on the right half", {800, 300}, Qt::RightDockWidgetArea},
        {"a click stays where it is", {-1, -1}, Qt::RightDockWidgetArea},
        {"dropped on the left half", {200, 600}, Qt::LeftDockWidgetArea},
    };
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.name);
        // A negative x marks the click step: the release goes to the caption's own centre, mapped
        // into board coordinates.
        Drag(Step.To.x() < 0 ? Caption->mapTo(Board.get(), Caption->rect().center()) : Step.To);
        EXPECT_EQ(Board->ResourceArea(), Step.Area);
        const bool AtRight = Step.Area == Qt::RightDockWidgetArea;
        const QRect Panel = Board->dkpResource->geometry();
        const QRect Canvas = Board->Canvas->geometry();
        EXPECT_EQ(Panel.width(), TBoardForm::ResourceWidth);
        // QRect::right() is inclusive, so a panel docked right ends at width - 1, which is 999 on
        // this 1000-wide board.
        EXPECT_EQ(AtRight ? Panel.right() : Panel.left(), AtRight ? Board->width() - 1 : 0);
        EXPECT_TRUE(AtRight ? Canvas.right() < Panel.left() : Canvas.left() > Panel.right());
        // The bars stand at the canvas's edges, clear of the panel.
        EXPECT_EQ(Left->x(), 100 + Canvas.left());
        // The board's left edge is at x = 100, so the right bar's right edge falls one past
        // Canvas.right() in board coordinates.
        EXPECT_EQ(Right->x(), 100 + Canvas.right() + 1 - Right->width());
    }
}
