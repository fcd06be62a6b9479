#include "GPStroke.h"

#include "GPCoverage.h"
#include "Parallelfn.h"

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

double Dot(QPointF A, QPointF B)
{
    return A.x() * B.x() + A.y() * B.y();
}

// GDI+ keeps a miter past the limit, cut off square to the corner's bisector where a miter at the limit
// ends: half the limit times the width from the corner. Qt's MiterJoin measures its limit from the outer
// edge and in whole widths, and cuts about twice as far out; so the body takes SvgMiterJoin (GDI+'s test,
// bevelled past the limit) and this piece, from the corner over the bevel to the cut, brings the tip back.
// AIn and AOut are the unit directions into and out of the corner.
void AddMiterTip(QPainterPath& AFill, QPointF ACorner, QPointF AIn, QPointF AOut, double AWidth,
                 double ALimit)
{
    // A miter is 1 / sin(half the corner's angle) widths long.
    const double SinHalf = std::sqrt(std::max(0.0, (1 + Dot(AIn, AOut)) / 2));
    if (SinHalf * ALimit >= 1)
        return;
    const QPointF Spike = AIn - AOut;
    const QPointF Bisector = Spike / std::hypot(Spike.x(), Spike.y());
    // Unit normals on the outer side of the corner.
    QPointF InNormal(-AIn.y(), AIn.x()), OutNormal(-AOut.y(), AOut.x());
    if (Dot(InNormal, AOut) > 0) {
        InNormal = -InNormal;
        OutNormal = -OutNormal;
    }
    const double Half = AWidth / 2;
    const QPointF InEdge = ACorner + InNormal * Half, OutEdge = ACorner + OutNormal * Half;
    // Both outer edges run on to the cut, equally far.
    const double Run = (ALimit * Half - Half * Dot(InNormal, Bisector)) / Dot(AIn, Bisector);
    AddPolygon(AFill, {ACorner, InEdge, InEdge + AIn * Run, OutEdge - AOut * Run, OutEdge});
}

// As Qt's dasher decides: whether the corner ALength along a figure lies inside a dash, where it is joined.
// The pattern starts afresh with each figure.
bool InDash(const QPen& APen, double AWidth, double ALength)
{
    const QList<qreal> Pattern = APen.dashPattern();
    double Period = 0;
    for (qreal Dash : Pattern)
        Period += std::max(Dash, 0.0) * AWidth;
    if (Period <= 0)
        return false;
    double At = std::fmod(ALength + APen.dashOffset() * AWidth, Period);
    if (At < 0)
        At += Period;
    double Start = 0;
    for (qsizetype I = 0; I < Pattern.size(); ++I) {
        const double End = Start + std::max(Pattern[I], 0.0) * AWidth;
        if (At < End)
            return I % 2 == 0 && At > Start;
        Start = End;
    }
    return false;
}

