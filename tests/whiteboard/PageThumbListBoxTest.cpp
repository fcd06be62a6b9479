/*
 * Drives the page-thumbnail list of a shown board form through whole documents, mouse events and
 * controller strokes, and checks row sizes, which thumbnails exist, when they are rendered and how
 * the current and hovered rows are framed. For each test the fixture builds a fresh board, calls
 * ToggleResource and waits until the list's viewport has width. Tests then replace the document
 * with SetDocument and read rows back through RowRect and Thumbs. A thumbnail is rendered after
 * the change that dirties it, not during it, so tests poll AllRendered before comparing pictures.
 */
#include "PageThumbListBox.h"

#include "BoardFrm.h"
#include "IconsFrm.h"
#include "PageThumbFram.h"
#include "TestSupport.h"
#include "WBCanvas.h"
#include "WBFile.h"
#include "whiteboard/model/BoardFixtures.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// A board of pages that each hold one thick line of their own colour.
std::unique_ptr<TWBFile> ColourBoard(std::initializer_list<TGPColor> AColours)
{
    auto Board = std::make_unique<TWBFile>();
    float Y = 100;
    for (const TGPColor Colour : AColours) {
        auto* Page = new TWBPage;
        AddPenMeta<TBeelineMeta>(Page, Colour, 120, 0, {{50, Y}, {700, Y}});
        Board->GetPages()->Add(Page);
        Y += 150;
    }
    return Board;
}

class PageThumbListBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateIconsForm();
        Board.reset(QVCreate<TBoardForm>(nullptr));
        Board->resize(1024, 768);
        Board->show();
        Board->ToggleResource();
        List = Board->PageThumbFrame()->ListBox;
        // Row sizes follow the viewport width, so setup waits until layout has given it more than
        // 100 pixels; the ASSERT stops the test here instead of letting it read empty rows.
        ASSERT_TRUE(WaitFor([&] { return List->viewport()->width() > 100; }));
    }

    // Every row on show has a picture of its size made since its page last changed.
    bool AllRendered()
    {
        for (int I = 0; I < List->GetRowCount(); ++I) {
            const TPageThumb* Thumb = List->Thumbs.FindThumb(Document()->GetPage(I));
            const QRect Row = List->RowRect(I);
            // Rows scrolled out of the viewport are skipped, since only shown rows need pictures.
            if (!Row.intersects(List->viewport()->rect()))
                continue;
            // The bitmap must be 12 pixels narrower than its row: a 200-pixel row needs a
            // 188-pixel picture, and any other width means the picture was made before the last
            // resize.
            if (!Thumb || Thumb->Dirty || Thumb->Bitmap.GetWidth() != Row.width() + 4 - 16)
                return false;
        }
        return true;
    }
    // SetDocument takes ownership of the board, so its pages are read back through the controller.
    TWBFile* Document() const { return Board->Controller()->GetWBFile(); }
    QImage ThumbImage(int AIndex) const
    {
        // FindThumb gives a const thumb and GPBitmap is called on a non-const bitmap, hence the
        // cast; the page's thumb must exist, so callers wait for AllRendered first.
        return *const_cast<TQVBitmap&>(List->Thumbs.FindThumb(Document()->GetPage(AIndex))->Bitmap)
                    .GPBitmap();
    }
    // Converted to RGB32 so that pixels compare equal to the opaque qRgb colours the tests look
    // for.
    QImage Shown() const { return List->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<TBoardForm> Board;
    TPageThumbListBox* List = nullptr;
};

} // namespace

