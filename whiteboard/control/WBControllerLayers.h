#pragma once

#include "GPTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <vector>

class QPainter;
class TGPGraphics;
class TGPRegion;
class TWBMeta;
class TWBPage;

// The committed objects of a page drawn once into transparent layers and put on the buffer as images, so
// that painting while a stroke is drawn or a picture is dragged costs the same however full the page is.
class TWBControllerLayers {
public:
    // What the lowest layer holds under the objects (background, page number), and what it depends on. Its
    // painting is kept with the layers and may run at any later time.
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

    // The page changed: the layers are drawn again when next needed, into the images they had (a new image's
    // pages cost the system more than drawing it).
    void Clear();
    // The dragged object is back among the others.
    void EndDrag();

    // AUnder and then APage's objects into ARect of the painter's device (client pixels, the page at its
    // offset).
    void DrawPage(QPainter& APainter, const QRect& ARect, TWBPage* APage, const TUnder& AUnder);
    // The same with AMoving drawn as it is now, between the objects under it and those over it.
    void DrawPageMoving(QPainter& APainter, const QRect& ARect, TWBPage* APage, TWBMeta* AMoving,
                        const TUnder& AUnder);

    // The page while an eraser stroke is drawn: AEraser, not yet on the page, cuts every stroke under it.
    void DrawPageErasing(QPainter& APainter, const QRect& ARect, TWBPage* APage, TWBMeta* AEraser,
                         const TUnder& AUnder);
    // Whether ATarget is what the layers of APage were last painted into, whole and over the background:
    // then a part of it may be painted again alone (a drag's step, an eraser's), with ShownUnder.
    bool ShowsPage(const QImage& ATarget, const TWBPage* APage) const;
    const TUnder& ShownUnder() const { return FShownKey.Under; }
    // The pixels that APiece of an eraser stroke being drawn cuts, put into ATarget, which ShowsPage: the
    // rectangle changed.
    QRect EraseLive(QImage& ATarget, TWBPage* APage, const TGPRegion& APiece);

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
    // AItems of APage's objects into ALayer, of ARect's size, over AUnder when given; null when no image
    // can be had.
    static void DrawLayer(QImage& ALayer, const QRect& ARect, const TWBPage* APage,
                          const std::vector<TWBMeta*>& AItems, const TUnder* AUnder);
    // Whether ALayer can be drawn again for ARect.
    static bool Fits(const QImage& ALayer, const QRect& ARect);
    // A layer over the background is opaque and replaces what the painter holds, which is quicker.
    static void PutLayer(QPainter& APainter, const QRect& ARect, const QImage& ALayer, bool AOpaque);
    // FPage for the key, drawn again when it is not.
    void UpdatePage(const TKey& AKey, TWBPage* APage);
    // FBare for FPage's key.
    void UpdateBare(TWBPage* APage);
    // The layer pixels of AArea that an eraser of that region cuts, set in an alpha mask of AArea's size.
    QImage CutMask(const TWBPage* APage, const TGPRegion& ARegion, const QRect& AArea) const;
    // The layer rectangle where an eraser of that region may cut.
    QRect CutArea(const TWBPage* APage, const TGPRegion& ARegion) const;
    // FBare's pixels of AArea that AMask holds, into ADest at AAt.
    void PutBare(const QImage& AMask, const QRect& AArea, QImage& ADest, QPoint AAt) const;

    // What the last whole paint through the layers painted.
    TKey FShownKey;
    QImage FPage;
    TKey FPageKey;
    // FPage as it is where an eraser drawn last has cut every stroke: the background and the pictures (within
    // a level of rounding where translucent edges of pictures overlap, which the page draws in layers).
    QImage FBare;
    TKey FBareKey;
    QImage FBelow;
    QImage FAbove;
    // Over the background, everything but the moving object: a move then only mends the object's place.
    QImage FStill;
    bool FStillMade = false;
    TKey FMovingKey;
    const TWBMeta* FMoving = nullptr;
};
