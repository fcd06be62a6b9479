/*
 * Implements GDI+-style drawing on a QPainter. Setup saves the painter and records its transform,
 * and the destructor restores it, so every change in between is undone. Each transform change goes
 * through ApplyTransform, which composes the world transform, the painter's own transform and a
 * pixel-centre shift that depends on the smoothing mode. Clips are kept in device pixels: SetClip
 * and FillRegion rasterise regions through AliasedTransform and set them while the world transform
 * is cleared. Strokes go to GPDrawStroke and fills to the brush's FillPath, while images and text
 * are drawn without the pixel-centre shift.
 */
#include "GPGraphics.h"

#include "GPStatus.h"
#include "GPStroke.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// GDI+ puts pixel centres on whole coordinates; Qt puts them half a pixel further.
constexpr double PixelOffset = 0.5;
// Aliased, GDI+ fills a pixel whose centre lies on a left or top edge and leaves one on a right or bottom
// edge; Qt does the opposite. Qt's rasteriser works in 64ths of a pixel: one 64th less settles the ties.
constexpr double AliasedPixelOffset = PixelOffset - 1.0 / 64;

// Maps a GDI+ string format to Qt text flags; a null format reads its values from a
// default-constructed TGPStringFormat.
int TextFlags(const TGPStringFormat* AFormat, const TGPRectF& ALayout)
{
    const TGPStringFormat Default;
    const TGPStringFormat& Format = AFormat ? *AFormat : Default;
    int Flags = 0;
    switch (Format.GetAlignment()) {
    case StringAlignmentNear:
        Flags |= Qt::AlignLeft;
        break;
    case StringAlignmentCenter:
        Flags |= Qt::AlignHCenter;
        break;
    case StringAlignmentFar:
        Flags |= Qt::AlignRight;
        break;
    }
    switch (Format.GetLineAlignment()) {
    case StringAlignmentNear:
        Flags |= Qt::AlignTop;
        break;
    case StringAlignmentCenter:
        Flags |= Qt::AlignVCenter;
        break;
    case StringAlignmentFar:
        Flags |= Qt::AlignBottom;
        break;
    }
    // A layout of width 0 means a point to start at, so there is nothing to wrap within.
    if (ALayout.Width > 0 && !(Format.GetFormatFlags() & TGPStringFormat::StringFormatFlagsNoWrap))
        Flags |= Qt::TextWordWrap;
    // For example, a layout of width 0 or height 0 gets TextDontClip; without it Qt would clip the
    // text to an empty rectangle.
    if (ALayout.Width <= 0 || ALayout.Height <= 0 ||
        (Format.GetFormatFlags() & TGPStringFormat::StringFormatFlagsNoClip))
        Flags |= Qt::TextDontClip;
    return Flags;
}

QRectF ToQRectF(const TGPRectF& ARect)
{
    return QRectF(ARect.X, ARect.Y, ARect.Width, ARect.Height);
}

} // namespace

std::int32_t GPRound(double AValue)
{
    // A damaged file's coordinates past the int range saturate instead of overflowing.
    if (std::isnan(AValue))
        return 0;
    // Both int32 limits are exact in double, so the clamped value always converts without
    // overflow.
    return std::int32_t(std::clamp(std::nearbyint(AValue), double(INT32_MIN), double(INT32_MAX)));
}

// Each field is rounded on its own, so the width is not the right edge minus the left: X 0.5 and
// Width 0.5 give X 0 and Width 0.
TGPRect GPRoundRect(const TGPRectF& ARect)
{
    return {GPRound(ARect.X), GPRound(ARect.Y), GPRound(ARect.Width), GPRound(ARect.Height)};
}

TGPGraphics::TGPGraphics(QPainter* APainter) : FPainter(APainter)
{
    Setup();
}

// FOwnPainter is declared before FPainter, so it is constructed first and FPainter takes a live
// pointer.
TGPGraphics::TGPGraphics(QImage* AImage)
    : FOwnPainter(std::make_unique<QPainter>(AImage)), FPainter(FOwnPainter.get())
{
    Setup();
}

TGPGraphics::~TGPGraphics()
{
    // Pairs with the save in Setup; transform, hints, composition mode and clip all go back to how
    // they were found.
    FPainter->restore();
}

