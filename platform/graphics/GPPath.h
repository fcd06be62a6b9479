#pragma once

#include "GPEnums.h"
#include "GPTypes.h"

#include <QPainterPath>

// A GDI+ graphics path: points with GDI+ point-type bytes, in figures, and a fill mode. Copies are
// independent, as GDI+'s Clone is.
class TGPPath {
public:
    explicit TGPPath(TGPFillMode AFillMode = FillModeAlternate) : FFillMode(AFillMode) {}
    // The points and types as given (GDI+'s path from arrays); ACount <= 0 gives an empty path.
    TGPPath(const TGPPointF* APoints, const quint8* ATypes, int ACount,
            TGPFillMode AFillMode = FillModeAlternate);

    TGPFillMode GetFillMode() const { return FFillMode; }
    void SetFillMode(TGPFillMode AValue) { FFillMode = AValue; }

    int GetPointCount() const { return int(FPoints.size()); }
    const TGPPointFArray& GetPathPoints() const { return FPoints; }
    const TGPByteArray& GetPathTypes() const { return FTypes; }
    TGPRectF GetBounds() const;

    void Reset();
    // The next addition begins a figure of its own.
    void StartFigure() { FNewFigure = true; }
    void CloseFigure();

    // Lines and curves join the open figure, connected to its last point as GDI+ does.
    void AddLine(TGPPointF AFrom, TGPPointF ATo);
    void AddLines(const TGPPointF* APoints, int ACount);
    void AddBezier(TGPPointF AP1, TGPPointF AP2, TGPPointF AP3, TGPPointF AP4);
    // 3n + 1 points.
    void AddBeziers(const TGPPointF* APoints, int ACount);
    // Closed figures of their own.
    void AddPolygon(const TGPPointF* APoints, int ACount);
    void AddRectangle(const TGPRectF& ARect);
    void AddEllipse(const TGPRectF& ARect);

    // Replaces the figures by those of an outline, every figure closed, with fill mode winding.
    void SetOutline(const QPainterPath& AOutline);

    // Qt's path of the same figures: types that do not form a whole curve become lines.
    QPainterPath ToQPainterPath() const;

private:
    void Append(TGPPointF APoint, quint8 AType);
    // Starts a figure at APoint, or connects it to the open one.
    void Join(TGPPointF APoint);

    TGPPointFArray FPoints;
    TGPByteArray FTypes;
    TGPFillMode FFillMode;
    bool FNewFigure = true;
};
