/*
 * Builds GDI+ gradient brushes from Qt gradients. Both kinds share TGPGradientBrush's blend,
 * preset colours, wrap mode and gamma flag, which Stops turns into Qt gradient stops between two
 * end colours. A linear brush maps onto a QLinearGradient. A path brush approximates its figure
 * with a QRadialGradient around the mean of its points, and FillPath paints only inside that
 * figure.
 */
#include "GPGradient.h"

#include "GPStatus.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Gamma = 2.2;
// Extra stops between two stops when the gradient is gamma corrected.
constexpr int GammaSteps = 8;

// Positions start at 0, end at 1 and never fall.
template <typename T> bool ValidPositions(const T* AItems, int ACount)
{
    // Comparing with !(>=) also rejects NaN positions.
    if (!AItems || ACount < 2 || AItems[0].Position != 0.0f || AItems[ACount - 1].Position != 1.0f)
        return false;
    for (int I = 1; I < ACount; ++I)
        if (!(AItems[I].Position >= AItems[I - 1].Position))
            return false;
    return true;
}

double Channel(TGPColor AColor, int AShift)
{
    return double((AColor >> AShift) & 0xFF);
}

// Blends channel by channel; alpha, at shift 24, is always linear. Example for 0 to 255 at factor
// 0.5: linear gives 127.5, rounded to 128; gamma-corrected gives 255 * 0.5^(1/2.2), about 186.
TGPColor Mix(TGPColor AFrom, TGPColor ATo, double AFactor, bool AGamma)
{
    TGPColor Result = 0;
    for (int Shift = 0; Shift < 32; Shift += 8) {
        const double A = Channel(AFrom, Shift), B = Channel(ATo, Shift);
        double V;
        if (AGamma && Shift < 24) {
            const double La = std::pow(A / 255.0, Gamma), Lb = std::pow(B / 255.0, Gamma);
            V = 255.0 * std::pow(La + (Lb - La) * AFactor, 1.0 / Gamma);
        } else {
            V = A + (B - A) * AFactor;
        }
        // Clamping before the cast keeps a rounded result inside one byte, so it cannot spill into
        // the next channel.
        Result |= TGPColor(std::clamp(std::nearbyint(V), 0.0, 255.0)) << Shift;
    }
    return Result;
}

} // namespace

void TGPGradientBrush::SetBlend(const TGPBlend* ABlend, int ACount)
{
    if (!ValidPositions(ABlend, ACount))
        throw EGPLoadError(GPEnums::InvalidParameter);
    FBlend.assign(ABlend, ABlend + ACount);
    // Blend and preset colours exclude each other: setting either clears the other, so Stops never
    // sees both at once.
    FPresetColors.clear();
}

void TGPGradientBrush::SetInterpolationColors(const TGPInterpolationColor* AColors, int ACount)
{
    if (!ValidPositions(AColors, ACount))
        throw EGPLoadError(GPEnums::InvalidParameter);
    FPresetColors.assign(AColors, AColors + ACount);
    FBlend.clear();
}

void TGPGradientBrush::SetWrapMode(TGPWrapMode AValue)
{
    // The int check catches negative values cast into the enumeration.
    if (int(AValue) < 0 || AValue > WrapModeClamp)
        throw EGPLoadError(GPEnums::InvalidParameter);
    FWrapMode = AValue;
}

QGradientStops TGPGradientBrush::Stops(TGPColor AFrom, TGPColor ATo) const
{
    QList<std::pair<double, TGPColor>> Raw;
    if (!FPresetColors.empty()) {
        for (const TGPInterpolationColor& Item : FPresetColors)
            Raw.append({Item.Position, Item.Color});
    } else if (!FBlend.empty()) {
        for (const TGPBlend& Item : FBlend)
            Raw.append({Item.Position, Mix(AFrom, ATo, Item.Value, FGammaCorrection)});
    } else {
        Raw = {{0.0, AFrom}, {1.0, ATo}};
    }
    QGradientStops Result;
    for (qsizetype I = 0; I < Raw.size(); ++I) {
        // With gamma correction, GammaSteps - 1 = 7 mixed stops go between each pair, so a plain
        // two-colour gradient gets 9 stops.
        if (FGammaCorrection && I > 0)
            for (int Step = 1; Step < GammaSteps; ++Step) {
                const double T = double(Step) / GammaSteps;
                const double Position = Raw[I - 1].first + (Raw[I].first - Raw[I - 1].first) * T;
                Result.append({Position, GPQtColor(Mix(Raw[I - 1].second, Raw[I].second, T, true))});
            }
        Result.append({Raw[I].first, GPQtColor(Raw[I].second)});
    }
    return Result;
}

TGPLinearGradientBrush::TGPLinearGradientBrush(TGPPointF APoint1, TGPPointF APoint2, TGPColor AColor1,
                                               TGPColor AColor2)
    : TGPGradientBrush(WrapModeTile), FPoint1(APoint1), FPoint2(APoint2), FColor1(AColor1), FColor2(AColor2)
{
    // Equal points would give a zero-length gradient line; moving the second point one unit right
    // gives it a direction.
    if (FPoint1 == FPoint2)
        FPoint2.X = float(double(FPoint1.X) + 1);
}

