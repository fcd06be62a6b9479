/*
 * Tests TBaseDrawListBox, a list whose row heights come from OnQueryRowHeight and whose rows are
 * painted through callbacks. TListFixture serves those heights from its Heights list and counts
 * each request in Asked. It also records the client rectangle, the painted rows with their
 * rectangles, and the From and To range reported after painting. The tests cover scroll range,
 * painting, hit-testing, MakeRowVisible, wheel scrolling and how often heights are asked for.
 */
#include "BaseDrawListBox.h"

#include "TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A list box of given row heights in a parent of the given client size, recording what it paints.
struct TListFixture {
    TListFixture(const QList<int>& AHeights, int AWidth, int AHeight)
    {
        // The parent owns the box and deletes it with the fixture.
        Box = new TBaseDrawListBox(&Parent);
        Box->setGeometry(0, 0, AWidth, AHeight);
        Parent.show(); // a shown control has laid out its viewport
        Heights = AHeights;
        // Rows outside Heights get 0 from value(), so a stale row count reads as zero height
        // rather than failing.
        Box->OnQueryRowHeight = [this](TBaseDrawListBox*, int ARow, int& AHeight) {
            AHeight = Heights.value(ARow);
            ++Asked;
        };
        Box->OnBeforePaintRows = [this](TBaseDrawListBox*, QPainter&, const QRect& AClient) {
            Client = AClient;
        };
        Box->OnPaintRow = [this](TBaseDrawListBox*, QPainter&, int ARow, const QRect& ARect) {
            Painted.append(ARow);
            Rects.append(ARect);
        };
        Box->OnAfterPaintRows = [this](TBaseDrawListBox*, QPainter&, const QRect&, int AFrom, int ATo) {
            From = AFrom;
            To = ATo;
        };
        // Set last, so that every handler is in place when the box asks for heights.
        Box->SetRowCount(int(AHeights.size()));
    }

    void Paint()
    {
        Painted.clear();
        Rects.clear();
        // -2 is never reported by the box, so it shows whether OnAfterPaintRows ran; empty lists
        // report -1.
        From = To = -2;
        // grab() renders the viewport at once, running the paint handlers synchronously.
        Box->viewport()->grab();
    }

    int Pos() const { return Box->verticalScrollBar()->value(); }

    QWidget Parent;
    TBaseDrawListBox* Box;
    QList<int> Heights;
    int Asked = 0; // heights asked for so far
    QRect Client;
    QList<int> Painted;
    QList<QRect> Rects;
    int From = -2, To = -2;
};

class BaseDrawListBoxTest : public ::testing::Test {
protected:
    void SetUp() override { TestApplication("offscreen"); }
};

TEST_F(BaseDrawListBoxTest, RowsOfHeights20And0And30InA40PixelControl)
{
    TListFixture List({20, 0, 30}, 100, 40);
    EXPECT_TRUE(List.Box->ScrollBarVisible());
    // Qt's maximum is the last position: 50 pixels of rows less a page of 40.
    EXPECT_EQ(List.Box->verticalScrollBar()->maximum(), 10);
    EXPECT_EQ(List.Box->verticalScrollBar()->pageStep(), 40);
    EXPECT_EQ(List.Box->TotalRowHeight(), 50);

    List.Paint();
    const int Width = List.Box->viewport()->width();
    EXPECT_EQ(List.Client, QRect(0, 0, Width, 40));
    // Row 1 has height 0, so it is never painted, yet the reported range 0..2 spans it.
    EXPECT_EQ(List.Painted, (QList<int>{0, 2}));
    EXPECT_EQ(List.Rects, (QList<QRect>{{0, 0, Width, 20}, {0, 20, Width, 30}}));
    EXPECT_EQ(List.From, 0);
    EXPECT_EQ(List.To, 2);

    List.Box->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    List.Paint();
    // At maximum (10) the last row starts at 20 - 10 = 10.
    EXPECT_EQ(List.Rects.last(), QRect(0, 10, Width, 30)); // the last row wholly visible
    // RowRect uses the viewport's scrolled coordinates but is inset by 2 on each side, unlike the
    // painted rectangle.
    EXPECT_EQ(List.Box->RowRect(2), QRect(2, 10, Width - 4, 30));
}

