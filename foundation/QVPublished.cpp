/*
 * Reads and writes Qt meta-object properties as text. Each class's usable properties are
 * classified into kinds once and cached in a process-wide registry guarded by a read-write lock.
 * Text conversions cover integers (decimal or hexadecimal), enumerations and booleans by
 * case-insensitive name, sets as lists of element names, floats through the XML float text
 * helpers, and byte arrays in the local 8-bit encoding. TQVPropTarget wraps a QObject, or a gadget
 * and its meta-object, and routes every read and write, treating integer-like values as raw bytes
 * sized by their type. A set type must be registered with QVRegisterSetType before any class using
 * it is first classified; otherwise the cached list leaves that property out.
 */
#include "QVPublished.h"

#include "QVExceptions.h"
#include "QVXmlUtils.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

struct TRegistry {
    QReadWriteLock Lock;
    QHash<int, QMetaEnum> SetTypes;
    QHash<const QMetaObject*, QList<TQVPropInfo>*> Classes;
};

TRegistry& Registry()
{
    static TRegistry* Instance = new TRegistry; // lives to the end of the process
    return *Instance;
}

bool IsSignedInteger(int AId)
{
    // Char counts as signed here; UChar, UShort, UInt, Char16 and QChar are read as unsigned.
    switch (AId) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
        return true;
    default:
        return false;
    }
}

bool ClassifyProperty(const QMetaProperty& AProp, TQVPropInfo& AInfo)
{
    const QMetaType Type = AProp.metaType();
    const int Id = Type.id();
    AInfo.Prop = AProp;
    AInfo.Name = QString::fromLatin1(AProp.name());
    AInfo.Writable = AProp.isWritable();
    switch (Id) {
    case QMetaType::Bool:
        // A bool is an enumeration flagged IsBool, so it reads and writes as True or False.
        AInfo.Kind = pkEnumeration;
        AInfo.IsBool = true;
        return true;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Char16:
    case QMetaType::QChar:
        AInfo.Kind = pkInteger;
        AInfo.Signed = IsSignedInteger(Id);
        return true;
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        AInfo.Kind = pkInt64;
        return true;
    case QMetaType::Float:
    case QMetaType::Double:
        AInfo.Kind = pkFloat;
        return true;
    case QMetaType::QByteArray:
        AInfo.Kind = pkString;
        return true;
    case QMetaType::QString:
        AInfo.Kind = pkWString;
        return true;
    default:
        break;
    }
    if (AProp.isEnumType()) {
        // Flag enumerations are not supported and the property is dropped.
        if (AProp.isFlagType())
            return false;
        AInfo.Kind = pkEnumeration;
        AInfo.Elements = AProp.enumerator();
        return true;
    }
    {
        // Read lock, because QVRegisterSetType may write to the registry concurrently.
        QReadLocker Locker(&Registry().Lock);
        const auto It = Registry().SetTypes.constFind(Id);
        if (It != Registry().SetTypes.constEnd()) {
            AInfo.Kind = pkSet;
            AInfo.Elements = *It;
            return true;
        }
    }
    if (Type.flags() & (QMetaType::PointerToGadget | QMetaType::PointerToQObject)) {
        AInfo.Kind = pkObject;
        AInfo.Pointee = Type.metaObject();
        AInfo.PointeeIsQObject = Type.flags() & QMetaType::PointerToQObject;
        // A pointer type with no meta-object is dropped.
        return AInfo.Pointee != nullptr;
    }
    return false; // method pointers, variants, records and the like never persist
}

QList<TQVPropInfo>* BuildProperties(const QMetaObject* AMeta)
{
    auto* Result = new QList<TQVPropInfo>;
    // QObject's own properties (objectName) are not the class's published ones.
    const int First = AMeta->inherits(&QObject::staticMetaObject) ? QObject::staticMetaObject.propertyCount() : 0;
    // Each name is listed once, in the place where it first appears by index.
    QList<QByteArray> Seen;
    for (int I = First; I < AMeta->propertyCount(); ++I) {
        const QByteArray Name = AMeta->property(I).name();
        if (Seen.contains(Name))
            continue;
        Seen.append(Name);
        // indexOfProperty looks in the most derived class first: a re-declaration wins, in its first place.
        const QMetaProperty Effective = AMeta->property(AMeta->indexOfProperty(Name.constData()));
        // A property whose effective declaration is unreadable is skipped altogether, even if an
        // earlier declaration could be read.
        if (!Effective.isReadable())
            continue;
        TQVPropInfo Info;
        if (ClassifyProperty(Effective, Info))
            Result->append(Info);
    }
    return Result;
}

