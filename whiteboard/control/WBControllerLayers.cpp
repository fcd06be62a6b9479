/*
 * Keeps the current page's committed objects drawn as images, so that strokes and drags do not
 * redraw every object. The page layer is keyed by page, offset, rect, object count, undo position
 * and what is painted under it, and is drawn again only when that key changes. A heavy page is
 * drawn on a worker thread, and the result comes back through the handover to JobDone and
 * TakeDrawn, which adds the objects committed since. A bare layer of the pictures alone supplies
 * the pixels an eraser reveals. A drag uses separate layers for what lies below and above the
 * moving object.
 */
#include "WBControllerLayers.h"

#include "GPGraphics.h"
#include "Parallelfn.h"
#include "QVHandOver.h"
#include "WBFile.h"
#include "WBPages.h"

#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <mutex>
#include <thread>
#include <tuple>

namespace {

// The client pixels that an object may cover, turned as it is drawn.
QRect ClientBounds(const TWBPage* APage, const TWBMeta* AMeta)
{
    // The object's point bounds, turned about its centre and shifted by the page offset, widened
    // by two pixels on each side.
    const TGPRectF B = AMeta->GetPoints()->Bounds();
    const TGPPointF C = AMeta->GetCenter();
    QTransform Transform;
    Transform.translate(APage->GetOffsetX(), APage->GetOffsetY());
    Transform.translate(C.X, C.Y);
    Transform.rotate(AMeta->GetAngle());
    Transform.translate(-C.X, -C.Y);
    return Transform.mapRect(QRectF(B.X, B.Y, B.Width, B.Height)).toAlignedRect().adjusted(-2, -2, 2, 2);
}

} // namespace

// A layer drawn on a worker. The worker owns Layer until it is done; Lock guards the rest that both
// threads reach.
struct TWBControllerLayers::TJob {
    TWBControllerLayers::TKey Key;
    std::vector<TWBMeta*> Items;
    QImage Layer;
    bool Failed = false;
    // Atomic so that the worker can read it without the lock while drawing.
    std::atomic<bool> Stop = false;
    std::mutex Lock;
    // False once the worker has taken Garbage; Release checks it under Lock to decide who frees a
    // document.
    bool Running = true;
    // The documents that went while the worker drew from the first of them.
    std::vector<std::unique_ptr<TWBFile>> Garbage;
    std::thread Thread;
};

TWBControllerLayers::TWBControllerLayers() = default;

// Each object costs 40 plus 2 per point, or 10 per point for a brush stroke. 100 pen strokes of 50
// points cost 100 × (40 + 100) = 14000. UpdatePage compares the total with LaterCost.
long long TWBControllerLayers::DrawCost(const std::vector<TWBMeta*>& AItems)
{
    long long Cost = 0;
    for (const TWBMeta* Meta : AItems)
        Cost += 40 + Meta->GetPoints()->Count() * (dynamic_cast<const TPaiPenMeta*>(Meta) ? 10 : 2);
    return Cost;
}

TWBControllerLayers::~TWBControllerLayers()
{
    // The worker's lambda uses this, so it must be joined before the object goes.
    StopJob();
}

void TWBControllerLayers::DrawLater(QObject* AReceiver, std::function<void()> AOnDrawn)
{
    // A running worker would post through the old handover, so it is stopped before the handover
    // is replaced.
    StopJob();
    FDrawn.reset();
    FHandOver = AReceiver ? std::make_unique<TQVHandOver>(AReceiver) : nullptr;
    FOnDrawn = std::move(AOnDrawn);
}

bool TWBControllerLayers::Drawing(const TWBPage* APage) const
{
    return FJob && FJob->Key.Page == APage;
}

std::unique_ptr<TWBFile> TWBControllerLayers::Release(std::unique_ptr<TWBFile> ADocument)
{
    FDrawn.reset();
    if (!FJob)
        return ADocument;
    // Set first, so the worker breaks off soon.
    FJob->Stop = true;
    std::lock_guard Lock(FJob->Lock);
    // Under the lock, the worker has either not yet taken Garbage, and will free the document
    // after it stops, or it has already finished, and the caller frees it.
    if (!FJob->Running)
        return ADocument;
    FJob->Garbage.push_back(std::move(ADocument));
    return nullptr;
}

