#include "BoardFrm.h"
#include "BoardToolBarFrm.h"
#include "FileSystemFram.h"
#include "HttpTestServer.h"
#include "IconsFrm.h"
#include "MainFrm.h"
#include "PageThumbFram.h"
#include "PageThumbListBox.h"
#include "ThumbListView.h"
#include "VeloraAppObj.h"
#include "WBCanvas.h"
#include "WBFile.h"
#include "WebPicturesFetch.h"
#include "WebPicturesFram.h"
#include "WebPicturesMgrFram.h"
#include "FileTestSupport.h"
#include "X11XTest.h"
#include "XTestSupport.h"
#include "XdndTestSupport.h"
#include "foundation/ModalTestSupport.h"
#include "shell/ServiceTestSupport.h"
#include "whiteboard/PaneFixtures.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

// Counts the presses and releases a widget gets.
class TButtonSpy : public QObject {
public:
    explicit TButtonSpy(QWidget* AWidget) { AWidget->installEventFilter(this); }
    int Presses = 0;
    int Releases = 0;

protected:
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        Presses += AEvent->type() == QEvent::MouseButtonPress;
        Releases += AEvent->type() == QEvent::MouseButtonRelease;
        return false;
    }
};

// Presses the left button at the point of the widget. The window manager may keep the very first press
// on a window it has just shown for itself; the press is then made again.
void XTestPress(QWidget* AWidget, QPoint APoint, const TButtonSpy& ASpy)
{
    for (int Attempt = 0; Attempt < 3; ++Attempt) {
        TX11XTest::MoveTo(RootPosition(AWidget, APoint));
        SyncWithServer();
        TX11XTest::Press(1);
        SyncWithServer();
        if (WaitFor([&] { return ASpy.Presses > 0; }, 3000))
            return;
        TX11XTest::Release(1);
        SyncWithServer();
    }
}

// A left click at the middle of the widget; true when the widget saw it.
bool XTestClickSeen(QWidget* AWidget)
{
    const TButtonSpy Spy(AWidget);
    XTestPress(AWidget, AWidget->rect().center(), Spy);
    TX11XTest::Release(1);
    SyncWithServer();
    return Spy.Presses == 1 && WaitFor([&] { return Spy.Releases == 1; });
}

// A left-button drag through the points of the widget; true when the widget saw all of it.
bool XTestDrag(QWidget* AWidget, std::initializer_list<QPoint> APoints)
{
    const TButtonSpy Spy(AWidget);
    XTestPress(AWidget, *APoints.begin(), Spy);
    for (const QPoint Point : APoints) {
        TX11XTest::MoveTo(RootPosition(AWidget, Point));
        // The widget sees every step.
        SyncWithServer();
    }
    TX11XTest::Release(1);
    SyncWithServer();
    return Spy.Presses == 1 && WaitFor([&] { return Spy.Releases == 1; });
}

class BoardFrmX11Test : public ::testing::Test {
protected:
    void SetUp() override { CreateIconsForm(); }
    void TearDown() override { EndModalActions(); }

