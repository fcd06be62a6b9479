#pragma once

#include "GPBrush.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

// Whether filling a 20 x 20 square with the brush changes any pixel of a transparent image.
inline bool PaintsAnything(const TGPBrush& ABrush)
{
    QImage Image(20, 20, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::transparent);
    QPainter Painter(&Image);
    QPainterPath Square;
    Square.addRect(0, 0, 20, 20);
    ABrush.FillPath(Painter, Square);
    Painter.end();
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X)
            if (Image.pixel(X, Y) != 0)
                return true;
    return false;
}
