#include "RingGeometry.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

constexpr int InnerRadius = 34;
// Each picture sits on this circle around the centre, in the middle of its sector.
constexpr int IconRadius = 68;

// The angles here are measured clockwise on the screen, Qt's counter-clockwise.
void AddClockwiseArc(QPainterPath& APath, const QRectF& ARect, double AStart, double ASweep)
{
    APath.arcTo(ARect, -AStart, -ASweep);
}

QPoint RoundPoint(double AX, double AY)
{
    return QPoint(int(std::nearbyint(AX)), int(std::nearbyint(AY)));
}

} // namespace

TRingGeometry::TRingGeometry(QSize ABackground, int ASectorCount) : FSectorCount(ASectorCount)
{
    // The rim keeps 2 pixels of the picture free around it.
    const int W = ABackground.width() - 4;
    const int H = ABackground.height() - 4;
    FOuterRect = QRectF(2, 2, W, H);
    const int Cx = W / 2 + 2;
    const int Cy = H / 2 + 2;
    FInnerRect = QRectF(Cx - InnerRadius, Cy - InnerRadius, 2 * InnerRadius, 2 * InnerRadius);

    const double Sweep = 360.0 / ASectorCount;
    // The picture's place straight below the centre, turned to the middle of its sector.
    const double Dx = 0, Dy = IconRadius;
    for (int I = 0; I < ASectorCount; ++I) {
        QPainterPath& Path = FPaths.emplace_back();
        Path.setFillRule(Qt::OddEvenFill);
        const double Start = StartAngle(I);
        Path.arcMoveTo(FOuterRect, -Start);
        AddClockwiseArc(Path, FOuterRect, Start, Sweep);
        AddClockwiseArc(Path, FInnerRect, Start + Sweep, -Sweep);
        Path.closeSubpath();
        const double A = (Sweep * I + Sweep / 2) * M_PI / 180;
        FIconCenters.push_back(
            RoundPoint(Cx + Dx * std::cos(A) - Dy * std::sin(A), Cy + Dx * std::sin(A) + Dy * std::cos(A)));
    }
    QPainterPath& Disc = FPaths.emplace_back();
    Disc.setFillRule(Qt::OddEvenFill);
    Disc.addEllipse(FInnerRect);
    // The disc's picture sits 2 pixels up and left of the centre.
    FIconCenters.push_back(QPoint(W / 2, H / 2));
}

double TRingGeometry::StartAngle(int AIndex) const
{
    return 90 + 360.0 / FSectorCount * AIndex;
}

QPainterPath TRingGeometry::Outer() const
{
    QPainterPath Result;
    Result.setFillRule(Qt::OddEvenFill);
    Result.addEllipse(FOuterRect);
    return Result;
}

void TRingGeometry::PaintDividers(QPainter& APainter) const
{
    if (FSectorCount < 2)
        return;
    const QPointF Centre = FOuterRect.center();
    const double From = FInnerRect.width() / 2 + 1;
    const double To = FOuterRect.width() / 2 - 1;
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing);
    APainter.setPen(QPen(QColor(205, 214, 230), 1, Qt::SolidLine, Qt::FlatCap));
    for (int I = 0; I < FSectorCount; ++I) {
        const double Angle = StartAngle(I) * M_PI / 180;
        const QPointF Direction(std::cos(Angle), std::sin(Angle));
        APainter.drawLine(QLineF(Centre + From * Direction, Centre + To * Direction));
    }
    APainter.restore();
}