const QList<TQVPropInfo>& PropertiesOf(const QMetaObject* AMeta)
{
    TRegistry& Reg = Registry();
    {
        // The lookup is tried under the shared lock first; the list is built without holding any
        // lock.
        QReadLocker Locker(&Reg.Lock);
        if (auto* Found = Reg.Classes.value(AMeta))
            return *Found;
    }
    QList<TQVPropInfo>* Built = BuildProperties(AMeta);
    QWriteLocker Locker(&Reg.Lock);
    // Another thread may have inserted the list meanwhile; its copy wins and ours is discarded, so
    // every caller sees the same list. Nothing here removes an entry, so the returned reference
    // stays valid.
    if (auto* Found = Reg.Classes.value(AMeta)) {
        delete Built;
        return *Found;
    }
    Reg.Classes.insert(AMeta, Built);
    return *Built;
}

bool SameAsciiText(QStringView A, const char* B)
{
    // B must be NUL-terminated. Only ASCII letters are case-folded; other characters must match
    // exactly.
    const qsizetype N = qsizetype(std::strlen(B));
    if (A.size() != N)
        return false;
    for (qsizetype I = 0; I < N; ++I) {
        char16_t X = A[I].unicode();
        char16_t Y = static_cast<unsigned char>(B[I]);
        if (X >= 'A' && X <= 'Z')
            X += 32;
        if (Y >= 'A' && Y <= 'Z')
            Y += 32;
        if (X != Y)
            return false;
    }
    return true;
}

// Digits after the sign and prefix; false on no digits, other characters or more than AMax.
bool ParseMagnitude(QStringView AText, quint64 AMaxDecimal, quint64 AMaxHex, bool& ANegative, quint64& AResult,
                    bool& AHex)
{
    qsizetype I = 0;
    const qsizetype N = AText.size();
    // Only leading spaces are skipped; trailing spaces, or anything else that is not a digit, make
    // parsing fail. Accepted prefixes are $, x, X and 0x, so "-$FF" gives negative, hex, 255.
    while (I < N && AText[I] == u' ')
        ++I;
    ANegative = false;
    if (I < N && (AText[I] == u'-' || AText[I] == u'+')) {
        ANegative = AText[I] == u'-';
        ++I;
    }
    AHex = false;
    if (I < N && (AText[I] == u'$' || AText[I] == u'x' || AText[I] == u'X')) {
        AHex = true;
        ++I;
    } else if (I + 1 < N && AText[I] == u'0' && (AText[I + 1] == u'x' || AText[I + 1] == u'X')) {
        AHex = true;
        I += 2;
    }
    if (I == N)
        return false;
    const quint64 Max = AHex ? AMaxHex : AMaxDecimal;
    quint64 Value = 0;
    for (; I < N; ++I) {
        const char16_t C = AText[I].unicode();
        int Digit;
        if (C >= '0' && C <= '9')
            Digit = C - '0';
        else if (AHex && C >= 'a' && C <= 'f')
            Digit = C - 'a' + 10;
        else if (AHex && C >= 'A' && C <= 'F')
            Digit = C - 'A' + 10;
        else
            return false;
        const quint64 Base = AHex ? 16 : 10;
        // The check keeps Value*Base+Digit at or below Max without overflowing. With Max
        // 2147483648, the text "2147483649" fails on its last digit.
        if (Value > (Max - quint64(Digit)) / Base)
            return false;
        Value = Value * Base + quint64(Digit);
    }
    AResult = Value;
    return true;
}

} // namespace

bool QVRegisterSetType(QMetaType ASetType, QMetaEnum AElements)
{
    QWriteLocker Locker(&Registry().Lock);
    Registry().SetTypes.insert(ASetType.id(), AElements);
    return true;
}

bool QVTryTextToInt32(QStringView AText, qint32& AValue)
{
    bool Negative = false, Hex = false;
    quint64 Magnitude = 0;
    // Decimal must fit the signed range; hexadecimal may give any 32-bit pattern.
    if (!ParseMagnitude(AText, quint64(std::numeric_limits<qint32>::max()) + 1, 0xFFFFFFFFu, Negative, Magnitude,
                        Hex))
        return false;
    if (!Hex && !Negative && Magnitude > quint64(std::numeric_limits<qint32>::max()))
        return false;
    const quint32 Bits = quint32(Magnitude);
    // Negation is done on unsigned bits to avoid signed overflow, so "$FFFFFFFF" gives -1 and
    // "-2147483648" keeps its value.
    AValue = qint32(Negative ? 0u - Bits : Bits);
    return true;
}