// The tips of ALine's corners whose miters go past the limit. A figure that ends where it starts is
// joined there too, as Qt's stroker joins it, unless dashed.
void AddMiterTips(QPainterPath& AFill, const TGPPen& APen, const QPainterPath& ALine, bool ADashed)
{
    const QPen Pen = ADashed && APen.GetDashStyle() != DashStyleSolid ? GPQtPen(APen) : QPen();
    const bool Dashed = Pen.style() == Qt::CustomDashLine;
    const double Width = DrawnWidth(APen);
    const int Count = ALine.elementCount();
    auto At = [&](int AIndex) { return QPointF(ALine.elementAt(AIndex)); };
    // The unit direction from element AFrom to the nearest element point apart from it, stepping towards
    // AEnd.
    auto Toward = [&](int AFrom, int AEnd, int AStep, QPointF& AResult) {
        for (int I = AFrom + AStep; AStep > 0 ? I <= AEnd : I >= AEnd; I += AStep) {
            const QPointF D = At(I) - At(AFrom);
            const double Length = std::hypot(D.x(), D.y());
            if (Length > 0) {
                AResult = D / Length;
                return true;
            }
        }
        return false;
    };
    for (int First = 0; First < Count;) {
        int Last = First + 1;
        while (Last < Count && ALine.elementAt(Last).type != QPainterPath::MoveToElement)
            ++Last;
        --Last;
        const bool Closed = !Dashed && Last > First + 1 && At(Last) == At(First);
        double Length = 0;
        for (int I = First + 1; I <= Last; ++I) {
            const int From = I - 1;
            if (ALine.elementAt(I).type == QPainterPath::CurveToElement)
                I = std::min(I + 2, Last); // the curve's end point
            if (Dashed) {
                QPainterPath Segment(At(From));
                if (I - From == 3)
                    Segment.cubicTo(At(From + 1), At(From + 2), At(I));
                else
                    Segment.lineTo(At(I));
                Length += Segment.length();
                if (!InDash(Pen, Width, Length))
                    continue;
            }
            if (I == Last && !Closed)
                break;
            QPointF Back, Out;
            if (Toward(I, First, -1, Back) && Toward(I == Last ? First : I, Last, 1, Out))
                AddMiterTip(AFill, At(I), -Back, Out, Width, APen.GetMiterLimit());
        }
        First = Last + 1;
    }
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
    if (APen.GetLineJoin() == LineJoinMiter) {
        AddMiterTips(AStroke.JoinFill, APen, AStroke.Body, true);
        AddMiterTips(AStroke.JoinFill, APen, AStroke.CapStroke, false);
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

// Past this many device pixels of edges, Qt's antialiasing rasteriser costs more than linear time on a
// body (see TGPCoverage): the body is then filled through our own.
constexpr double LongBodyLength = 4096;

// The body as one figure of straight lines, its points without repeats (Qt's stroker skips a segment of
// no length); false for curves or more figures.
bool SinglePolyline(const QPainterPath& ABody, std::vector<QPointF>& APoints)
{
    const int Count = ABody.elementCount();
    if (Count < 2)
        return false;
    APoints.reserve(size_t(Count));
    for (int I = 0; I < Count; ++I) {
        const QPainterPath::Element& E = ABody.elementAt(I);
        if ((I == 0) != (E.type == QPainterPath::MoveToElement) || (I > 0 && !E.isLineTo()))
            return false;
        const QPointF P(E.x, E.y);
        if (APoints.empty() || P != APoints.back())
            APoints.push_back(P);
    }
    return APoints.size() >= 2;
}

// Points within ATolerance of the line from the last point kept to a later one add nothing that can be
// seen: a spiral of a million points across a screen is drawn from far fewer. Each line spans 64 points at
// the most, so that a straight run costs no more than a crooked one.
void DropNeedlessPoints(std::vector<QPointF>& APoints, double ATolerance)
{
    const auto Near = [&](QPointF AP, QPointF AFrom, QPointF ATo) {
        const QPointF D = ATo - AFrom, E = AP - AFrom;
        const double Length = D.x() * D.x() + D.y() * D.y();
        const double T = Length > 0 ? std::clamp((E.x() * D.x() + E.y() * D.y()) / Length, 0.0, 1.0) : 0;
        const QPointF Off = E - D * T;
        return Off.x() * Off.x() + Off.y() * Off.y() <= ATolerance * ATolerance;
    };
    size_t Kept = 0;
    for (size_t Anchor = 0; Anchor + 1 < APoints.size();) {
        size_t End = Anchor + 1;
        for (size_t Next = End + 1; Next < APoints.size() && Next - Anchor <= 64; ++Next) {
            // A line of no length would have no direction to widen it by.
            bool Fits = APoints[Next] != APoints[Anchor];
            for (size_t K = Anchor + 1; K < Next && Fits; ++K)
                Fits = Near(APoints[K], APoints[Anchor], APoints[Next]);
            if (!Fits)
                break;
            End = Next;
        }
        APoints[Kept++] = APoints[Anchor];
        Anchor = End;
        if (Anchor + 1 == APoints.size())
            APoints[Kept++] = APoints[Anchor];
    }
    APoints.resize(Kept);
}

double SignedArea(const QPointF* APoints, int ACount)
{
    double Sum = 0;
    for (int I = 0, J = ACount - 1; I < ACount; J = I++)
        Sum += APoints[J].x() * APoints[I].y() - APoints[I].x() * APoints[J].y();
    return Sum;
}

// The area that Qt's stroker outlines along a polyline, as pieces whose winding numbers add up to that
// outline's: a quadrilateral for each segment and, at each corner, the wedge on its outer side (the miter,
// or the bevel past the limit). The inner sides of corners need nothing: there the quadrilaterals overlap as
// the outline's loop through the corner does. A figure that ends where it starts is joined there too. GDI+'s
// cap and join pieces come last. All in device coordinates, turned one way (negative), so that their
// winding numbers add up where they overlap.
class TPolylinePieces {
public:
    TPolylinePieces(const std::vector<QPointF>& APoints, const QPen& APen, const QTransform& ATransform,
                    const TGPStroke& AStroke)
        : FPoints(APoints), FTransform(ATransform), FHalf(APen.widthF() / 2),
          FLimit(APen.miterLimit() * FHalf), FMiter(APen.joinStyle() == Qt::SvgMiterJoin),
          FClosed(APoints.size() > 2 && APoints.front() == APoints.back())
    {
        for (const QPainterPath* Fill : {&AStroke.CapFill, &AStroke.JoinFill})
            for (QPolygonF Polygon : Fill->toSubpathPolygons(ATransform))
                if (Polygon.size() >= 3)
                    FExtra.push_back(Turned(std::move(Polygon)));
        // A piece reaches no further from its segment than a miter does from its corner.
        const double Scale = std::max(std::hypot(ATransform.m11(), ATransform.m12()),
                                      std::hypot(ATransform.m21(), ATransform.m22()));
        FReach = FHalf * std::max(1.0, APen.miterLimit()) * Scale + 1;
    }

    int Count() const { return int(FPoints.size() - 1 + FExtra.size()); }

    // The device rows that piece AIndex may cover, top and bottom.
    std::pair<double, double> Rows(int AIndex) const
    {
        const int Segments = int(FPoints.size()) - 1;
        if (AIndex >= Segments) {
            const QRectF Bounds = FExtra[size_t(AIndex - Segments)].boundingRect();
            return {Bounds.top(), Bounds.bottom()};
        }
        const double From = Map(FPoints[size_t(AIndex)]).y(), To = Map(FPoints[size_t(AIndex) + 1]).y();
        return {std::min(From, To) - FReach, std::max(From, To) + FReach};
    }

    // Calls AEmit(points, count) for each polygon of piece AIndex: a segment with the corner it starts at,
    // or one of GDI+'s pieces.
    template <typename TEmit> void Piece(int AIndex, TEmit AEmit) const
    {
        const int Segments = int(FPoints.size()) - 1;
        if (AIndex >= Segments) {
            const QPolygonF& Extra = FExtra[size_t(AIndex - Segments)];
            AEmit(Extra.constData(), int(Extra.size()));
            return;
        }
        const QPointF From = FPoints[size_t(AIndex)], To = FPoints[size_t(AIndex) + 1];
        const QPointF N = Normal(From, To);
        QPointF Quad[4] = {Map(From + N), Map(To + N), Map(To - N), Map(From - N)};
        AEmit(Quad, Turn(Quad, 4));
        if (AIndex > 0)
            Join(From, Normal(FPoints[size_t(AIndex) - 1], From), N, AEmit);
        else if (FClosed)
            Join(From, Normal(FPoints[FPoints.size() - 2], From), N, AEmit);
    }

private:
    QPointF Map(QPointF AP) const
    {
        return QPointF(FTransform.m11() * AP.x() + FTransform.m21() * AP.y() + FTransform.dx(),
                       FTransform.m12() * AP.x() + FTransform.m22() * AP.y() + FTransform.dy());
    }
    QPointF Normal(QPointF AFrom, QPointF ATo) const
    {
        const QPointF D = ATo - AFrom;
        return QPointF(-D.y(), D.x()) * (FHalf / std::sqrt(D.x() * D.x() + D.y() * D.y()));
    }
    // The count, the points turned negative.
    static int Turn(QPointF* APoints, int ACount)
    {
        if (SignedArea(APoints, ACount) > 0)
            std::reverse(APoints, APoints + ACount);
        return ACount;
    }
    static QPolygonF Turned(QPolygonF APolygon)
    {
        Turn(APolygon.data(), int(APolygon.size()));
        return APolygon;
    }
    // The normals turn as the directions do; the outer side lies against the turn.
    template <typename TEmit> void Join(QPointF ACorner, QPointF AIn, QPointF AOut, TEmit& AEmit) const
    {
        const double Cross = AIn.x() * AOut.y() - AIn.y() * AOut.x();
        if (Cross == 0)
            return;
        const double Side = Cross > 0 ? -1 : 1;
        const QPointF A = ACorner + AIn * Side, B = ACorner + AOut * Side;
        const double Cos = (AIn.x() * AOut.x() + AIn.y() * AOut.y()) / (FHalf * FHalf);
        const QPointF Spike = (AIn + AOut) * (Side / (1 + Cos));
        QPointF Wedge[4] = {Map(ACorner), Map(A), Map(ACorner + Spike), Map(B)};
        if (FMiter && Spike.x() * Spike.x() + Spike.y() * Spike.y() <= FLimit * FLimit) {
            AEmit(Wedge, Turn(Wedge, 4));
        } else {
            Wedge[2] = Wedge[3];
            AEmit(Wedge, Turn(Wedge, 3));
        }
    }

    const std::vector<QPointF>& FPoints;
    QTransform FTransform;
    double FHalf;
    double FLimit;
    bool FMiter;
    bool FClosed;
    double FReach;
    std::vector<QPolygonF> FExtra;
};

// Each piece goes to the bands it reaches into, so that every band is filled from its own pieces.
// Threads that compose a long stroke's bands at most, and the pieces (counted once for each band they reach
// into) below which one thread does it all, as starting threads would cost more than they save.
constexpr int MaxBandWorkers = 8;
constexpr int ParallelPieces = 4096;

void FillInBands(QPainter& APainter, const QColor& AColor, const TGPCoverage& ACoverage,
                 const TPolylinePieces& APieces)
{
    const int Bands = ACoverage.BandCount();
    std::vector<int> First(size_t(APieces.Count())), Last(size_t(APieces.Count()));
    std::vector<int> Starts(size_t(Bands) + 1, 0);
    for (int I = 0; I < APieces.Count(); ++I) {
        const auto [Top, Bottom] = APieces.Rows(I);
        First[size_t(I)] = ACoverage.BandAt(Top - 1);
        Last[size_t(I)] = ACoverage.BandAt(Bottom + 1);
        for (int B = First[size_t(I)]; B <= Last[size_t(I)]; ++B)
            ++Starts[size_t(B) + 1];
    }
    for (int B = 0; B < Bands; ++B)
        Starts[size_t(B) + 1] += Starts[size_t(B)];
    std::vector<int> Pieces(size_t(Starts.back()));
    std::vector<int> Filled(Starts.begin(), Starts.end() - 1);
    for (int I = 0; I < APieces.Count(); ++I)
        for (int B = First[size_t(I)]; B <= Last[size_t(I)]; ++B)
            Pieces[size_t(Filled[size_t(B)]++)] = I;
    // Bands are composed apart, on as many threads as the processor runs, each into its own cells; the
    // painter takes them in order once all are done.
    const int Workers = Starts.back() < ParallelPieces ? 1 : TParallelfn::Threads(Bands, 1, MaxBandWorkers);
    std::vector<QImage> Layers(static_cast<size_t>(Bands));
    TParallelfn::ForEachWorker(Workers, [&](int AWorker) {
        TGPCoverage Coverage = ACoverage;
        for (int B = AWorker; B < Bands; B += Workers) {
            Coverage.StartBand(B);
            for (int K = Starts[size_t(B)]; K < Starts[size_t(B) + 1]; ++K)
                APieces.Piece(Pieces[size_t(K)], [&](const QPointF* APoints, int ACount) {
                    Coverage.AddPolygon(APoints, ACount);
                });
            Layers[size_t(B)] = Coverage.ComposeBand(AColor);
        }
    });
    for (int B = 0; B < Bands; ++B)
        ACoverage.PaintBand(APainter, B, Layers[size_t(B)]);
}

// A long single polyline of a solid pen in one colour drawn in one fill through TGPCoverage, with the pieces
// that GDI+'s caps and joins add (each pixel covered once, as a translucent pen needs); false when the stroke
// is not of that kind or not long enough to need it, and nothing was drawn.
bool DrawLongStroke(QPainter& APainter, const TGPPen& APen, const TGPStroke& AStroke)
{
    const QPen Pen = GPQtPen(APen);
    if (APen.GetBrush().GetType() != BrushTypeSolidColor || Pen.style() != Qt::SolidLine ||
        Pen.widthF() <= 0 || !AStroke.CapStroke.isEmpty() ||
        (Pen.joinStyle() != Qt::SvgMiterJoin && Pen.joinStyle() != Qt::BevelJoin) ||
        APainter.compositionMode() != QPainter::CompositionMode_SourceOver || !APainter.device())
        return false;
    const QTransform Transform = APainter.combinedTransform();
    if (Transform.type() == QTransform::TxProject)
        return false;
    std::vector<QPointF> Points;
    if (!SinglePolyline(AStroke.Body, Points))
        return false;
    const double Scale = std::sqrt(std::fabs(Transform.determinant()));
    double Length = 0;
    for (size_t I = 1; I < Points.size() && Length <= LongBodyLength; ++I)
        Length += QLineF(Points[I - 1], Points[I]).length() * Scale;
    if (Length <= LongBodyLength)
        return false;
    // A 256th of a pixel moves an edge pixel's colour by a level at the most.
    const double Stretch =
        std::max(std::hypot(Transform.m11(), Transform.m12()), std::hypot(Transform.m21(), Transform.m22()));
    DropNeedlessPoints(Points, 1 / (256 * Stretch));
    // Miters reach the limit times half the width from their corner.
    const double Margin = Pen.widthF() / 2 * std::max(1.0, Pen.miterLimit()) + 1;
    QRectF Extent = AStroke.Body.controlPointRect().adjusted(-Margin, -Margin, Margin, Margin);
    for (const QPainterPath* Fill : {&AStroke.CapFill, &AStroke.JoinFill})
        Extent |= Fill->controlPointRect();
    // Clipped before it is made whole pixels: a damaged file's stroke may reach past the int range.
    const QRect Device(0, 0, APainter.device()->width(), APainter.device()->height());
    const QRect Bounds = (Transform.mapRect(Extent).adjusted(-1, -1, 1, 1) & QRectF(Device)).toAlignedRect() & Device;
    if (Bounds.isEmpty())
        return true;
    TGPCoverage Coverage(Bounds, APainter.testRenderHint(QPainter::Antialiasing));
    FillInBands(APainter, Pen.color(), Coverage, TPolylinePieces(Points, Pen, Transform, AStroke));
    return true;
}

} // namespace

QPen GPQtPen(const TGPPen& APen)
{
    QPen Result(APen.GetBrush().QtBrush(), APen.GetWidth(), Qt::SolidLine,
                APen.GetDashCap() == DashCapRound && APen.GetDashStyle() != DashStyleSolid ? Qt::RoundCap
                                                                                           : Qt::FlatCap);
    switch (APen.GetLineJoin()) {
    case LineJoinMiter:
    case LineJoinMiterClipped:
        // Both measure the limit as GDI+ does: the miter's length against the width.
        Result.setJoinStyle(Qt::SvgMiterJoin);
        break;
    case LineJoinBevel:
        Result.setJoinStyle(Qt::BevelJoin);
        break;
    case LineJoinRound:
        Result.setJoinStyle(Qt::RoundJoin);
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
    if (DrawLongStroke(APainter, APen, AStroke))
        return;
    if (AStroke.HasPieces() && !Brush.IsOpaque()) {
        Brush.FillPath(APainter, GPWidenStroke(APen, AStroke));
        return;
    }
    const QBrush PenBrush = Brush.QtBrushOn(APainter);
    APainter.save();
    APainter.setBrush(Qt::NoBrush);
    QPen Pen = GPQtPen(APen);
    Pen.setBrush(PenBrush);
    APainter.setPen(Pen);
    APainter.drawPath(AStroke.Body);
    if (!AStroke.CapStroke.isEmpty()) {
        Pen = CapStrokePen(APen);
        Pen.setBrush(PenBrush);
        APainter.setPen(Pen);
        APainter.drawPath(AStroke.CapStroke);
    }
    APainter.restore();
    if (!AStroke.CapFill.isEmpty())
        Brush.FillPath(APainter, AStroke.CapFill);
    if (!AStroke.JoinFill.isEmpty())
        Brush.FillPath(APainter, AStroke.JoinFill);
}

std::vector<QPainterPath> GPWidenStrokePieces(const TGPPen& APen, const TGPStroke& AStroke)
{
    QPainterPathStroker Stroker(GPQtPen(APen));
    Stroker.setWidth(DrawnWidth(APen));
    std::vector<QPainterPath> Result{Stroker.createStroke(AStroke.Body)};
    if (!AStroke.CapStroke.isEmpty()) {
        QPainterPathStroker CapStroker(CapStrokePen(APen));
        CapStroker.setWidth(DrawnWidth(APen));
        Result.push_back(CapStroker.createStroke(AStroke.CapStroke));
    }
    for (const QPainterPath* Fill : {&AStroke.CapFill, &AStroke.JoinFill})
        if (!Fill->isEmpty())
            Result.push_back(*Fill);
    for (QPainterPath& Piece : Result)
        Piece.setFillRule(Qt::WindingFill);
    return Result;
}

QPainterPath GPWidenStroke(const TGPPen& APen, const TGPStroke& AStroke)
{
    const std::vector<QPainterPath> Pieces = GPWidenStrokePieces(APen, AStroke);
    QPainterPath Result = Pieces.front();
    for (size_t I = 1; I < Pieces.size(); ++I)
        Result = Result.united(Pieces[I]);
    return Result;
}

void GPWidenPath(TGPPath& APath, const TGPPen& APen)
{
    APath.SetOutline(GPWidenStroke(APen, TGPStroke(APen, APath)));
}
