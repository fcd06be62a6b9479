#pragma once

#include "GPTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QPainter;
class TGPGraphics;
class TGPRegion;
class TQVHandOver;
class TWBFile;
class TWBMeta;
class TWBPage;

// The committed objects of a page drawn once into transparent layers and put on the buffer as images, so
// that painting while a stroke is drawn or a picture is dragged costs the same however full the page is.
// A page whose objects take long to draw may have its layer drawn on a worker (DrawLater).
class TWBControllerLayers {
public:
    // The drawing cost (DrawCost) from which a page's objects are drawn on the worker, where a surface
    // allows it: some tens of milliseconds of drawing.
    static constexpr long long LaterCost = 40000;
    // What drawing the objects costs, roughly in microseconds: a brush's drops cost several times a pen's
    // points, and every object something.
    static long long DrawCost(const std::vector<TWBMeta*>& AItems);

    TWBControllerLayers();
    // The worker stops at its next object and is waited for.
    ~TWBControllerLayers();
    TWBControllerLayers(const TWBControllerLayers&) = delete;
    TWBControllerLayers& operator=(const TWBControllerLayers&) = delete;

    // A surface with an event loop may show a page's objects a little later: with a receiver, the layer of
    // a page of many points is drawn on a worker while the page shows its background (the objects added
    // since over it), and AOnDrawn runs on the receiver's thread once it is done. Without one, every layer
    // is drawn at once.
    void DrawLater(QObject* AReceiver, std::function<void()> AOnDrawn);
    // Whether the worker draws APage's objects: nothing may change them, and nothing else draw them,
    // until it is done.
    bool Drawing(const TWBPage* APage) const;
    // The document goes: the worker stops at its next object. ADocument comes back for the caller to free,
    // or, while the worker still draws from it, it is freed on the worker once it is done (null then).
    std::unique_ptr<TWBFile> Release(std::unique_ptr<TWBFile> ADocument);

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
    // AItems of a page at AOffset into ALayer, of ARect's size, over AUnder when given; null when no image
    // can be had. Unfinished once AStop is set.
    static void DrawLayer(QImage& ALayer, const QRect& ARect, QPointF AOffset, const std::vector<TWBMeta*>& AItems,
                          const TUnder* AUnder, const std::atomic<bool>* AStop = nullptr);
    static std::vector<TWBMeta*> Items(const TWBPage* APage);
    // Whether ALayer can be drawn again for ARect.
    static bool Fits(const QImage& ALayer, const QRect& ARect);
    // A layer over the background is opaque and replaces what the painter holds, which is quicker.
    static void PutLayer(QPainter& APainter, const QRect& ARect, const QImage& ALayer, bool AOpaque);
    // FShownKey for APage; false, with the background and the objects added since the worker began painted
    // in FPage's place, while the worker draws its layer.
    bool PutPage(QPainter& APainter, const QRect& ARect, TWBPage* APage, const TUnder& AUnder);
    // FPage for the key, drawn again when it is not; false while the worker draws it.
    bool UpdatePage(const TKey& AKey, TWBPage* APage);
    // The worker's layer taken for AKey when it was drawn for the page as it is, but for objects added
    // since, which are drawn over it.
    bool TakeDrawn(const TKey& AKey, const std::vector<TWBMeta*>& AItems);
    void StartJob(const TKey& AKey, std::vector<TWBMeta*> AItems);
    // Stops the worker at its next object and waits for it.
    void StopJob();
    struct TJob;
    void JobDone(const std::shared_ptr<TJob>& AJob);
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

    std::unique_ptr<TQVHandOver> FHandOver;
    std::function<void()> FOnDrawn;
    // The worker's drawing under way, and the last one done (a null layer when it failed).
    std::shared_ptr<TJob> FJob;
    std::shared_ptr<TJob> FDrawn;
    // A page that the worker could not draw is drawn at once, so that the failure is seen.
    TKey FFailedKey;
};