void TWBControllerLayers::StopJob()
{
    if (!FJob)
        return;
    // The job is dropped after the join; a JobDone posted earlier then finds FJob changed and does
    // nothing.
    FJob->Stop = true;
    if (FJob->Thread.joinable())
        FJob->Thread.join();
    FJob.reset();
}

void TWBControllerLayers::StartJob(const TKey& AKey, std::vector<TWBMeta*> AItems)
{
    // A region is made when it is first wanted: here, so that the worker only reads the objects.
    for (TWBMeta* Meta : AItems)
        if (Meta->GetRegionDirty())
            Meta->GetRegion();
    // Shared by FJob and the thread, so the job outlives whichever lets go of it first.
    auto Job = std::make_shared<TJob>();
    Job->Key = AKey;
    Job->Items = std::move(AItems);
    FJob = Job;
    TQVHandOver* HandOver = FHandOver.get();
    // The handover outlives the worker: whoever drops it stops the worker first.
    Job->Thread = std::thread([Job, HandOver, this] {
        // The window answers first, also while the processors are busy.
        TParallelfn::GiveWay();
        try {
            DrawLayer(Job->Layer, Job->Key.Rect, Job->Key.Offset, Job->Items, &Job->Key.Under, &Job->Stop);
        } catch (...) {
            Job->Layer = QImage();
            Job->Failed = true;
        }
        // The documents are taken under the lock but freed outside it, so Release never waits on
        // their destruction.
        std::vector<std::unique_ptr<TWBFile>> Garbage;
        {
            std::lock_guard Lock(Job->Lock);
            Job->Running = false;
            Garbage = std::move(Job->Garbage);
        }
        Garbage.clear();
        HandOver->Post([this, Job] { JobDone(Job); });
    });
}

void TWBControllerLayers::JobDone(const std::shared_ptr<TJob>& AJob)
{
    // A job that StopJob or a newer job replaced is ignored.
    if (AJob != FJob)
        return;
    // The thread has already posted its last step, so the join returns promptly.
    FJob->Thread.join();
    FJob.reset();
    if (AJob->Failed)
        FFailedKey = AJob->Key;
    else if (!AJob->Stop && !AJob->Layer.isNull())
        FDrawn = AJob;
    if (FOnDrawn)
        FOnDrawn();
}

bool TWBControllerLayers::TakeDrawn(const TKey& AKey, const std::vector<TWBMeta*>& AItems)
{
    // The drawn layer is taken out whether or not it fits, so it serves only once.
    const std::shared_ptr<TJob> Drawn = std::move(FDrawn);
    if (!Drawn)
        return false;
    const TKey& Was = Drawn->Key;
    const size_t Count = Drawn->Items.size();
    // Only added since: one record for each object, none of them an eraser, which would cut those before.
    if (Was.Page != AKey.Page || Was.Offset != AKey.Offset || Was.Rect != AKey.Rect || !(Was.Under == AKey.Under) ||
        AItems.size() < Count || AKey.Count - Was.Count != AKey.Current - Was.Current ||
        !std::equal(Drawn->Items.begin(), Drawn->Items.end(), AItems.begin()))
        return false;
    for (size_t I = Count; I < AItems.size(); ++I)
        if (dynamic_cast<const TEraserMeta*>(AItems[I]))
            return false;
    // FPage takes the worker's image; its old image goes with Drawn.
    std::swap(FPage, Drawn->Layer);
    if (AItems.size() > Count) {
        QPainter Painter(&FPage);
        TGPGraphics Graphics(&Painter);
        Graphics.SetSmoothingMode(SmoothingModeAntiAlias);
        Graphics.TranslateTransform(float(AKey.Offset.x()) - float(AKey.Rect.x()),
                                    float(AKey.Offset.y()) - float(AKey.Rect.y()));
        for (size_t I = Count; I < AItems.size(); ++I)
            DrawMeta(Graphics, AItems[I]);
    }
    FPageKey = AKey;
    return true;
}

