#include "GPStroke.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Anchor caps are drawn twice as wide as the line, centred on its end (the arrow's tip on it).
constexpr double AnchorScale = 2.0;

struct TFigure {
    int First;
    int Last;
    bool Closed;
};

std::vector<TFigure> SplitFigures(const quint8* ATypes, int ACount, bool AClosed)
{
    std::vector<TFigure> Result;
    if (ACount <= 0)
        return Result;
    if (!ATypes) {
        Result.push_back({0, ACount - 1, AClosed});
        return Result;
    }
    int First = 0;
    for (int I = 0; I < ACount; ++I) {
        const bool NextStarts =
            I + 1 == ACount || (ATypes[I + 1] & PathPointTypePathTypeMask) == PathPointTypeStart;
        const bool Closed = ATypes[I] & PathPointTypeCloseSubpath;
        if (NextStarts || Closed) {
            Result.push_back({First, I, Closed});
            First = I + 1;
        }
    }
    return Result;
}

QPointF Q(const TGPPointF& APoint)
{
    return QPointF(APoint.X, APoint.Y);
}

// The unit direction away from the figure at its first (AStart) or last point; false for a figure of one
// place.
bool OutDirection(const TGPPointF* APoints, const TFigure& AFigure, bool AStart, QPointF& AOut)
{
    const int End = AStart ? AFigure.First : AFigure.Last;
    const int Step = AStart ? 1 : -1;
    for (int K = End + Step; K >= AFigure.First && K <= AFigure.Last; K += Step) {
        const QPointF D = Q(APoints[End]) - Q(APoints[K]);
        const double Length = std::hypot(D.x(), D.y());
        if (Length > 0) {
            AOut = D / Length;
            return true;
        }
    }
    return false;
}

double DrawnWidth(const TGPPen& APen)
{
    return APen.GetWidth() > 0 ? double(APen.GetWidth()) : 1.0;
}

const TGPCustomLineCap* CustomCap(const TGPPen& APen, bool AStart)
{
    return AStart ? APen.GetCustomStartCap() : APen.GetCustomEndCap();
}

// How far the line stops short of the end, in pixels.
double CapInset(const TGPPen& APen, bool AStart)
{
    const TGPLineCap Cap = AStart ? APen.GetStartCap() : APen.GetEndCap();
    if (Cap == LineCapArrowAnchor)
        return AnchorScale * DrawnWidth(APen);
    if (Cap == LineCapCustom && CustomCap(APen, AStart))
        return CustomCap(APen, AStart)->LineInset() * DrawnWidth(APen);
    return 0;
}

void AddPolygon(QPainterPath& APath, std::initializer_list<QPointF> APoints)
{
    APath.addPolygon(QPolygonF(APoints));
    APath.closeSubpath();
}

void AddCap(TGPStroke& AStroke, const TGPPen& APen, bool AStart, QPointF AEnd, QPointF AOut)
{
    const double W = DrawnWidth(APen);
    const QPointF Across(-AOut.y(), AOut.x());
    const QPointF H = Across * (W / 2), F = AOut * (W / 2);
    const QPointF A = Across * (W * AnchorScale / 2), B = AOut * (W * AnchorScale / 2);
    switch (AStart ? APen.GetStartCap() : APen.GetEndCap()) {
    case LineCapSquare:
        AddPolygon(AStroke.CapFill, {AEnd + H, AEnd + H + F, AEnd - H + F, AEnd - H});
        break;
    case LineCapRound:
        AStroke.CapFill.addEllipse(AEnd, W / 2, W / 2);
        break;
    case LineCapTriangle:
        AddPolygon(AStroke.CapFill, {AEnd + H, AEnd + F, AEnd - H});
        break;
    case LineCapSquareAnchor:
        AddPolygon(AStroke.CapFill, {AEnd + A + B, AEnd - A + B, AEnd - A - B, AEnd + A - B});
        break;
    case LineCapRoundAnchor:
        AStroke.CapFill.addEllipse(AEnd, W * AnchorScale / 2, W * AnchorScale / 2);
        break;
    case LineCapDiamondAnchor:
        AddPolygon(AStroke.CapFill, {AEnd + B, AEnd + A, AEnd - B, AEnd - A});
        break;
    case LineCapArrowAnchor:
        AddPolygon(AStroke.CapFill, {AEnd, AEnd + A - B * 2, AEnd - A - B * 2});
        break;
    case LineCapCustom:
        if (const TGPCustomLineCap* Cap = CustomCap(APen, AStart))
            Cap->Outline(AEnd, AOut, W, AStroke.CapFill, AStroke.CapStroke);
        break;
    default: // flat, no anchor, the mask
        break;
    }
}