    // A board of our own, shown and active.
    std::unique_ptr<TBoardForm> ShownBoard()
    {
        std::unique_ptr<TBoardForm> Board(QVCreate<TBoardForm>(nullptr));
        EXPECT_TRUE(WaitShown(Board.get()));
        Board->activateWindow();
        EXPECT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == quint32(Board->winId()); }));
        // Maximized as far as both the server and Qt know, so that input lands where the test aims.
        const QRect Work = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(WaitFor([&] {
            return RootPosition(Board.get(), {0, 0}) == Work.topLeft() && Board->geometry() == Work;
        }));
        EXPECT_TRUE(WaitForWindowManager());
        return Board;
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(BoardFrmX11Test, TheBoardSectorOpensTheBoardFullScreenWithBarsAtItsEdgesThatTakeNoFocus)
{
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    ASSERT_TRUE(WaitShown(Ring.get()));
    ASSERT_TRUE(WaitForWindowManager());
    TX11XTest::Click(RootPosition(Ring.get(), Ring->Sector(mbiBoard).IconCenter));
    ASSERT_TRUE(WaitFor([&] {
        return qobject_cast<TBoardForm*>(Ring->BoardWindow()) &&
               qobject_cast<TBoardForm*>(Ring->BoardWindow())->isVisible();
    }));
    TBoardForm* Board = qobject_cast<TBoardForm*>(Ring->BoardWindow());
    const quint32 BoardId = quint32(Board->winId());
    const QRect Work = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(WaitFor([&] {
        return RootPosition(Board, {0, 0}) == Work.topLeft() && Board->size() == Work.size();
    })) << "maximized without a frame";
    ASSERT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == BoardId; }));

    auto [Left, Right] = std::pair(Board->ToolBars[0], Board->ToolBars[1]);
    const int Top = Work.top() + (Work.height() - TBoardToolBarForm::BarHeight) / 2;
    EXPECT_TRUE(WaitFor([&] {
        return RootPosition(Left, {0, 0}) == QPoint(Work.left(), Top) &&
               RootPosition(Right, {0, 0}) == QPoint(Work.right() + 1 - Right->width(), Top);
    }));
    // The bars are shown once the board is on the screen, and the window manager stacks them after that.
    EXPECT_TRUE(WaitFor([&] {
        return TX11fn::IsWindowVisible(quint32(Left->winId())) && TX11fn::IsWindowVisible(quint32(Right->winId())) &&
               StackedOver(quint32(Left->winId()), BoardId) && StackedOver(quint32(Right->winId()), BoardId);
    }));

    // A click on a bar works and leaves the board active.
    EXPECT_TRUE(XTestClickSeen(Right->tbToolBar->widgetForAction(Right->acPageDown)));
    EXPECT_TRUE(WaitFor([&] { return Board->PageCount() == 2; }));
    SyncWithServer();
    EXPECT_TRUE(WaitForWindowManager());
    EXPECT_EQ(TX11fn::ActiveWindow(), BoardId);

    // Once open, the sector brings the same board back to the front.
    Ring->ClickButtonAt(Ring->Sector(mbiBoard).IconCenter);
    SyncWithServer();
    EXPECT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == BoardId; }));
    EXPECT_EQ(qobject_cast<TBoardForm*>(Ring->BoardWindow()), Board);

    // The board in front is the ring's target: its pen and eraser sectors act on the canvas.
    ASSERT_TRUE(WaitFor([&] { return VeloraApp().TargetKind == tkBoard; }));
    TX11XTest::Click(RootPosition(Ring.get(), Ring->Sector(mbiPen1).IconCenter));
    EXPECT_TRUE(WaitFor([&] {
        return Board->Controller()->GetTool() == wtPaiPen && Board->Controller()->GetPenColor() == 0xFFFF0000;
    }));
    TX11XTest::Click(RootPosition(Ring.get(), Ring->Sector(mbiEraser).IconCenter));
    EXPECT_TRUE(WaitFor([&] { return Board->Controller()->GetTool() == wtEraser; }));
    EXPECT_TRUE(WaitForWindowManager());
    EXPECT_EQ(TX11fn::ActiveWindow(), BoardId);

    // The appended page is a change to the board: closing asks first.
    WhenModal<QMessageBox>([](QMessageBox* ABox) { ABox->button(QMessageBox::No)->click(); });
    Board->close();
    EXPECT_TRUE(WaitFor([&] { return !Ring->BoardWindow(); })) << "the closed board is freed";
}

