/*
 * Declares persistent types for the XML persistence tests. TMouseFixture holds one integer and one
 * enumeration. TAllKinds publishes one property of each supported value kind, a read-only value,
 * two nested objects it owns, and a property that always returns null. TAllKindsEx re-declares an
 * inherited property with a different setter. The two object lists decide through CreateItem which
 * object an element name produces: one always makes a point, the other accepts two names.
 */
#pragma once

#include "QVGDIPUtils.h"
#include "QVXmlPersistent.h"

// Shaped like the long-press settings: an integer and an enumeration.
class TMouseFixture : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TMouseFixture)
    Q_PROPERTY(int Delay READ GetDelay WRITE SetDelay)
    Q_PROPERTY(TSwitchMouseModeEnum Mode READ GetMode WRITE SetMode)

public:
    // The names are used exactly as written, so they must match the enumeration names stored in
    // the data.
    enum TSwitchMouseModeEnum { smmeSystemDefault, smmeDoublClick, smmeThreeClick, smmeRightClick };
    Q_ENUM(TSwitchMouseModeEnum)

    int GetDelay() const { return FDelay; }
    void SetDelay(int AValue) { FDelay = AValue; }
    TSwitchMouseModeEnum GetMode() const { return FMode; }
    void SetMode(TSwitchMouseModeEnum AValue) { FMode = AValue; }

private:
    // A fresh object holds 600 and smmeDoublClick, and neither is zero or the first enumerator.
    int FDelay = 600;
    TSwitchMouseModeEnum FMode = smmeDoublClick;
};

// One published property of every kind, a nested object, a nested list and a null object.
class TAllKinds : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TAllKinds)
    Q_PROPERTY(int Int READ GetInt WRITE SetInt)
    Q_PROPERTY(uint Color READ GetColor WRITE SetColor)
    Q_PROPERTY(short Short READ GetShort WRITE SetShort)
    Q_PROPERTY(uchar Byte READ GetByte WRITE SetByte)
    Q_PROPERTY(QChar WideChar READ GetWideChar WRITE SetWideChar)
    Q_PROPERTY(qint64 Big READ GetBig WRITE SetBig)
    Q_PROPERTY(float Single READ GetSingle WRITE SetSingle)
    Q_PROPERTY(double Double READ GetDouble WRITE SetDouble)
    Q_PROPERTY(bool Flag READ GetFlag WRITE SetFlag)
    Q_PROPERTY(TShape Shape READ GetShape WRITE SetShape)
    Q_PROPERTY(TQVSet<TAllKinds::TShape> Shapes READ GetShapes WRITE SetShapes)
    Q_PROPERTY(QByteArray Ansi READ GetAnsi WRITE SetAnsi)
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(int ReadOnly READ GetReadOnly)
    Q_PROPERTY(TMouseFixture* Mouse READ GetMouse)
    Q_PROPERTY(TQVPointFList* Points READ GetPoints)
    Q_PROPERTY(TMouseFixture* Missing READ GetMissing)

public:
    enum TShape { shCircle, shSquare, shTriangle };
    Q_ENUM(TShape)

    int GetInt() const { return FInt; }
    void SetInt(int AValue) { FInt = AValue; }
    uint GetColor() const { return FColor; }
    void SetColor(uint AValue) { FColor = AValue; }
    short GetShort() const { return FShort; }
    void SetShort(short AValue) { FShort = AValue; }
    uchar GetByte() const { return FByte; }
    void SetByte(uchar AValue) { FByte = AValue; }
    QChar GetWideChar() const { return FWideChar; }
    void SetWideChar(QChar AValue) { FWideChar = AValue; }
    qint64 GetBig() const { return FBig; }
    void SetBig(qint64 AValue) { FBig = AValue; }
    float GetSingle() const { return FSingle; }
    void SetSingle(float AValue) { FSingle = AValue; }
    double GetDouble() const { return FDouble; }
    void SetDouble(double AValue) { FDouble = AValue; }
    bool GetFlag() const { return FFlag; }
    void SetFlag(bool AValue) { FFlag = AValue; }
    TShape GetShape() const { return FShape; }
    void SetShape(TShape AValue) { FShape = AValue; }
    TQVSet<TShape> GetShapes() const { return FShapes; }
    void SetShapes(TQVSet<TShape> AValue) { FShapes = AValue; }
    QByteArray GetAnsi() const { return FAnsi; }
    void SetAnsi(const QByteArray& AValue) { FAnsi = AValue; }
    QString GetText() const { return FText; }
    void SetText(const QString& AValue) { FText = AValue; }
    // The property has no WRITE and always returns 7, whatever was stored.
    int GetReadOnly() const { return 7; }
    // Mouse and Points are read-only pointer properties. The objects exist from construction, so
    // data for them can only fill the object already there, never replace it.
    TMouseFixture* GetMouse() const { return FMouse.get(); }
    TQVPointFList* GetPoints() const { return FPoints.get(); }
    // Always null, giving a nested-object property that has no object behind it.
    TMouseFixture* GetMissing() const { return nullptr; }

private:
    int FInt = 0;
    uint FColor = 0;
    short FShort = 0;
    uchar FByte = 0;
    QChar FWideChar;
    qint64 FBig = 0;
    float FSingle = 0;
    double FDouble = 0;
    bool FFlag = false;
    TShape FShape = shCircle;
    TQVSet<TShape> FShapes;
    QByteArray FAnsi;
    QString FText;
    // The unique_ptrs own the nested objects, so the getters hand out pointers that live as long
    // as this object.
    std::unique_ptr<TMouseFixture> FMouse = std::make_unique<TMouseFixture>();
    std::unique_ptr<TQVPointFList> FPoints = std::make_unique<TQVPointFList>();
};

// A descendant that re-declares an ancestor's property and adds one of its own.
class TAllKindsEx : public TAllKinds {
    Q_GADGET
    QV_PERSISTENT(TAllKindsEx)
    Q_PROPERTY(int Int READ GetInt WRITE SetIntTwice)
    Q_PROPERTY(int Extra READ GetExtra WRITE SetExtra)

public:
    void SetIntTwice(int AValue) { SetInt(AValue * 2); }
    int GetExtra() const { return FExtra; }
    void SetExtra(int AValue) { FExtra = AValue; }

private:
    int FExtra = 0;
};

// A list of points as objects of their own, for the rules every object list keeps.
class TPointItemList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TPointItemList)

public:
    // Ignores AName and makes a point for any element name.
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TQVPointF; }
    // The static_cast relies on every item being a TQVPointF, which CreateItem ensures.
    TQVPointF* Points(int AIndex) const { return static_cast<TQVPointF*>(Items(AIndex)); }
};

// A list that takes only mouse settings and points, by element name.
class TMixedList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TMixedList)

public:
    // The match on names is exact and case-sensitive, and any other name returns null.
    TXmlBaseObject* CreateItem(const QString& AName) override
    {
        if (AName == QLatin1String("TMouseFixture"))
            return new TMouseFixture;
        if (AName == QLatin1String("TQVPointF"))
            return new TQVPointF;
        return nullptr;
    }
};
