#pragma once

#include "GPPath.h"
#include "GPPen.h"

#include <QPainterPath>
#include <QPen>

#include <vector>

class QPainter;

// Qt's pen for the body of a GDI+ stroke: flat ends (the line caps are ours), GDI+'s join and miter limit,
// the dash pattern and offset in pen widths. Width 0 is Qt's one-pixel pen, as in GDI+. A miter join past
// the limit comes out bevelled; TGPStroke adds the cut-off tip GDI+ keeps there.
QPen GPQtPen(const TGPPen& APen);

// A stroke split the way we draw it: the body through Qt's stroker with GPQtPen, the start and end caps of
// open figures, which GDI+ shapes differently from Qt, and the tips of miter joins past the limit. Caps that
// stop the line short (arrow heads) have already shortened the body.
struct TGPStroke {
    QPainterPath Body;
    QPainterPath CapFill;   // filled with the pen's brush
    QPainterPath CapStroke; // stroked with the pen without its caps and dashes
    QPainterPath JoinFill;  // filled with the pen's brush

    // APath's figures; with no types, the points are one polyline (closed when AClosed).
    TGPStroke(const TGPPen& APen, const TGPPointF* APoints, const quint8* ATypes, int ACount, bool AClosed);
    TGPStroke(const TGPPen& APen, const TGPPath& APath);

    // Whether anything is drawn apart from the body.
    bool HasPieces() const { return !CapFill.isEmpty() || !CapStroke.isEmpty() || !JoinFill.isEmpty(); }
};

// Draws with GDI+'s rules; a translucent pen covers each pixel once, caps included.
void GPDrawStroke(QPainter& APainter, const TGPPen& APen, const TGPStroke& AStroke);
// The area the stroke covers, by the same rules: GDI+'s widening for hit tests.
QPainterPath GPWidenStroke(const TGPPen& APen, const TGPStroke& AStroke);
// Replaces the path's figures by the outline of the area that the pen covers along them, by the pen's
// stroke rules (caps, joins, dashes); fill mode winding. Curves stay curves.
void GPWidenPath(TGPPath& APath, const TGPPen& APen);
// The same area as the pieces it is the union of, each filled by the winding rule: a region can hold them
// as they are, where uniting them into one outline costs far more than linear time on long strokes.
std::vector<QPainterPath> GPWidenStrokePieces(const TGPPen& APen, const TGPStroke& AStroke);
