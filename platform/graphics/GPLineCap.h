#pragma once

#include "GPEnums.h"
#include "GPPath.h"

#include <QPainterPath>
#include <QPointF>
#include <QTransform>

#include <memory>

// A line-end shape of the pen's own making. Its paths are in cap space: the origin on the line's end, +Y
// pointing away from the line, one unit one pen width. An empty cap draws nothing.
class TGPCustomLineCap {
public:
    TGPCustomLineCap() = default;
    TGPCustomLineCap(const TGPPath* AFillPath, const TGPPath* AStrokePath, TGPLineCap ABaseCap = LineCapFlat,
                     float ABaseInset = 0);
    TGPCustomLineCap(const TGPCustomLineCap&) = default;
    TGPCustomLineCap& operator=(const TGPCustomLineCap&) = delete;
    virtual ~TGPCustomLineCap() = default;

    virtual std::unique_ptr<TGPCustomLineCap> Clone() const;

    TGPLineCap GetBaseCap() const { return FBaseCap; }
    void SetBaseCap(TGPLineCap AValue) { FBaseCap = AValue; }
    float GetBaseInset() const { return FBaseInset; }
    void SetBaseInset(float AValue) { FBaseInset = AValue; }
    float GetWidthScale() const { return FWidthScale; }
    void SetWidthScale(float AValue) { FWidthScale = AValue; }
    // The caps at the ends of the stroke path's open figures: flat, square, round or triangle; any other
    // raises InvalidParameter.
    void SetStrokeCaps(TGPLineCap AStartCap, TGPLineCap AEndCap);
    void SetStrokeCap(TGPLineCap ACap) { SetStrokeCaps(ACap, ACap); }
    TGPLineCap GetStrokeStartCap() const { return FStrokeStartCap; }
    TGPLineCap GetStrokeEndCap() const { return FStrokeEndCap; }

    // The cap at an end point AEnd, AOut the unit direction away from the line: what to fill and what to
    // stroke with the pen (without its caps), in the pen's coordinates.
    virtual void Outline(QPointF AEnd, QPointF AOut, double APenWidth, QPainterPath& AFill,
                         QPainterPath& AStroke) const;
    // How far the line stops short of its end, in pen widths.
    virtual double LineInset() const { return FBaseInset; }

protected:
    // Cap space to the pen's coordinates.
    static QPointF Map(QPointF AEnd, QPointF AOut, double AScale, double AX, double AY);
    // The stroke caps at the ends of the stroke path's open figures, mapped by AToPen.
    void AddStrokeCaps(const QTransform& AToPen, double APenWidth, QPainterPath& AFill) const;

private:
    TGPPath FFillPath;
    TGPPath FStrokePath;
    TGPLineCap FBaseCap = LineCapFlat;
    float FBaseInset = 0;
    float FWidthScale = 1;
    TGPLineCap FStrokeStartCap = LineCapFlat;
    TGPLineCap FStrokeEndCap = LineCapFlat;
};

// GDI+'s arrow head: the tip on the line's end, AHeight long and AWidth wide in pen widths.
class TGPAdjustableArrowCap : public TGPCustomLineCap {
public:
    TGPAdjustableArrowCap(float AHeight, float AWidth, bool AFilled = true);

    std::unique_ptr<TGPCustomLineCap> Clone() const override;
    void Outline(QPointF AEnd, QPointF AOut, double APenWidth, QPainterPath& AFill,
                 QPainterPath& AStroke) const override;
    // A filled head ends the line at the middle of its base, so that the line never shows past the tip.
    double LineInset() const override { return FFilled ? double(FHeight) - FMiddleInset : 0.0; }

    float GetHeight() const { return FHeight; }
    void SetHeight(float AValue) { FHeight = AValue; }
    float GetWidth() const { return FWidth; }
    void SetWidth(float AValue) { FWidth = AValue; }
    float GetMiddleInset() const { return FMiddleInset; }
    void SetMiddleInset(float AValue) { FMiddleInset = AValue; }
    bool IsFilled() const { return FFilled; }
    void SetFillState(bool AValue) { FFilled = AValue; }

private:
    float FHeight;
    float FWidth;
    float FMiddleInset = 0;
    bool FFilled;
};