void TGPLinearGradientBrush::SetLinearColors(TGPColor AColor1, TGPColor AColor2)
{
    FColor1 = AColor1;
    FColor2 = AColor2;
}

void TGPLinearGradientBrush::SetWrapMode(TGPWrapMode AValue)
{
    // Clamp is refused for linear brushes; QtBrush maps Tile to repeat and every flip mode to
    // reflect.
    if (AValue == WrapModeClamp)
        throw EGPLoadError(GPEnums::InvalidParameter);
    TGPGradientBrush::SetWrapMode(AValue);
}

QBrush TGPLinearGradientBrush::QtBrush() const
{
    QLinearGradient Gradient(FPoint1.X, FPoint1.Y, FPoint2.X, FPoint2.Y);
    Gradient.setStops(Stops(FColor1, FColor2));
    Gradient.setSpread(GetWrapMode() == WrapModeTile ? QGradient::RepeatSpread : QGradient::ReflectSpread);
    return QBrush(Gradient);
}

TGPPathGradientBrush::TGPPathGradientBrush(const TGPPointF* APoints, int ACount, TGPWrapMode AWrapMode)
    : TGPGradientBrush(AWrapMode)
{
    // A null pointer or a count of 0 or less leaves no points, so the centre keeps its default.
    if (APoints && ACount > 0)
        FPoints.assign(APoints, APoints + ACount);
    double X = 0, Y = 0;
    for (const TGPPointF& P : FPoints) {
        X += P.X;
        Y += P.Y;
    }
    if (!FPoints.empty())
        FCenterPoint = {float(X / double(FPoints.size())), float(Y / double(FPoints.size()))};
}

static TGPPointFArray ToFloatPoints(const TGPPoint* APoints, int ACount)
{
    TGPPointFArray Result;
    for (int I = 0; APoints && I < ACount; ++I)
        Result.push_back({float(APoints[I].X), float(APoints[I].Y)});
    return Result;
}

// The temporary vector lives until the delegating call ends, so its data() stays valid while the
// target constructor copies it. The count is forced to 0 for a null pointer so that it matches the
// empty vector.
TGPPathGradientBrush::TGPPathGradientBrush(const TGPPoint* APoints, int ACount, TGPWrapMode AWrapMode)
    : TGPPathGradientBrush(ToFloatPoints(APoints, ACount).data(), ACount > 0 && APoints ? ACount : 0,
                           AWrapMode)
{
}

void TGPPathGradientBrush::SetFocusScales(float AX, float AY)
{
    FFocusScaleX = AX;
    FFocusScaleY = AY;
}

void TGPPathGradientBrush::SetSurroundColors(const TGPColor* AColors, int ACount)
{
    // There can be no more surround colours than points.
    if (!AColors || ACount < 1 || ACount > int(FPoints.size()))
        throw EGPLoadError(GPEnums::InvalidParameter);
    FSurroundColors.assign(AColors, AColors + ACount);
}

QBrush TGPPathGradientBrush::QtBrush() const
{
    // With fewer than three points there is no figure, so the brush is an empty QBrush.
    if (FPoints.size() < 3)
        return QBrush();
    // The radius is the distance from the centre to the farthest point, but at least 1.
    double Radius = 0;
    for (const TGPPointF& P : FPoints)
        Radius = std::max(Radius, std::hypot(double(P.X) - FCenterPoint.X, double(P.Y) - FCenterPoint.Y));
    QRadialGradient Gradient(FCenterPoint.X, FCenterPoint.Y, std::max(Radius, 1.0));
    // GDI+ counts positions from the boundary (0) to the centre (1); Qt from the centre outwards.
    const double Focus = std::clamp(double(std::max(FFocusScaleX, FFocusScaleY)), 0.0, 1.0);
    QGradientStops Stops;
    // Only the first surround colour is used, as the boundary colour.
    for (const QGradientStop& Stop : TGPGradientBrush::Stops(FSurroundColors.front(), FCenterColor))
        Stops.prepend({Focus + (1.0 - Stop.first) * (1.0 - Focus), Stop.second});
    // Fills from the centre out to Focus with the solid centre colour.
    if (Focus > 0)
        Stops.prepend({0.0, GPQtColor(FCenterColor)});
    Gradient.setStops(Stops);
    return QBrush(Gradient);
}

void TGPPathGradientBrush::FillPath(QPainter& APainter, const QPainterPath& APath) const
{
    if (FPoints.size() < 3)
        return;
    // Only the brush's own figure is painted; outside it a path gradient has no colour.
    QPainterPath Own;
    Own.moveTo(FPoints[0].X, FPoints[0].Y);
    for (size_t I = 1; I < FPoints.size(); ++I)
        Own.lineTo(FPoints[I].X, FPoints[I].Y);
    Own.closeSubpath();
    // Intersecting with the figure leaves any part of APath outside it unpainted.
    APainter.fillPath(APath.intersected(Own), QtBrush());
}
