#include "WBPages.h"

#include "GPGraphics.h"
#include "QVBitmap.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <array>
#include <vector>

namespace {

bool IsEraser(const TWBMeta* AMeta)
{
    return dynamic_cast<const TEraserMeta*>(AMeta) != nullptr;
}

// Puts the graphics' world transform back when a scope ends, also by an exception.
class TTransformGuard {
public:
    explicit TTransformGuard(TGPGraphics& AGraphics) : FGraphics(AGraphics), FSaved(AGraphics.GetTransform())
    {
    }
    TTransformGuard(const TTransformGuard&) = delete;
    TTransformGuard& operator=(const TTransformGuard&) = delete;
    ~TTransformGuard() { FGraphics.SetTransform(FSaved); }

private:
    TGPGraphics& FGraphics;
    QTransform FSaved;
};

// The same for the painter's whole state (its clip above all).
class TPainterGuard {
public:
    explicit TPainterGuard(QPainter& APainter) : FPainter(APainter) { FPainter.save(); }
    TPainterGuard(const TPainterGuard&) = delete;
    TPainterGuard& operator=(const TPainterGuard&) = delete;
    ~TPainterGuard() { FPainter.restore(); }

private:
    QPainter& FPainter;
};

// The object turned by its angle about the centre of its points.
void DrawRotated(TGPGraphics& AGraphics, TWBMeta* AMeta)
{
    const TTransformGuard Guard(AGraphics);
    if (AMeta->GetAngle() != 0) {
        const TGPPointF Center = AMeta->GetCenter();
        AGraphics.TranslateTransform(Center.X, Center.Y);
        AGraphics.RotateTransform(AMeta->GetAngle());
        AGraphics.TranslateTransform(-Center.X, -Center.Y);
    }
    AMeta->Draw(AGraphics);
}

bool Stopped(const std::atomic<bool>* AStop)
{
    return AStop && AStop->load(std::memory_order_relaxed);
}

bool IsPicture(const TWBMeta* AMeta)
{
    return !AMeta->Erasable() && !IsEraser(AMeta);
}

// Qt has no clip that leaves an area out, so the objects up to the last eraser are drawn through layers.
// Between two pictures, one layer takes the strokes in order and each eraser clears from it what it holds
// so far: the strokes before that eraser. The stretches are taken from the last to the first, each put
// under what is already collected (which gives the same picture as drawing forwards); the erasers of the
// later stretches, met before, wait in a mask that clears the layer before it goes under. Pictures go
// under as they are: no eraser cuts them. So every eraser is filled twice and every stretch between
// pictures costs three passes over the image, whatever the number of runs.
class TEraserLayers {
public:
    TEraserLayers(TGPGraphics& ATarget, const std::atomic<bool>* AStop);
    TEraserLayers(const TEraserLayers&) = delete;
    TEraserLayers& operator=(const TEraserLayers&) = delete;
    ~TEraserLayers();

    bool IsValid() const { return !FCollected.isNull(); }
    // Objects in drawing order, without pictures. AClip: device pixels that bound them up to the first
    // eraser.
    void AddStretch(TWBMeta* const* AItems, int ACount, const QPainterPath* AClip);
    void AddPicture(TWBMeta* APicture);
    // Everything collected over the target.
    void Finish();

private:
    // A graphics on APainter's image that draws as the target does.
    void Prepare(TGPGraphics& AGraphics) const;
    // Draws into the layer, then puts it under the collection.
    template <typename TDraw> void PutUnder(bool ACut, TDraw ADraw);