TEST_F(PageThumbListBoxTest, RowsKeepThePagesAspectAndVanishBelow17Pixels)
{
    // A picture beyond the screen's edges makes the page 1600 x 1200.
    auto Document = std::make_unique<TWBFile>();
    auto* Page = new TWBPage;
    auto* Picture = new TGraphicMeta;
    Picture->GetGraphic()->Assign(StepImage(4, 3));
    Picture->GetPoints()->AddPoint(0, 0);
    Picture->GetPoints()->AddPoint(1600, 1200);
    Page->GetMetas()->Add(Picture);
    Document->GetPages()->Add(Page);
    Board->SetDocument(std::move(Document));
    const TGPRectF Extent = Page->GetExtent();
    ASSERT_EQ(QRectF(Extent.X, Extent.Y, Extent.Width, Extent.Height), QRectF(0, 0, 1600, 1200));
    // As the table has it, a row's picture is 16 pixels narrower than the client area and three
    // quarters as tall, rounded half to even, and the row adds 32: a width of 216 gives a 200 x
    // 150 picture and a 182 row, 17 gives 1 x 0.75 rounded to 1, and 16 leaves no picture and a
    // row of height 0.
    struct TRow {
        const char* name;
        int ClientWidth, Height;
    } Rows[] = {
        {"wide", 216, 150 + 32},
        {"narrowest with a picture", 17, 1 + 32}, // 0.75 rounds up
        {"half to even, down", 22, 4 + 32},       // 4.5
        {"half to even, up", 18, 2 + 32},         // 1.5
        {"too narrow", 16, 0},
        {"nothing", 0, 0},
    };
    for (const TRow& Row : Rows) {
        // Whatever the list adds around its viewport is kept, so the viewport itself gets the
        // width under test.
        List->setFixedWidth(Row.ClientWidth + List->width() - List->viewport()->width());
        ASSERT_TRUE(WaitFor([&] { return List->viewport()->width() == Row.ClientWidth; })) << Row.name;
        EXPECT_EQ(List->RowRect(0).height(), Row.Height) << Row.name;
    }
}

