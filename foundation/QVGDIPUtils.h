#pragma once

#include "GPTypes.h"
#include "QVXmlPersistent.h"

#include <algorithm>

// Persistent value classes of the GDI+ world and their lists. Arithmetic runs in 64 bits and is stored
// in the 32-bit fields when complete.

// A 32-bit float point; the geometry of every board stroke, stored as X and Y attributes. Millions of
// them live in a board: it holds nothing but its two floats.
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
    TGPPointF GPPoint() const { return {FX, FY}; }

    // Degrees in (0, 360] from AOrigin to this point, clockwise on the screen; straight right is 360.
    float AngleFrom(const TGPPointF& AOrigin) const;
    void Offset(float ADX, float ADY);
    // AResult is APoint turned about this point by AAngle radians, clockwise on the screen.
    void RotatePoint(const TGPPointF& APoint, TGPPointF& AResult, double AAngle) const;
    void Rotate(const TGPPointF& ACenter, double AAngle);

    // The same form as the published properties give, without the property look-ups: boards are large.
    void LoadFromNode(const TXmlNode* ANode) override;
    void SaveToNode(TXmlNode* ANode) const override;

private:
    float FX = 0;
    float FY = 0;
};

class TQVBlend : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TQVBlend)
    Q_PROPERTY(float Position READ GetPosition WRITE SetPosition)
    Q_PROPERTY(float Value READ GetValue WRITE SetValue)

public:
    float GetPosition() const { return FPosition; }
    void SetPosition(float AValue) { FPosition = AValue; }
    float GetValue() const { return FValue; }
    void SetValue(float AValue) { FValue = AValue; }

private:
    float FPosition = 0;
    float FValue = 0;
};

class TQVInterpolationColor : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TQVInterpolationColor)
    Q_PROPERTY(float Position READ GetPosition WRITE SetPosition)
    Q_PROPERTY(TGPColor Color READ GetColor WRITE SetColor)

public:
    float GetPosition() const { return FPosition; }
    void SetPosition(float AValue) { FPosition = AValue; }
    TGPColor GetColor() const { return FColor; }
    void SetColor(TGPColor AValue) { FColor = AValue; }

private:
    float FPosition = 0;
    TGPColor FColor = 0;
};

// Its colour is the attribute Color, so that a path gradient's surround colours survive a save.
class TQVColor : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TQVColor)
    Q_PROPERTY(TGPColor Color READ GetColor WRITE SetColor)

public:
    TGPColor GetColor() const { return FColor; }
    void SetColor(TGPColor AValue) { FColor = AValue; }

private:
    TGPColor FColor = 0;
};

class TQVSingle : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TQVSingle)
    Q_PROPERTY(float Value READ GetValue WRITE SetValue)

public:
    float GetValue() const { return FValue; }
    void SetValue(float AValue) { FValue = AValue; }

private:
    float FValue = 0;
};

class TQVByte : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TQVByte)
    Q_PROPERTY(uchar Value READ GetValue WRITE SetValue)

public:
    uchar GetValue() const { return FValue; }
    void SetValue(uchar AValue) { FValue = AValue; }

private:
    uchar FValue = 0;
};

// The points of a stroke as one array of float pairs: a board holds millions of them. In files and JSON
// the list reads and writes its elements as TQVPointF objects with X and Y.
class TQVPointFList : public TXmlBaseObject {
    Q_GADGET
    QV_PERSISTENT(TQVPointFList)

public:
    bool IsList() const override { return true; }
    int Count() const { return int(FPoints.size()); }
    // A negative index counts from the end: -1 is the last point. The reference holds until the list changes.
    TGPPointF& Points(int AIndex) { return FPoints[size_t(CheckIndex(AIndex))]; }
    const TGPPointF& Points(int AIndex) const { return FPoints[size_t(CheckIndex(AIndex))]; }
    int AddPoint(float AX, float AY);
    void Clear() { TGPPointFArray().swap(FPoints); }
    void Delete(int AIndex);
    void Reserve(int ACount) { FPoints.reserve(size_t(std::max(ACount, 0))); }
    // Null for an empty list.
    TGPPointF* First() { return FPoints.empty() ? nullptr : &FPoints.front(); }
    const TGPPointF* First() const { return FPoints.empty() ? nullptr : &FPoints.front(); }
    TGPPointF* Last() { return FPoints.empty() ? nullptr : &FPoints.back(); }
    const TGPPointF* Last() const { return FPoints.empty() ? nullptr : &FPoints.back(); }

