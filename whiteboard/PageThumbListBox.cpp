/*
 * Keeps page pictures keyed by page serial in TPageThumbList, with a hash index rebuilt on demand,
 * and shows them in a list box with one row per page. Painting only draws the stored bitmap. When
 * a thumb is missing, dirty or the wrong size, painting starts the single-shot timer instead.
 * RenderThumbs then renders one visible row per shot and restarts the timer. PageContentChanged
 * marks a page dirty and resets its row height. PageIndexChanged drops stale thumbs when the first
 * page's serial changes, then updates the row count and scrolls to the current page.
 */
#include "PageThumbListBox.h"

#include "QVStrfn.h"
#include "VeloraConsts.h"
#include "WBController.h"
#include "WBFile.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QShowEvent>
#include <QTimer>

#include <cmath>

void TPageThumb::Render(TWBPage* APage, int AWidth, int AHeight, TGPColor ABgColor)
{
    // A fresh 32-bit bitmap of exactly the requested size is made on every render.
    Bitmap.New(AWidth, AHeight, 32);
    APage->DrawThumbnail(&Bitmap, ABgColor);
    Dirty = false;
}

TPageThumb* TPageThumbList::FindThumb(const TWBPage* APage) const
{
    // The whole index is rebuilt in one pass; QHash::value then returns null for a page without a
    // thumb.
    if (FIndex.size() != Count()) {
        FIndex.clear();
        for (int I = 0; I < Count(); ++I)
            FIndex.insert(GetItem(I)->PageSerial, GetItem(I));
    }
    return FIndex.value(APage->GetSerial());
}

TPageThumb* TPageThumbList::GetThumb(const TWBPage* APage)
{
    if (TPageThumb* Thumb = FindThumb(APage))
        return Thumb;
    auto* Thumb = new TPageThumb;
    Thumb->PageSerial = APage->GetSerial();
    Add(Thumb);
    // The index is kept in step with the list, so the next FindThumb sees matching counts and
    // skips the rebuild.
    FIndex.insert(Thumb->PageSerial, Thumb);
    return Thumb;
}

void TPageThumbList::Purge(const TWBFile* ADocument)
{
    // Collects the serials of every page now in the document.
    QSet<quint64> Serials;
    for (int I = 0; I < ADocument->GetPages()->Count(); ++I)
        Serials.insert(ADocument->GetPage(I)->GetSerial());
    // Walks backwards so that Delete(I) does not shift the items still to be visited.
    for (int I = Count() - 1; I >= 0; --I)
        if (!Serials.contains(GetItem(I)->PageSerial)) {
            // Removed from the index together with the list, keeping both sizes equal.
            FIndex.remove(GetItem(I)->PageSerial);
            Delete(I);
        }
}

TPageThumbListBox::TPageThumbListBox(QWidget* AParent, TWBController* AController)
    : TBaseDrawListBox(AParent), ThumbFont(font()), FController(AController), FRenderTimer(new QTimer(this))
{
    // Tracking sends mouseMoveEvent without a pressed button, which the hover frame relies on.
    viewport()->setMouseTracking(true);
    // Single shot: each shot renders at most one picture, and RenderThumbs starts the timer again
    // while more are due.
    FRenderTimer->setSingleShot(true);
    connect(FRenderTimer, &QTimer::timeout, this, &TPageThumbListBox::RenderThumbs);
    SetRowCount(Document()->GetPages()->Count());
    viewport()->update();
}

TPageThumbListBox::~TPageThumbListBox() = default;

TWBFile* TPageThumbListBox::Document() const
{
    return FController->GetWBFile();
}

void TPageThumbListBox::PageIndexChanged()
{
    const quint64 FirstPage = Document()->GetPage(0)->GetSerial();
    if (FirstPage != FFirstPageSerial) {
        // Another document: nothing of the one before counts any more.
        FFirstPageSerial = FirstPage;
        Thumbs.Purge(Document());
        // Every row height is recomputed, since the new document's pages have other extents.
        InvalidateRowHeights();
    }
    SetRowCount(Document()->GetPages()->Count());
    viewport()->update();
    MakeRowVisible(FController->GetPageIndex());
    viewport()->update();
}

void TPageThumbListBox::showEvent(QShowEvent* AEvent)
{
    TBaseDrawListBox::showEvent(AEvent);
    // Pages turned while the panel was closed: a hidden list has no height to scroll in.
    MakeRowVisible(FController->GetPageIndex());
}

void TPageThumbListBox::PageContentChanged(TWBPage* APage)
{
    Thumbs.GetThumb(APage)->Dirty = true;
    // Its row's height follows the page's extent. It is mostly the page on show that changes.
    const int Current = FController->GetPageIndex();
    // When the changed page is the current one, its index is used without searching; otherwise
    // IndexOf scans the pages.
    InvalidateRowHeights(Document()->GetPage(Current) == APage ? Current
                                                               : Document()->GetPages()->IndexOf(APage));
    // The new picture waits ContentRenderInterval (250 ms), so continuous drawing renders at most
    // four times a second.
    ScheduleRender(ContentRenderInterval);
}

void TPageThumbListBox::ScheduleRender(int AInterval)
{
    // A running timer is never restarted, so a stroke being drawn cannot hold the pictures back.
    if (!FRenderTimer->isActive())
        FRenderTimer->start(AInterval);
}

