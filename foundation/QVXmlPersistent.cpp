/*
 * Moves objects between their published properties and XML elements or JSON values, using
 * TQVPropTarget to list and read or write each property. Simple properties become attributes or
 * JSON members. An object-valued property becomes a child element or nested JSON value: it is
 * handed to the child's own virtual methods when the child is a TXmlBaseObject, and otherwise
 * walked again as a plain property target. Diff saves write only what differs from a reference of
 * the same class. TXmlObjectList holds its items, deletes them by default, and rebuilds them on
 * load through CreateItem, keyed by element name or "ClassName" member.
 */
#include "QVXmlPersistent.h"

#include "QVExceptions.h"
#include "QVSystem.h"
#include "QVXmlUtils.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QBuffer>

#include <cmath>
#include <memory>

namespace {

// A null pointer fails dynamic_cast, so a null on either side gives false.
bool BothPersistent(const TXmlBaseObject* A, const TXmlBaseObject* B)
{
    return dynamic_cast<const TXmlPersistent*>(A) && dynamic_cast<const TXmlPersistent*>(B);
}

bool BothLists(const TXmlBaseObject* A, const TXmlBaseObject* B)
{
    return A && B && A->IsList() && B->IsList();
}

// Compares meta-object identity, so a subclass and its base count as different classes; null on
// either side gives false.
bool SameClass(const TXmlBaseObject* A, const TXmlBaseObject* B)
{
    return A && B && A->MetaObject() == B->MetaObject();
}

// Stores the value in the attribute named after the property, typed by the property kind so
// numbers keep their numeric form.
void WriteAttribute(TXmlNode* ANode, const TQVPropTarget& ATarget, const TQVPropInfo& AInfo)
{
    TXmlAttribute* Attr = ANode->AttributeByName(AInfo.Name);
    switch (AInfo.Kind) {
    case pkInteger:
        // Keeps only the low 32 bits and sign-extends them, so an ordinal of 4294967295
        // (0xFFFFFFFF) is written as -1.
        Attr->SetValue(qint64(qint32(quint32(ATarget.ReadOrdinal(AInfo)))));
        break;
    case pkInt64:
        Attr->SetValue(ATarget.ReadOrdinal(AInfo));
        break;
    case pkFloat:
        Attr->SetValue(ATarget.Read(AInfo).toDouble());
        break;
    default:
        Attr->SetValue(QVPropertyText(ATarget, AInfo));
        break;
    }
}

// Integer-like and 64-bit values compare as numbers, floats exactly, the rest as their texts.
bool SameValue(const TQVPropTarget& A, const TQVPropTarget& B, const TQVPropInfo& AInfo)
{
    switch (AInfo.Kind) {
    case pkInteger:
    case pkInt64:
        return A.ReadOrdinal(AInfo) == B.ReadOrdinal(AInfo);
    case pkFloat:
        return A.Read(AInfo).toDouble() == B.Read(AInfo).toDouble();
    default:
        return QVPropertyText(A, AInfo) == QVPropertyText(B, AInfo);
    }
}

// Writes the target's properties into the node. A null object property writes no child element,
// and a nested plain object is walked recursively.
void SaveTargetToNode(const TQVPropTarget& ATarget, TXmlNode* ANode)
{
    for (const TQVPropInfo& Info : ATarget.Properties()) {
        if (Info.Kind != pkObject) {
            WriteAttribute(ANode, ATarget, Info);
            continue;
        }
        const TQVPropTarget Object = ATarget.ReadObject(Info);
        if (Object.IsNull())
            continue;
        TXmlNode* Child = ANode->NodeByName(Info.Name);
        if (const TXmlBaseObject* Xml = QVAsXmlObject(Object))
            Xml->SaveToNode(Child);
        else
            SaveTargetToNode(Object, Child);
    }
}

// Fills the existing property values in place and never replaces an object. A missing element or
// attribute leaves its property unchanged. Object properties load even when read-only, because
// only their contents change.
void LoadTargetFromNode(const TQVPropTarget& ATarget, const TXmlNode* ANode)
{
    for (const TQVPropInfo& Info : ATarget.Properties()) {
        if (Info.Kind == pkObject) {
            const TXmlNode* Child = ANode->FindNode(Info.Name);
            if (!Child)
                continue;
            const TQVPropTarget Object = ATarget.ReadObject(Info);
            if (Object.IsNull())
                continue;
            if (TXmlBaseObject* Xml = QVAsXmlObject(Object))
                Xml->LoadFromNode(Child);
            else
                LoadTargetFromNode(Object, Child);
            continue;
        }
        if (!Info.Writable)
            continue;
        const TXmlAttribute* Attr = ANode->FindAttribute(Info.Name);
        if (!Attr)
            continue;
        // Floats are parsed by the attribute's own float reader, and every other kind is set from
        // the attribute text.
        if (Info.Kind == pkFloat)
            QVSetFloat(ATarget, Info, [Attr](auto& AValue) { return Attr->TryGetFloat(AValue); });
        else
            QVSetPropertyText(ATarget, Info, Attr->GetValue());
    }
}

// An exact key match wins; otherwise the first key equal to the name, ignoring case, in the
// object's key order. Undefined means absent, and callers skip it.
QJsonValue FindMember(const QJsonObject& AObject, const QString& AName)
{
    auto It = AObject.constFind(AName);
    if (It != AObject.constEnd())
        return *It;
    for (It = AObject.constBegin(); It != AObject.constEnd(); ++It)
        if (It.key().compare(AName, Qt::CaseInsensitive) == 0)
            return *It;
    return QJsonValue(QJsonValue::Undefined);
}

// The member as text, the way a forgiving JSON library converts scalars.
QString JsonText(const QJsonValue& AValue)
{
    switch (AValue.type()) {
    case QJsonValue::String:
        return AValue.toString();
    case QJsonValue::Bool:
        return AValue.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double D = AValue.toDouble();
        if (D == std::trunc(D) && std::fabs(D) < 9.2e18)
            return QString::number(AValue.toInteger());
        return QString::fromLatin1(FloatToXmlText(D));
    }
    default:
        return {};
    }
}