TEST_F(BaseDrawListBoxTest, NoRowsPaintsOnlyTheFrameSteps)
{
    TListFixture List({}, 100, 40);
    List.Paint();
    EXPECT_TRUE(List.Painted.isEmpty());
    EXPECT_EQ(List.From, -1);
    EXPECT_EQ(List.To, -1);
    EXPECT_FALSE(List.Box->ScrollBarVisible());
}

TEST_F(BaseDrawListBoxTest, RowsFillingTheHeightExactlyNeedNoScrollBar)
{
    TListFixture List({20, 20}, 100, 40);
    EXPECT_FALSE(List.Box->ScrollBarVisible());
    // Appended before SetRowCount, since the new count makes the box ask for row 2; 41 pixels then
    // need a scroll bar.
    List.Heights.append(1);
    List.Box->SetRowCount(3);
    EXPECT_TRUE(List.Box->ScrollBarVisible());
}

struct TPosCase {
    int X, Y, Expected;
};

TEST_F(BaseDrawListBoxTest, RowAtPos)
{
    TListFixture List({20, 0, 30}, 100, 60);
    const int Width = List.Box->viewport()->width();
    const TPosCase Cases[] = {
        {0, 0, 0},      {Width - 1, 19, 0}, {5, 20, 2},
        {5, 49, 2},     {5, 50, -1}, // the first pixel below the last row
        {Width, 5, -1},              // the client width is outside
        {-1, 5, -1},
    };
    for (const TPosCase& Case : Cases)
        EXPECT_EQ(List.Box->RowAtPos(Case.X, Case.Y), Case.Expected) << Case.X << "," << Case.Y;
    // Row 3 does not exist; out-of-range rows give an empty rectangle.
    EXPECT_EQ(List.Box->RowRect(3), QRect(0, 0, 0, 0));
    EXPECT_EQ(List.Box->RowRect(-1), QRect(0, 0, 0, 0));
}

struct TVisibleCase {
    const char* Name;
    int Row;
    int StartPos;
    int ExpectedPos;
};

TEST_F(BaseDrawListBoxTest, MakeRowVisible)
{
    // In a control 100 high: rows 0-9 of 20 (0..200), row 10 of 130 (200..330, taller than the control),
    // 11 of 30 (330..360), 12 of 25 (360..385), 13 of 99 (385..484), 14 of 50 (484..534); the range ends at
    // 434.
    QList<int> Heights(10, 20);
    Heights << 130 << 30 << 25 << 99 << 50;
    // Below the view a row is brought to the bottom edge: row 5 (100..120) gives 120 - 100 = 20
    // and row 11 gives 360 - 100 = 260.
    const TVisibleCase Cases[] = {
        {"visible row", 1, 0, 0},
        {"row below", 5, 0, 20},
        {"row further below", 11, 0, 260},
        {"row above", 2, 100, 0}, // the first step from the top
        {"taller than the control", 10, 0, 200},
        {"fits between two steps", 13, 0, 385},
        {"last row", 14, 0, 434}, // the end of the range
        {"outside the rows", 20, 60, 60},
    };
    for (const TVisibleCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TListFixture List(Heights, 100, 100);
        List.Box->verticalScrollBar()->setValue(Case.StartPos);
        List.Box->MakeRowVisible(Case.Row);
        EXPECT_EQ(List.Pos(), Case.ExpectedPos);
    }
}

TEST_F(BaseDrawListBoxTest, MakeRowVisibleEndsInAControlOfHeightZero)
{
    TListFixture List({20, 20, 20}, 100, 0);
    List.Box->MakeRowVisible(2);
    // With no height to show, the position is the row's top: 20 + 20 = 40.
    EXPECT_EQ(List.Pos(), 40);
}

void Wheel(TBaseDrawListBox* ABox, int ADelta)
{
    // Only the angle delta is set; a notch is 120 and the pixel delta stays empty.
    QWheelEvent Event(QPointF(5, 5), ABox->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, ADelta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ABox->viewport(), &Event);
}