void TWBControllerLayers::Clear()
{
    // The images themselves are kept, so a later drawing of the same size reuses them.
    FShownKey = {};
    FPageKey = {};
    FBareKey = {};
    EndDrag();
}

void TWBControllerLayers::EndDrag()
{
    FMovingKey = {};
    FMoving = nullptr;
}

TWBControllerLayers::TKey TWBControllerLayers::KeyOf(const QRect& ARect, const TWBPage* APage,
                                                     const TUnder& AUnder)
{
    return {APage,
            QPointF(APage->GetOffsetX(), APage->GetOffsetY()),
            ARect,
            APage->GetMetas()->Count(),
            APage->ReUndoMgr()->Current(),
            AUnder};
}

std::vector<TWBMeta*> TWBControllerLayers::Items(const TWBPage* APage)
{
    const TMetaList* Metas = APage->GetMetas();
    std::vector<TWBMeta*> Items;
    Items.reserve(size_t(Metas->Count()));
    for (int I = 0; I < Metas->Count(); ++I)
        Items.push_back(Metas->GetItem(I));
    return Items;
}

void TWBControllerLayers::DrawLayer(QImage& ALayer, const QRect& ARect, QPointF AOffset,
                                    const std::vector<TWBMeta*>& AItems, const TUnder* AUnder,
                                    const std::atomic<bool>* AStop)
{
    // Reused when size and format already fit; the image is null when it cannot be allocated, and
    // nothing is drawn.
    if (!Fits(ALayer, ARect))
        ALayer = QImage(ARect.size(), QImage::Format_ARGB32_Premultiplied);
    if (ALayer.isNull())
        return;
    QImage& Layer = ALayer;
    Layer.fill(Qt::transparent);
    if (AUnder && AUnder->Paint) {
        QPainter Painter(&Layer);
        // The under-painting works in client pixels; the layer's origin is ARect's top-left.
        Painter.translate(-ARect.topLeft());
        AUnder->Paint(Painter, ARect);
    }
    // A page of references draws them as the page would, erasers cutting what lies before them.
    TWBPage Scratch;
    // The scratch page only borrows the objects, so its destruction frees none of them.
    Scratch.GetMetas()->SetOwnsObjects(false);
    for (TWBMeta* Meta : AItems)
        Scratch.GetMetas()->Add(Meta);
    QPainter Painter(&Layer);
    TGPGraphics Graphics(&Painter);
    Graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    Graphics.TranslateTransform(float(AOffset.x()) - float(ARect.x()), float(AOffset.y()) - float(ARect.y()));
    // AStop lets a worker break off between objects.
    Scratch.DrawMetas(Graphics, nullptr, AStop);
}

bool TWBControllerLayers::Fits(const QImage& ALayer, const QRect& ARect)
{
    return ALayer.size() == ARect.size() && ALayer.format() == QImage::Format_ARGB32_Premultiplied;
}

void TWBControllerLayers::PutLayer(QPainter& APainter, const QRect& ARect, const QImage& ALayer, bool AOpaque)
{
    // Opaque layers already hold the background, so Source composition replaces the target's
    // pixels instead of blending over them.
    if (!AOpaque) {
        APainter.drawImage(ARect.topLeft(), ALayer);
        return;
    }
    const QPainter::CompositionMode Mode = APainter.compositionMode();
    APainter.setCompositionMode(QPainter::CompositionMode_Source);
    APainter.drawImage(ARect.topLeft(), ALayer);
    APainter.setCompositionMode(Mode);
}