TEST_F(BoardFrmX11Test, ADragOnTheCanvasDrawsAndDelRemovesASelectedPicture)
{
    const auto Board = ShownBoard();
    TWBPage* Page = Board->Controller()->GetWBFile()->GetPage(0);
    ASSERT_TRUE(XTestDrag(Board->Canvas, {{300, 300}, {350, 320}, {420, 360}, {500, 380}}));
    ASSERT_TRUE(WaitFor([&] { return Page->GetMetas()->Count() == 1; }));

    QImage Picture(60, 40, QImage::Format_RGB32);
    Picture.fill(Qt::red);
    const QString Name = FDir.filePath("red.png");
    ASSERT_TRUE(Picture.save(Name));
    Board->InsertFiles({Name}, QPoint(700, 300));
    ASSERT_EQ(Page->GetMetas()->Count(), 2);
    // The select tool is on after the insertion: a click on the picture, off its centre handle, selects it.
    TX11XTest::MoveTo(RootPosition(Board->Canvas, {690, 290}));
    SyncWithServer();
    TX11XTest::Click(RootPosition(Board->Canvas, {685, 290}));
    ASSERT_TRUE(WaitFor([&] { return Board->Controller()->HasSelection(); }));
    XTestKey(0xFFFF); // Delete
    EXPECT_TRUE(WaitFor([&] { return Page->GetMetas()->Count() == 1; }));
    EXPECT_FALSE(Board->Controller()->HasSelection());
}

TEST_F(BoardFrmX11Test, ASavedBoardReopensWithTheSamePixels)
{
    const QString Name = FDir.filePath("lesson.bod");
    QImage Saved;
    {
        const auto Board = ShownBoard();
        ASSERT_TRUE(XTestDrag(Board->Canvas, {{200, 200}, {260, 240}, {400, 250}}));
        Board->NextPage();
        ASSERT_TRUE(XTestDrag(Board->Canvas, {{500, 300}, {520, 420}}));
        Board->FirstPage();
        ASSERT_TRUE(
            WaitFor([&] { return Board->Controller()->GetWBFile()->GetPage(1)->GetMetas()->Count() == 1; }));
        Board->SaveFile(Name);
        EXPECT_FALSE(Board->Modified());
        Saved = Board->Canvas->grab().toImage();
        EXPECT_TRUE(Board->close()) << "nothing unsaved, nothing asked";
    }
    const auto Board = ShownBoard();
    ASSERT_TRUE(Board->OpenFile(Name));
    EXPECT_EQ(Board->PageCount(), 2);
    EXPECT_EQ(Board->FileName(), Name);
    EXPECT_EQ(Board->Canvas->grab().toImage(), Saved);
}