TEST_F(BaseDrawListBoxTest, WheelScrollsALinePerNotchAndAddsUpSmallDeltas)
{
    TListFixture List(QList<int>(10, 30), 100, 100);
    // One notch down scrolls one 20-pixel line.
    Wheel(List.Box, -120);
    EXPECT_EQ(List.Pos(), 20);
    // Three deltas of -40 add up to one notch: 20 more, giving 40.
    for (int I = 0; I < 3; ++I)
        Wheel(List.Box, -40);
    EXPECT_EQ(List.Pos(), 40);
    Wheel(List.Box, -60);
    Wheel(List.Box, 60); // a turn back starts afresh
    EXPECT_EQ(List.Pos(), 40);
    // Two notches up would reach -0 but clamp at 0, and a further notch at the top stays there.
    Wheel(List.Box, 240);
    EXPECT_EQ(List.Pos(), 0);
    Wheel(List.Box, 120);
    EXPECT_EQ(List.Pos(), 0);
}

TEST_F(BaseDrawListBoxTest, SameRowCountTouchesNothing)
{
    TListFixture List({20, 20, 20}, 100, 40);
    List.Box->verticalScrollBar()->setValue(15);
    // Heights totalling 30 would fit in 40, so a refresh would hide the bar and reset the
    // position.
    List.Heights = {10, 10, 10}; // would hide the scroll bar if it were refreshed
    List.Box->SetRowCount(3);
    EXPECT_TRUE(List.Box->ScrollBarVisible());
    EXPECT_EQ(List.Pos(), 15);
}

} // namespace

// Each height is asked for once: however long the list, finding, painting, hit-testing and scrolling to a
// row ask for none again, until heights are said to have changed (from that row on) or the width changes.
TEST_F(BaseDrawListBoxTest, HeightsAreAskedOnceAndAgainOnlyWhereTheyChanged)
{
    // Rows 30 high except row 5 at 0, so the total is 19999 × 30 = 599970.
    constexpr int Rows = 20000;
    QList<int> Heights(Rows, 30);
    Heights[5] = 0;
    TListFixture List(Heights, 100, 100);
    ASSERT_EQ(List.Box->TotalRowHeight(), (Rows - 1) * 30);
    // Returns how many heights were asked for while the step ran.
    const auto AskedBy = [&List](const std::function<void()>& AStep) {
        const int Before = List.Asked;
        AStep();
        return List.Asked - Before;
    };
    const struct {
        const char* name;
        std::function<void()> Step;
    } Steps[] = {
        {"scroll to the last row", [&] { List.Box->MakeRowVisible(Rows - 1); }},
        {"paint", [&] { List.Paint(); }},
        {"row rectangles",
         [&] {
             for (int I = 0; I < Rows; I += 97)
                 EXPECT_EQ(List.Box->RowRect(I).height(), I == 5 ? 0 : 30);
         }},
        {"rows at points", [&] { EXPECT_EQ(List.Box->RowAtPos(5, 45), Rows - 2); }},
        {"a click",
         [&] {
             QMouseEvent Press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(List.Box->viewport(), &Press);
         }},
    };
    for (const auto& Step : Steps)
        EXPECT_EQ(AskedBy(Step.Step), 0) << Step.name;
    // The last paint shows the final four rows, the top one only partly.
    EXPECT_EQ(List.Painted, (QList<int>{Rows - 4, Rows - 3, Rows - 2, Rows - 1}));

    List.Heights[Rows - 10] = 50;
    // Invalidation is lazy: heights are only asked for again when a total or a position needs
    // them.
    EXPECT_EQ(AskedBy([&] { List.Box->InvalidateRowHeights(Rows - 10); }), 0) << "asked when needed";
    // Rows from Rows - 10 to the end are asked again: 10 heights, and the total grows by 50 - 30 =
    // 20.
    EXPECT_EQ(AskedBy([&] { EXPECT_EQ(List.Box->TotalRowHeight(), (Rows - 1) * 30 + 20); }), 10);
    EXPECT_EQ(AskedBy([&] {
                  List.Heights.append(40);
                  List.Box->SetRowCount(Rows + 1);
              }),
              1)
        << "an added row";
    EXPECT_EQ(AskedBy([&] {
                  // A new width makes every height stale, so all Rows + 1 are asked again.
                  List.Box->setFixedWidth(80);
                  List.Box->TotalRowHeight();
              }),
              Rows + 1)
        << "another width";
}
