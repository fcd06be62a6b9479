/*
 * Keeps a region as a list of filled Qt paths whose union is the region. A rectangle or a single
 * convex line polygon goes through AddConvex, which turns it clockwise so that Add can merge it
 * into a preceding convex part; any other shape becomes a part of its own. Add drops parts without
 * area and grows FBounds, which IsVisible and PixelRegion use to reject points and pixels quickly
 * before testing each part. PixelRegion paints every part without antialiasing into a grayscale
 * mask, and RegionOfMask turns the set pixels into QRegion bands.
 */
#include "GPRegion.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

bool HasArea(const QRectF& ARect)
{
    // A zero, negative or NaN size counts as having no area.
    return ARect.width() > 0 && ARect.height() > 0;
}

// A single figure of lines only, its points in order; false for anything else.
bool SingleLineFigure(const TGPPath& APath)
{
    const TGPByteArray& Types = APath.GetPathTypes();
    // Index 0 is skipped as the figure's start; a later start or curve point makes it false, while
    // close flags are ignored.
    for (size_t I = 1; I < Types.size(); ++I)
        if ((Types[I] & PathPointTypePathTypeMask) != PathPointTypeLine)
            return false;
    return !Types.empty();
}

// Twice the signed area; positive when the polygon turns clockwise on the screen.
double SignedArea(const TGPPointF* APoints, int ACount)
{
    double Sum = 0;
    for (int I = 0, J = ACount - 1; I < ACount; J = I++)
        Sum += double(APoints[J].X) * APoints[I].Y - double(APoints[I].X) * APoints[J].Y;
    return Sum;
}

enum TShape { shFlat, shConvex, shOther };

// Convex: every turn the same way and one turn in all, whichever way it runs. Flat: no turn at all, so
// no area.
TShape ShapeOf(const TGPPointF* APoints, int ACount)
{
    int Sign = 0;
    double Turning = 0;
    for (int I = 0; I < ACount; ++I) {
        const TGPPointF& A = APoints[I];
        const TGPPointF& B = APoints[(I + 1) % ACount];
        const TGPPointF& C = APoints[(I + 2) % ACount];
        const double X1 = double(B.X) - A.X, Y1 = double(B.Y) - A.Y;
        const double X2 = double(C.X) - B.X, Y2 = double(C.Y) - B.Y;
        // The cross product of consecutive edges gives the turn at B; collinear or repeated points
        // give 0 and are skipped.
        const double Cross = X1 * Y2 - Y1 * X2;
        if (Cross == 0)
            continue;
        const int S = Cross > 0 ? 1 : -1;
        // A turn the other way means the polygon is not convex.
        if (Sign != 0 && S != Sign)
            return shOther;
        Sign = S;
        // atan2 of the cross and dot products is the signed turn angle at B; a simple convex
        // polygon sums to plus or minus 2 pi, while one that winds twice sums to 4 pi and is
        // refused.
        Turning += std::atan2(Cross, X1 * X2 + Y1 * Y2);
    }
    if (Sign == 0)
        return shFlat;
    return std::fabs(std::fabs(Turning) - 2 * std::numbers::pi) < 1e-3 ? shConvex : shOther;
}

// Rows of runs of set pixels, equal neighbouring rows joined into one band, as QRegion keeps them.
QRegion RegionOfMask(const QImage& AMask, QPoint AOrigin)
{
    QList<QRect> Rects;
    QList<QRect> Band;
    // Band holds the run of identical rows being grown, and Rects collects the finished bands.
    auto FlushBand = [&]() { Rects += Band; };
    for (int Y = 0; Y < AMask.height(); ++Y) {
        const uchar* Line = AMask.constScanLine(Y);
        QList<QRect> Row;
        for (int X = 0; X < AMask.width();) {
            if (!Line[X]) {
                ++X;
                continue;
            }
            const int Start = X;
            while (X < AMask.width() && Line[X])
                ++X;
            // Each run of set pixels becomes a one-pixel-high rectangle, shifted by AOrigin into
            // device coordinates.
            Row.append(QRect(AOrigin.x() + Start, AOrigin.y() + Y, X - Start, 1));
        }
        // A row joins the band only when it has as many runs with the same left and right edges;
        // an empty row never matches, so it flushes the band and leaves it empty.
        bool Same = !Band.isEmpty() && Row.size() == Band.size();
        for (qsizetype I = 0; Same && I < Row.size(); ++I)
            Same = Row[I].left() == Band[I].left() && Row[I].right() == Band[I].right();
        if (Same) {
            // Every rectangle in the band reaches one row further down.
            for (QRect& R : Band)
                R.setBottom(R.bottom() + 1);
        } else {
            FlushBand();
            Band = Row;
        }
    }
    FlushBand();
    QRegion Result;
    if (!Rects.isEmpty())
        Result.setRects(Rects.constData(), int(Rects.size()));
    return Result;
}

} // namespace

TGPRegion::TGPRegion(const TGPRectF& ARect)
{
    Union(ARect);
}

TGPRegion::TGPRegion(const TGPPath& APath)
{
    Union(APath);
}