TEST_F(BoardFrmX11Test, ADoubleClickedLocalPictureArmsThePictureToolAndADragOnTheCanvasPlacesIt)
{
    for (const char* File : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(WritePicture(FDir.filePath(QLatin1String(File)), QSize(30, 20), Qt::green));
    const auto Board = ShownBoard();
    Board->ShowResourcePane(brpFileSystem);
    Board->ToggleResource();
    TFileSystemFrame* Pane = Board->FileSystemFrame();
    ASSERT_TRUE(Pane);
    Pane->SetSelectedFolder(FDir.path());
    TThumbListView* View = Pane->lvFiles;
    // The last of a row of three.
    const QModelIndex Item = View->model()->index(2, 0);
    ASSERT_TRUE(WaitFor([&] {
        return View->isVisible() && View->viewport()->rect().contains(View->visualRect(Item).center());
    })) << "the pane fills the shown panel";
    ASSERT_TRUE(WaitFor([&] { return Board->Canvas->x() >= TBoardForm::ResourceWidth; }));
    const QPoint Centre = RootPosition(View->viewport(), View->visualRect(Item).center());
    ASSERT_FALSE(Board->ToolBars[0]->frameGeometry().contains(Centre));
    TX11XTest::Click(Centre);
    TX11XTest::Click(Centre);
    SyncWithServer();
    ASSERT_TRUE(WaitFor([&] { return Board->Controller()->GetTool() == wtGraphic; }));
    EXPECT_EQ(Board->Controller()->GetPicFile(), FDir.filePath("c.png"));

    const TMetaList* Metas = Board->Controller()->GetWBFile()->GetPage(0)->GetMetas();
    ASSERT_EQ(Metas->Count(), 0);
    ASSERT_TRUE(XTestDrag(Board->Canvas, {{300, 300}, {340, 330}, {400, 380}}));
    EXPECT_TRUE(WaitFor([&] { return Metas->Count() == 1; }));
}

// Dropped from a file manager, a picture of 16 bits a channel comes in as itself, not as a file icon, and a
// phone photo stands upright by its EXIF orientation.
TEST_F(BoardFrmX11Test, PicturesDroppedFromAFileManagerComeInAsThemselvesAndUpright)
{
    const QString Deep = FDir.filePath("deep.png");
    ASSERT_TRUE(WriteFile(Deep, StreamedPng(90, 70, 16, 2, QByteArray("\xFF\xFF\xA5\xA5\0\0", 6))));
    // Stored 16 x 8, red at the left; upright 8 x 16, red on top.
    const QString Photo = FDir.filePath("photo.jpg");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELORA_FIXTURES "/QVBitmap/ExifRotated.jpg"), Photo));
    const auto Board = ShownBoard();
    const TMetaList* Metas = Board->Controller()->GetWBFile()->GetPage(0)->GetMetas();
    const quint32 Window = quint32(Board->winId());
    // Nothing is to be told: a message would say a picture was refused. It is closed, not waited on.
    QString Told;
    QTimer Closer;
    QObject::connect(&Closer, &QTimer::timeout, [&] {
        if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Told = Box->text();
            Box->close();
        }
    });
    Closer.start(50);
    ASSERT_TRUE(TXdndSource::Drop(Window, RootPosition(Board->Canvas, {300, 300}), {Deep}));
    ASSERT_TRUE(TXdndSource::Drop(Window, RootPosition(Board->Canvas, {700, 300}), {Photo}));
    ASSERT_TRUE(WaitFor([&] { return Metas->Count() == 2; }));
    const TQVBitmap* Inserted = static_cast<TGraphicMeta*>(Metas->GetItem(0))->GetGraphic();
    EXPECT_EQ(QSize(Inserted->GetWidth(), Inserted->GetHeight()), QSize(90, 70));
    const TQVBitmap* Upright = static_cast<TGraphicMeta*>(Metas->GetItem(1))->GetGraphic();
    EXPECT_EQ(QSize(Upright->GetWidth(), Upright->GetHeight()), QSize(8, 16));
    // What the screen shows: orange where the first was dropped, red above blue where the photo was.
    SyncWithServer();
    ASSERT_TRUE(WaitFor([&] {
        return NearColour(ServerPixel(Window, RootPosition(Board->Canvas, {300, 300})), qRgb(255, 165, 0));
    }));
    EXPECT_GT(qRed(ServerPixel(Window, RootPosition(Board->Canvas, {700, 296}))), 200);
    EXPECT_GT(qBlue(ServerPixel(Window, RootPosition(Board->Canvas, {700, 304}))), 200);
    EXPECT_TRUE(Told.isEmpty()) << qPrintable(Told);
}

TEST_F(BoardFrmX11Test, TheWebPicturePaneListsThePicturesOfTheServersCatalogue)
{
    const QString Source = FDir.filePath("p.png");
    ASSERT_TRUE(WritePicture(Source, QSize(6, 4)));
    const QByteArray Picture = ReadFile(Source);
    THttpTestServer Server([&](const THttpTestRequest& ARequest) {
        THttpTestReply Reply;
        if (ARequest.Target == "/webpics.json")
            Reply.Body = QStringLiteral(R"([{"ClassName":"TWebPictureType","_type":"动物","boardlist":[)"
                                        R"({"boardid":7,"boardtype":"png","boardnm":"cat.png",)"
                                        R"("boardPath":"%1/pics/7.png","boardcreattm":"","boardsize":%2}]}])")
                             .arg(Server.Url())
                             .arg(Picture.size())
                             .toUtf8();
        else if (ARequest.Target == "/pics/7.png")
            Reply.Body = Picture;
        else
            Reply.Status = 404;
        return Reply;
    });
    SetServiceSetting("ServiceUrl", Server.Url() + u'/');
    auto Board = ShownBoard();
    Board->ShowResourcePane(brpWebPictures);
    Board->ToggleResource();
    TWebPicturesMgrFrame* Pane = Board->WebPicturesFrame();
    ASSERT_TRUE(Pane);
    ASSERT_TRUE(WaitFor(
        [&] { return Pane->GetFrames().size() == 1 && Pane->GetFrames()[0]->GetFiles().size() == 1; }));
    const TWebPicturesFrame* Animals = Pane->GetFrames()[0];
    EXPECT_EQ(Animals->lvFiles->model()->index(0, 0).data().toString(), QStringLiteral("cat.png"));
    EXPECT_TRUE(WaitFor([&] { return Animals->lvFiles->isVisible() && Pane->width() > 0; }));
    EXPECT_FALSE(Board->FileSystemFrame()) << "a pane is made only when first shown";
    Board.reset();
    WebPicturesPool().waitForDone();
}

