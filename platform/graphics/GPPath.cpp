/*
 * Builds paths as parallel arrays of points and type bytes grouped into figures, and converts them
 * to and from Qt paths. FNewFigure records whether the next point must start a figure: StartFigure
 * and CloseFigure set it, and Join clears it when it writes a start point. Each Add method passes
 * its first point through Join, so it either begins a figure or continues the open one.
 * CloseFigure puts the close flag on the last point. ToQPainterPath reads the type bytes back into
 * moveTo, lineTo and cubicTo calls, and SetOutline does the reverse.
 */
#include "GPPath.h"

#include <algorithm>

TGPPath::TGPPath(const TGPPointF* APoints, const quint8* ATypes, int ACount, TGPFillMode AFillMode)
    : FFillMode(AFillMode)
{
    // A count of zero or less leaves the path empty, with a new figure due.
    if (ACount <= 0)
        return;
    FPoints.assign(APoints, APoints + ACount);
    FTypes.assign(ATypes, ATypes + ACount);
    // A last point that closes its figure makes the next addition start a new one; otherwise
    // additions continue the last given figure.
    FNewFigure = (FTypes.back() & PathPointTypeCloseSubpath) != 0;
}

TGPRectF TGPPath::GetBounds() const
{
    return GPPointsBounds(FPoints);
}

void TGPPath::Reset()
{
    FPoints.clear();
    FTypes.clear();
    FNewFigure = true;
}

void TGPPath::CloseFigure()
{
    // On an empty path, or after StartFigure or an earlier close, only the flag is set, so an open
    // figure ended by StartFigure stays open.
    if (!FTypes.empty() && !FNewFigure)
        FTypes.back() |= PathPointTypeCloseSubpath;
    FNewFigure = true;
}

void TGPPath::Append(TGPPointF APoint, quint8 AType)
{
    FPoints.push_back(APoint);
    FTypes.push_back(AType);
}

void TGPPath::Join(TGPPointF APoint)
{
    // A start point is written when a new figure is due or the path has no points.
    if (FNewFigure || FPoints.empty()) {
        Append(APoint, PathPointTypeStart);
        FNewFigure = false;
    } else if (!(FPoints.back() == APoint)) {
        Append(APoint, PathPointTypeLine);
    }
}

void TGPPath::AddLine(TGPPointF AFrom, TGPPointF ATo)
{
    Join(AFrom);
    // ATo is always appended, even when it equals AFrom.
    Append(ATo, PathPointTypeLine);
}

void TGPPath::AddLines(const TGPPointF* APoints, int ACount)
{
    if (ACount <= 0)
        return;
    FPoints.reserve(FPoints.size() + size_t(ACount));
    FTypes.reserve(FTypes.size() + size_t(ACount));
    Join(APoints[0]);
    for (int I = 1; I < ACount; ++I)
        Append(APoints[I], PathPointTypeLine);
}

void TGPPath::AddBezier(TGPPointF AP1, TGPPointF AP2, TGPPointF AP3, TGPPointF AP4)
{
    const TGPPointF Points[] = {AP1, AP2, AP3, AP4};
    AddBeziers(Points, 4);
}

void TGPPath::AddBeziers(const TGPPointF* APoints, int ACount)
{
    if (ACount < 4)
        return;
    // Points after the first go in groups of three; with 7 points the groups start at 1 and 4,
    // while with 6 only the group at 1 fits and points 4 and 5 are dropped.
    Join(APoints[0]);
    for (int I = 1; I + 2 < ACount; I += 3)
        for (int K = 0; K < 3; ++K)
            Append(APoints[I + K], PathPointTypeBezier);
}

void TGPPath::AddPolygon(const TGPPointF* APoints, int ACount)
{
    if (ACount <= 0)
        return;
    // StartFigure keeps the polygon from joining the open figure, and CloseFigure afterwards
    // closes it and makes the next addition start afresh.
    StartFigure();
    AddLines(APoints, ACount);
    CloseFigure();
}

void TGPPath::AddRectangle(const TGPRectF& ARect)
{
    // The sum is taken in double before narrowing back to float.
    const float Right = float(double(ARect.X) + ARect.Width);
    const float Bottom = float(double(ARect.Y) + ARect.Height);
    const TGPPointF Corners[] = {{ARect.X, ARect.Y}, {Right, ARect.Y}, {Right, Bottom}, {ARect.X, Bottom}};
    AddPolygon(Corners, 4);
}