// Fails on NaN, infinities and magnitudes of 9.2e18 or more, which keeps the result inside qint64.
// Fractions truncate toward zero, so 2.7 gives 2 and -2.7 gives -2. Booleans give 0 or 1, and
// strings are trimmed before parsing.
bool JsonInteger(const QJsonValue& AValue, qint64& AResult)
{
    switch (AValue.type()) {
    case QJsonValue::Double: {
        const double D = AValue.toDouble();
        if (!std::isfinite(D) || std::fabs(D) >= 9.2e18)
            return false;
        AResult = D == std::trunc(D) ? AValue.toInteger() : qint64(D);
        return true;
    }
    case QJsonValue::Bool:
        AResult = AValue.toBool() ? 1 : 0;
        return true;
    case QJsonValue::String:
        return QVTryTextToInt64(AValue.toString().trimmed(), AResult);
    default:
        return false;
    }
}

// A value that cannot be converted leaves the property unchanged for the numeric kinds. Other
// kinds always receive JsonText, which is empty for an array or object member.
void LoadSimpleFromJson(const TQVPropTarget& ATarget, const TQVPropInfo& AInfo, const QJsonValue& AValue)
{
    switch (AInfo.Kind) {
    case pkInteger:
    case pkInt64: {
        qint64 Value;
        if (JsonInteger(AValue, Value))
            ATarget.WriteOrdinal(AInfo, Value);
        break;
    }
    case pkFloat: {
        double Value;
        if (AValue.isDouble())
            Value = AValue.toDouble();
        else if (AValue.isBool())
            Value = AValue.toBool() ? 1 : 0;
        else if (!TryXmlTextToFloat(JsonText(AValue), Value))
            break;
        QVWriteFloat(ATarget, AInfo, Value);
        break;
    }
    default:
        QVSetPropertyText(ATarget, AInfo, JsonText(AValue));
        break;
    }
}

