#pragma once

#include "GPEnums.h"
#include "GPTypes.h"

#include <QBrush>
#include <QImage>

#include <memory>

class QPainter;
class QPainterPath;

QColor GPQtColor(TGPColor AColor);

// A GDI+ brush. Coordinates are GDI+ ones: the painter it fills with already maps them to pixels.
class TGPBrush {
public:
    TGPBrush() = default;
    TGPBrush(const TGPBrush&) = default;
    TGPBrush& operator=(const TGPBrush&) = delete;
    virtual ~TGPBrush() = default;

    virtual TGPBrushType GetType() const = 0;
    virtual std::unique_ptr<TGPBrush> Clone() const = 0;
    // Qt's nearest brush; Qt::NoBrush where the brush draws nothing.
    virtual QBrush QtBrush() const = 0;
    // The brush to paint with on APainter as it stands, transform included.
    virtual QBrush QtBrushOn(const QPainter& APainter) const;
    // Fills as GDI+ would; brushes that a QBrush cannot express do more than fill with it.
    virtual void FillPath(QPainter& APainter, const QPainterPath& APath) const;
    // Whether every pixel it paints is fully opaque (overlapping parts then need no union).
    virtual bool IsOpaque() const { return false; }
};

class TGPSolidBrush : public TGPBrush {
public:
    explicit TGPSolidBrush(TGPColor AColor) : FColor(AColor) {}

    TGPBrushType GetType() const override { return BrushTypeSolidColor; }
    std::unique_ptr<TGPBrush> Clone() const override { return std::make_unique<TGPSolidBrush>(*this); }
    QBrush QtBrush() const override { return QBrush(GPQtColor(FColor)); }
    bool IsOpaque() const override { return (FColor >> 24) == 0xFF; }

    TGPColor GetColor() const { return FColor; }
    void SetColor(TGPColor AValue) { FColor = AValue; }

private:
    TGPColor FColor;
};

// Two colours in one of the 8 x 8 hatch cells. GDI+ lays the cells on device pixels from the device's
// origin, whatever the world transform. GDI+ cannot change one: make anew.
class TGPHatchBrush : public TGPBrush {
public:
    // A style outside the 53 raises InvalidParameter.
    TGPHatchBrush(TGPHatchStyle AStyle, TGPColor AForeColor, TGPColor ABackColor = aclBlack);

    TGPBrushType GetType() const override { return BrushTypeHatchFill; }
    std::unique_ptr<TGPBrush> Clone() const override { return std::make_unique<TGPHatchBrush>(*this); }
    // The cells from the brush's origin.
    QBrush QtBrush() const override { return QBrush(FTile); }
    QBrush QtBrushOn(const QPainter& APainter) const override;
    bool IsOpaque() const override { return (FForeColor >> 24) == 0xFF && (FBackColor >> 24) == 0xFF; }

    TGPHatchStyle GetHatchStyle() const { return FStyle; }
    TGPColor GetForegroundColor() const { return FForeColor; }
    TGPColor GetBackgroundColor() const { return FBackColor; }

private:
    TGPHatchStyle FStyle;
    TGPColor FForeColor;
    TGPColor FBackColor;
    QImage FTile;
};

// An image repeated by the wrap mode from the origin. It keeps its own copy of the pixels.
class TGPTextureBrush : public TGPBrush {
public:
    // An empty or missing image gives a brush that draws nothing.
    explicit TGPTextureBrush(const QImage* AImage, TGPWrapMode AWrapMode = WrapModeTile);

    TGPBrushType GetType() const override { return BrushTypeTextureFill; }
    std::unique_ptr<TGPBrush> Clone() const override { return std::make_unique<TGPTextureBrush>(*this); }
    QBrush QtBrush() const override;
    void FillPath(QPainter& APainter, const QPainterPath& APath) const override;

    const QImage& GetImage() const { return FImage; }
    TGPWrapMode GetWrapMode() const { return FWrapMode; }
    void SetWrapMode(TGPWrapMode AValue);

private:
    void MakeTile();

    QImage FImage;
    QImage FTile; // the image mirrored as the wrap mode asks
    TGPWrapMode FWrapMode;
};