void TGPGraphics::Setup()
{
    // This must come first so that the destructor's restore undoes everything that follows.
    FPainter->save();
    // Captured before ApplyTransform overwrites the painter's transform.
    FBaseTransform = FPainter->transform();
    // Sets the antialiasing hint and installs the first transform with its pixel-centre shift.
    SetSmoothingMode(FSmoothingMode);
    // GDI+ scales images bilinearly by default.
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void TGPGraphics::SetSmoothingMode(TGPSmoothingMode AValue)
{
    FSmoothingMode = AValue;
    FPainter->setRenderHint(QPainter::Antialiasing, IsSmooth());
    // The pixel-centre shift depends on the smoothing mode, so the transform is rebuilt too.
    ApplyTransform();
}

bool TGPGraphics::IsSmooth() const
{
    return FSmoothingMode == SmoothingModeAntiAlias || FSmoothingMode == SmoothingModeHighQuality;
}

// The world transform, then the painter's own, then the pixel-centre offset in device pixels.
void TGPGraphics::ApplyTransform()
{
    // Smooth drawing shifts by 0.5; aliased drawing by 0.5 - 1/64 = 0.484375.
    const double Offset = IsSmooth() ? PixelOffset : AliasedPixelOffset;
    FPainter->setTransform(FWorldTransform * FBaseTransform * QTransform::fromTranslate(Offset, Offset));
}

void TGPGraphics::SetTransform(const QTransform& AValue)
{
    FWorldTransform = AValue;
    ApplyTransform();
}

void TGPGraphics::ResetTransform()
{
    SetTransform(QTransform());
}

void TGPGraphics::TranslateTransform(float ADX, float ADY)
{
    // The new step runs before the old world transform: after ScaleTransform(2, 2),
    // TranslateTransform(10, 0) moves drawing by 20 device pixels.
    SetTransform(QTransform::fromTranslate(ADX, ADY) * FWorldTransform);
}

void TGPGraphics::ScaleTransform(float ASX, float ASY)
{
    SetTransform(QTransform::fromScale(ASX, ASY) * FWorldTransform);
}

void TGPGraphics::RotateTransform(float AAngle)
{
    SetTransform(QTransform().rotate(AAngle) * FWorldTransform);
}

double TGPGraphics::DeviceDpi() const
{
    // A painter that is not active has no device; 96 is used then.
    return FPainter->device() ? FPainter->device()->logicalDpiY() : 96;
}

QTransform TGPGraphics::AliasedTransform() const
{
    // Uses the aliased shift whatever the smoothing mode, so clips and region fills always snap to
    // whole pixels.
    return FWorldTransform * FBaseTransform *
           QTransform::fromTranslate(AliasedPixelOffset, AliasedPixelOffset);
}

QRect TGPGraphics::DeviceRect() const
{
    const QPaintDevice* Device = FPainter->device();
    return Device ? QRect(0, 0, Device->width(), Device->height()) : QRect();
}

void TGPGraphics::SetCompositingMode(TGPCompositingMode AValue)
{
    // Only these two modes are accepted; any other value throws without changing the painter.
    if (AValue != CompositingModeSourceOver && AValue != CompositingModeSourceCopy)
        throw EGPLoadError(GPEnums::InvalidParameter);
    FCompositingMode = AValue;
    FPainter->setCompositionMode(AValue == CompositingModeSourceCopy ? QPainter::CompositionMode_Source
                                                                     : QPainter::CompositionMode_SourceOver);
}

void TGPGraphics::SetInterpolationMode(TGPInterpolationMode AValue)
{
    // The check relies on the enum running from Default to HighQualityBicubic without gaps.
    if (AValue < InterpolationModeDefault || AValue > InterpolationModeHighQualityBicubic)
        throw EGPLoadError(GPEnums::InvalidParameter);
    FInterpolationMode = AValue;
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, AValue != InterpolationModeNearestNeighbor);
}

// Qt keeps a clip in the coordinates of the moment it was set: without a world transform, in pixels.
QRegion TGPGraphics::CurrentClip() const
{
    if (!FPainter->hasClipping())
        return DeviceRect();
    const QTransform Saved = FPainter->worldTransform();
    // clipRegion is reported in the current world coordinates; an identity world transform reads
    // it in device pixels.
    FPainter->setWorldTransform(QTransform());
    const QRegion Result = FPainter->clipRegion();
    FPainter->setWorldTransform(Saved);
    return Result;
}