// Uses the same number shapes as WriteAttribute, so XML and JSON agree, including the 32-bit
// sign-extension of pkInteger.
QJsonValue SimpleToJson(const TQVPropTarget& ATarget, const TQVPropInfo& AInfo)
{
    switch (AInfo.Kind) {
    case pkInteger:
        return qint64(qint32(quint32(ATarget.ReadOrdinal(AInfo))));
    case pkInt64:
        return ATarget.ReadOrdinal(AInfo);
    case pkFloat:
        return ATarget.Read(AInfo).toDouble();
    default:
        return QVPropertyText(ATarget, AInfo);
    }
}

} // namespace

// A null object gives a target with no meta-object and no gadget. The const is cast away so that
// the same target can also write.
TQVPropTarget QVXmlTarget(const TXmlBaseObject* AObject)
{
    return TQVPropTarget(AObject ? AObject->MetaObject() : nullptr, const_cast<TXmlBaseObject*>(AObject));
}

// Null unless the gadget's class inherits TXmlBaseObject. The static_cast from the gadget address
// relies on single inheritance.
TXmlBaseObject* QVAsXmlObject(const TQVPropTarget& ATarget)
{
    const QMetaObject* Meta = ATarget.Meta();
    if (!ATarget.Gadget() || !Meta || !Meta->inherits(&TXmlBaseObject::staticMetaObject))
        return nullptr;
    return static_cast<TXmlBaseObject*>(ATarget.Gadget());
}

// ---------------------------------------------------------------------------------------------
// TXmlBaseObject

void TXmlBaseObject::Assign(const TXmlBaseObject* ASource)
{
    // A null source raises. Otherwise the source's AssignTo decides, and the base AssignTo always
    // raises, so assignment succeeds only where a class overrides Assign or AssignTo.
    if (!ASource)
        throw EConvertError(QStringLiteral("Cannot assign a nil to a %1").arg(ClassName()));
    ASource->AssignTo(this);
}

void TXmlBaseObject::AssignTo(TXmlBaseObject* ADest) const
{
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(ClassName(), ADest->ClassName()));
}

TXmlBaseObject* TXmlBaseObject::Clone() const
{
    // The unique_ptr frees the new object if Assign throws, so a failed clone leaks nothing.
    std::unique_ptr<TXmlBaseObject> Result(NewInstance());
    Result->Assign(this);
    return Result.release();
}

QString TXmlBaseObject::SaveDiffToXml(const TXmlBaseObject* AReference, bool AWriteDeclaration) const
{
    // The root element is named after the object's class.
    TXmlDocument Document(ClassName());
    Document.WriteDeclaration = AWriteDeclaration;
    SaveDiffToNode(AReference, Document.Root());
    return Document.SaveToWideString();
}

void TXmlBaseObject::LoadFromFile(const QString& AFileName)
{
    QFile File(AFileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, File.errorString()));
    LoadFromStream(&File);
}

void TXmlBaseObject::LoadFromStream(QIODevice* AStream)
{
    TXmlDocument Document;
    Document.LoadFromStream(AStream);
    // A document whose text held no element leaves the object untouched.
    if (Document.Root())
        LoadFromNode(Document.Root());
}

void TXmlBaseObject::LoadFromXml(QStringView AText)
{
    LoadFromUtf8(WideToUtf8(AText));
}

void TXmlBaseObject::LoadFromUtf8(const QByteArray& AText)
{
    TXmlDocument Document;
    Document.LoadFromUtf8(AText);
    if (Document.Root())
        LoadFromNode(Document.Root());
}

// Valid JSON that is not an array is loaded as an object, so an object document empties a list.
void TXmlBaseObject::LoadFromJsonText(QStringView AText)
{
    QJsonParseError Error;
    const QJsonDocument Json = QJsonDocument::fromJson(AText.toUtf8(), &Error);
    if (Error.error != QJsonParseError::NoError)
        LoadFromJson(QJsonValue()); // a list ends up empty, an object unchanged
    else if (Json.isArray())
        LoadFromJson(Json.array());
    else
        LoadFromJson(Json.object());
}

