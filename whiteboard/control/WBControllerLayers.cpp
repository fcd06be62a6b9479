#include "WBControllerLayers.h"

#include "GPGraphics.h"
#include "WBPages.h"

#include <QPainter>
#include <QTransform>

namespace {

// The client pixels that an object may cover, turned as it is drawn.
QRect ClientBounds(const TWBPage* APage, const TWBMeta* AMeta)
{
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

void TWBControllerLayers::Clear()
{
    FPage = QImage();
    FPageKey = {};
    EndDrag();
}

void TWBControllerLayers::EndDrag()
{
    FBelow = QImage();
    FAbove = QImage();
    FStill = QImage();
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

QImage TWBControllerLayers::DrawLayer(const QRect& ARect, const TWBPage* APage,
                                      const std::vector<TWBMeta*>& AItems, const TUnder* AUnder)
{
    QImage Layer(ARect.size(), QImage::Format_ARGB32_Premultiplied);
    if (Layer.isNull())
        return Layer;
    Layer.fill(Qt::transparent);
    if (AUnder && AUnder->Paint) {
        QPainter Painter(&Layer);
        Painter.translate(-ARect.topLeft());
        AUnder->Paint(Painter, ARect);
    }
    // A page of references draws them as the page would, erasers cutting what lies before them.
    TWBPage Scratch;
    Scratch.GetMetas()->SetOwnsObjects(false);
    for (TWBMeta* Meta : AItems)
        Scratch.GetMetas()->Add(Meta);
    QPainter Painter(&Layer);
    TGPGraphics Graphics(&Painter);
    Graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    Graphics.TranslateTransform(APage->GetOffsetX() - float(ARect.x()),
                                APage->GetOffsetY() - float(ARect.y()));
    Scratch.DrawMetas(Graphics);
    return Layer;
}

void TWBControllerLayers::PutLayer(QPainter& APainter, const QRect& ARect, const QImage& ALayer, bool AOpaque)
{
    if (!AOpaque) {
        APainter.drawImage(ARect.topLeft(), ALayer);
        return;
    }
    const QPainter::CompositionMode Mode = APainter.compositionMode();
    APainter.setCompositionMode(QPainter::CompositionMode_Source);
    APainter.drawImage(ARect.topLeft(), ALayer);
    APainter.setCompositionMode(Mode);
}

void TWBControllerLayers::DrawPage(QPainter& APainter, const QRect& ARect, TWBPage* APage,
                                   const TUnder& AUnder)
{
    const TKey Key = KeyOf(ARect, APage, AUnder);
    if (FPage.isNull() || !(Key == FPageKey)) {
        const TMetaList* Metas = APage->GetMetas();
        std::vector<TWBMeta*> Items;
        Items.reserve(size_t(Metas->Count()));
        for (int I = 0; I < Metas->Count(); ++I)
            Items.push_back(Metas->GetItem(I));
        FPage = DrawLayer(ARect, APage, Items, &AUnder);
        FPageKey = Key;
    }
    PutLayer(APainter, ARect, FPage, AUnder.Fill);
}

void TWBControllerLayers::DrawPageMoving(QPainter& APainter, const QRect& ARect, TWBPage* APage,
                                         TWBMeta* AMoving, const TUnder& AUnder)
{
    const TKey Key = KeyOf(ARect, APage, AUnder);
    if (FMoving != AMoving || !(Key == FMovingKey) || FBelow.isNull()) {
        const TMetaList* Metas = APage->GetMetas();
        const int Index = Metas->IndexOf(AMoving);
        // Erasers after the moving object still cut the strokes under it.
        std::vector<TWBMeta*> Below;
        std::vector<TWBMeta*> Above;
        for (int I = 0; I < Metas->Count(); ++I) {
            TWBMeta* Meta = Metas->GetItem(I);
            if (I < Index || (I > Index && dynamic_cast<TEraserMeta*>(Meta)))
                Below.push_back(Meta);
            if (I > Index)
                Above.push_back(Meta);
        }
        FBelow = DrawLayer(ARect, APage, Below, &AUnder);
        FAbove = DrawLayer(ARect, APage, Above, nullptr);
        FStill = QImage();
        if (AUnder.Fill) {
            FStill = FBelow.copy();
            QPainter Painter(&FStill);
            Painter.drawImage(0, 0, FAbove);
        }
        FMoving = AMoving;
        FMovingKey = Key;
    }
    APainter.save();
    if (!FStill.isNull()) {
        // The layers are put together again only where the object stands now.
        PutLayer(APainter, ARect, FStill, true);
        APainter.setClipRect(ClientBounds(APage, AMoving), Qt::IntersectClip);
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
    Empty.DrawMetas(AGraphics, AMeta);
}

void TWBControllerLayers::PreparePage(TGPGraphics& AGraphics, const TWBPage* APage)
{
    AGraphics.SetSmoothingMode(SmoothingModeAntiAlias);
    AGraphics.TranslateTransform(APage->GetOffsetX(), APage->GetOffsetY());
}
