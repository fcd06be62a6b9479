#pragma once

#include "GPPath.h"
#include "GPPen.h"

#include <QPainterPath>
#include <QPen>

class QPainter;

// Qt's pen for the body of a GDI+ stroke: flat ends (the line caps are ours), GDI+'s join and miter limit,
// the dash pattern and offset in pen widths. Width 0 is Qt's one-pixel pen, as in GDI+.
QPen GPQtPen(const TGPPen& APen);

// A stroke split the way we draw it: the body through Qt's stroker with GPQtPen, and the start and end
// caps of open figures, which GDI+ shapes differently from Qt. Caps that stop the line short (arrow heads)
// have already shortened the body.
struct TGPStroke {
    QPainterPath Body;
    QPainterPath CapFill;   // filled with the pen's brush
    QPainterPath CapStroke; // stroked with the pen without its caps and dashes

    // APath's figures; with no types, the points are one polyline (closed when AClosed).
    TGPStroke(const TGPPen& APen, const TGPPointF* APoints, const quint8* ATypes, int ACount, bool AClosed);
    TGPStroke(const TGPPen& APen, const TGPPath& APath);

    bool HasCaps() const { return !CapFill.isEmpty() || !CapStroke.isEmpty(); }
};

// Draws with GDI+'s rules; a translucent pen covers each pixel once, caps included.
void GPDrawStroke(QPainter& APainter, const TGPPen& APen, const TGPStroke& AStroke);
// The area the stroke covers, by the same rules: GDI+'s widening for hit tests.
QPainterPath GPWidenStroke(const TGPPen& APen, const TGPStroke& AStroke);