void TXmlBaseObject::SaveToFile(const QString& AFileName) const
{
    // The whole XML is built in memory first, so the target file is not touched until the atomic
    // write.
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    SaveToStream(&Buffer);
    QString Error;
    if (!TAtomicFile::Write(AFileName, Buffer.data(), Error))
        throw EWriteError(Error);
}

void TXmlBaseObject::SaveToStream(QIODevice* AStream) const
{
    TXmlDocument Document(ClassName());
    SaveToNode(Document.Root());
    Document.SaveToStream(AStream);
}

// ---------------------------------------------------------------------------------------------
// TXmlPersistent

void TXmlPersistent::SaveToNode(TXmlNode* ANode) const
{
    SaveTargetToNode(QVXmlTarget(this), ANode);
}

void TXmlPersistent::LoadFromNode(const TXmlNode* ANode)
{
    LoadTargetFromNode(QVXmlTarget(this), ANode);
}

// A different class or a null reference writes nothing. Nested objects are compared only when both
// sides are persistent or both are lists. Unlike IsEqual, read-only simple properties are compared
// here too.
void TXmlPersistent::SaveDiffToNode(const TXmlBaseObject* AReference, TXmlNode* ANode) const
{
    if (!SameClass(this, AReference))
        return;
    const TQVPropTarget Self = QVXmlTarget(this), Reference = QVXmlTarget(AReference);
    for (const TQVPropInfo& Info : Self.Properties()) {
        if (Info.Kind != pkObject) {
            if (!SameValue(Self, Reference, Info))
                WriteAttribute(ANode, Self, Info);
            continue;
        }
        const TXmlBaseObject* Mine = QVAsXmlObject(Self.ReadObject(Info));
        const TXmlBaseObject* Theirs = QVAsXmlObject(Reference.ReadObject(Info));
        if (BothPersistent(Mine, Theirs) || BothLists(Mine, Theirs))
            Mine->SaveDiffToNode(Theirs, ANode->NodeByName(Info.Name));
    }
}

// A source that is not a TXmlPersistent takes the base path, which raises unless the source's
// AssignTo handles it. Properties are matched by name, so the source may be of another class, and
// names it lacks are skipped.
void TXmlPersistent::Assign(const TXmlBaseObject* ASource)
{
    if (!dynamic_cast<const TXmlPersistent*>(ASource)) {
        TXmlBaseObject::Assign(ASource);
        return;
    }
    const TQVPropTarget Self = QVXmlTarget(this), Source = QVXmlTarget(ASource);
    for (const TQVPropInfo& Info : Self.Properties()) {
        const TQVPropInfo* SourceInfo = Source.FindProperty(Info.Name);
        if (!SourceInfo)
            continue;
        if (Info.Kind == pkObject) {
            if (SourceInfo->Kind != pkObject)
                continue;
            TXmlBaseObject* Mine = QVAsXmlObject(Self.ReadObject(Info));
            const TXmlBaseObject* Theirs = QVAsXmlObject(Source.ReadObject(*SourceInfo));
            // Nested objects are assigned in place, and only between two persistent objects or two
            // lists; any other pairing is skipped.
            if (BothPersistent(Mine, Theirs) || BothLists(Mine, Theirs))
                Mine->Assign(Theirs);
            continue;
        }
        if (!Info.Writable || SourceInfo->Kind == pkObject)
            continue;
        // Two numeric kinds copy as ordinals and two floats copy directly. Every other pairing
        // goes through the property text.
        const bool Numeric = Info.Kind == pkInteger || Info.Kind == pkInt64;
        const bool SourceNumeric = SourceInfo->Kind == pkInteger || SourceInfo->Kind == pkInt64;
        if (Numeric && SourceNumeric)
            Self.WriteOrdinal(Info, Source.ReadOrdinal(*SourceInfo));
        else if (Info.Kind == pkFloat && SourceInfo->Kind == pkFloat)
            Self.Write(Info, Source.Read(*SourceInfo));
        else
            QVSetPropertyText(Self, Info, QVPropertyText(Source, *SourceInfo));
    }
}

