#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QRect>

#include <functional>
#include <vector>

class QPainter;

// A custom control with a hint, as the system's controls publish it.
class TWideCustomControl : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ GetHint WRITE SetHint)

public:
    explicit TWideCustomControl(QWidget* AParent = nullptr) : QAbstractScrollArea(AParent) {}

    QString GetHint() const { return toolTip(); }
    void SetHint(const QString& AValue) { setToolTip(AValue); }
};

enum TBorderStyle { bsNone, bsSingle };

class TBaseDrawListBox;
using TBeforePaintRowsEvent =
    std::function<void(TBaseDrawListBox* ASender, QPainter& g, const QRect& AClientRect)>;
using TPaintRowEvent =
    std::function<void(TBaseDrawListBox* ASender, QPainter& g, int ARow, const QRect& ARowRect)>;
using TAfterPaintRowsEvent = std::function<void(TBaseDrawListBox* ASender, QPainter& g,
                                                const QRect& AClientRect, int AFromRow, int AToRow)>;
using TQueryRowHeightEvent = std::function<void(TBaseDrawListBox* ASender, int ARow, int& ARowHeight)>;

// A vertical list whose rows, each of its own height, are painted entirely by its user. It scrolls in
// pixels, by lines of 20 pixels or by pages, follows the wheel, and keeps no selection.
//
// A row's height is asked for once and kept, with the tops of the rows, until the row count or the width
// changes or InvalidateRowHeights says that heights changed: finding, painting or hit-testing a row then
// costs no more in a list of a million rows than in one of ten.
class TBaseDrawListBox : public TWideCustomControl {
    Q_OBJECT
    Q_PROPERTY(QColor Color READ GetColor WRITE SetColor)
    Q_PROPERTY(int DefaulRowHeight READ GetDefaulRowHeight WRITE SetDefaulRowHeight)
    Q_PROPERTY(int RowCount READ GetRowCount WRITE SetRowCount)

public:
    static constexpr int LineHeight = 20;

    explicit TBaseDrawListBox(QWidget* AParent = nullptr);

    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle AValue);
    QColor GetColor() const;
    void SetColor(const QColor& AValue);
    // The height of a row that no handler sizes.
    int GetDefaulRowHeight() const { return FDefaulRowHeight; }
    void SetDefaulRowHeight(int AValue)
    {
        FDefaulRowHeight = AValue;
        InvalidateRowHeights();
    }
    int GetRowCount() const { return FRowCount; }
    // A new count refreshes the scroll bar and repaints; the same count does nothing.
    void SetRowCount(int AValue);
    bool MouseIn() const { return FMouseIn; }
    bool ScrollBarVisible() const { return FScrollBarVisible; }

    int TotalRowHeight();
    // The heights of the rows from ARow on may have changed; they are asked for again when next needed.
    void InvalidateRowHeights(int ARow = 0);
    // The row under a client point, or -1.
    int RowAtPos(int AX, int AY);
    // In client coordinates, 2 pixels in from either side; empty for an index outside the rows.
    QRect RowRect(int ARow);
    // Scrolls so that the row lies wholly inside, at the first line step from the top where it does; a
    // row that fits at no line step gets its top at the top (as far as the range allows).
    void MakeRowVisible(int ARow);
    // Brings the scroll bar up to date with the rows and the height, and repaints.
    void UpdateScrollBar();

    TAfterPaintRowsEvent OnAfterPaintRows;
    TBeforePaintRowsEvent OnBeforePaintRows;
    TPaintRowEvent OnPaintRow;
    TQueryRowHeightEvent OnQueryRowHeight;

protected:
    virtual void DoAfterPaintRows(QPainter& g, const QRect& AClientRect, int AFromRow, int AToRow);
    virtual void DoBeforePaintRows(QPainter& g, const QRect& AClientRect);
    virtual void DoPaintRow(QPainter& g, int ARow, const QRect& ARowRect);
    virtual int DoQueryRowHeight(int ARow);
    virtual void DoMouseEnter() {}
    virtual void DoMouseLeave() {}

    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void wheelEvent(QWheelEvent* AEvent) override;
    void enterEvent(QEnterEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;

private:
    int ScrollPos() const;
    // The top of a row without scrolling; that of the row past the last is the content's height.
    qint64 RowTop(int ARow);
    // The first row whose bottom lies below AY (content pixels), or the row count.
    int FirstRowEndingAfter(qint64 AY);
    // Brings the kept tops up to date with the rows and the width.
    void MeasureRows();

    TBorderStyle FBorderStyle = bsNone;
    int FDefaulRowHeight = 20;
    int FRowCount = 0;
    bool FMouseIn = false;
    bool FScrollBarVisible = false;
    bool FUpdatingScrollBar = false;
    int FWheelDelta = 0; // wheel units not yet scrolled
    // FRowTops[I] is the top of row I and FRowTops[RowCount] the content's height, valid up to row
    // FMeasuredRows, for a viewport FMeasuredWidth wide.
    std::vector<qint64> FRowTops{0};
    int FMeasuredRows = 0;
    int FMeasuredWidth = -1;
};