void TPageThumbListBox::RenderThumbs()
{
    const QRect Client = viewport()->rect();
    // RowAtPos is negative when no row is at the top edge, and then the loop does not run.
    const int First = RowAtPos(0, 0);
    for (int I = std::max(First, 0); First >= 0 && I < GetRowCount(); ++I) {
        const QRect Row = RowRect(I).adjusted(-2, 0, 2, 0);
        // Stops at the first row below the viewport, so only rows on show are rendered.
        if (Row.top() > Client.bottom())
            break;
        const QRect T = ThumbRect(Row);
        // Skips rows too small for a picture, such as the zero-height rows DoQueryRowHeight gives
        // a narrow list.
        if (Row.height() < 1 || T.width() < 1 || T.height() < 1)
            continue;
        TWBPage* Page = Document()->GetPage(I);
        TPageThumb* Thumb = Thumbs.GetThumb(Page);
        const bool Due =
            Thumb->Dirty || Thumb->Bitmap.GetWidth() != T.width() || Thumb->Bitmap.GetHeight() != T.height();
        // The board's worker draws that page now: its picture waits.
        if (Due && FController->PageDrawing(Page)) {
            // The page is retried in 250 ms, and continue still lets other visible rows render
            // now.
            ScheduleRender(ContentRenderInterval);
            continue;
        }
        if (Due) {
            Thumb->Render(Page, T.width(), T.height(), FController->GetBgColor());
            viewport()->update(Row);
            // The others on the next turn of the event loop.
            ScheduleRender(0);
            // Returns after one render, so the event loop runs between pictures.
            return;
        }
    }
}

int TPageThumbListBox::DoQueryRowHeight(int ARow)
{
    const int ClientWidth = viewport()->width();
    // Below 17 pixels the picture width, 16 less, would be under 1.
    if (ClientWidth < 17)
        return 0;
    const TGPRectF Extent = Document()->GetPage(ARow)->GetExtent();
    // A zero-width extent would divide by zero, so the row gets no height.
    if (Extent.Width == 0)
        return 0;
    // A page extent of 800 by 600 in a 216-wide viewport gives 600 × 200 / 800 = 150, plus 32
    // makes 182. ThumbRect then leaves a 200 by 150 picture, with 8 + 24 pixels above and below.
    return int(std::nearbyint(double(Extent.Height) * (ClientWidth - 16) / Extent.Width)) + 32;
}

void TPageThumbListBox::DoPaintRow(QPainter& g, int ARow, const QRect& ARowRect)
{
    TBaseDrawListBox::DoPaintRow(g, ARow, ARowRect);
    g.save();
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect T = ThumbRect(ARowRect);
    const TPageThumb* Thumb = Thumbs.FindThumb(Document()->GetPage(ARow));
    // A picture of an older size is scaled into the rectangle, smoothed by the render hint set
    // above.
    if (Thumb && !Thumb->Bitmap.IsEmpty())
        g.drawImage(T, *const_cast<TQVBitmap&>(Thumb->Bitmap).GPBitmap());
    if (!Thumb || Thumb->Dirty || Thumb->Bitmap.GetWidth() != T.width() ||
        Thumb->Bitmap.GetHeight() != T.height())
        ScheduleRender(Thumb && !Thumb->Bitmap.IsEmpty() && Thumb->Dirty ? ContentRenderInterval : 0);
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setPen(Qt::black);
    g.setBrush(Qt::NoBrush);
    g.drawRect(T.adjusted(0, 0, -1, -1));

    // The number occupies the row's bottom 24 pixels, the band that ThumbRect leaves below the
    // picture.
    const QRect Number(ARowRect.x() + 8, ARowRect.bottom() + 1 - 24, ARowRect.width() - 16, 24);
    g.setFont(ThumbFont);
    g.drawText(Number, Qt::AlignCenter,
               TQVStrfn::FormatOne(AppStr().GetPageNumFmt(), u'd', QString::number(ARow + 1)));

    const QRect Frame = ARowRect.adjusted(4, 4, -4, -2);
    // The current page's blue frame takes precedence over the hover frame.
    if (ARow == FController->GetPageIndex()) {
        g.setPen(QPen(QColor(0, 0, 255), 2));
        g.drawRect(Frame);
    } else if (ARow == HoverIndex) {
        g.setPen(QPen(Qt::black, 1, Qt::DashLine));
        g.drawRect(Frame.adjusted(0, 0, -1, -1));
    }
    g.restore();
}

void TPageThumbListBox::DoMouseLeave()
{
    // −1 matches no row, so the repaint removes the dashed frame.
    HoverIndex = -1;
    viewport()->update();
}

void TPageThumbListBox::mousePressEvent(QMouseEvent* AEvent)
{
    TBaseDrawListBox::mousePressEvent(AEvent);
    const QPoint Point = AEvent->position().toPoint();
    const int Row = RowAtPos(Point.x(), Point.y());
    // A click outside every row gives a negative row and is ignored.
    if (Row >= 0) {
        FController->SetPageIndex(Row);
        viewport()->update();
    }
}

void TPageThumbListBox::mouseMoveEvent(QMouseEvent* AEvent)
{
    TBaseDrawListBox::mouseMoveEvent(AEvent);
    const QPoint Point = AEvent->position().toPoint();
    // Off any row this is −1, and the dashed frame disappears on the repaint.
    HoverIndex = RowAtPos(Point.x(), Point.y());
    viewport()->update();
}