// Only writable simple properties are compared. A nested pair that is neither two persistent
// objects nor two lists, including a null on one side, is not compared.
bool TXmlPersistent::IsEqual(const TXmlBaseObject* AOther) const
{
    if (!SameClass(this, AOther))
        return false;
    const TQVPropTarget Self = QVXmlTarget(this), Other = QVXmlTarget(AOther);
    for (const TQVPropInfo& Info : Self.Properties()) {
        if (Info.Kind != pkObject) {
            if (Info.Writable && !SameValue(Self, Other, Info))
                return false;
            continue;
        }
        const TXmlBaseObject* Mine = QVAsXmlObject(Self.ReadObject(Info));
        const TXmlBaseObject* Theirs = QVAsXmlObject(Other.ReadObject(Info));
        if ((BothPersistent(Mine, Theirs) || BothLists(Mine, Theirs)) && !Mine->IsEqual(Theirs))
            return false;
    }
    return true;
}

// Anything but a JSON object is ignored. An absent or null member leaves its property unchanged,
// and object properties load in place even when read-only.
void TXmlPersistent::LoadFromJson(const QJsonValue& AJson)
{
    if (!AJson.isObject())
        return;
    const QJsonObject Object = AJson.toObject();
    const TQVPropTarget Self = QVXmlTarget(this);
    for (const TQVPropInfo& Info : Self.Properties()) {
        const QJsonValue Member = FindMember(Object, Info.Name);
        if (Member.isUndefined() || Member.isNull())
            continue;
        if (Info.Kind == pkObject) {
            if (TXmlBaseObject* Xml = QVAsXmlObject(Self.ReadObject(Info)))
                Xml->LoadFromJson(Member);
        } else if (Info.Writable) {
            LoadSimpleFromJson(Self, Info, Member);
        }
    }
}

void TXmlPersistent::SaveToJson(QJsonValue& AJson) const
{
    // Members already present in AJson are kept, such as the "ClassName" a list puts in, and any
    // with the same name are overwritten.
    QJsonObject Object = AJson.toObject();
    const TQVPropTarget Self = QVXmlTarget(this);
    for (const TQVPropInfo& Info : Self.Properties()) {
        if (Info.Kind != pkObject) {
            Object.insert(Info.Name, SimpleToJson(Self, Info));
            continue;
        }
        const TXmlBaseObject* Xml = QVAsXmlObject(Self.ReadObject(Info));
        if (!Xml)
            continue;
        // A null or non-persistent object property writes no member. A list starts as an array, so
        // its SaveToJson fills the right shape.
        QJsonValue Member = Xml->IsList() ? QJsonValue(QJsonArray()) : QJsonValue(QJsonObject());
        Xml->SaveToJson(Member);
        Object.insert(Info.Name, Member);
    }
    AJson = Object;
}

// Writes only simple properties that differ from the reference. A nested pair of two persistent
// objects or two lists is always written as a member, even when its own diff is empty.
void TXmlPersistent::SaveDiffToJson(const TXmlBaseObject* AReference, QJsonValue& AJson) const
{
    if (!SameClass(this, AReference))
        return;
    QJsonObject Object = AJson.toObject();
    const TQVPropTarget Self = QVXmlTarget(this), Reference = QVXmlTarget(AReference);
    for (const TQVPropInfo& Info : Self.Properties()) {
        if (Info.Kind != pkObject) {
            if (!SameValue(Self, Reference, Info))
                Object.insert(Info.Name, SimpleToJson(Self, Info));
            continue;
        }
        const TXmlBaseObject* Mine = QVAsXmlObject(Self.ReadObject(Info));
        const TXmlBaseObject* Theirs = QVAsXmlObject(Reference.ReadObject(Info));
        if (!BothPersistent(Mine, Theirs) && !BothLists(Mine, Theirs))
            continue;
        QJsonValue Member = BothLists(Mine, Theirs) ? QJsonValue(QJsonArray()) : QJsonValue(QJsonObject());
        Mine->SaveDiffToJson(Theirs, Member);
        Object.insert(Info.Name, Member);
    }
    AJson = Object;
}

// ---------------------------------------------------------------------------------------------
// TXmlObjectList