    const TGPPointFArray& ToGPPoints() const { return FPoints; }
    // (0, 0, 0, 0) for an empty list.
    TGPRectF Bounds() const;
    // Each field of Bounds rounded on its own, halves to even.
    TGPRect BoundsRect() const;
    void Offset(float ADX, float ADY);
    // Moves and stretches the points so that their bounds become ARect. An axis without extent (one
    // point, or a vertical or horizontal line) goes to ARect's origin on that axis.
    void ScaleTo(const TGPRectF& ARect);
    // Turns every point about (ACX, ACY) by AAngle radians; angles within 1E-16 of zero change nothing.
    void Rotate(float ACX, float ACY, float AAngle);
    void RotateAt(const TGPPointF& ACenter, float AAngle);

    void Assign(const TXmlBaseObject* ASource) override;
    TQVPointFList* Clone() const override { return static_cast<TQVPointFList*>(TXmlBaseObject::Clone()); }
    bool IsEqual(const TXmlBaseObject* AOther) const override;
    // Every element is a point, whatever its name.
    void LoadFromNode(const TXmlNode* ANode) override;
    void SaveToNode(TXmlNode* ANode) const override;
    void SaveDiffToNode(const TXmlBaseObject* AReference, TXmlNode* ANode) const override;
    void LoadFromJson(const QJsonValue& AJson) override;
    void SaveToJson(QJsonValue& AJson) const override;
    void SaveDiffToJson(const TXmlBaseObject* AReference, QJsonValue& AJson) const override;

private:
    int CheckIndex(int AIndex) const;

    TGPPointFArray FPoints;
};

class TQVBlendList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TQVBlendList)

public:
    using TXmlObjectList::Add;
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TQVBlend; }
    TQVBlend* Blends(int AIndex) const { return static_cast<TQVBlend*>(Items(AIndex)); }
    int Add(float APosition, float AValue);
    void FromArray(const TGPBlendArray& AArray);
    TGPBlendArray ToArray() const;
};

class TQVInterpolationColorList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TQVInterpolationColorList)

public:
    using TXmlObjectList::Add;
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TQVInterpolationColor; }
    TQVInterpolationColor* Colors(int AIndex) const
    {
        return static_cast<TQVInterpolationColor*>(Items(AIndex));
    }
    int Add(float APosition, TGPColor AColor);
    void FromArray(const TGPInterpolationColorArray& AArray);
    TGPInterpolationColorArray ToArray() const;
};

class TQVColorList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TQVColorList)

public:
    using TXmlObjectList::Add;
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TQVColor; }
    TQVColor* Colors(int AIndex) const { return static_cast<TQVColor*>(Items(AIndex)); }
    int Add(TGPColor AColor);
    void FromArray(const TGPColorArray& AArray);
    TGPColorArray ToArray() const;
};

class TQVSingleList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TQVSingleList)

public:
    using TXmlObjectList::Add;
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TQVSingle; }
    TQVSingle* Singles(int AIndex) const { return static_cast<TQVSingle*>(Items(AIndex)); }
    int Add(float AValue);
    void FromArray(const TGPSingleArray& AArray);
    TGPSingleArray ToArray() const;
};

class TQVByteList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TQVByteList)

public:
    using TXmlObjectList::Add;
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TQVByte; }
    TQVByte* Bytes(int AIndex) const { return static_cast<TQVByte*>(Items(AIndex)); }
    void Add(uchar AValue);
    TGPByteArray ToArray() const;
};

// Whether APoint lies in ARect, edges included; a NaN coordinate lies nowhere.
bool PtInRectF(const TGPPointF& APoint, const TGPRectF& ARect);
