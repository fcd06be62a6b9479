/*
 * Implements the owner-drawn list. Row heights come from DoQueryRowHeight and are summed into a
 * kept vector of row tops, which MeasureRows brings up to date before any lookup, hit test or
 * paint reads it. UpdateScrollBar turns the total height into the scroll bar's range and shows or
 * hides the bar. ScrollPos reads the bar's value only while the bar is shown, so a client y is
 * always the content y less that position. Painting hands each visible row to DoPaintRow between
 * the before and after hooks, and the wheel scrolls through the bar's single-step action.
 */
#include "BaseDrawListBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

TBaseDrawListBox::TBaseDrawListBox(QWidget* AParent) : TWideCustomControl(AParent)
{
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The wheel scrolls by the bar's single step, so each notch moves LineHeight pixels.
    verticalScrollBar()->setSingleStep(LineHeight);
    // Not a tab stop; a click gives it the focus.
    setFocusPolicy(Qt::ClickFocus);
}

void TBaseDrawListBox::SetBorderStyle(TBorderStyle AValue)
{
    if (AValue == FBorderStyle)
        return;
    FBorderStyle = AValue;
    setFrameStyle(AValue == bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

QColor TBaseDrawListBox::GetColor() const
{
    return viewport()->palette().color(QPalette::Base);
}

void TBaseDrawListBox::SetColor(const QColor& AValue)
{
    QPalette Palette = viewport()->palette();
    Palette.setColor(QPalette::Base, AValue);
    viewport()->setPalette(Palette);
}

void TBaseDrawListBox::SetRowCount(int AValue)
{
    if (AValue == FRowCount)
        return;
    // Rows that stay keep their heights.
    FMeasuredRows = std::min(FMeasuredRows, std::max(std::min(FRowCount, AValue), 0));
    // The line above keeps measured only the rows below both the old and the new count. With 100
    // rows measured and a new count of 40, 40 are kept. Growing from 40 to 60 keeps all 40, and
    // only the 20 new rows are asked for.
    FRowCount = AValue;
    // Without a parent the bar is left alone; resizeEvent also calls UpdateScrollBar.
    if (parentWidget())
        UpdateScrollBar();
}

int TBaseDrawListBox::TotalRowHeight()
{
    // The top of the row past the last is the content's height. It is a qint64 so a long list does
    // not overflow, and it is capped at the int maximum because the bar's range is an int.
    return int(std::min<qint64>(RowTop(std::max(FRowCount, 0)), std::numeric_limits<int>::max()));
}

void TBaseDrawListBox::InvalidateRowHeights(int ARow)
{
    // This can only lower the measured count. An ARow past it changes nothing, and a negative ARow
    // drops every height. Rows above ARow keep their tops, since a top depends only on the rows
    // above it.
    FMeasuredRows = std::clamp(ARow, 0, FMeasuredRows);
}

void TBaseDrawListBox::MeasureRows()
{
    const int Width = viewport()->width();
    // A new width drops every height, since a handler may size rows by the viewport's width.
    if (Width != FMeasuredWidth) {
        FMeasuredWidth = Width;
        FMeasuredRows = 0;
    }
    const int Count = std::max(FRowCount, 0);
    // The size check also catches a count that shrank, where the vector still has the old length.
    if (FMeasuredRows == Count && FRowTops.size() == size_t(Count) + 1)
        return;
    // Resizing keeps the tops already measured, and FRowTops[0] stays 0.
    FRowTops.resize(size_t(Count) + 1);
    // Each top is the one before plus that row's height: heights 20, 30 and 25 give tops 0, 20, 50
    // and 75.
    for (int I = FMeasuredRows; I < Count; ++I)
        FRowTops[size_t(I) + 1] = FRowTops[size_t(I)] + DoQueryRowHeight(I);
    FMeasuredRows = Count;
}

qint64 TBaseDrawListBox::RowTop(int ARow)
{
    MeasureRows();
    // The index is clamped to 0 through the row count, so RowTop(-1) is 0 and any index past the
    // end gives the content's height.
    return FRowTops[size_t(std::clamp(ARow, 0, std::max(FRowCount, 0)))];
}

int TBaseDrawListBox::FirstRowEndingAfter(qint64 AY)
{
    // Binary search over the bottoms. With tops 0, 20, 50, 75, AY 20 gives row 1, because row 0
    // ends at 20, which is not after 20; any AY of 75 or more gives 3, the row count.
    MeasureRows();
    // Row I ends at FRowTops[I + 1].
    return int(std::upper_bound(FRowTops.begin() + 1, FRowTops.end(), AY) - (FRowTops.begin() + 1));
}

int TBaseDrawListBox::RowAtPos(int AX, int AY)
{
    // The hit test covers the full width, including the 2-pixel margins that RowRect leaves out.
    if (AX < 0 || AX >= viewport()->width())
        return -1;
    const qint64 Y = qint64(AY) + ScrollPos();
    if (Y < 0)
        return -1;
    const int Row = FirstRowEndingAfter(Y);
    // A result equal to the row count means the point lies below the last row.
    return Row < FRowCount ? Row : -1;
}

QRect TBaseDrawListBox::RowRect(int ARow)
{
    if (ARow < 0 || ARow >= FRowCount)
        return QRect(0, 0, 0, 0);
    // The height is the difference of two kept tops. The y is negative for a row scrolled above
    // the view and can pass the client height for one below it.
    return QRect(2, int(RowTop(ARow) - ScrollPos()), viewport()->width() - 4,
                 int(RowTop(ARow + 1) - RowTop(ARow)));
}

void TBaseDrawListBox::MakeRowVisible(int ARow)
{
    // The range must be current before its maximum bounds the new position.
    UpdateScrollBar();
    const QRect Rect = RowRect(ARow);
    const int ClientHeight = viewport()->height();
    if (Rect.y() >= 0 && Rect.y() + Rect.height() <= ClientHeight)
        return;
    // Computed rather than stepped: stepping a line at a time never ends for a row that fits at no step.
    const int Top = int(std::min<qint64>(RowTop(ARow), std::numeric_limits<int>::max()));
    const int Max = FScrollBarVisible ? verticalScrollBar()->maximum() : 0;
    const auto Fits = [&](int APos) { return Top - APos >= 0 && Top - APos + Rect.height() <= ClientHeight; };
    // The first line step at which the bottom is inside, or the end of the range.
    const int BottomIn = std::max(0, Top + Rect.height() - ClientHeight);
    // The bottom-in position is rounded up to a line step and capped by the range. With Top 130,
    // row height 30 and client height 100, BottomIn is 60 and Pos is 60, which places the row at
    // 70..100.
    int Pos = std::min((BottomIn + LineHeight - 1) / LineHeight * LineHeight, Max);
    // Rounding can push a tall row's top above the view. With Top 130, height 95 and client 100,
    // BottomIn 125 rounds to 140 and the top would sit at -10, so Pos becomes 130.
    if (!Fits(Pos))
        Pos = std::min(Top, Max);
    verticalScrollBar()->setValue(Pos);
}

void TBaseDrawListBox::UpdateScrollBar()
{
    // Showing or hiding the bar resizes the viewport, which comes back here; row heights may follow the
    // width, so one more pass settles it.
    if (FUpdatingScrollBar)
        return;
    // The flag is set before the policy change, so the resize that change causes returns early
    // from the nested call.
    FUpdatingScrollBar = true;
    // A second pass runs only when showing or hiding the bar changed the viewport's width, which
    // makes MeasureRows measure every row again.
    for (int Pass = 0; Pass < 2; ++Pass) {
        const int Width = viewport()->width();
        const int Total = TotalRowHeight();
        const int ClientHeight = viewport()->height();
        // With a total of 500 and a client height of 100, the range is 0..400 and the page is 100.
        // A hidden bar keeps its old range, but ScrollPos then reads 0.
        FScrollBarVisible = Total > ClientHeight;
        if (FScrollBarVisible) {
            // Qt's maximum is the last position: the content's height less the page.
            verticalScrollBar()->setRange(0, Total - ClientHeight);
            verticalScrollBar()->setPageStep(ClientHeight);
        }
        setVerticalScrollBarPolicy(FScrollBarVisible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        if (viewport()->width() == Width)
            break;
    }
    FUpdatingScrollBar = false;
    viewport()->update();
}

void TBaseDrawListBox::DoAfterPaintRows(QPainter& g, const QRect& AClientRect, int AFromRow, int AToRow)
{
    if (OnAfterPaintRows)
        OnAfterPaintRows(this, g, AClientRect, AFromRow, AToRow);
}

void TBaseDrawListBox::DoBeforePaintRows(QPainter& g, const QRect& AClientRect)
{
    if (OnBeforePaintRows)
        OnBeforePaintRows(this, g, AClientRect);
}

void TBaseDrawListBox::DoPaintRow(QPainter& g, int ARow, const QRect& ARowRect)
{
    if (OnPaintRow)
        OnPaintRow(this, g, ARow, ARowRect);
}

int TBaseDrawListBox::DoQueryRowHeight(int ARow)
{
    // The handler receives the default height and may change it; without a handler every row gets
    // the default.
    int Height = FDefaulRowHeight;
    if (OnQueryRowHeight)
        OnQueryRowHeight(this, ARow, Height);
    return Height;
}

void TBaseDrawListBox::paintEvent(QPaintEvent*)
{
    QPainter g(viewport());
    const QRect Client(0, 0, viewport()->width(), viewport()->height());
    DoBeforePaintRows(g, Client);
    // Both stay -1 when no row is painted, for example with no rows or an empty client area.
    int First = -1, Last = -1;
    const qint64 Scroll = ScrollPos();
    // Rows wholly above the client area are passed over; the first one reaching it (its bottom at 0 or
    // lower) is painted.
    for (int I = FirstRowEndingAfter(Scroll - 1); I < FRowCount; ++I) {
        // FRowTops is read directly because FirstRowEndingAfter has just measured the rows.
        const qint64 Y = FRowTops[size_t(I)] - Scroll;
        const int Height = int(FRowTops[size_t(I) + 1] - FRowTops[size_t(I)]);
        // Rows are in order, so once one starts below the client area, every later one does too.
        if (Y > Client.height())
            break;
        // Rows of zero or negative height are not painted and do not count toward First and Last.
        if (Height >= 1 && Client.width() >= 1) {
            DoPaintRow(g, I, QRect(0, int(Y), Client.width(), Height));
            if (First < 0)
                First = I;
            Last = I;
        }
    }
    DoAfterPaintRows(g, Client, First, Last);
}

void TBaseDrawListBox::resizeEvent(QResizeEvent* AEvent)
{
    TWideCustomControl::resizeEvent(AEvent);
    // A new size can change the width, which UpdateScrollBar passes on to MeasureRows.
    UpdateScrollBar();
}

void TBaseDrawListBox::mousePressEvent(QMouseEvent* AEvent)
{
    TWideCustomControl::mousePressEvent(AEvent);
    AEvent->accept();
    setFocus(Qt::MouseFocusReason);
    if (AEvent->button() == Qt::LeftButton || AEvent->button() == Qt::MiddleButton ||
        AEvent->button() == Qt::RightButton)
        UpdateScrollBar();
}

void TBaseDrawListBox::wheelEvent(QWheelEvent* AEvent)
{
    AEvent->accept();
    // The event is accepted even without a bar, so the wheel never scrolls a parent.
    if (!FScrollBarVisible)
        return;
    // One line per notch of 120; touchpads send many small deltas that add up to notches.
    const int Delta = AEvent->angleDelta().y();
    if (Delta == 0)
        return;
    // Turning the other way drops the part of a notch left over: +60 then -30 leaves -30, not +30.
    if ((Delta > 0) != (FWheelDelta > 0))
        FWheelDelta = 0;
    FWheelDelta += Delta;
    // A positive delta moves toward the top; +250 scrolls two lines and keeps 10.
    for (; FWheelDelta >= 120; FWheelDelta -= 120)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    for (; FWheelDelta <= -120; FWheelDelta += 120)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void TBaseDrawListBox::enterEvent(QEnterEvent* AEvent)
{
    TWideCustomControl::enterEvent(AEvent);
    FMouseIn = true;
    DoMouseEnter();
}

void TBaseDrawListBox::leaveEvent(QEvent* AEvent)
{
    TWideCustomControl::leaveEvent(AEvent);
    FMouseIn = false;
    DoMouseLeave();
}

int TBaseDrawListBox::ScrollPos() const
{
    // Without a bar the view sits at the top, whatever value the bar last held.
    return FScrollBarVisible ? verticalScrollBar()->value() : 0;
}