TXmlObjectList::~TXmlObjectList()
{
    // Owned items are deleted here, so with FOwnsObjects set the list is the only owner of its
    // items.
    Clear();
}

int TXmlObjectList::CheckIndex(int AIndex) const
{
    // The valid range is 0 to Count()-1; anything else raises.
    if (AIndex < 0 || AIndex >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return AIndex;
}

TXmlBaseObject* TXmlObjectList::Items(int AIndex) const
{
    // A negative index is shifted by Count() before the check: with 3 items, -1 gives 2 and -4
    // gives -1, which raises.
    return FItems[size_t(CheckIndex(AIndex < 0 ? Count() + AIndex : AIndex))];
}

int TXmlObjectList::Add(TXmlBaseObject* AItem)
{
    FItems.push_back(AItem);
    return Count() - 1;
}

void TXmlObjectList::Clear()
{
    // The vector is emptied before any item is deleted, so an item's destructor that reaches back
    // into the list finds it empty.
    std::vector<TXmlBaseObject*> Old;
    Old.swap(FItems);
    if (FOwnsObjects)
        for (TXmlBaseObject* Item : Old)
            delete Item;
}

void TXmlObjectList::Delete(int AIndex)
{
    TXmlBaseObject* Item = FItems[size_t(CheckIndex(AIndex))];
    // The slot is removed before the item is deleted, so the list never holds a dangling pointer.
    FItems.erase(FItems.begin() + AIndex);
    if (FOwnsObjects)
        delete Item;
}

int TXmlObjectList::IndexOf(const TXmlBaseObject* AItem) const
{
    for (int I = 0; I < Count(); ++I)
        if (FItems[size_t(I)] == AItem)
            return I;
    return -1;
}

int TXmlObjectList::Remove(TXmlBaseObject* AItem)
{
    // Returns the old index, or -1 when the item is absent; an owned item is deleted.
    const int Index = IndexOf(AItem);
    if (Index >= 0)
        Delete(Index);
    return Index;
}

void TXmlObjectList::Move(int ACurIndex, int ANewIndex)
{
    // ANewIndex is the item's final position after removal: with A B C, Move(0, 2) gives B C A.
    if (ACurIndex == ANewIndex)
        return;
    CheckIndex(ACurIndex);
    CheckIndex(ANewIndex);
    TXmlBaseObject* Item = FItems[size_t(ACurIndex)];
    FItems.erase(FItems.begin() + ACurIndex);
    FItems.insert(FItems.begin() + ANewIndex, Item);
}

void TXmlObjectList::Sort(const TXmlListSortCompare& ACompare)
{
    // Lists of zero or one item are already sorted and never call the compare routine.
    if (Count() > 1)
        QuickSort(ACompare, 0, Count() - 1);
}

void TXmlObjectList::QuickSort(const TXmlListSortCompare& ACompare, int L, int R)
{
    // The scans are bounded by L..R so an inconsistent compare routine cannot leave the list;
    // the smaller side recurses, which keeps the order and bounds the stack.
    while (L < R) {
        int I = L;
        int J = R;
        // The pivot is a copied pointer, so swaps that move its slot do not change the value
        // compared against.
        TXmlBaseObject* Pivot = FItems[size_t((L + R) >> 1)];
        do {
            while (I < R && ACompare(this, FItems[size_t(I)], Pivot) < 0)
                ++I;
            while (J > L && ACompare(this, FItems[size_t(J)], Pivot) > 0)
                --J;
            if (I <= J) {
                std::swap(FItems[size_t(I)], FItems[size_t(J)]);
                ++I;
                --J;
            }
        } while (I <= J);
        // After the recursive call, the loop carries on with the larger side by moving L or R.
        if (J - L < R - I) {
            if (L < J)
                QuickSort(ACompare, L, J);
            L = I;
        } else {
            if (I < R)
                QuickSort(ACompare, I, R);
            R = J;
        }
    }
}

// Requires a list source, and assigning a list to itself does nothing. Items are rebuilt through
// CreateItem by class name; a null from it skips that item, so the copy may be shorter.
void TXmlObjectList::Assign(const TXmlBaseObject* ASource)
{
    const auto* Source = dynamic_cast<const TXmlObjectList*>(ASource);
    if (!Source) {
        TXmlBaseObject::Assign(ASource);
        return;
    }
    if (Source == this)
        return;
    // The old items go before the copy starts, so an exception from an item's Assign leaves a
    // partly filled list.
    Clear();
    FItems.reserve(size_t(Source->Count()));
    for (const TXmlBaseObject* SourceItem : Source->FItems) {
        std::unique_ptr<TXmlBaseObject> Item(CreateItem(SourceItem->ClassName()));
        if (!Item)
            continue;
        Item->Assign(SourceItem);
        Add(Item.release());
    }
}

// Lists are equal when they have the same count and each pair of items in order is equal by the
// item's own IsEqual. The list classes themselves are not compared.
bool TXmlObjectList::IsEqual(const TXmlBaseObject* AOther) const
{
    const auto* Other = dynamic_cast<const TXmlObjectList*>(AOther);
    if (!Other || Other->Count() != Count())
        return false;
    for (size_t I = 0; I < FItems.size(); ++I) {
        if (!FItems[I]->IsEqual(Other->FItems[I]))
            return false;
    }
    return true;
}

void TXmlObjectList::SaveToNode(TXmlNode* ANode) const
{
    // Each item becomes a child element named after the item's class, which LoadFromNode passes
    // back to CreateItem.
    for (const TXmlBaseObject* Item : FItems)
        Item->SaveToNode(ANode->AddNode(Item->ClassName()));
}

// Replaces the contents: child elements whose names CreateItem rejects are dropped.
void TXmlObjectList::LoadFromNode(const TXmlNode* ANode)
{
    Clear();
    FItems.reserve(size_t(ANode->Nodes.Count()));
    for (int I = 0; I < ANode->Nodes.Count(); ++I) {
        const TXmlNode* Child = ANode->Nodes.Items(I);
        std::unique_ptr<TXmlBaseObject> Item(CreateItem(Child->GetName()));
        if (!Item)
            continue;
        Item->LoadFromNode(Child);
        Add(Item.release());
    }
}

void TXmlObjectList::SaveDiffToNode(const TXmlBaseObject* AReference, TXmlNode* ANode) const
{
    // A list of the same class writes every item in full, with no per-item diff.
    if (SameClass(this, AReference))
        SaveToNode(ANode);
}

void TXmlObjectList::LoadFromJson(const QJsonValue& AJson)
{
    // Clears even when the value is not an array, so bad input leaves the list empty.
    Clear();
    if (!AJson.isArray())
        return;
    const QJsonArray Array = AJson.toArray();
    FItems.reserve(size_t(Array.size()));
    for (const QJsonValue& Element : Array) {
        // An element that is not an object, or that has no string "ClassName", gives CreateItem
        // empty text.
        std::unique_ptr<TXmlBaseObject> Item(CreateItem(Element.toObject().value(u"ClassName").toString()));
        if (!Item)
            continue;
        Item->LoadFromJson(Element);
        Add(Item.release());
    }
}

void TXmlObjectList::SaveToJson(QJsonValue& AJson) const
{
    QJsonArray Array;
    for (const TXmlBaseObject* Item : FItems) {
        // Each item object starts with its "ClassName", and the item's SaveToJson adds its
        // properties beside it.
        QJsonValue Member = QJsonObject{{QStringLiteral("ClassName"), Item->ClassName()}};
        Item->SaveToJson(Member);
        Array.append(Member);
    }
    AJson = Array;
}

// Writes every item in full. Each starts as a fresh object without the "ClassName" member that
// SaveToJson adds.
void TXmlObjectList::SaveDiffToJson(const TXmlBaseObject* AReference, QJsonValue& AJson) const
{
    if (!SameClass(this, AReference))
        return;
    QJsonArray Array;
    for (const TXmlBaseObject* Item : FItems) {
        QJsonValue Member = QJsonObject();
        Item->SaveToJson(Member);
        Array.append(Member);
    }
    AJson = Array;
}
