/*
 * Places custom and arrow line caps at a line's end as Qt paths. A cap's shapes live in cap space,
 * where X runs across the line and Y runs out of it, one unit being the pen width times the width
 * scale. Outline maps that space to the pen's coordinates, adds the fill path to AFill and the
 * stroke path to AStroke, then adds filled stroke caps at the open ends of the stroke path to
 * AFill. The arrow cap overrides Outline and builds its head from height, width and middle inset
 * through the shared Map helper.
 */
#include "GPLineCap.h"

#include "GPStatus.h"

#include <QTransform>

#include <cmath>

namespace {

// The cap of a stroke-path end AEnd, AOut the unit direction away from the figure, in the pen's
// coordinates: filled, as the caps of the pen's own lines are.
void AddStrokeCap(QPainterPath& AFill, TGPLineCap ACap, QPointF AEnd, QPointF AOut, double AWidth)
{
    // Across is AOut turned a quarter turn; H is half a pen width across the line and F half a pen
    // width out of it. For example, AOut (1, 0) and width 4 give Across (0, 1), H (0, 2) and F (2,
    // 0).
    const QPointF Across(-AOut.y(), AOut.x());
    const QPointF H = Across * (AWidth / 2), F = AOut * (AWidth / 2);
    switch (ACap) {
    case LineCapSquare:
        // A pen-wide rectangle reaching half a width past the end; with the example above and the
        // end at (10, 0), its corners are (10, 2), (12, 2), (12, -2) and (10, -2).
        AFill.addPolygon(QPolygonF({AEnd + H, AEnd + H + F, AEnd - H + F, AEnd - H}));
        AFill.closeSubpath();
        break;
    case LineCapRound:
        // A whole circle of radius half a width, centred on the end.
        AFill.addEllipse(AEnd, AWidth / 2, AWidth / 2);
        break;
    case LineCapTriangle:
        // The tip lies half a width past the end, and the base spans the pen's width at the end.
        AFill.addPolygon(QPolygonF({AEnd + H, AEnd + F, AEnd - H}));
        AFill.closeSubpath();
        break;
    // Flat and every other value add nothing.
    default:
        break;
    }
}

// The unit vector from AFrom to ATo; false when they coincide.
bool Direction(QPointF AFrom, QPointF ATo, QPointF& AOut)
{
    const QPointF D = ATo - AFrom;
    const double Length = std::hypot(D.x(), D.y());
    // The negated test also turns down a NaN length, so non-finite points get no cap as well as
    // coinciding ones.
    if (!(Length > 0))
        return false;
    AOut = D / Length;
    return true;
}

} // namespace

TGPCustomLineCap::TGPCustomLineCap(const TGPPath* AFillPath, const TGPPath* AStrokePath, TGPLineCap ABaseCap,
                                   float ABaseInset)
    : FBaseCap(ABaseCap), FBaseInset(ABaseInset)
{
    // A null path leaves that path empty, and Outline then skips it.
    if (AFillPath)
        FFillPath = *AFillPath;
    if (AStrokePath)
        FStrokePath = *AStrokePath;
}

std::unique_ptr<TGPCustomLineCap> TGPCustomLineCap::Clone() const
{
    // Being virtual, a copy through a base pointer keeps the derived type; the arrow cap overrides
    // this the same way.
    return std::make_unique<TGPCustomLineCap>(*this);
}

QPointF TGPCustomLineCap::Map(QPointF AEnd, QPointF AOut, double AScale, double AX, double AY)
{
    const QPointF Across(-AOut.y(), AOut.x());
    // Cap point (AX, AY) goes AY * AScale along AOut and AX * AScale across; with AEnd (0, 0),
    // AOut (1, 0), scale 2 and point (1, -3), the result is (-6, 0) + (0, 2) = (-6, 2).
    return AEnd + AOut * (AY * AScale) + Across * (AX * AScale);
}

void TGPCustomLineCap::SetStrokeCaps(TGPLineCap AStartCap, TGPLineCap AEndCap)
{
    auto Basic = [](TGPLineCap ACap) {
        return ACap == LineCapFlat || ACap == LineCapSquare || ACap == LineCapRound ||
               ACap == LineCapTriangle;
    };
    // Anchor and custom kinds are refused before either field changes, so a refused call leaves
    // both caps as they were.
    if (!Basic(AStartCap) || !Basic(AEndCap))
        throw EGPLoadError(GPEnums::InvalidParameter);
    FStrokeStartCap = AStartCap;
    FStrokeEndCap = AEndCap;
}