    TGPGraphics& FTarget;
    const std::atomic<bool>* FStop;
    TGPSmoothingMode FSmoothing;
    QTransform FWorldToDevice; // the target's world and base transforms, without its pixel-centre offset
    QImage FCollected;
    QImage FLayer;
    QImage FMask;
    bool FMaskEmpty = true;
    bool FLayerDirty = false;
};

// The images of the last layers drawn on this thread, for the next: a new image's pages cost the system more
// than drawing into it.
std::array<QImage, 3>& SpareLayers()
{
    thread_local std::array<QImage, 3> Spare;
    return Spare;
}

TEraserLayers::TEraserLayers(TGPGraphics& ATarget, const std::atomic<bool>* AStop)
    : FTarget(ATarget), FStop(AStop), FSmoothing(ATarget.GetSmoothingMode())
{
    const QPaintDevice* Device = ATarget.Painter().device();
    if (!Device || Device->width() <= 0 || Device->height() <= 0)
        return;
    const QSize Size(Device->width(), Device->height());
    std::array<QImage, 3>& Spare = SpareLayers();
    QImage* Images[] = {&FCollected, &FLayer, &FMask};
    for (size_t I = 0; I < Spare.size(); ++I) {
        if (Spare[I].size() == Size)
            std::swap(*Images[I], Spare[I]);
        else
            *Images[I] = QImage(Size, QImage::Format_ARGB32_Premultiplied);
    }
    if (FCollected.isNull() || FLayer.isNull() || FMask.isNull()) {
        FCollected = QImage();
        return;
    }
    FCollected.fill(Qt::transparent);
    FLayer.fill(Qt::transparent);
    FMask.fill(Qt::transparent);
    // A graphics on a painter without a transform of its own shows the pixel-centre offset of the smoothing
    // mode alone; taking it off the target's painter transform leaves world and base.
    QPainter Painter(&FLayer);
    TGPGraphics Probe(&Painter);
    Probe.SetSmoothingMode(FSmoothing);
    FWorldToDevice = ATarget.Painter().transform() * Painter.transform().inverted();
}

TEraserLayers::~TEraserLayers()
{
    // The board's images are kept rather than a thumbnail's, drawn between two of the board's.
    std::array<QImage, 3>& Spare = SpareLayers();
    const auto Area = [](const QImage& AImage) { return qint64(AImage.width()) * AImage.height(); };
    if (Area(FLayer) >= Area(Spare[1]))
        Spare = {std::move(FCollected), std::move(FLayer), std::move(FMask)};
}

void TEraserLayers::Prepare(TGPGraphics& AGraphics) const
{
    AGraphics.SetSmoothingMode(FSmoothing);
    AGraphics.SetTransform(FWorldToDevice);
}

template <typename TDraw> void TEraserLayers::PutUnder(bool ACut, TDraw ADraw)
{
    if (FLayerDirty)
        FLayer.fill(Qt::transparent);
    FLayerDirty = true;
    ADraw();
    if (ACut && !FMaskEmpty) {
        QPainter Painter(&FLayer);
        Painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        Painter.drawImage(0, 0, FMask);
    }
    QPainter Painter(&FCollected);
    Painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    Painter.drawImage(0, 0, FLayer);
}

void TEraserLayers::AddStretch(TWBMeta* const* AItems, int ACount, const QPainterPath* AClip)
{
    PutUnder(true, [&] {
        QPainter Painter(&FLayer);
        if (AClip)
            Painter.setClipPath(*AClip);
        TGPGraphics Graphics(&Painter);
        Prepare(Graphics);
        for (int I = 0; I < ACount && !Stopped(FStop); ++I) {
            if (!IsEraser(AItems[I])) {
                DrawRotated(Graphics, AItems[I]);
                continue;
            }
            // Only the first run keeps the caller's clip.
            Painter.setClipping(false);
            Painter.setCompositionMode(QPainter::CompositionMode_Clear);
            Graphics.FillRegion(TGPSolidBrush(aclBlack), AItems[I]->GetRegion());
            Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    });
    // The stretch's erasers wait for the stretches before it.
    std::unique_ptr<QPainter> Painter;
    std::unique_ptr<TGPGraphics> Graphics;
    for (int I = 0; I < ACount; ++I) {
        if (!IsEraser(AItems[I]) || AItems[I]->GetRegion().IsEmpty())
            continue;
        if (!Graphics) {
            Painter = std::make_unique<QPainter>(&FMask);
            Graphics = std::make_unique<TGPGraphics>(Painter.get());
            Graphics->SetTransform(FWorldToDevice);
        }
        Graphics->FillRegion(TGPSolidBrush(aclBlack), AItems[I]->GetRegion());
        FMaskEmpty = false;
    }
}

void TEraserLayers::AddPicture(TWBMeta* APicture)
{
    PutUnder(false, [&] {
        QPainter Painter(&FLayer);
        TGPGraphics Graphics(&Painter);
        Prepare(Graphics);
        DrawRotated(Graphics, APicture);
    });
}

void TEraserLayers::Finish()
{
    QPainter& Painter = FTarget.Painter();
    const TPainterGuard Guard(Painter);
    Painter.setClipping(false);
    Painter.resetTransform();
    Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Painter.drawImage(0, 0, FCollected);
}

// The caller's clip in device pixels, or null when it has none.
std::unique_ptr<QPainterPath> DeviceClip(const QPainter& APainter)
{
    if (!APainter.hasClipping())
        return nullptr;
    return std::make_unique<QPainterPath>(APainter.transform().map(APainter.clipPath()));
}

// Draws AItems[0 .. ALastEraser] through the layers, from the last stretch between pictures to the first.
void DrawLayered(TGPGraphics& AGraphics, const std::vector<TWBMeta*>& AItems, int ALastEraser,
                 const std::atomic<bool>* AStop)
{
    TEraserLayers Layers(AGraphics, AStop);
    if (!Layers.IsValid())
        return;
    const std::unique_ptr<QPainterPath> FirstClip = DeviceClip(AGraphics.Painter());
    for (int I = ALastEraser; I >= 0;) {
        if (Stopped(AStop))
            return;
        if (IsPicture(AItems[size_t(I)])) {
            Layers.AddPicture(AItems[size_t(I)]);
            --I;
            continue;
        }
        int Start = I;
        while (Start > 0 && !IsPicture(AItems[size_t(Start - 1)]))
            --Start;
        Layers.AddStretch(&AItems[size_t(Start)], I - Start + 1, Start == 0 ? FirstClip.get() : nullptr);
        I = Start - 1;
    }
    Layers.Finish();
}

QSize ScreenSize()
{
    const QScreen* Screen = QGuiApplication::primaryScreen();
    return Screen ? Screen->size() : QSize();
}

// Boards may be read on any thread.
std::atomic<quint64> GPageSerial = 0;

} // namespace

// ---------------------------------------------------------------------------------------------
// TBaseReUndo

void TBaseReUndo::Undo()
{
    FPage->SetExtentDirty();
}

void TBaseReUndo::Redo()
{
    FPage->SetExtentDirty();
}

// ---------------------------------------------------------------------------------------------
// TWBReUndoMgr

void TWBReUndoMgr::Add(std::unique_ptr<TBaseReUndo> ARecord)
{
    for (int I = FList.Count() - 1; I > FCurrent; --I)
        FList.Delete(I);
    FList.Add(ARecord.release());
    while (FList.Count() > MaxCount)
        FList.Delete(0);
    FCurrent = FList.Count() - 1;
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------------------------
// TWBPage

TWBPage::TWBPage()
    : FMetas(std::make_unique<TMetaList>()), FSelection(std::make_unique<TRefMetaList>()),
      FReUndoMgr(std::make_unique<TWBReUndoMgr>()), FSerial(++GPageSerial)
{
}

TWBPage::~TWBPage() = default;

void TWBPage::DrawMetas(TGPGraphics& AGraphics, TWBMeta* AExtra, const std::atomic<bool>* AStop)
{
    std::vector<TWBMeta*> Items;
    Items.reserve(size_t(FMetas->Count()) + 1);
    for (int I = 0; I < FMetas->Count(); ++I)
        Items.push_back(FMetas->GetItem(I));
    if (AExtra)
        Items.push_back(AExtra);
    const auto LastEraser = std::find_if(Items.rbegin(), Items.rend(), IsEraser);

    QPainter& Painter = AGraphics.Painter();
    const TPainterGuard Guard(Painter);
    size_t Next = 0;
    if (LastEraser != Items.rend()) {
        Next = size_t(Items.rend() - LastEraser);
        DrawLayered(AGraphics, Items, int(Next) - 1, AStop);
        Painter.setClipping(false);
    }
    // Nothing after the last eraser is ever cut.
    for (; Next < Items.size() && !Stopped(AStop); ++Next) {
        TWBMeta* Meta = Items[Next];
        if (!Meta->Erasable())
            Painter.setClipping(false);
        if (!IsEraser(Meta))
            DrawRotated(AGraphics, Meta);
    }
}

TGPRectF TWBPage::GetExtent()
{
    if (!FExtentDirty)
        return FExtent;
    QRectF Content;
    for (int I = 0; I < FMetas->Count(); ++I) {
        const TGPRegion& Region = FMetas->GetItem(I)->GetRegion();
        if (Region.IsEmpty())
            continue;
        const TGPRectF Bounds = Region.GetBounds();
        Content |= QRectF(Bounds.X, Bounds.Y, Bounds.Width, Bounds.Height);
    }
    // The content's far edges count, not only its size: content beyond the screen's edge stays whole.
    const QRectF Extent = Content.united(QRectF(QPointF(0, 0), ScreenSize()));
    FExtent = {float(Extent.x()), float(Extent.y()), float(Extent.width()), float(Extent.height())};
    FExtentDirty = false;
    return FExtent;
}

void TWBPage::DrawThumbnail(TQVBitmap* ABitmap, TGPColor ABgColor)
{
    const TGPRectF Extent = GetExtent();
    std::unique_ptr<QPainter> Painter = ABitmap->GetGPGraphics();
    if (!Painter || Extent.Width <= 0 || Extent.Height <= 0)
        return;
    const int Width = ABitmap->GetWidth();
    const int Height = ABitmap->GetHeight();
    const float SX = float(Width) / Extent.Width;
    const float SY = float(Height) / Extent.Height;
    TGPGraphics Graphics(Painter.get());
    Graphics.FillRectangle(TGPSolidBrush(ABgColor), {0, 0, float(Width), float(Height)});
    Graphics.TranslateTransform(-Extent.X * SX, -Extent.Y * SY);
    Graphics.ScaleTransform(SX, SY);
    DrawMetas(Graphics, nullptr);
}

void TWBPage::Assign(const TXmlBaseObject* ASource)
{
    TXmlPersistent::Assign(ASource);
    FExtentDirty = true;
}

void TWBPage::LoadFromNode(const TXmlNode* ANode)
{
    TXmlPersistent::LoadFromNode(ANode);
    FExtentDirty = true;
}
