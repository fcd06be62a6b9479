#pragma once

#include "QVXmlPersistent.h"

// A 32-bit float point; the geometry of every board stroke, stored as X and Y attributes.
class TQVPointF : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TQVPointF)
    Q_PROPERTY(float X READ GetX WRITE SetX)
    Q_PROPERTY(float Y READ GetY WRITE SetY)

public:
    TQVPointF() = default;
    TQVPointF(float AX, float AY) : FX(AX), FY(AY) {}

    float GetX() const { return FX; }
    void SetX(float AValue) { FX = AValue; }
    float GetY() const { return FY; }
    void SetY(float AValue) { FY = AValue; }

private:
    float FX = 0;
    float FY = 0;
};

class TQVPointFList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TQVPointFList)

public:
    // Every element is a point, whatever its name.
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TQVPointF; }
    TQVPointF* Points(int AIndex) const { return static_cast<TQVPointF*>(Items(AIndex)); }
};