void TGPGraphics::SetClip(const TGPRegion& ARegion, TGPCombineMode AMode)
{
    // The region is rasterised at the current transform and limited to the device, so the result
    // stays on these pixels.
    const QRegion Pixels = ARegion.PixelRegion(AliasedTransform(), DeviceRect());
    QRegion Clip;
    switch (AMode) {
    case CombineModeReplace:
        Clip = Pixels;
        break;
    case CombineModeIntersect:
        Clip = CurrentClip() & Pixels;
        break;
    case CombineModeUnion:
        Clip = CurrentClip() | Pixels;
        break;
    case CombineModeXor:
        Clip = CurrentClip() ^ Pixels;
        break;
    case CombineModeExclude:
        Clip = CurrentClip() - Pixels;
        break;
    case CombineModeComplement:
        // Complement keeps the new region's pixels that lie outside the current clip, the reverse
        // of Exclude.
        Clip = Pixels - CurrentClip();
        break;
    default:
        // An unknown mode throws before the painter's clip is touched.
        throw EGPLoadError(GPEnums::InvalidParameter);
    }
    const QTransform Saved = FPainter->worldTransform();
    // The region is set with no world transform so Qt takes it as device pixels; restoring the
    // transform afterwards leaves the clip where it is.
    FPainter->setWorldTransform(QTransform());
    FPainter->setClipRegion(Clip);
    FPainter->setWorldTransform(Saved);
}

void TGPGraphics::ResetClip()
{
    // With clipping off, CurrentClip reports the whole device again.
    FPainter->setClipping(false);
}

bool TGPGraphics::IsClipEmpty()
{
    // Only a clip that has been set can be empty; with no clip the whole device is drawable.
    return FPainter->hasClipping() && CurrentClip().isEmpty();
}

void TGPGraphics::Clear(TGPColor AColor)
{
    FPainter->save();
    // Resetting the transform fills the device's full pixel size; the clip still limits what is
    // filled.
    FPainter->resetTransform();
    // Source composition writes the colour's alpha as well, so a transparent colour clears the
    // pixels.
    FPainter->setCompositionMode(QPainter::CompositionMode_Source);
    FPainter->fillRect(QRectF(0, 0, FPainter->device()->width(), FPainter->device()->height()),
                       GPQtColor(AColor));
    FPainter->restore();
}

void TGPGraphics::DrawLine(const TGPPen& APen, TGPPointF AFrom, TGPPointF ATo)
{
    const TGPPointF Points[] = {AFrom, ATo};
    DrawLines(APen, Points, 2);
}

void TGPGraphics::DrawLine(const TGPPen& APen, float AX1, float AY1, float AX2, float AY2)
{
    DrawLine(APen, {AX1, AY1}, {AX2, AY2});
}

void TGPGraphics::DrawLines(const TGPPen& APen, const TGPPointF* APoints, int ACount)
{
    // The final false is the only difference from DrawPolygon, which passes true.
    GPDrawStroke(*FPainter, APen, TGPStroke(APen, APoints, nullptr, ACount, false));
}

void TGPGraphics::DrawPolygon(const TGPPen& APen, const TGPPointF* APoints, int ACount)
{
    GPDrawStroke(*FPainter, APen, TGPStroke(APen, APoints, nullptr, ACount, true));
}

void TGPGraphics::DrawRectangle(const TGPPen& APen, const TGPRectF& ARect)
{
    // Routed through TGPPath and DrawPath so a rectangle is stroked by the same rules as any path.
    TGPPath Path;
    Path.AddRectangle(ARect);
    DrawPath(APen, Path);
}

void TGPGraphics::DrawEllipse(const TGPPen& APen, const TGPRectF& ARect)
{
    TGPPath Path;
    Path.AddEllipse(ARect);
    DrawPath(APen, Path);
}

void TGPGraphics::DrawPath(const TGPPen& APen, const TGPPath& APath)
{
    GPDrawStroke(*FPainter, APen, TGPStroke(APen, APath));
}

void TGPGraphics::FillRectangle(const TGPBrush& ABrush, const TGPRectF& ARect)
{
    QPainterPath Path;
    // Built straight as a QPainterPath, unlike FillEllipse and FillPolygon, which go through
    // TGPPath.
    Path.addRect(ToQRectF(ARect));
    ABrush.FillPath(*FPainter, Path);
}

void TGPGraphics::FillEllipse(const TGPBrush& ABrush, const TGPRectF& ARect)
{
    TGPPath Path;
    Path.AddEllipse(ARect);
    FillPath(ABrush, Path);
}

void TGPGraphics::FillPolygon(const TGPBrush& ABrush, const TGPPointF* APoints, int ACount,
                              TGPFillMode AFillMode)
{
    // The fill mode travels with the path and decides which areas of a self-crossing polygon are
    // filled.
    TGPPath Path(AFillMode);
    Path.AddPolygon(APoints, ACount);
    FillPath(ABrush, Path);
}

void TGPGraphics::FillPath(const TGPBrush& ABrush, const TGPPath& APath)
{
    ABrush.FillPath(*FPainter, APath.ToQPainterPath());
}

