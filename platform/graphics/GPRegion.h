#pragma once

#include "GPPath.h"
#include "GPTypes.h"

#include <QPainterPath>
#include <QRectF>

#include <vector>

class QRegion;
class QTransform;

// A GDI+ region as filled paths: the region is where any of them is. A union appends and never runs a
// boolean operation, so a brush stroke that unites four quadrilaterals per point stays linear. Convex
// polygons, turned one way, share one winding path; any other shape is a path of its own with its own fill
// rule (a widened stroke is one winding path). Bounds are kept as shapes arrive. Unlike GDI+'s, a new
// region is empty.
class TGPRegion {
public:
    TGPRegion() = default;
    explicit TGPRegion(const TGPRectF& ARect);
    explicit TGPRegion(const TGPPath& APath);

    void MakeEmpty();
    void Union(const TGPRectF& ARect);
    void Union(const TGPPath& APath);
    void Union(const TGPRegion& ARegion);
    // A shape filled by its own fill rule, taken as it is.
    void Union(const QPainterPath& APath);

    // Whether the region has no area.
    bool IsEmpty() const;
    bool IsVisible(TGPPointF APoint) const;
    bool IsVisible(float AX, float AY) const { return IsVisible(TGPPointF{AX, AY}); }
    // The smallest rectangle around it; (0, 0, 0, 0) when empty.
    TGPRectF GetBounds() const;

    // One filled shape; Convex when it holds only convex polygons turned one way, whose winding numbers
    // add up, so that more of them may join it.
    struct TPart {
        QPainterPath Path;
        QRectF Bounds;
        bool Convex = false;
    };
    // Each path filled by its own fill rule.
    const std::vector<TPart>& Parts() const { return FParts; }

    // The device pixels that an aliased fill of the region covers when mapped by ATransform (GDI+'s pixel
    // centres already in it), within ADeviceRect.
    QRegion PixelRegion(const QTransform& ATransform, const QRect& ADeviceRect) const;

private:
    void Add(const TPart& APart);
    void AddConvex(const TGPPointF* APoints, int ACount);

    std::vector<TPart> FParts;
    QRectF FBounds;
};