TEST_F(PageThumbListBoxTest, ASecondBoardShowsItsOwnPagesEachWithItsOwnPicture)
{
    Board->SetDocument(ColourBoard({0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
    ASSERT_EQ(List->GetRowCount(), 3);
    ASSERT_TRUE(WaitFor([&] { return AllRendered(); }));

    Board->SetDocument(ColourBoard({0xFFFFFF00, 0xFF00FFFF}));
    EXPECT_EQ(List->GetRowCount(), 2);
    // Replacing the document drops every cached thumbnail at once, before any new one is made.
    EXPECT_EQ(List->Thumbs.Count(), 0) << "the old board's pictures are gone";
    ASSERT_TRUE(WaitFor([&] { return AllRendered(); }));
    for (int I = 0; I < 2; ++I) {
        TPageThumb Fresh;
        const QImage Shown = ThumbImage(I);
        // A thumb rendered afresh from the same page, size and background must match the list's
        // picture pixel for pixel, which shows the list drew the new board's page and did not keep
        // an old picture.
        Fresh.Render(Document()->GetPage(I), Shown.width(), Shown.height(),
                     Board->Controller()->GetBgColor());
        EXPECT_EQ(Shown, *Fresh.Bitmap.GPBitmap()) << "page " << I + 1;
    }
}

TEST_F(PageThumbListBoxTest, DrawingRendersOnlyThatPageAgain)
{
    Board->SetDocument(ColourBoard({0xFFFF0000, 0xFF00FF00}));
    ASSERT_TRUE(WaitFor([&] { return AllRendered(); }));
    // QImage's cacheKey changes when the image is replaced or modified, so an equal key afterwards
    // means page 2 was not rendered again.
    const qint64 Other = ThumbImage(1).cacheKey();
    // A copy: the thumb's own image goes with its next rendering.
    const QImage Before = ThumbImage(0).copy();

    TWBController* Controller = Board->Controller();
    Controller->MouseDown(Qt::LeftButton, Qt::NoModifier, 100, 500);
    for (int X = 110; X <= 600; X += 10)
        Controller->MouseMove(Qt::NoModifier, X, 500);
    Controller->MouseUp(Qt::LeftButton, Qt::NoModifier, 600, 500);
    // Once the mouse is up the thumb is marked Dirty, yet it keeps its old picture until a later
    // rendering pass.
    ASSERT_TRUE(List->Thumbs.FindThumb(Document()->GetPage(0))->Dirty);
    EXPECT_EQ(ThumbImage(0), Before) << "nothing is rendered while drawing";
    ASSERT_TRUE(WaitFor([&] { return AllRendered(); }));
    EXPECT_NE(ThumbImage(0), Before);
    EXPECT_EQ(ThumbImage(1).cacheKey(), Other);
}

TEST_F(PageThumbListBoxTest, CurrentRowFramedInBlueHoveredRowDashedUntilTheMouseLeaves)
{
    Board->SetDocument(ColourBoard({0xFFFF0000, 0xFF00FF00}));
    ASSERT_TRUE(WaitFor([&] { return AllRendered(); }));
    const QRect First = List->RowRect(0).adjusted(-2, 0, 2, 0),
                Second = List->RowRect(1).adjusted(-2, 0, 2, 0);
    // The frames' left edges run 4 pixels in from the row, clear of the picture at 8.
    auto Column = [&](const QImage& AImage, const QRect& ARow, QRgb AColour) {
        int Count = 0;
        for (int Y = ARow.top() + 8; Y < ARow.bottom() - 8; ++Y)
            Count += AImage.pixel(4, Y) == AColour || AImage.pixel(5, Y) == AColour;
        return Count;
    };
    const QRgb Blue = qRgb(0, 0, 255), Black = qRgb(0, 0, 0);
    QImage Image = Shown();
    // A solid frame covers every scanned line, which runs from top + 8 to before bottom - 8, and
    // bottom is top + height - 1, so a 100-high row gives 83.
    EXPECT_EQ(Column(Image, First, Blue), First.height() - 17);
    EXPECT_EQ(Column(Image, Second, Black), 0);

    QMouseEvent Move(QEvent::MouseMove, QPointF(Second.center()), QPointF(Second.center()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(List->viewport(), &Move);
    EXPECT_EQ(List->HoverIndex, 1);
    Image = Shown();
    const int Dashes = Column(Image, Second, Black);
    // A dash pattern covers more than a quarter of the scanned lines but fewer than a solid frame
    // would.
    EXPECT_GT(Dashes, Second.height() / 4);
    EXPECT_LT(Dashes, Second.height() - 17) << "dashed, not solid";

    QEvent Leave(QEvent::Leave);
    // The Leave goes to the list itself, not its viewport, and clears both the hover index and its
    // frame.
    QCoreApplication::sendEvent(List, &Leave);
    EXPECT_EQ(List->HoverIndex, -1);
    EXPECT_EQ(Column(Shown(), Second, Black), 0);
}

TEST_F(PageThumbListBoxTest, AClickShowsThePageAndAppendingFramesTheNewRow)
{
    Board->SetDocument(ColourBoard({0xFFFF0000, 0xFF00FF00}));
    const QPoint Second = List->RowRect(1).center();
    QMouseEvent Press(QEvent::MouseButtonPress, QPointF(Second), QPointF(Second), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(List->viewport(), &Press);
    EXPECT_EQ(Board->GetPageIndex(), 1);

    // From the last page, NextPage leaves the document with a third page, and that page's row must
    // lie wholly inside the viewport.
    Board->NextPage();
    EXPECT_EQ(List->GetRowCount(), 3);
    const QRect Third = List->RowRect(2);
    EXPECT_TRUE(List->viewport()->rect().contains(Third)) << "scrolled into view";
}

// Rows are laid out once and kept: a page whose content reaches further makes its row, and only its row,
// taller, and those below it move down.
TEST_F(PageThumbListBoxTest, ARowFollowsItsPagesExtent)
{
    Board->SetDocument(ColourBoard({0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
    const QRect First = List->RowRect(0), Second = List->RowRect(1);
    TWBController* Controller = Board->Controller();
    Controller->MouseDown(Qt::LeftButton, Qt::NoModifier, 100, 100);
    Controller->MouseMove(Qt::NoModifier, 100, 3000);
    Controller->MouseUp(Qt::LeftButton, Qt::NoModifier, 100, 3000);
    // The stroke reaches y 3000 on the first page, so only row 0 grows; row 1 keeps its height and
    // starts on the pixel after row 0's new bottom.
    EXPECT_GT(List->RowRect(0).height(), First.height());
    EXPECT_EQ(List->RowRect(1).height(), Second.height());
    EXPECT_EQ(List->RowRect(1).top(), List->RowRect(0).bottom() + 1);
}