bool QVTryTextToInt64(QStringView AText, qint64& AValue)
{
    bool Negative = false, Hex = false;
    quint64 Magnitude = 0;
    if (!ParseMagnitude(AText, quint64(std::numeric_limits<qint64>::max()) + 1, ~quint64(0), Negative, Magnitude,
                        Hex))
        return false;
    if (!Hex && !Negative && Magnitude > quint64(std::numeric_limits<qint64>::max()))
        return false;
    // The 64-bit form follows the same rules: decimal within the signed range, hexadecimal any
    // 64-bit pattern.
    AValue = qint64(Negative ? 0 - Magnitude : Magnitude);
    return true;
}

int QVEnumOrdinal(QStringView AName, const QMetaEnum& AElements, bool AIsBool)
{
    // Any text other than True, in any case, gives 0.
    if (AIsBool)
        return SameAsciiText(AName, "True") ? 1 : 0;
    for (int I = 0; I < AElements.keyCount(); ++I)
        if (SameAsciiText(AName, AElements.key(I)))
            return AElements.value(I);
    // An unknown name gives 0.
    return 0;
}

QString QVSetToText(quint32 ABits, const QMetaEnum& AElements)
{
    QString Result;
    // Bit N stands for the element whose value is N, so bits 5 with elements A=0, B=1, C=2 give
    // "A,C".
    for (int Ordinal = 0; Ordinal < 32; ++Ordinal) {
        if (!(ABits & (quint32(1) << Ordinal)))
            continue;
        if (!Result.isEmpty())
            Result += u',';
        Result += QString::fromLatin1(AElements.valueToKey(Ordinal));
    }
    return Result;
}

quint32 QVTextToSet(QStringView AText, const QMetaEnum& AElements)
{
    // Brackets are optional, names are split on commas or spaces, and empty names are skipped, so
    // "[A, C]" gives 5. An unknown name, or one whose value is outside 0-31, throws.
    AText = AText.trimmed();
    if (AText.startsWith(u'['))
        AText = AText.sliced(1);
    if (AText.endsWith(u']'))
        AText = AText.chopped(1);
    quint32 Bits = 0;
    qsizetype Start = 0;
    for (qsizetype I = 0; I <= AText.size(); ++I) {
        if (I < AText.size() && AText[I] != u',' && AText[I] != u' ')
            continue;
        const QStringView Name = AText.sliced(Start, I - Start);
        Start = I + 1;
        if (Name.isEmpty())
            continue;
        int Ordinal = -1;
        for (int K = 0; K < AElements.keyCount() && Ordinal < 0; ++K)
            if (SameAsciiText(Name, AElements.key(K)))
                Ordinal = AElements.value(K);
        if (Ordinal < 0 || Ordinal >= 32)
            throw EPropertyConvertError(QStringLiteral("Invalid property element: %1").arg(Name));
        Bits |= quint32(1) << Ordinal;
    }
    return Bits;
}

// ---------------------------------------------------------------------------------------------

TQVPropTarget::TQVPropTarget(QObject* AObject)
    : FMeta(AObject ? AObject->metaObject() : nullptr), FObject(AObject)
{
}

const QList<TQVPropInfo>& TQVPropTarget::Properties() const
{
    static const QList<TQVPropInfo> None;
    // An instance with no object shares one static empty list.
    return FMeta ? PropertiesOf(FMeta) : None;
}

const TQVPropInfo* TQVPropTarget::FindProperty(QStringView AName) const
{
    for (const TQVPropInfo& Info : Properties())
        if (Info.Name == AName)
            return &Info;
    return nullptr;
}

QVariant TQVPropTarget::Read(const TQVPropInfo& AInfo) const
{
    return FObject ? AInfo.Prop.read(FObject) : AInfo.Prop.readOnGadget(FGadget);
}

void TQVPropTarget::Write(const TQVPropInfo& AInfo, const QVariant& AValue) const
{
    if (FObject)
        AInfo.Prop.write(FObject, AValue);
    else
        AInfo.Prop.writeOnGadget(FGadget, AValue);
}

qint64 TQVPropTarget::ReadOrdinal(const TQVPropInfo& AInfo) const
{
    const QVariant Value = Read(AInfo);
    const void* Data = Value.constData();
    // The value is read by its type's size, sign-extended only when AInfo.Signed; any size other
    // than 1, 2, 4 or 8 gives 0.
    switch (Value.metaType().sizeOf()) {
    case 1:
        return AInfo.Signed ? qint64(*static_cast<const qint8*>(Data)) : qint64(*static_cast<const quint8*>(Data));
    case 2:
        return AInfo.Signed ? qint64(*static_cast<const qint16*>(Data)) : qint64(*static_cast<const quint16*>(Data));
    case 4:
        return AInfo.Signed ? qint64(*static_cast<const qint32*>(Data)) : qint64(*static_cast<const quint32*>(Data));
    case 8:
        return *static_cast<const qint64*>(Data);
    default:
        return 0;
    }
}