// Cuts ADistance off the polyline's start; false when nothing is left.
bool TrimStart(QPolygonF& ALine, double ADistance)
{
    while (ADistance > 0 && ALine.size() >= 2) {
        const QPointF D = ALine[1] - ALine[0];
        const double Length = std::hypot(D.x(), D.y());
        if (Length > ADistance) {
            ALine[0] += D * (ADistance / Length);
            return true;
        }
        ADistance -= Length;
        ALine.removeFirst();
    }
    return ALine.size() >= 2;
}

bool TrimEnd(QPolygonF& ALine, double ADistance)
{
    std::reverse(ALine.begin(), ALine.end());
    const bool Left = TrimStart(ALine, ADistance);
    std::reverse(ALine.begin(), ALine.end());
    return Left;
}

QPainterPath FigurePath(const TGPPointF* APoints, const quint8* ATypes, const TFigure& AFigure)
{
    const int Count = AFigure.Last - AFigure.First + 1;
    if (ATypes)
        return TGPPath(APoints + AFigure.First, ATypes + AFigure.First, Count).ToQPainterPath();
    QPainterPath Result;
    Result.reserve(Count);
    Result.moveTo(Q(APoints[AFigure.First]));
    for (int I = AFigure.First + 1; I <= AFigure.Last; ++I)
        Result.lineTo(Q(APoints[I]));
    if (AFigure.Closed)
        Result.closeSubpath();
    return Result;
}

bool HasCapShapes(const TGPPen& APen)
{
    auto Plain = [](TGPLineCap ACap) {
        return ACap == LineCapFlat || ACap == LineCapNoAnchor || ACap == LineCapAnchorMask;
    };
    return !Plain(APen.GetStartCap()) || !Plain(APen.GetEndCap());
}

// A single figure, the usual case, is taken over without a copy.
void AddBody(QPainterPath& ABody, QPainterPath&& AFigure)
{
    if (ABody.isEmpty())
        ABody = std::move(AFigure);
    else
        ABody.addPath(AFigure);
}

void Build(TGPStroke& AStroke, const TGPPen& APen, const TGPPointF* APoints, const quint8* ATypes, int ACount,
           bool AClosed)
{
    const bool Caps = HasCapShapes(APen);
    for (const TFigure& Figure : SplitFigures(ATypes, ACount, AClosed)) {
        QPainterPath Path = FigurePath(APoints, ATypes, Figure);
        QPointF StartOut, EndOut;
        if (!Caps || Figure.Closed || !OutDirection(APoints, Figure, true, StartOut) ||
            !OutDirection(APoints, Figure, false, EndOut)) {
            AddBody(AStroke.Body, std::move(Path));
            continue;
        }
        AddCap(AStroke, APen, true, Q(APoints[Figure.First]), StartOut);
        AddCap(AStroke, APen, false, Q(APoints[Figure.Last]), EndOut);
        const double StartInset = CapInset(APen, true), EndInset = CapInset(APen, false);
        if (StartInset <= 0 && EndInset <= 0) {
            AddBody(AStroke.Body, std::move(Path));
            continue;
        }
        const QList<QPolygonF> Flat = Path.toSubpathPolygons();
        if (Flat.isEmpty())
            continue;
        QPolygonF Line = Flat.first();
        if (TrimStart(Line, StartInset) && TrimEnd(Line, EndInset))
            AStroke.Body.addPolygon(Line);
    }
}

