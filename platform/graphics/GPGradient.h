#pragma once

#include "GPBrush.h"

#include <QGradientStops>

// What the two gradient brushes share: blend factors or preset colours (setting one drops the other),
// wrap mode and gamma correction.
class TGPGradientBrush : public TGPBrush {
public:
    const TGPBlendArray& GetBlend() const { return FBlend; }
    // At least two factors, positions rising from 0 to 1; else InvalidParameter.
    void SetBlend(const TGPBlend* ABlend, int ACount);
    const TGPInterpolationColorArray& GetInterpolationColors() const { return FPresetColors; }
    // At least two colours, positions rising from 0 to 1; else InvalidParameter.
    void SetInterpolationColors(const TGPInterpolationColor* AColors, int ACount);
    TGPWrapMode GetWrapMode() const { return FWrapMode; }
    virtual void SetWrapMode(TGPWrapMode AValue);
    bool GetGammaCorrection() const { return FGammaCorrection; }
    void SetGammaCorrection(bool AValue) { FGammaCorrection = AValue; }

protected:
    explicit TGPGradientBrush(TGPWrapMode AWrapMode) : FWrapMode(AWrapMode) {}
    // Stops from AFrom (position 0) to ATo (position 1) by the preset colours, else the blend.
    QGradientStops Stops(TGPColor AFrom, TGPColor ATo) const;

private:
    TGPBlendArray FBlend;
    TGPInterpolationColorArray FPresetColors;
    TGPWrapMode FWrapMode;
    bool FGammaCorrection = false;
};

class TGPLinearGradientBrush : public TGPGradientBrush {
public:
    // Coinciding points would give no direction: the second one moves one unit to the right.
    TGPLinearGradientBrush(TGPPointF APoint1, TGPPointF APoint2, TGPColor AColor1, TGPColor AColor2);

    TGPBrushType GetType() const override { return BrushTypeLinearGradient; }
    std::unique_ptr<TGPBrush> Clone() const override
    {
        return std::make_unique<TGPLinearGradientBrush>(*this);
    }
    QBrush QtBrush() const override;

    TGPColor GetColor1() const { return FColor1; }
    TGPColor GetColor2() const { return FColor2; }
    void SetLinearColors(TGPColor AColor1, TGPColor AColor2);
    TGPPointF GetPoint1() const { return FPoint1; }
    TGPPointF GetPoint2() const { return FPoint2; }
    // A linear gradient cannot clamp: WrapModeClamp raises InvalidParameter.
    void SetWrapMode(TGPWrapMode AValue) override;

private:
    TGPPointF FPoint1;
    TGPPointF FPoint2;
    TGPColor FColor1;
    TGPColor FColor2;
};

// Keeps all of GDI+'s data. Qt draws it as a radial gradient from the centre to the farthest point,
// inside the path, in the first surround colour.
class TGPPathGradientBrush : public TGPGradientBrush {
public:
    TGPPathGradientBrush(const TGPPointF* APoints, int ACount, TGPWrapMode AWrapMode = WrapModeClamp);
    TGPPathGradientBrush(const TGPPoint* APoints, int ACount, TGPWrapMode AWrapMode = WrapModeClamp);

    TGPBrushType GetType() const override { return BrushTypePathGradient; }
    std::unique_ptr<TGPBrush> Clone() const override { return std::make_unique<TGPPathGradientBrush>(*this); }
    // Fewer than three points bound no area: nothing is drawn.
    QBrush QtBrush() const override;
    void FillPath(QPainter& APainter, const QPainterPath& APath) const override;

    const TGPPointFArray& GetPoints() const { return FPoints; }
    TGPColor GetCenterColor() const { return FCenterColor; }
    void SetCenterColor(TGPColor AValue) { FCenterColor = AValue; }
    TGPPointF GetCenterPoint() const { return FCenterPoint; }
    void SetCenterPoint(TGPPointF AValue) { FCenterPoint = AValue; }
    float GetFocusScaleX() const { return FFocusScaleX; }
    float GetFocusScaleY() const { return FFocusScaleY; }
    void SetFocusScales(float AX, float AY);
    const TGPColorArray& GetSurroundColors() const { return FSurroundColors; }
    // One to as many colours as points; else InvalidParameter.
    void SetSurroundColors(const TGPColor* AColors, int ACount);

private:
    TGPPointFArray FPoints;
    TGPPointF FCenterPoint;
    TGPColor FCenterColor = aclBlack;
    TGPColorArray FSurroundColors{aclWhite};
    float FFocusScaleX = 0;
    float FFocusScaleY = 0;
};
