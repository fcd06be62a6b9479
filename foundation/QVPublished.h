#pragma once

#include <QList>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <initializer_list>

class QObject;

// A set of up to 32 members of a Q_ENUM whose values are the ordinals 0..n-1; bit N is ordinal N.
class TQVSetBase {
public:
    quint32 Bits = 0;
    friend bool operator==(const TQVSetBase& A, const TQVSetBase& B) { return A.Bits == B.Bits; }
};

// Makes a set type known to the persistence (element enumeration by meta-type).
bool QVRegisterSetType(QMetaType ASetType, QMetaEnum AElements);

template <typename E> class TQVSet : public TQVSetBase {
public:
    TQVSet() { Register(); }
    TQVSet(std::initializer_list<E> AMembers)
    {
        Register();
        for (E Member : AMembers)
            Include(Member);
    }
    bool Contains(E AMember) const { return Bits & Bit(AMember); }
    TQVSet& Include(E AMember)
    {
        Bits |= Bit(AMember);
        return *this;
    }
    TQVSet& Exclude(E AMember)
    {
        Bits &= ~Bit(AMember);
        return *this;
    }
    bool IsEmpty() const { return Bits == 0; }

private:
    static quint32 Bit(E AMember) { return quint32(1) << unsigned(AMember); }
    static void Register()
    {
        static const bool Registered = QVRegisterSetType(QMetaType::fromType<TQVSet<E>>(), QMetaEnum::fromType<E>());
        (void)Registered;
    }
};

// The kinds of published property that persist.
enum TQVPropKind {
    pkInteger,     // signed/unsigned 8/16/32-bit integers and characters
    pkEnumeration, // Q_ENUM values and Booleans
    pkFloat,       // 32- and 64-bit floats
    pkSet,         // TQVSet<E>
    pkString,      // byte string in the system code page
    pkWString,     // UTF-16 string
    pkInt64,       // 64-bit integer
    pkObject       // pointer to a gadget or QObject
};

struct TQVPropInfo {
    QMetaProperty Prop;
    QString Name;
    TQVPropKind Kind = pkInteger;
    bool Writable = false;
    bool Signed = false;           // integer-like: sign-extend when read
    bool IsBool = false;           // enumeration: False/True
    QMetaEnum Elements;            // enumeration and set: value names by ordinal
    const QMetaObject* Pointee = nullptr; // object: static class of the pointer
    bool PointeeIsQObject = false;
};

// Anything with published properties: a gadget (pointer + its most derived meta-object) or a QObject.
class TQVPropTarget {
public:
    TQVPropTarget(const QMetaObject* AMeta, void* AGadget) : FMeta(AMeta), FGadget(AGadget) {}
    explicit TQVPropTarget(QObject* AObject);

    const QMetaObject* Meta() const { return FMeta; }
    // The gadget, or null for a QObject.
    void* Gadget() const { return FGadget; }
    bool IsNull() const { return !FGadget && !FObject; }

    // Published properties in persistence order: ancestors first, a re-declared one in its first place.
    const QList<TQVPropInfo>& Properties() const;
    const TQVPropInfo* FindProperty(QStringView AName) const;

    QVariant Read(const TQVPropInfo& AInfo) const;
    void Write(const TQVPropInfo& AInfo, const QVariant& AValue) const;

    // Integer-like, enumeration and set values as raw numbers (ordinal or member bits).
    qint64 ReadOrdinal(const TQVPropInfo& AInfo) const;
    void WriteOrdinal(const TQVPropInfo& AInfo, qint64 AValue) const;

    // The object held by an object property, as a target of its own (a gadget under the property's class);
    // null when the property holds none.
    TQVPropTarget ReadObject(const TQVPropInfo& AInfo) const;

private:
    const QMetaObject* FMeta = nullptr;
    void* FGadget = nullptr;
    QObject* FObject = nullptr;
};

// Text forms of the simple kinds, as the XML form writes them.
QString QVPropertyText(const TQVPropTarget& ATarget, const TQVPropInfo& AInfo);
// Sets a simple property from text by its kind's rules; text that does not parse leaves it unchanged.
// A set member that the type does not have raises EPropertyConvertError.
void QVSetPropertyText(const TQVPropTarget& ATarget, const TQVPropInfo& AInfo, const QString& AText);

// A float property takes the value; a 32-bit one is left unchanged when the value rounds beyond its range.
void QVWriteFloat(const TQVPropTarget& ATarget, const TQVPropInfo& AInfo, double AValue);
// A float property takes what AParse (called with a float or a double, by the property's type) reads;
// it stays unchanged when AParse gives false.
template <typename TParse>
void QVSetFloat(const TQVPropTarget& ATarget, const TQVPropInfo& AInfo, const TParse& AParse)
{
    if (AInfo.Prop.metaType().id() == QMetaType::Float) {
        float Value;
        if (AParse(Value))
            ATarget.Write(AInfo, Value);
    } else {
        double Value;
        if (AParse(Value))
            ATarget.Write(AInfo, Value);
    }
}

QString QVSetToText(quint32 ABits, const QMetaEnum& AElements);
quint32 QVTextToSet(QStringView AText, const QMetaEnum& AElements);
// Ordinal of an enumeration name without regard to ASCII case; 0 when the type has no such name.
int QVEnumOrdinal(QStringView AName, const QMetaEnum& AElements, bool AIsBool);

// Integers: optional leading blanks, optional sign, decimal digits or hexadecimal after $, x or 0x.
bool QVTryTextToInt32(QStringView AText, qint32& AValue);
bool QVTryTextToInt64(QStringView AText, qint64& AValue);