void TGPGraphics::FillRegion(const TGPBrush& ABrush, const TGPRegion& ARegion)
{
    // An empty region or a brush that draws nothing returns before the painter is saved.
    if (ARegion.IsEmpty() || ABrush.QtBrush().style() == Qt::NoBrush)
        return;
    FPainter->save();
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    const auto& Parts = ARegion.Parts();
    // With one part nothing overlaps, and an opaque brush painted twice leaves the same pixels, so
    // each part is filled directly.
    if (Parts.size() == 1 || ABrush.IsOpaque()) {
        FPainter->setTransform(AliasedTransform());
        for (const TGPRegion::TPart& Part : Parts)
            ABrush.FillPath(*FPainter, Part.Path);
    } else {
        // Parts that overlap must not blend twice: one fill of the bounds through the region's pixels.
        FPainter->setWorldTransform(QTransform());
        // Intersecting keeps any clip already set; the region is set in device pixels, as in
        // SetClip.
        FPainter->setClipRegion(ARegion.PixelRegion(AliasedTransform(), DeviceRect()), Qt::IntersectClip);
        FPainter->setTransform(AliasedTransform());
        QPainterPath Bounds;
        // One unit of margin on each side makes the fill reach every pixel the clip lets through
        // at the region's edges.
        Bounds.addRect(ToQRectF(ARegion.GetBounds()).adjusted(-1, -1, 1, 1));
        ABrush.FillPath(*FPainter, Bounds);
    }
    // Drops the temporary clip, the transform and the antialiasing hint together.
    FPainter->restore();
}

void TGPGraphics::DrawImage(const QImage& AImage, float AX, float AY)
{
    DrawImage(AImage, {AX, AY, float(AImage.width()), float(AImage.height())});
}

void TGPGraphics::DrawImage(const QImage& AImage, const TGPRectF& ADest)
{
    if (AImage.isNull())
        return;
    FPainter->save();
    // No pixel-centre shift: the image's pixel edges, not its pixel centres, should meet whole
    // coordinates.
    FPainter->setTransform(FWorldTransform * FBaseTransform);
    FPainter->drawImage(ToQRectF(ADest), AImage);
    FPainter->restore();
}

void TGPGraphics::DrawImage(const QImage& AImage, const TGPRectF& ADest, float ASrcX, float ASrcY,
                            float ASrcWidth, float ASrcHeight)
{
    if (AImage.isNull())
        return;
    FPainter->save();
    FPainter->setTransform(FWorldTransform * FBaseTransform);
    // The source rectangle is in image pixels and may be fractional.
    FPainter->drawImage(ToQRectF(ADest), AImage, QRectF(ASrcX, ASrcY, ASrcWidth, ASrcHeight));
    FPainter->restore();
}

void TGPGraphics::DrawString(const QString& AText, const TGPFont& AFont, const TGPRectF& ALayout,
                             const TGPStringFormat* AFormat, const TGPBrush& ABrush)
{
    // A brush that draws nothing leaves no text, and the painter is not saved for it.
    if (ABrush.QtBrush().style() == Qt::NoBrush)
        return;
    FPainter->save();
    // Glyphs are laid out on whole pixels, as GDI+ lays out text.
    FPainter->setTransform(FWorldTransform * FBaseTransform);
    // The font is sized for the device's vertical DPI, so point sizes follow the device's
    // resolution.
    FPainter->setFont(AFont.QtFont(DeviceDpi()));
    // drawText paints glyphs with the pen, so the brush is passed as a pen one unit wide.
    FPainter->setPen(QPen(ABrush.QtBrushOn(*FPainter), 1));
    FPainter->drawText(ToQRectF(ALayout), TextFlags(AFormat, ALayout), AText);
    FPainter->restore();
}

TGPRectF TGPGraphics::MeasureString(const QString& AText, const TGPFont& AFont, const TGPRectF& ALayout,
                                    const TGPStringFormat* AFormat)
{
    // The same font and flags as DrawString, so the measured box matches what would be drawn; the
    // world transform plays no part.
    const QFontMetricsF Metrics(AFont.QtFont(DeviceDpi()), FPainter->device());
    const QRectF Bounds = Metrics.boundingRect(ToQRectF(ALayout), TextFlags(AFormat, ALayout), AText);
    return {float(Bounds.x()), float(Bounds.y()), float(Bounds.width()), float(Bounds.height())};
}

bool GPIsOutlineVisible(const TGPPath& APath, const TGPPen& APen, TGPPointF APoint)
{
    // The point is tested in the path's own coordinates, against the outline widened by the pen.
    return GPWidenStroke(APen, TGPStroke(APen, APath)).contains(QPointF(APoint.X, APoint.Y));
}

bool GPIsVisible(const TGPPath& APath, TGPPointF APoint)
{
    // Uses the fill rule carried by ToQPainterPath to decide which areas count as inside.
    return APath.ToQPainterPath().contains(QPointF(APoint.X, APoint.Y));
}