void TGPCustomLineCap::AddStrokeCaps(const QTransform& AToPen, double APenWidth, QPainterPath& AFill) const
{
    // With both ends flat there is nothing to add, so the walk over the figures is skipped.
    if (FStrokeStartCap == LineCapFlat && FStrokeEndCap == LineCapFlat)
        return;
    const TGPByteArray& Types = FStrokePath.GetPathTypes();
    // Cap points go through the same AToPen as the stroke path, so the caps turn and scale with
    // it.
    auto P = [&](int I) {
        const TGPPointF& Point = FStrokePath.GetPathPoints()[size_t(I)];
        return AToPen.map(QPointF(Point.X, Point.Y));
    };
    for (int First = 0; First < int(Types.size());) {
        int Last = First;
        // Last grows until the next point starts a figure or Last itself closes one; types Start,
        // Line, Line|Close, Start, Line give figures 0..2 and 3..4.
        while (Last + 1 < int(Types.size()) &&
               (Types[size_t(Last + 1)] & PathPointTypePathTypeMask) != PathPointTypeStart &&
               !(Types[size_t(Last)] & PathPointTypeCloseSubpath))
            ++Last;
        // Closed figures and single-point figures have no ends, so they get no caps.
        if (Last > First && !(Types[size_t(Last)] & PathPointTypeCloseSubpath)) {
            // The outward direction at the start runs from the second point to the first, and at
            // the end from the next-to-last point to the last; curve control points count as
            // neighbours here.
            const QPointF A = P(First), A1 = P(First + 1), B = P(Last), B1 = P(Last - 1);
            QPointF Out;
            if (Direction(A1, A, Out))
                AddStrokeCap(AFill, FStrokeStartCap, A, Out, APenWidth);
            if (Direction(B1, B, Out))
                AddStrokeCap(AFill, FStrokeEndCap, B, Out, APenWidth);
        }
        // The next figure begins right after this one.
        First = Last + 1;
    }
}

void TGPCustomLineCap::Outline(QPointF AEnd, QPointF AOut, double APenWidth, QPainterPath& AFill,
                               QPainterPath& AStroke) const
{
    // One cap unit is the pen width times the width scale; a pen width of 2 and a scale of 1.5
    // give 3.
    const double Scale = APenWidth * FWidthScale;
    const QPointF Across(-AOut.y(), AOut.x());
    // Columns: cap X, cap Y, then the origin.
    const QTransform ToPen(Across.x() * Scale, Across.y() * Scale, AOut.x() * Scale, AOut.y() * Scale,
                           AEnd.x(), AEnd.y());
    // An empty fill path adds nothing.
    if (FFillPath.GetPointCount() > 0)
        AFill.addPath(ToPen.map(FFillPath.ToQPainterPath()));
    if (FStrokePath.GetPointCount() > 0) {
        AStroke.addPath(ToPen.map(FStrokePath.ToQPainterPath()));
        // The stroke caps go into AFill because they are filled; they are sized by APenWidth, not
        // Scale, since the stroke path is drawn with the pen itself.
        AddStrokeCaps(ToPen, APenWidth, AFill);
    }
}

// The middle inset starts at 0, which gives a plain triangle.
TGPAdjustableArrowCap::TGPAdjustableArrowCap(float AHeight, float AWidth, bool AFilled)
    : FHeight(AHeight), FWidth(AWidth), FFilled(AFilled)
{
}

std::unique_ptr<TGPCustomLineCap> TGPAdjustableArrowCap::Clone() const
{
    return std::make_unique<TGPAdjustableArrowCap>(*this);
}

void TGPAdjustableArrowCap::Outline(QPointF AEnd, QPointF AOut, double APenWidth, QPainterPath& AFill,
                                    QPainterPath& AStroke) const
{
    // The base class's fill and stroke paths take no part; only the width scale is shared.
    const double Scale = APenWidth * GetWidthScale();
    const double Half = FWidth / 2.0;
    const QPointF Tip = AEnd;
    // The base corners sit FHeight back from the tip and Half to either side; with AOut (0, 1),
    // width 2, height 3 and scale 1, Left is (1, -3) and Right is (-1, -3).
    const QPointF Left = Map(AEnd, AOut, Scale, -Half, -FHeight);
    const QPointF Right = Map(AEnd, AOut, Scale, Half, -FHeight);
    if (FFilled) {
        AFill.moveTo(Tip);
        AFill.lineTo(Right);
        // The notch on the axis moves FMiddleInset toward the tip, which is where LineInset ends
        // the line.
        AFill.lineTo(Map(AEnd, AOut, Scale, 0, double(FMiddleInset) - FHeight));
        AFill.lineTo(Left);
        AFill.closeSubpath();
    } else {
        // An open V drawn from one base corner to the tip to the other, with no base line;
        // LineInset is 0 here, so the line runs up to the tip.
        AStroke.moveTo(Left);
        AStroke.lineTo(Tip);
        AStroke.lineTo(Right);
    }
}
