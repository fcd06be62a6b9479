#pragma once

#include "BaseDrawListBox.h"
#include "GPTypes.h"
#include "QVBitmap.h"
#include "QVXmlPersistent.h"

#include <QHash>

class QTimer;
class TWBController;
class TWBFile;
class TWBPage;

// The rendered picture of one page, found by the page's serial number.
class TPageThumb : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TPageThumb)

public:
    // A new bitmap of that size with the whole page drawn over ABgColor; no longer dirty.
    void Render(TWBPage* APage, int AWidth, int AHeight, TGPColor ABgColor);

    // The page changed since the bitmap was made (or no bitmap was made yet).
    bool Dirty = true;
    quint64 PageSerial = 0;
    TQVBitmap Bitmap;
};

// The thumbs of the pages on show; never stored.
class TPageThumbList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TPageThumbList)

public:
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TPageThumb; }
    TPageThumb* GetItem(int AIndex) const { return static_cast<TPageThumb*>(Items(AIndex)); }

    // The page's thumb, made (dirty, without a picture) when it has none.
    TPageThumb* GetThumb(const TWBPage* APage);
    // The page's thumb or null.
    TPageThumb* FindThumb(const TWBPage* APage) const;
    // Drops the thumbs of pages that are not in the document, such as those of a board opened before.
    void Purge(const TWBFile* ADocument);

private:
    // The thumbs by their pages' serial numbers, so that a board of many pages finds each at once. The
    // list changes through GetThumb and Purge; should it change otherwise, a count that no longer
    // matches makes the index again.
    mutable QHash<quint64, TPageThumb*> FIndex;
};

// The page-thumbnail list: one row per page of the board, its picture scaled to the row's width, its
// number under it, the current page framed in blue and the row under the mouse in a dashed line. A click
// shows the page on the board.
//
// Pictures are made outside painting, by a timer, one at a time so that the board answers between them:
// right away for a page without a picture of the row's size, and at most four times a second for a page
// that is being drawn on. Painting shows the last picture, scaled when its size no longer fits. Only the
// rows on show are laid out, painted and given pictures, so a board of many pages costs no more here.
class TPageThumbListBox : public TBaseDrawListBox {
    Q_OBJECT

public:
    // Shows the canvas's document; whoever listens to the canvas's page events passes them on.
    TPageThumbListBox(QWidget* AParent, TWBController* AController);
    ~TPageThumbListBox() override;

    static constexpr int ContentRenderInterval = 250;

    // The row count follows the document; the current page's row is scrolled into view.
    void PageIndexChanged();
    // The page's picture is made again, not at once but with the next renders.
    void PageContentChanged(TWBPage* APage);
    // Makes a picture that a row on show needs (painting never does), and comes again while more do.
    void RenderThumbs();

    int HoverIndex = -1;
    QFont ThumbFont;
    TPageThumbList Thumbs;
    TWBController* FController;

protected:
    int DoQueryRowHeight(int ARow) override;
    void DoPaintRow(QPainter& g, int ARow, const QRect& ARowRect) override;
    void DoMouseLeave() override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    // The rectangle of the row's picture.
    static QRect ThumbRect(const QRect& ARowRect) { return ARowRect.adjusted(8, 8, -8, -24); }
    TWBFile* Document() const;
    void ScheduleRender(int AInterval);

    QTimer* FRenderTimer;
    // The first page of the document on show: another one is another document.
    quint64 FFirstPageSerial = 0;
};