void TGPPath::AddEllipse(const TGPRectF& ARect)
{
    // Four quarter curves, the usual cubic approximation of a circle.
    constexpr double Kappa = 0.5522847498307936;
    const double Rx = ARect.Width / 2.0, Ry = ARect.Height / 2.0;
    const double Cx = ARect.X + Rx, Cy = ARect.Y + Ry;
    const double Kx = Rx * Kappa, Ky = Ry * Kappa;
    auto P = [](double AX, double AY) { return TGPPointF{float(AX), float(AY)}; };
    // Thirteen points: the rightmost point and then four curves of three points each, running
    // through the bottom, left and top and back to the start, which CloseFigure then flags.
    const TGPPointF Points[] = {P(Cx + Rx, Cy), P(Cx + Rx, Cy + Ky), P(Cx + Kx, Cy + Ry),
                                P(Cx, Cy + Ry), P(Cx - Kx, Cy + Ry), P(Cx - Rx, Cy + Ky),
                                P(Cx - Rx, Cy), P(Cx - Rx, Cy - Ky), P(Cx - Kx, Cy - Ry),
                                P(Cx, Cy - Ry), P(Cx + Kx, Cy - Ry), P(Cx + Rx, Cy - Ky),
                                P(Cx + Rx, Cy)};
    StartFigure();
    AddBeziers(Points, 13);
    CloseFigure();
}

void TGPPath::SetOutline(const QPainterPath& AOutline)
{
    // Reset drops the old figures and makes the first point a start.
    Reset();
    FFillMode = FillModeWinding;
    FPoints.reserve(size_t(AOutline.elementCount()));
    FTypes.reserve(size_t(AOutline.elementCount()));
    for (int I = 0; I < AOutline.elementCount(); ++I) {
        const QPainterPath::Element& E = AOutline.elementAt(I);
        quint8 Type = PathPointTypeLine;
        // Each moveTo first closes the figure before it, so every figure ends closed; on the first
        // moveTo the path is still empty and only the flag is set.
        if (E.isMoveTo()) {
            CloseFigure();
            Type = PathPointTypeStart;
        } else if (E.isCurveTo() || E.type == QPainterPath::CurveToDataElement) {
            Type = PathPointTypeBezier;
        }
        Append({float(E.x), float(E.y)}, Type);
        // The figure is marked open so that the next CloseFigure can flag its last point.
        FNewFigure = false;
    }
    CloseFigure();
}

QPainterPath TGPPath::ToQPainterPath() const
{
    QPainterPath Result;
    // Winding maps to Qt's winding rule and every other mode to odd-even.
    Result.setFillRule(FFillMode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
    const int Count = GetPointCount();
    Result.reserve(Count);
    auto Q = [this](int I) { return QPointF(FPoints[size_t(I)].X, FPoints[size_t(I)].Y); };
    bool Open = false;
    for (int I = 0; I < Count;) {
        const quint8 Type = FTypes[size_t(I)];
        const int Kind = Type & PathPointTypePathTypeMask;
        int Last = I;
        // The first point after a close, or the first of the path, becomes a moveTo whatever its
        // type says.
        if (!Open || Kind == PathPointTypeStart) {
            Result.moveTo(Q(I));
            Open = true;
        } else if (Kind == PathPointTypeBezier && I + 2 < Count &&
                   (FTypes[size_t(I + 1)] & PathPointTypePathTypeMask) == PathPointTypeBezier &&
                   (FTypes[size_t(I + 2)] & PathPointTypePathTypeMask) == PathPointTypeBezier) {
            Result.cubicTo(Q(I), Q(I + 1), Q(I + 2));
            Last = I + 2;
        } else {
            Result.lineTo(Q(I));
        }
        // The close flag is read on the last point used, so a flag on a curve's end point closes
        // the figure after the curve.
        if (FTypes[size_t(Last)] & PathPointTypeCloseSubpath) {
            Result.closeSubpath();
            Open = false;
        }
        I = Last + 1;
    }
    return Result;
}
