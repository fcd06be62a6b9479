/*
 * Carries GDI+-style brushes onto Qt painting: each brush yields a QBrush, possibly adjusted for
 * the painter, and FillPath fills a path with it unless it is empty. The hatch brush keeps its
 * pattern tile in device pixels by undoing the painter's transform. The texture brush bakes the
 * mirror wrap modes into one tile, or under clamping draws the image once, clipped to the path.
 */
#include "GPBrush.h"

#include "GPHatch.h"
#include "GPStatus.h"

#include <QPainter>
#include <QPainterPath>

QColor GPQtColor(TGPColor AColor)
{
    // The TGPColor bits are read directly as a Qt ARGB value.
    return QColor::fromRgba(QRgb(AColor));
}

QBrush TGPBrush::QtBrushOn(const QPainter&) const
{
    return QtBrush();
}

void TGPBrush::FillPath(QPainter& APainter, const QPainterPath& APath) const
{
    const QBrush Brush = QtBrushOn(APainter);
    if (Brush.style() != Qt::NoBrush)
        APainter.fillPath(APath, Brush);
}

TGPHatchBrush::TGPHatchBrush(TGPHatchStyle AStyle, TGPColor AForeColor, TGPColor ABackColor)
    : FStyle(AStyle), FForeColor(AForeColor), FBackColor(ABackColor)
{
    // Styles outside the hatch range throw InvalidParameter before any tile is made.
    if (int(AStyle) < 0 || int(AStyle) >= HatchStyleTotal)
        throw EGPLoadError(GPEnums::InvalidParameter);
    FTile = GPHatchImage(AStyle, AForeColor, ABackColor);
}

QBrush TGPHatchBrush::QtBrushOn(const QPainter& APainter) const
{
    // The brush undoes the painter's whole transform, the half-pixel offset of GDI+ drawing included.
    bool Invertible = false;
    // A transform that cannot be inverted leaves the brush in user space.
    const QTransform ToUser = APainter.deviceTransform().inverted(&Invertible);
    QBrush Result = QtBrush();
    if (Invertible)
        Result.setTransform(ToUser);
    return Result;
}

TGPTextureBrush::TGPTextureBrush(const QImage* AImage, TGPWrapMode AWrapMode) : FWrapMode(AWrapMode)
{
    // A null or empty image leaves FImage null, and the brush then fills nothing.
    if (AImage && !AImage->isNull())
        FImage = AImage->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    MakeTile();
}

void TGPTextureBrush::SetWrapMode(TGPWrapMode AValue)
{
    if (int(AValue) < 0 || AValue > WrapModeClamp)
        throw EGPLoadError(GPEnums::InvalidParameter);
    FWrapMode = AValue;
    MakeTile();
}

void TGPTextureBrush::MakeTile()
{
    const bool FlipX = FWrapMode == WrapModeTileFlipX || FWrapMode == WrapModeTileFlipXY;
    const bool FlipY = FWrapMode == WrapModeTileFlipY || FWrapMode == WrapModeTileFlipXY;
    if (FImage.isNull() || (!FlipX && !FlipY)) {
        FTile = FImage;
        return;
    }
    // The tile holds the image and its mirror images, so that plain repetition flips every other copy.
    const int W = FImage.width(), H = FImage.height();
    // A 10x8 image with both flips gives a 20x16 tile: the image, its X mirror to the right, its Y
    // mirror below, and both mirrored at bottom-right.
    FTile = QImage(FlipX ? 2 * W : W, FlipY ? 2 * H : H, QImage::Format_ARGB32_Premultiplied);
    QPainter Painter(&FTile);
    // Source mode copies pixels with their alpha instead of blending them onto the tile's
    // uninitialised contents.
    Painter.setCompositionMode(QPainter::CompositionMode_Source);
    Painter.drawImage(0, 0, FImage);
    if (FlipX)
        Painter.drawImage(W, 0, FImage.mirrored(true, false));
    if (FlipY)
        Painter.drawImage(0, H, FImage.mirrored(false, true));
    if (FlipX && FlipY)
        Painter.drawImage(W, H, FImage.mirrored(true, true));
}

QBrush TGPTextureBrush::QtBrush() const
{
    return FTile.isNull() ? QBrush() : QBrush(FTile);
}

void TGPTextureBrush::FillPath(QPainter& APainter, const QPainterPath& APath) const
{
    if (FImage.isNull())
        return;
    if (FWrapMode != WrapModeClamp) {
        APainter.fillPath(APath, QBrush(FTile));
        return;
    }
    // Clamped: the image once at the origin, nothing around it.
    APainter.save();
    APainter.setClipPath(APath, Qt::IntersectClip);
    APainter.drawImage(0, 0, FImage);
    APainter.restore();
}