TEST_F(BoardFrmX11Test, EveryVisibleBarButtonShowsWholeInsideItsBar)
{
    const auto Board = ShownBoard();
    for (TBoardToolBarForm* Bar : Board->ToolBars) {
        SCOPED_TRACE(Bar->objectName().toStdString());
        ASSERT_TRUE(WaitFor([&] { return Bar->isVisible() && TX11fn::IsWindowVisible(quint32(Bar->winId())); }));
        QList<QRect> Buttons;
        for (QAction* Action : Bar->tbToolBar->actions()) {
            if (!Action->isVisible())
                continue;
            SCOPED_TRACE(Action->text().toStdString());
            QWidget* Button = Bar->tbToolBar->widgetForAction(Action);
            ASSERT_NE(Button, nullptr);
            EXPECT_TRUE(Button->isVisible()) << "not moved into an overflow menu";
            const QRect InBar(Button->mapTo(Bar, QPoint(0, 0)), Button->size());
            EXPECT_TRUE(Bar->rect().contains(InBar)) << "inside " << Bar->rect().height() << " pixels";
            EXPECT_GE(InBar.width(), 40);
            EXPECT_GE(InBar.height(), 40);
            for (const QRect& Other : Buttons)
                EXPECT_FALSE(Other.intersects(InBar));
            Buttons.append(InBar);
        }
        EXPECT_EQ(Buttons.size(), 7);
        const auto* Overflow = Bar->tbToolBar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(!Overflow || !Overflow->isVisible());
    }
}

TEST_F(BoardFrmX11Test, TheThumbnailPanelOpensAtTheCurrentPageWithTheLeftBarBesideIt)
{
    const auto Board = ShownBoard();
    while (Board->GetPageIndex() < 33)
        Board->NextPage();
    TBoardToolBarForm* Left = Board->ToolBars[0];
    Left->acResource->trigger();
    TPageThumbListBox* List = Board->PageThumbFrame()->ListBox;
    ASSERT_TRUE(WaitFor([&] { return List->isVisible() && List->viewport()->height() > 100; }));
    EXPECT_TRUE(List->viewport()->rect().contains(List->RowRect(33))) << List->RowRect(33).y();

    // The bar stands at the canvas's left edge, beside the panel, not over its list.
    const QRect Panel(RootPosition(Board->dkpResource, {0, 0}), Board->dkpResource->size());
    EXPECT_TRUE(WaitFor([&] { return RootPosition(Left, {0, 0}).x() == RootPosition(Board->Canvas, {0, 0}).x(); }));
    EXPECT_GE(Board->Canvas->x(), TBoardForm::ResourceWidth);
    EXPECT_FALSE(QRect(RootPosition(Left, {0, 0}), Left->size()).intersects(Panel));

    // Closed, the panel leaves the bar at the board's edge again.
    Left->acResource->trigger();
    EXPECT_TRUE(WaitFor([&] { return RootPosition(Left, {0, 0}).x() == RootPosition(Board.get(), {0, 0}).x(); }));
}
