#pragma once

#include "GPBrush.h"
#include "GPLineCap.h"

#include <memory>

// A GDI+ pen: width, a brush of its own, separate start, end and dash caps, dash style or pattern in
// pen widths, compound array, join, miter limit and alignment. Calls that GDI+ refuses raise EGPLoadError.
class TGPPen {
public:
    TGPPen(TGPColor AColor, float AWidth = 1);
    // The pen keeps a copy of the brush.
    TGPPen(const TGPBrush& ABrush, float AWidth = 1);
    TGPPen(const TGPPen& APen);
    TGPPen& operator=(const TGPPen&) = delete;
    ~TGPPen();

    std::unique_ptr<TGPPen> Clone() const { return std::make_unique<TGPPen>(*this); }

    float GetWidth() const { return FWidth; }
    // A negative width raises InvalidParameter.
    void SetWidth(float AValue);

    // The colour of a solid pen; a pen on another brush raises WrongState.
    TGPColor GetColor() const;
    // Paints with a solid brush of that colour from now on.
    void SetColor(TGPColor AValue);
    const TGPBrush& GetBrush() const { return *FBrush; }
    void SetBrush(const TGPBrush& ABrush);

    TGPLineCap GetStartCap() const { return FStartCap; }
    void SetStartCap(TGPLineCap AValue);
    TGPLineCap GetEndCap() const { return FEndCap; }
    void SetEndCap(TGPLineCap AValue);
    TGPDashCap GetDashCap() const { return FDashCap; }
    void SetDashCap(TGPDashCap AValue);
    // The pen's custom caps (null when it has none); setting one makes that end LineCapCustom. A null cap
    // is an empty one.
    const TGPCustomLineCap* GetCustomStartCap() const { return FCustomStartCap.get(); }
    void SetCustomStartCap(const TGPCustomLineCap* ACap);
    const TGPCustomLineCap* GetCustomEndCap() const { return FCustomEndCap.get(); }
    void SetCustomEndCap(const TGPCustomLineCap* ACap);

    TGPDashStyle GetDashStyle() const { return FDashStyle; }
    void SetDashStyle(TGPDashStyle AValue);
    // The pattern being drawn: the preset one of the style, the pen's own for DashStyleCustom, none for
    // solid.
    TGPSingleArray GetDashPattern() const;
    // Positive lengths only, at least one; sets DashStyleCustom.
    void SetDashPattern(const float* APattern, int ACount);
    float GetDashOffset() const { return FDashOffset; }
    void SetDashOffset(float AValue) { FDashOffset = AValue; }

    const TGPSingleArray& GetCompoundArray() const { return FCompoundArray; }
    // An even count of at least two, rising within 0..1.
    void SetCompoundArray(const float* AValues, int ACount);

    TGPLineJoin GetLineJoin() const { return FLineJoin; }
    void SetLineJoin(TGPLineJoin AValue);
    float GetMiterLimit() const { return FMiterLimit; }
    // Below 1 counts as 1.
    void SetMiterLimit(float AValue);
    TGPPenAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TGPPenAlignment AValue);

private:
    float FWidth;
    std::unique_ptr<TGPBrush> FBrush;
    TGPLineCap FStartCap = LineCapFlat;
    TGPLineCap FEndCap = LineCapFlat;
    TGPDashCap FDashCap = DashCapFlat;
    std::unique_ptr<TGPCustomLineCap> FCustomStartCap;
    std::unique_ptr<TGPCustomLineCap> FCustomEndCap;
    TGPDashStyle FDashStyle = DashStyleSolid;
    TGPSingleArray FDashPattern;
    float FDashOffset = 0;
    TGPSingleArray FCompoundArray;
    TGPLineJoin FLineJoin = LineJoinMiter;
    float FMiterLimit = 10;
    TGPPenAlignment FAlignment = PenAlignmentCenter;
};

// GDI+'s dash patterns in pen widths; empty for solid and custom.
TGPSingleArray GPPresetDashPattern(TGPDashStyle AStyle);
