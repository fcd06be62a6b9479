#pragma once

#include "WBController.h"

#include <QImage>
#include <QPoint>
#include <QRect>

// The committed objects of a page drawn once into transparent layers and put on the buffer as images, so
// that painting while a stroke is drawn or a picture is dragged costs the same however full the page is.
class TWBController::TPageLayers {
public:
    // The page changed: the layers are drawn again when next needed.
    void Clear();
    // The dragged object is back among the others.
    void EndDrag();

    // APage's objects into ARect of the painter's device (client pixels, the page at its offset).
    void DrawPage(QPainter& APainter, const QRect& ARect, TWBPage* APage);
    // The same with AMoving drawn as it is now, between the objects under it and those over it.
    void DrawPageMoving(QPainter& APainter, const QRect& ARect, TWBPage* APage, TWBMeta* AMoving);

    // AMeta alone, as the page would draw it last, on a graphics translated to the page.
    static void DrawMeta(TGPGraphics& AGraphics, TWBMeta* AMeta);

private:
    // What a layer was drawn for; anything else draws it again.
    struct TKey {
        const TWBPage* Page = nullptr;
        QPointF Offset;
        QRect Rect;
        int Count = -1;
        int Current = -1;
        bool operator==(const TKey&) const = default;
    };
    static TKey KeyOf(const QRect& ARect, const TWBPage* APage);
    // AItems of APage's objects into a new layer of ARect's size.
    static QImage DrawLayer(const QRect& ARect, const TWBPage* APage, const std::vector<TWBMeta*>& AItems);

    QImage FPage;
    TKey FPageKey;
    QImage FBelow;
    QImage FAbove;
    TKey FMovingKey;
    const TWBMeta* FMoving = nullptr;
};
