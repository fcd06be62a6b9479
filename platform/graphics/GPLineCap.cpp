#include "GPLineCap.h"

#include <QTransform>

TGPCustomLineCap::TGPCustomLineCap(const TGPPath* AFillPath, const TGPPath* AStrokePath, TGPLineCap ABaseCap,
                                   float ABaseInset)
    : FBaseCap(ABaseCap), FBaseInset(ABaseInset)
{
    if (AFillPath)
        FFillPath = *AFillPath;
    if (AStrokePath)
        FStrokePath = *AStrokePath;
}

std::unique_ptr<TGPCustomLineCap> TGPCustomLineCap::Clone() const
{
    return std::make_unique<TGPCustomLineCap>(*this);
}

QPointF TGPCustomLineCap::Map(QPointF AEnd, QPointF AOut, double AScale, double AX, double AY)
{
    const QPointF Across(-AOut.y(), AOut.x());
    return AEnd + AOut * (AY * AScale) + Across * (AX * AScale);
}

void TGPCustomLineCap::Outline(QPointF AEnd, QPointF AOut, double APenWidth, QPainterPath& AFill,
                               QPainterPath& AStroke) const
{
    const double Scale = APenWidth * FWidthScale;
    const QPointF Across(-AOut.y(), AOut.x());
    // Columns: cap X, cap Y, then the origin.
    const QTransform ToPen(Across.x() * Scale, Across.y() * Scale, AOut.x() * Scale, AOut.y() * Scale,
                           AEnd.x(), AEnd.y());
    if (FFillPath.GetPointCount() > 0)
        AFill.addPath(ToPen.map(FFillPath.ToQPainterPath()));
    if (FStrokePath.GetPointCount() > 0)
        AStroke.addPath(ToPen.map(FStrokePath.ToQPainterPath()));
}

TGPAdjustableArrowCap::TGPAdjustableArrowCap(float AHeight, float AWidth, bool AFilled)
    : FHeight(AHeight), FWidth(AWidth), FFilled(AFilled)
{
}

std::unique_ptr<TGPCustomLineCap> TGPAdjustableArrowCap::Clone() const
{
    return std::make_unique<TGPAdjustableArrowCap>(*this);
}

void TGPAdjustableArrowCap::Outline(QPointF AEnd, QPointF AOut, double APenWidth, QPainterPath& AFill,
                                    QPainterPath& AStroke) const
{
    const double Scale = APenWidth * GetWidthScale();
    const double Half = FWidth / 2.0;
    const QPointF Tip = AEnd;
    const QPointF Left = Map(AEnd, AOut, Scale, -Half, -FHeight);
    const QPointF Right = Map(AEnd, AOut, Scale, Half, -FHeight);
    if (FFilled) {
        AFill.moveTo(Tip);
        AFill.lineTo(Right);
        AFill.lineTo(Map(AEnd, AOut, Scale, 0, double(FMiddleInset) - FHeight));
        AFill.lineTo(Left);
        AFill.closeSubpath();
    } else {
        AStroke.moveTo(Left);
        AStroke.lineTo(Tip);
        AStroke.lineTo(Right);
    }
}
