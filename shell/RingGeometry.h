#pragma once

#include <QPainterPath>
#include <QPoint>
#include <QRectF>
#include <QSize>

#include <vector>

class QPainter;

// The ring's shape on its background picture: equal sectors around a centre disc, the first starting
// straight below the centre and the others following clockwise. Index SectorCount() is the disc.
class TRingGeometry {
public:
    TRingGeometry() = default;
    TRingGeometry(QSize ABackground, int ASectorCount);

    int SectorCount() const { return FSectorCount; }
    // The ellipse of the whole ring.
    QPainterPath Outer() const;
    // The outline of a sector or the disc (alternate fill); it is also the hit area.
    const QPainterPath& Path(int AIndex) const { return FPaths[size_t(AIndex)]; }
    // Where the picture's centre goes.
    QPoint IconCenter(int AIndex) const { return FIconCenters[size_t(AIndex)]; }
    // The lines between the sectors, from the disc's rim to the ring's, a pixel short of both.
    void PaintDividers(QPainter& APainter) const;

private:
    // Where sector AIndex starts, in degrees clockwise on the screen from the positive x axis.
    double StartAngle(int AIndex) const;

    int FSectorCount = 0;
    QRectF FOuterRect;
    QRectF FInnerRect;
    std::vector<QPainterPath> FPaths;
    std::vector<QPoint> FIconCenters;
};