bool TWBControllerLayers::UpdatePage(const TKey& AKey, TWBPage* APage)
{
    // A null page in FPageKey means there is no layer yet.
    if (FPageKey.Page && AKey == FPageKey)
        return true;
    std::vector<TWBMeta*> Items = TWBControllerLayers::Items(APage);
    if (TakeDrawn(AKey, Items))
        return true;
    if (FJob) {
        // A drawing for another page, place or size is of no use any more; one of this page as it was
        // serves once the objects added since are drawn over it.
        const TKey& Was = FJob->Key;
        // A job for another page, offset, rect or under-painting is stopped. One for this page
        // still runs on, and false keeps the caller showing the interim picture.
        if (Was.Page != AKey.Page || Was.Offset != AKey.Offset || Was.Rect != AKey.Rect || !(Was.Under == AKey.Under))
            FJob->Stop = true;
        return false;
    }
    // Only with a handover. A key that failed on a worker is drawn here, at once.
    if (FHandOver && !(AKey == FFailedKey) && DrawCost(Items) >= LaterCost) {
        StartJob(AKey, std::move(Items));
        return false;
    }
    DrawLayer(FPage, AKey.Rect, AKey.Offset, Items, &AKey.Under);
    FPageKey = AKey;
    return true;
}

void TWBControllerLayers::UpdateBare(TWBPage* APage)
{
    // The bare layer stays valid while it was drawn for the current page key.
    if (FBareKey.Page && FBareKey == FPageKey)
        return;
    // No eraser cuts a picture: where an eraser drawn last passes, the page shows its pictures alone.
    std::vector<TWBMeta*> Pictures;
    const TMetaList* Metas = APage->GetMetas();
    for (int I = 0; I < Metas->Count(); ++I) {
        TWBMeta* Meta = Metas->GetItem(I);
        if (!Meta->Erasable() && !dynamic_cast<TEraserMeta*>(Meta))
            Pictures.push_back(Meta);
    }
    // It gets the same under-painting, so revealed pixels show the background with the pictures.
    DrawLayer(FBare, FPageKey.Rect, FPageKey.Offset, Pictures, &FPageKey.Under);
    FBareKey = FPageKey;
}

QRect TWBControllerLayers::CutArea(const TWBPage* APage, const TGPRegion& ARegion) const
{
    if (ARegion.IsEmpty())
        return {};
    // Region bounds in page coordinates move into layer pixels: x 10 with page offset 5 and rect x
    // 0 gives 15. The result is clipped to the layer.
    const TGPRectF B = ARegion.GetBounds();
    const QRectF Page(B.X + APage->GetOffsetX() - float(FPageKey.Rect.x()),
                      B.Y + APage->GetOffsetY() - float(FPageKey.Rect.y()), B.Width, B.Height);
    return Page.toAlignedRect().adjusted(-2, -2, 2, 2) & QRect(QPoint(0, 0), FPageKey.Rect.size());
}

QImage TWBControllerLayers::CutMask(const TWBPage* APage, const TGPRegion& ARegion, const QRect& AArea) const
{
    // Zero everywhere except where the region is filled; PutBare copies only those pixels.
    QImage Mask(AArea.size(), QImage::Format_Alpha8);
    Mask.fill(0);
    QPainter Painter(&Mask);
    Painter.translate(-AArea.topLeft());
    // As the page's drawing fills an eraser's region into its layers.
    TGPGraphics Graphics(&Painter);
    Graphics.TranslateTransform(APage->GetOffsetX() - float(FPageKey.Rect.x()),
                                APage->GetOffsetY() - float(FPageKey.Rect.y()));
    Graphics.FillRegion(TGPSolidBrush(aclBlack), ARegion);
    return Mask;
}

void TWBControllerLayers::PutBare(const QImage& AMask, const QRect& AArea, QImage& ADest, QPoint AAt) const
{
    // A layer that could not be had is empty: nothing to copy from or into.
    if (AMask.isNull() || FBare.isNull() || ADest.isNull())
        return;
    // AArea is in layer pixels and lies inside FBare because CutArea clips it to the layer.
    for (int Y = 0; Y < AArea.height(); ++Y) {
        const uchar* In = AMask.constScanLine(Y);
        const auto* Bare = reinterpret_cast<const QRgb*>(FBare.constScanLine(AArea.y() + Y)) + AArea.x();
        auto* Out = reinterpret_cast<QRgb*>(ADest.scanLine(AAt.y() + Y)) + AAt.x();
        for (int X = 0; X < AArea.width(); ++X)
            if (In[X])
                Out[X] = Bare[X];
    }
}