// The caps' own strokes: the pen's width and join, solid and flat.
QPen CapStrokePen(const TGPPen& APen)
{
    QPen Pen = GPQtPen(APen);
    Pen.setStyle(Qt::SolidLine);
    Pen.setCapStyle(Qt::FlatCap);
    return Pen;
}

} // namespace

QPen GPQtPen(const TGPPen& APen)
{
    QPen Result(APen.GetBrush().QtBrush(), APen.GetWidth(), Qt::SolidLine,
                APen.GetDashCap() == DashCapRound && APen.GetDashStyle() != DashStyleSolid ? Qt::RoundCap
                                                                                           : Qt::FlatCap);
    switch (APen.GetLineJoin()) {
    case LineJoinMiter:
        Result.setJoinStyle(Qt::MiterJoin);
        break;
    case LineJoinBevel:
        Result.setJoinStyle(Qt::BevelJoin);
        break;
    case LineJoinRound:
        Result.setJoinStyle(Qt::RoundJoin);
        break;
    case LineJoinMiterClipped:
        Result.setJoinStyle(Qt::SvgMiterJoin);
        break;
    }
    Result.setMiterLimit(APen.GetMiterLimit());
    const TGPSingleArray Pattern = APen.GetDashPattern();
    if (APen.GetDashStyle() != DashStyleSolid && !Pattern.empty()) {
        // Qt wants dash and gap pairs; an odd GDI+ pattern repeats with the roles swapped.
        QList<qreal> Dashes(Pattern.begin(), Pattern.end());
        if (Dashes.size() % 2 != 0)
            Dashes += Dashes;
        Result.setDashPattern(Dashes);
        Result.setDashOffset(APen.GetDashOffset());
    }
    return Result;
}

TGPStroke::TGPStroke(const TGPPen& APen, const TGPPointF* APoints, const quint8* ATypes, int ACount,
                     bool AClosed)
{
    Build(*this, APen, APoints, ATypes, ACount, AClosed);
}

TGPStroke::TGPStroke(const TGPPen& APen, const TGPPath& APath)
{
    Build(*this, APen, APath.GetPathPoints().data(), APath.GetPathTypes().data(), APath.GetPointCount(),
          false);
}

void GPDrawStroke(QPainter& APainter, const TGPPen& APen, const TGPStroke& AStroke)
{
    const TGPBrush& Brush = APen.GetBrush();
    if (Brush.QtBrush().style() == Qt::NoBrush)
        return;
    if (AStroke.HasCaps() && !Brush.IsOpaque()) {
        Brush.FillPath(APainter, GPWidenStroke(APen, AStroke));
        return;
    }
    APainter.save();
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(GPQtPen(APen));
    APainter.drawPath(AStroke.Body);
    if (!AStroke.CapStroke.isEmpty()) {
        APainter.setPen(CapStrokePen(APen));
        APainter.drawPath(AStroke.CapStroke);
    }
    APainter.restore();
    if (!AStroke.CapFill.isEmpty())
        Brush.FillPath(APainter, AStroke.CapFill);
}

QPainterPath GPWidenStroke(const TGPPen& APen, const TGPStroke& AStroke)
{
    QPainterPathStroker Stroker(GPQtPen(APen));
    Stroker.setWidth(DrawnWidth(APen));
    QPainterPath Result = Stroker.createStroke(AStroke.Body);
    Result.setFillRule(Qt::WindingFill);
    if (!AStroke.CapStroke.isEmpty()) {
        QPainterPathStroker CapStroker(CapStrokePen(APen));
        CapStroker.setWidth(DrawnWidth(APen));
        Result = Result.united(CapStroker.createStroke(AStroke.CapStroke));
    }
    if (!AStroke.CapFill.isEmpty())
        Result = Result.united(AStroke.CapFill);
    return Result;
}