void TGPRegion::MakeEmpty()
{
    FParts.clear();
    FBounds = QRectF();
}

void TGPRegion::Add(const TPart& APart)
{
    // Parts without area are dropped, so IsEmpty is true exactly when no part was kept.
    if (!HasArea(APart.Bounds))
        return;
    // FBounds is null until the first part arrives, which then sets it outright.
    FBounds = FBounds.isNull() ? APart.Bounds : FBounds.united(APart.Bounds);
    // A convex part merges only into a convex part that comes last; all such parts turn clockwise
    // under the winding rule, so their winding numbers add and the merged path covers their union.
    if (APart.Convex && !FParts.empty() && FParts.back().Convex) {
        TPart& Last = FParts.back();
        Last.Path.addPath(APart.Path);
        Last.Bounds = Last.Bounds.united(APart.Bounds);
        return;
    }
    FParts.push_back(APart);
}

void TGPRegion::AddConvex(const TGPPointF* APoints, int ACount)
{
    const double Area = SignedArea(APoints, ACount);
    // Degenerate polygons with zero area and those with non-finite coordinates are dropped.
    if (Area == 0 || !std::isfinite(Area))
        return;
    QPolygonF Polygon;
    Polygon.reserve(ACount);
    for (int I = 0; I < ACount; ++I)
        Polygon.append(QPointF(APoints[I].X, APoints[I].Y));
    // All turned clockwise, so that overlapping ones add up instead of cancelling.
    if (Area < 0)
        std::reverse(Polygon.begin(), Polygon.end());
    TPart Part;
    Part.Path.setFillRule(Qt::WindingFill);
    Part.Path.addPolygon(Polygon);
    Part.Path.closeSubpath();
    Part.Bounds = Polygon.boundingRect();
    Part.Convex = true;
    Add(Part);
}

void TGPRegion::Union(const TGPRectF& ARect)
{
    const float Right = float(double(ARect.X) + ARect.Width);
    const float Bottom = float(double(ARect.Y) + ARect.Height);
    const TGPPointF Corners[] = {{ARect.X, ARect.Y}, {Right, ARect.Y}, {Right, Bottom}, {ARect.X, Bottom}};
    AddConvex(Corners, 4);
}

void TGPRegion::Union(const TGPPath& APath)
{
    const TGPPointF* Points = APath.GetPathPoints().data();
    const int Count = APath.GetPointCount();
    // Only a single figure of lines is checked for convexity; a flat one adds nothing.
    if (SingleLineFigure(APath)) {
        switch (ShapeOf(Points, Count)) {
        case shFlat:
            return;
        case shConvex:
            AddConvex(Points, Count);
            return;
        case shOther:
            break;
        }
    }
    // Any other path becomes its own part and keeps its own fill rule.
    Union(APath.ToQPainterPath());
}

void TGPRegion::Union(const QPainterPath& APath)
{
    TPart Part;
    Part.Path = APath;
    Part.Bounds = Part.Path.boundingRect();
    Add(Part);
}

void TGPRegion::Union(const TGPRegion& ARegion)
{
    // A self-union would append to FParts while iterating over it, and it leaves the region
    // unchanged anyway.
    if (&ARegion == this)
        return;
    for (const TPart& Part : ARegion.FParts)
        Add(Part);
}

bool TGPRegion::IsEmpty() const
{
    return FParts.empty();
}

bool TGPRegion::IsVisible(TGPPointF APoint) const
{
    const QPointF Point(APoint.X, APoint.Y);
    // Points outside the overall bounds are rejected without testing any part.
    if (!FBounds.contains(Point))
        return false;
    for (const TPart& Part : FParts)
        if (Part.Bounds.contains(Point) && Part.Path.contains(Point))
            return true;
    return false;
}

TGPRectF TGPRegion::GetBounds() const
{
    // An empty region reports an all-zero rectangle.
    if (FParts.empty())
        return {};
    return {float(FBounds.x()), float(FBounds.y()), float(FBounds.width()), float(FBounds.height())};
}

QRegion TGPRegion::PixelRegion(const QTransform& ATransform, const QRect& ADeviceRect) const
{
    if (FParts.empty())
        return {};
    // The mapped bounds are widened by one pixel on each side to allow for rounding, then clipped
    // to ADeviceRect.
    const QRect Area = ATransform.mapRect(FBounds).toAlignedRect().adjusted(-1, -1, 1, 1) & ADeviceRect;
    if (Area.isEmpty())
        return {};
    QImage Mask(Area.size(), QImage::Format_Grayscale8);
    Mask.fill(0);
    {
        QPainter Painter(&Mask);
        Painter.setRenderHint(QPainter::Antialiasing, false);
        // After ATransform, a shift moves Area's top-left corner to the mask's origin.
        Painter.setTransform(ATransform * QTransform::fromTranslate(-Area.x(), -Area.y()));
        for (const TPart& Part : FParts)
            Painter.fillPath(Part.Path, Qt::white);
    }
    // The mask's pixels are shifted back by Area's top-left corner into device coordinates.
    return RegionOfMask(Mask, Area.topLeft());
}
