#include "WBCursors.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace {

// A 32 x 32 cursor drawn by ADraw in black with a white rim, so that it shows on any page colour.
template <typename TDraw> QCursor MakeCursor(int AHotX, int AHotY, TDraw ADraw)
{
    QPixmap Pixmap(32, 32);
    Pixmap.fill(Qt::transparent);
    QPainter Painter(&Pixmap);
    Painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath Path;
    ADraw(Path);
    Painter.strokePath(Path, QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    Painter.strokePath(Path, QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    Painter.end();
    return QCursor(Pixmap, AHotX, AHotY);
}

// A pencil whose tip is the hot spot.
QCursor PenCursor()
{
    return MakeCursor(2, 29, [](QPainterPath& APath) {
        APath.moveTo(2, 29);
        APath.lineTo(5, 21);
        APath.lineTo(23, 3);
        APath.lineTo(28, 8);
        APath.lineTo(10, 26);
        APath.closeSubpath();
        APath.moveTo(5, 21);
        APath.lineTo(10, 26);
    });
}

// A cross hair with a small frame: the corner where the picture's frame starts.
QCursor RectangleCursor()
{
    return MakeCursor(15, 15, [](QPainterPath& APath) {
        APath.moveTo(15, 3);
        APath.lineTo(15, 27);
        APath.moveTo(3, 15);
        APath.lineTo(27, 15);
        APath.addRect(19, 19, 9, 9);
    });
}

// The eraser's own circle shows its size; this marks its centre.
QCursor EraserCursor()
{
    return MakeCursor(15, 15, [](QPainterPath& APath) {
        APath.addEllipse(QPointF(15, 15), 4, 4);
        APath.moveTo(15, 8);
        APath.lineTo(15, 10);
        APath.moveTo(15, 20);
        APath.lineTo(15, 22);
    });
}

// A circular arrow about the centre hot spot.
QCursor RotateCursor()
{
    return MakeCursor(15, 15, [](QPainterPath& APath) {
        APath.arcMoveTo(5, 5, 20, 20, 120);
        APath.arcTo(5, 5, 20, 20, 120, 280);
        const QPointF End = APath.currentPosition();
        APath.moveTo(End + QPointF(-6, -1));
        APath.lineTo(End);
        APath.lineTo(End + QPointF(-1, -6));
    });
}

} // namespace

QCursor BoardCursor(TCursor ACursor)
{
    // Made at first use and kept to the end: pixmaps must not be freed after the application.
    static const auto* Board =
        new std::array<QCursor, 4>{PenCursor(), RectangleCursor(), EraserCursor(), RotateCursor()};
    switch (ACursor) {
    case crWBNormalPen:
    case crWBRectangle:
    case crWBErasePen:
    case crWBRotate:
        return (*Board)[size_t(ACursor - 1)];
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}
