/*
 * Holds and checks a pen's settings; each checking setter tests its input before storing, and
 * Refuse throws EGPLoadError with InvalidParameter, so a refused call changes nothing. The pen
 * owns its brush and custom caps through unique_ptr and clones them when copied. Cap kinds and
 * custom cap objects are kept in step: setting a custom cap makes that end LineCapCustom, and
 * setting any other kind drops the custom cap. In the same way, the stored dash pattern is
 * reported only while the style is DashStyleCustom.
 */
#include "GPPen.h"

#include "GPStatus.h"

#include <cmath>

namespace {

void Refuse()
{
    throw EGPLoadError(GPEnums::InvalidParameter);
}

bool IsLineCap(TGPLineCap AValue)
{
    // Only the listed values pass; any other integer cast to the enum returns false.
    switch (AValue) {
    case LineCapFlat:
    case LineCapSquare:
    case LineCapRound:
    case LineCapTriangle:
    case LineCapNoAnchor:
    case LineCapSquareAnchor:
    case LineCapRoundAnchor:
    case LineCapDiamondAnchor:
    case LineCapArrowAnchor:
    case LineCapAnchorMask:
    case LineCapCustom:
        return true;
    }
    return false;
}

} // namespace

TGPSingleArray GPPresetDashPattern(TGPDashStyle AStyle)
{
    // Lengths in pen widths, alternating dash and gap: DashDot {3, 1, 1, 1} is a 3-wide dash, a
    // gap of 1, a dot of 1 and a gap of 1.
    switch (AStyle) {
    case DashStyleDash:
        return {3, 1};
    case DashStyleDot:
        return {1, 1};
    case DashStyleDashDot:
        return {3, 1, 1, 1};
    case DashStyleDashDotDot:
        return {3, 1, 1, 1, 1, 1};
    default:
        return {};
    }
}

TGPPen::TGPPen(TGPColor AColor, float AWidth) : FWidth(0), FBrush(std::make_unique<TGPSolidBrush>(AColor))
{
    // The width passes through SetWidth, so a negative or NaN width makes the constructor throw.
    SetWidth(AWidth);
}

TGPPen::TGPPen(const TGPBrush& ABrush, float AWidth) : FWidth(0), FBrush(ABrush.Clone())
{
    SetWidth(AWidth);
}

TGPPen::TGPPen(const TGPPen& APen)
    : FWidth(APen.FWidth), FBrush(APen.FBrush->Clone()), FStartCap(APen.FStartCap), FEndCap(APen.FEndCap),
      FDashCap(APen.FDashCap),
      FCustomStartCap(APen.FCustomStartCap ? APen.FCustomStartCap->Clone() : nullptr),
      FCustomEndCap(APen.FCustomEndCap ? APen.FCustomEndCap->Clone() : nullptr), FDashStyle(APen.FDashStyle),
      FDashPattern(APen.FDashPattern), FDashOffset(APen.FDashOffset), FCompoundArray(APen.FCompoundArray),
      FLineJoin(APen.FLineJoin), FMiterLimit(APen.FMiterLimit), FAlignment(APen.FAlignment)
{
}

TGPPen::~TGPPen() = default;

void TGPPen::SetWidth(float AValue)
{
    // The negated test refuses NaN as well as negative widths; zero is accepted.
    if (!(AValue >= 0))
        Refuse();
    FWidth = AValue;
}

TGPColor TGPPen::GetColor() const
{
    // Only a solid brush has a single colour to report.
    const auto* Solid = dynamic_cast<const TGPSolidBrush*>(FBrush.get());
    if (!Solid)
        throw EGPLoadError(GPEnums::WrongState);
    return Solid->GetColor();
}

void TGPPen::SetColor(TGPColor AValue)
{
    // A solid brush is recoloured in place, and any other brush is replaced by a new solid one.
    if (auto* Solid = dynamic_cast<TGPSolidBrush*>(FBrush.get()))
        Solid->SetColor(AValue);
    else
        FBrush = std::make_unique<TGPSolidBrush>(AValue);
}

