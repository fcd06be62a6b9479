#pragma once

#include "GPTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <vector>

class QPainter;
class TGPGraphics;
class TWBMeta;
class TWBPage;

// The committed objects of a page drawn once into transparent layers and put on the buffer as images, so
// that painting while a stroke is drawn or a picture is dragged costs the same however full the page is.
class TWBControllerLayers {
public:
    // What the lowest layer holds under the objects (background, page number), and what it depends on.
    struct TUnder {
        std::function<void(QPainter& APainter, const QRect& ARect)> Paint;
        TGPColor BgColor = 0;
        bool Fill = false;
        bool Number = false;
        int PageCount = 0;
        bool operator==(const TUnder& AOther) const
        {
            return BgColor == AOther.BgColor && Fill == AOther.Fill && Number == AOther.Number &&
                   PageCount == AOther.PageCount;
        }
    };

    // The page changed: the layers are drawn again when next needed.
    void Clear();
    // The dragged object is back among the others.
    void EndDrag();

    // AUnder and then APage's objects into ARect of the painter's device (client pixels, the page at its
    // offset).
    void DrawPage(QPainter& APainter, const QRect& ARect, TWBPage* APage, const TUnder& AUnder);
    // The same with AMoving drawn as it is now, between the objects under it and those over it.
    void DrawPageMoving(QPainter& APainter, const QRect& ARect, TWBPage* APage, TWBMeta* AMoving,
                        const TUnder& AUnder);

    // AMeta alone, as the page would draw it last, on a graphics translated to the page.
    static void DrawMeta(TGPGraphics& AGraphics, TWBMeta* AMeta);
    // Smoothed, with the page at its offset.
    static void PreparePage(TGPGraphics& AGraphics, const TWBPage* APage);

private:
    // What a layer was drawn for; anything else draws it again.
    struct TKey {
        const TWBPage* Page = nullptr;
        QPointF Offset;
        QRect Rect;
        int Count = -1;
        int Current = -1;
        TUnder Under;
        bool operator==(const TKey&) const = default;
    };
    static TKey KeyOf(const QRect& ARect, const TWBPage* APage, const TUnder& AUnder);
    // AItems of APage's objects into a new layer of ARect's size, over AUnder when given.
    static QImage DrawLayer(const QRect& ARect, const TWBPage* APage, const std::vector<TWBMeta*>& AItems,
                            const TUnder* AUnder);
    // A layer over the background is opaque and replaces what the painter holds, which is quicker.
    static void PutLayer(QPainter& APainter, const QRect& ARect, const QImage& ALayer, bool AOpaque);

    QImage FPage;
    TKey FPageKey;
    QImage FBelow;
    QImage FAbove;
    // Over the background, everything but the moving object: a move then only mends the object's place.
    QImage FStill;
    TKey FMovingKey;
    const TWBMeta* FMoving = nullptr;
};