bool TWBControllerLayers::PutPage(QPainter& APainter, const QRect& ARect, TWBPage* APage, const TUnder& AUnder)
{
    // Set first, so that a failed update below can clear it, and ShowsPage then refuses live
    // erasing.
    FShownKey = KeyOf(ARect, APage, AUnder);
    if (UpdatePage(FShownKey, APage))
        return true;
    // Until the worker is done: what lies under the objects, and the objects added since it began, which it
    // does not draw.
    FShownKey = {};
    APainter.save();
    APainter.setClipRect(ARect, Qt::IntersectClip);
    if (AUnder.Paint)
        AUnder.Paint(APainter, ARect);
    const std::vector<TWBMeta*> Now = Items(APage);
    // Objects committed after the job started are drawn directly over the under-painting, so they
    // do not vanish until the worker is done.
    if (FJob && FJob->Key.Page == APage && Now.size() > FJob->Items.size() &&
        std::equal(FJob->Items.begin(), FJob->Items.end(), Now.begin())) {
        TGPGraphics Graphics(&APainter);
        PreparePage(Graphics, APage);
        for (size_t I = FJob->Items.size(); I < Now.size(); ++I)
            DrawMeta(Graphics, Now[I]);
    }
    APainter.restore();
    return false;
}

void TWBControllerLayers::DrawPage(QPainter& APainter, const QRect& ARect, TWBPage* APage,
                                   const TUnder& AUnder)
{
    if (PutPage(APainter, ARect, APage, AUnder))
        PutLayer(APainter, ARect, FPage, AUnder.Fill);
}

void TWBControllerLayers::DrawPageErasing(QPainter& APainter, const QRect& ARect, TWBPage* APage,
                                          TWBMeta* AEraser, const TUnder& AUnder)
{
    // While a worker is drawing, PutPage has painted the interim picture, and the eraser's cut
    // waits.
    if (!PutPage(APainter, ARect, APage, AUnder))
        return;
    const TGPRegion& Region = AEraser->GetRegion();
    const QRect Area = CutArea(APage, Region);
    if (Area.isEmpty()) {
        PutLayer(APainter, ARect, FPage, AUnder.Fill);
        return;
    }
    UpdateBare(APage);
    // Only the cut area is copied; inside it, the eraser's pixels take the bare layer's pixels.
    QImage Cut = FPage.copy(Area);
    PutBare(CutMask(APage, Region, Area), Area, Cut, QPoint(0, 0));
    // The page's layer everywhere else, and where the eraser passed the strokes under it left out.
    const QRect Place = Area.translated(ARect.topLeft());
    APainter.save();
    APainter.setClipRegion(QRegion(ARect).subtracted(Place), Qt::IntersectClip);
    PutLayer(APainter, ARect, FPage, AUnder.Fill);
    APainter.restore();
    APainter.save();
    APainter.setClipRect(Place, Qt::IntersectClip);
    PutLayer(APainter, Place, Cut, AUnder.Fill);
    APainter.restore();
}

bool TWBControllerLayers::ShowsPage(const QImage& ATarget, const TWBPage* APage) const
{
    // True only when the last paint put the layer opaquely into a target of the same rect, and the
    // page's key has not changed since.
    return FShownKey.Page && FShownKey.Under.Fill && FShownKey.Rect == ATarget.rect() &&
           ATarget.format() == QImage::Format_ARGB32_Premultiplied &&
           KeyOf(FShownKey.Rect, APage, FShownKey.Under) == FShownKey;
}

QRect TWBControllerLayers::EraseLive(QImage& ATarget, TWBPage* APage, const TGPRegion& APiece)
{
    // ShowsPage required Rect to equal the target's rect, whose origin is (0, 0), so layer pixels
    // and target pixels coincide.
    UpdatePage(FShownKey, APage);
    const QRect Area = CutArea(APage, APiece);
    if (Area.isEmpty())
        return Area;
    UpdateBare(APage);
    // The bare pixels go straight into the shown buffer; the returned area tells the caller what
    // to flush.
    PutBare(CutMask(APage, APiece, Area), Area, ATarget, Area.topLeft());
    return Area;
}