void TQVPropTarget::WriteOrdinal(const TQVPropInfo& AInfo, qint64 AValue) const
{
    // Narrower properties take the low bits (little-endian layout).
    QVariant Value(AInfo.Prop.metaType());
    // The variant is default-constructed with the property's own type and its bytes overwritten,
    // so Write gets a value of the exact type.
    const size_t Size = size_t(AInfo.Prop.metaType().sizeOf());
    std::memcpy(Value.data(), &AValue, std::min(Size, sizeof AValue));
    Write(AInfo, Value);
}

TQVPropTarget TQVPropTarget::ReadObject(const TQVPropInfo& AInfo) const
{
    const QVariant Value = Read(AInfo);
    // The variant holds a pointer; its first word is that pointer.
    void* Pointer = *static_cast<void* const*>(Value.constData());
    if (!Pointer)
        return TQVPropTarget(nullptr, nullptr);
    if (AInfo.PointeeIsQObject)
        return TQVPropTarget(static_cast<QObject*>(Pointer));
    return TQVPropTarget(AInfo.Pointee, Pointer);
}

void QVWriteFloat(const TQVPropTarget& ATarget, const TQVPropInfo& AInfo, double AValue)
{
    // Double properties take the value unchanged.
    if (AInfo.Prop.metaType().id() != QMetaType::Float) {
        ATarget.Write(AInfo, AValue);
        return;
    }
    // Beyond the 32-bit range the value would turn infinite and could not be read back once saved; a
    // value that rounds to the largest float is still in range.
    const float Single = float(AValue);
    // An out-of-range value leaves the property unchanged.
    if (std::isinf(Single))
        return;
    ATarget.Write(AInfo, Single);
}

QString QVPropertyText(const TQVPropTarget& ATarget, const TQVPropInfo& AInfo)
{
    switch (AInfo.Kind) {
    case pkInteger:
        // Passing through quint32 makes an unsigned 32-bit value above 2^31 print as negative;
        // 4294967295 becomes "-1", which QVTryTextToInt32 reads back to the same low 32 bits.
        return QString::number(qint32(quint32(ATarget.ReadOrdinal(AInfo))));
    case pkEnumeration: {
        const int Ordinal = int(ATarget.ReadOrdinal(AInfo));
        if (AInfo.IsBool)
            return Ordinal ? QStringLiteral("True") : QStringLiteral("False");
        // An ordinal with no name gives an empty string.
        return QString::fromLatin1(AInfo.Elements.valueToKey(Ordinal));
    }
    case pkFloat:
        return QString::fromLatin1(FloatToXmlText(ATarget.Read(AInfo).toDouble()));
    case pkSet:
        return QVSetToText(quint32(ATarget.ReadOrdinal(AInfo)), AInfo.Elements);
    case pkString:
        return QString::fromLocal8Bit(ATarget.Read(AInfo).toByteArray());
    case pkWString:
        return ATarget.Read(AInfo).toString();
    case pkInt64:
        return QString::number(ATarget.ReadOrdinal(AInfo));
    case pkObject:
        break;
    }
    return {};
}

void QVSetPropertyText(const TQVPropTarget& ATarget, const TQVPropInfo& AInfo, const QString& AText)
{
    switch (AInfo.Kind) {
    case pkInteger: {
        qint32 Value;
        // Text that does not parse leaves the property unchanged; the same holds for Int64.
        if (QVTryTextToInt32(AText, Value))
            ATarget.WriteOrdinal(AInfo, Value);
        break;
    }
    case pkEnumeration:
        // Empty text leaves the enumeration unchanged; an unknown name writes 0.
        if (!AText.isEmpty())
            ATarget.WriteOrdinal(AInfo, QVEnumOrdinal(AText, AInfo.Elements, AInfo.IsBool));
        break;
    case pkFloat:
        QVSetFloat(ATarget, AInfo, [&AText](auto& AValue) { return TryXmlTextToFloat(AText, AValue); });
        break;
    case pkSet:
        // QVTextToSet throws EPropertyConvertError on an unknown element.
        ATarget.WriteOrdinal(AInfo, QVTextToSet(AText, AInfo.Elements));
        break;
    case pkString:
        ATarget.Write(AInfo, AText.toLocal8Bit());
        break;
    case pkWString:
        ATarget.Write(AInfo, AText);
        break;
    case pkInt64: {
        qint64 Value;
        if (QVTryTextToInt64(AText, Value))
            ATarget.WriteOrdinal(AInfo, Value);
        break;
    }
    case pkObject:
        break;
    }
}