void TGPPen::SetBrush(const TGPBrush& ABrush)
{
    FBrush = ABrush.Clone();
}

void TGPPen::SetStartCap(TGPLineCap AValue)
{
    if (!IsLineCap(AValue))
        Refuse();
    FStartCap = AValue;
    // Any other kind drops the custom cap, so GetCustomStartCap returns null; setting
    // LineCapCustom directly keeps whatever custom cap is already there, null included.
    if (AValue != LineCapCustom)
        FCustomStartCap.reset();
}

void TGPPen::SetEndCap(TGPLineCap AValue)
{
    if (!IsLineCap(AValue))
        Refuse();
    FEndCap = AValue;
    if (AValue != LineCapCustom)
        FCustomEndCap.reset();
}

void TGPPen::SetDashCap(TGPDashCap AValue)
{
    // Only flat, round and triangle dash caps are accepted.
    if (AValue != DashCapFlat && AValue != DashCapRound && AValue != DashCapTriangle)
        Refuse();
    FDashCap = AValue;
}

void TGPPen::SetCustomStartCap(const TGPCustomLineCap* ACap)
{
    // A null argument gives an empty cap that draws nothing, so the pen still holds a cap object.
    FCustomStartCap = ACap ? ACap->Clone() : std::make_unique<TGPCustomLineCap>();
    FStartCap = LineCapCustom;
}

void TGPPen::SetCustomEndCap(const TGPCustomLineCap* ACap)
{
    FCustomEndCap = ACap ? ACap->Clone() : std::make_unique<TGPCustomLineCap>();
    FEndCap = LineCapCustom;
}

void TGPPen::SetDashStyle(TGPDashStyle AValue)
{
    // The range check relies on the enum's order, with DashStyleCustom the highest accepted value.
    if (int(AValue) < 0 || AValue > DashStyleCustom)
        Refuse();
    FDashStyle = AValue;
}

TGPSingleArray TGPPen::GetDashPattern() const
{
    return FDashStyle == DashStyleCustom ? FDashPattern : GPPresetDashPattern(FDashStyle);
}

void TGPPen::SetDashPattern(const float* APattern, int ACount)
{
    if (!APattern || ACount < 1)
        Refuse();
    // Each length must be positive and finite; the negated test also catches NaN.
    for (int I = 0; I < ACount; ++I)
        if (!(APattern[I] > 0) || !std::isfinite(APattern[I]))
            Refuse();
    // The pattern is stored, and the style switched, only after every length has passed.
    FDashPattern.assign(APattern, APattern + ACount);
    FDashStyle = DashStyleCustom;
}

void TGPPen::SetCompoundArray(const float* AValues, int ACount)
{
    // The values come in pairs, each pair bounding one band across the width; for example, {0,
    // 0.3, 0.7, 1} gives two bands.
    if (!AValues || ACount < 2 || ACount % 2 != 0)
        Refuse();
    for (int I = 0; I < ACount; ++I)
        if (!(AValues[I] >= 0 && AValues[I] <= 1) || (I > 0 && AValues[I] < AValues[I - 1]))
            Refuse();
    FCompoundArray.assign(AValues, AValues + ACount);
}

void TGPPen::SetLineJoin(TGPLineJoin AValue)
{
    if (int(AValue) < 0 || AValue > LineJoinMiterClipped)
        Refuse();
    FLineJoin = AValue;
}

void TGPPen::SetMiterLimit(float AValue)
{
    if (std::isnan(AValue))
        Refuse();
    // Only NaN is refused; values below 1 become 1, and infinity is kept.
    FMiterLimit = AValue < 1 ? 1.0f : AValue;
}

void TGPPen::SetAlignment(TGPPenAlignment AValue)
{
    if (int(AValue) < 0 || AValue > PenAlignmentInset)
        Refuse();
    FAlignment = AValue;
}