void TWBControllerLayers::DrawPageMoving(QPainter& APainter, const QRect& ARect, TWBPage* APage,
                                         TWBMeta* AMoving, const TUnder& AUnder)
{
    const TKey Key = KeyOf(ARect, APage, AUnder);
    FShownKey = Key;
    // The layers are rebuilt only when the moving object or the key changes, not on every step.
    if (FMoving != AMoving || !(Key == FMovingKey)) {
        const TMetaList* Metas = APage->GetMetas();
        const int Index = Metas->IndexOf(AMoving);
        // Erasers after the moving object still cut the strokes under it.
        std::vector<TWBMeta*> Below;
        std::vector<TWBMeta*> Above;
        for (int I = 0; I < Metas->Count(); ++I) {
            TWBMeta* Meta = Metas->GetItem(I);
            // Below holds everything before the object plus the erasers after it. Above holds
            // everything after it.
            if (I < Index || (I > Index && dynamic_cast<TEraserMeta*>(Meta)))
                Below.push_back(Meta);
            if (I > Index)
                Above.push_back(Meta);
        }
        // A drag ends in a page drawn again: the page's own images serve it until then, rather than new ones.
        for (const auto& [Layer, Spare, SpareKey] :
             {std::tuple(&FStill, &FPage, &FPageKey), std::tuple(&FBelow, &FBare, &FBareKey)}) {
            // The page and bare images are lent when theirs do not fit; their keys are cleared
            // because their contents are overwritten.
            if (!Fits(*Layer, ARect) && Fits(*Spare, ARect)) {
                std::swap(*Layer, *Spare);
                *SpareKey = {};
            }
        }
        DrawLayer(FBelow, ARect, Key.Offset, Below, &AUnder);
        // Above has no under-painting, so it stays transparent except for its objects.
        DrawLayer(FAbove, ARect, Key.Offset, Above, nullptr);
        // The combined still image is only made for an opaque fill, since it replaces the target's
        // pixels.
        FStillMade = AUnder.Fill && !FBelow.isNull() && !FAbove.isNull();
        if (FStillMade) {
            if (!Fits(FStill, ARect))
                FStill = QImage(ARect.size(), QImage::Format_ARGB32_Premultiplied);
            FStillMade = !FStill.isNull();
        }
        if (FStillMade) {
            QPainter Painter(&FStill);
            Painter.setCompositionMode(QPainter::CompositionMode_Source);
            Painter.drawImage(0, 0, FBelow);
            Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            Painter.drawImage(0, 0, FAbove);
        }
        FMoving = AMoving;
        FMovingKey = Key;
    }
    APainter.save();
    // Outside the object's current bounds the still image is copied directly; inside them, below,
    // the object and above are composited.
    if (FStillMade) {
        // The layers are put together again only where the object stands now.
        const QRect Bounds = ClientBounds(APage, AMoving);
        APainter.save();
        APainter.setClipRegion(QRegion(ARect).subtracted(Bounds), Qt::IntersectClip);
        PutLayer(APainter, ARect, FStill, true);
        APainter.restore();
        APainter.setClipRect(Bounds, Qt::IntersectClip);
    }
    PutLayer(APainter, ARect, FBelow, AUnder.Fill);
    {
        TGPGraphics Graphics(&APainter);
        PreparePage(Graphics, APage);
        DrawMeta(Graphics, AMoving);
    }
    APainter.drawImage(ARect.topLeft(), FAbove);
    APainter.restore();
}

void TWBControllerLayers::DrawMeta(TGPGraphics& AGraphics, TWBMeta* AMeta)
{
    TWBPage Empty;
    // An empty page's DrawMetas draws just this object, as the page would.
    Empty.DrawMetas(AGraphics, AMeta);
}

void TWBControllerLayers::PreparePage(TGPGraphics& AGraphics, const TWBPage* APage)
{
    AGraphics.SetSmoothingMode(SmoothingModeAntiAlias);
    AGraphics.TranslateTransform(APage->GetOffsetX(), APage->GetOffsetY());
}
