#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>

#include <vector>

class QColor;
class QPainter;

// The pixels that filled polygons cover, by the nonzero rule, within a rectangle of device pixels: each
// edge adds its signed area to the cells it crosses, and one pass turns the sums into coverage, as Qt's own
// antialiasing rasteriser counts it (or, aliased, whether each pixel's centre lies inside). Qt's rasteriser
// keeps its cells in a small pool and starts over in narrower bands when they do not fit, which costs far
// more than linear time for a long stroke across the screen; here the cost grows with the edges' length and
// the rectangle's area only.
//
// The rectangle is worked through in bands of rows small enough to stay in the processor's cache: for each
// band the caller adds the polygons that reach into it (any others are only wasted time), composes it and
// paints it.
class TGPCoverage {
public:
    TGPCoverage(const QRect& ABounds, bool AAntialiased);

    const QRect& Bounds() const { return FBounds; }
    int BandCount() const;
    // Device rows of the band, the bounds' full width.
    QRect Band(int AIndex) const;
    // The band that holds the device row of AY, the first or last beyond them.
    int BandAt(double AY) const;

    // Empties the cells for the band.
    void StartBand(int AIndex);
    // A closed polygon in device coordinates, either turn; only its rows within the band count.
    void AddPolygon(const QPointF* APoints, int ACount);
    // The band's pixels in AColor at their coverage, premultiplied, as PaintBand takes them. A copy of the
    // object composes bands on another thread while this one composes others.
    QImage ComposeBand(const QColor& AColor) const;
    // Band AIndex as ComposeBand gave it painted over what APainter holds, each pixel once; the painter's
    // clip, opacity and composition apply.
    void PaintBand(QPainter& APainter, int AIndex, const QImage& ALayer) const;

private:
    void AddLine(QPointF A, QPointF B);
    void AddArea(QPointF A, QPointF B, float ADirection);
    void AddCrossings(QPointF A, QPointF B, float ADirection);

    QRect FBounds;
    bool FAntialiased;
    int FBandHeight;
    int FStride;
    // The current band's rows, from the bounds' top.
    int FTop = 0;
    int FBottom = 0;
    // Per cell two sums: the area that the edges add, and the changes of the even share that a flat edge's
    // row gives each cell wholly between its ends.
    std::vector<float> FCells;
};
