#pragma once

// The XML model's tree: attributes and elements with their lists, and the text forms of names, values and
// numbers. A document (QVXmlUtils.h) holds one tree.

#include "QVExceptions.h"

#include <QByteArray>
#include <QString>

// Deeper element nesting in a text is refused.
inline constexpr int XmlMaxDepth = 512;

// Every error the XML layer detects itself.
class EXmlException : public Exception {
public:
    EXmlException();
};

// UTF-16 text -> UTF-8 with the eight XML-special characters as references.
QByteArray XmlEncode(QStringView AText);
// UTF-8 with references -> UTF-16 text.
QString XmlDecode(QByteArrayView AText);

// The general float text: at most 15 significant digits, '.' as separator whatever the locale.
QByteArray FloatToXmlText(double AValue);
// Reads a decimal number with '.' or ',' as separator; false when the text is no number.
bool TryXmlTextToFloat(QStringView AText, double& AValue);
// The nearest 32-bit float; false also when the number rounds beyond the float range.
bool TryXmlTextToFloat(QStringView AText, float& AValue);

// Base of attributes and elements. Kept small and without a virtual table: a parsed board has
// millions of them. Free them with TXmlKey::Free or delete them through their own type.
class TXmlKey {
public:
    TXmlKey(const TXmlKey&) = delete;
    TXmlKey& operator=(const TXmlKey&) = delete;

    // Raw UTF-8 exactly as in the text (escaped; a CDATA value without its brackets).
    QByteArrayView Name() const { return {FData[NameBytes], qsizetype(FLength[NameBytes])}; }
    QByteArrayView Value() const { return {FData[ValueBytes], qsizetype(FLength[ValueBytes])}; }
    void SetRawName(QByteArrayView AName);
    void SetRawValue(QByteArrayView AValue);

    QString GetName() const;
    void SetName(QStringView AName);
    QString GetValue() const;
    void SetValue(const QString& AValue);
    void SetValue(qint64 AValue);
    void SetValue(int AValue) { SetValue(qint64(AValue)); }
    void SetValue(double AValue);
    // The value read as TryXmlTextToFloat reads it, straight from the bytes where no decoding is needed.
    bool TryGetFloat(double& AValue) const;
    bool TryGetFloat(float& AValue) const;

    // Frees a key whichever way it was allocated (parsed keys live in their document's arena).
    static void Free(TXmlKey* AKey);

protected:
    explicit TXmlKey(bool AIsNode) : FIsNode(AIsNode) {}
    // A parsed key in the arena, its name and value borrowed from the source.
    TXmlKey(bool AIsNode, const char* AName, quint32 ANameLength, const char* AValue, quint32 AValueLength)
        : FData{AName, AValue}, FLength{ANameLength, AValueLength}, FInArena(true), FIsNode(AIsNode)
    {
    }
    ~TXmlKey()
    {
        Release(NameBytes);
        Release(ValueBytes);
    }

private:
    friend class TXmlParser;
    friend class TXmlArena;
    friend class TXmlDocument;
    void Touch();

    // A name or value is either borrowed from the document's source buffer or owned.
    enum TBytes { NameBytes = 0, ValueBytes = 1 };
    // Inline: the parser borrows every name and value of a document.
    void Borrow(TBytes AWhich, const char* AData, qsizetype ALength)
    {
        if (ALength < 0 || quint64(ALength) > 0xFFFFFFFFu)
            RaiseTooLong();
        Release(AWhich);
        FData[AWhich] = AData;
        FLength[AWhich] = quint32(ALength);
    }
    void Assign(TBytes AWhich, QByteArrayView ABytes);
    void Release(TBytes AWhich)
    {
        if (FOwned[AWhich])
            FreeOwned(AWhich);
    }
    void FreeOwned(TBytes AWhich);
    [[noreturn]] static void RaiseTooLong();

    // Pointers, lengths and flags each side by side: a parsed board holds millions of keys, and
    // this layout keeps an attribute within 32 bytes.
    const char* FData[2] = {nullptr, nullptr};
    quint32 FLength[2] = {0, 0};
    bool FOwned[2] = {false, false};
    bool FInArena = false;
    bool FIsNode;

public:
    // Declared after the private fields so that it shares their word.
    bool IsCData = false;
};

class TXmlAttribute : public TXmlKey {
public:
    TXmlAttribute() : TXmlKey(false) {}

private:
    friend class TXmlParser;
    TXmlAttribute(const char* AName, quint32 ANameLength, const char* AValue, quint32 AValueLength)
        : TXmlKey(false, AName, ANameLength, AValue, AValueLength)
    {
    }
};

// Owns its items; order is insertion (text) order.
class TXmlKeyList {
public:
    TXmlKeyList() = default;
    TXmlKeyList(const TXmlKeyList&) = delete;
    TXmlKeyList& operator=(const TXmlKeyList&) = delete;
    ~TXmlKeyList();

    int Count() const { return FCount; }
    TXmlKey* Items(int AIndex) const
    {
        if (quint32(AIndex) >= quint32(FCount))
            RaiseIndexError(AIndex);
        return FItems[AIndex];
    }
    int Add(TXmlKey* AKey);
    // First item whose stored name equals the escaped name, without regard to ASCII case; -1 if none.
    int IndexOfName(QStringView AName) const;
    TXmlKey* FindByName(QStringView AName) const;

protected:
    // The list of a parsed element; a non-empty item array lives in the arena.
    TXmlKeyList(TXmlKey** AItems, int ACount)
        : FItems(AItems), FCount(ACount), FCapacity(quint32(ACount)), FArenaStorage(ACount != 0), FInArenaKey(1)
    {
    }
    int IndexOfEncoded(QByteArrayView AEncodedName) const;

private:
    friend class TXmlParser;
    friend class TXmlNode;
    friend class TXmlWriter;
    [[noreturn]] static void RaiseIndexError(int AIndex);
    void Clear();

    TXmlKey** FItems = nullptr;
    int FCount = 0;
    quint32 FCapacity : 30 = 0;
    quint32 FArenaStorage : 1 = 0; // the item array lives in the document's arena
    quint32 FInArenaKey : 1 = 0;   // the list belongs to a parsed element
};

class TXmlAttributeList : public TXmlKeyList {
public:
    TXmlAttributeList() = default;

    TXmlAttribute* Items(int AIndex) const { return static_cast<TXmlAttribute*>(TXmlKeyList::Items(AIndex)); }
    TXmlAttribute* FindByName(QStringView AName) const
    {
        return static_cast<TXmlAttribute*>(TXmlKeyList::FindByName(AName));
    }
    // The attribute of that name, appended empty when missing.
    TXmlAttribute* FindOrAdd(QStringView AName);

private:
    friend class TXmlNode;
    TXmlAttributeList(TXmlKey** AItems, int ACount) : TXmlKeyList(AItems, ACount) {}
};

class TXmlNode;

class TXmlNodeList : public TXmlKeyList {
public:
    TXmlNodeList() = default;

    TXmlNode* Items(int AIndex) const;
    TXmlNode* FindByName(QStringView AName) const;
    // The element of that name, appended (with AParent as its parent) when missing.
    TXmlNode* FindOrAdd(QStringView AName, TXmlNode* AParent);

private:
    friend class TXmlNode;
    TXmlNodeList(TXmlKey** AItems, int ACount) : TXmlKeyList(AItems, ACount) {}
};

class TXmlNode : public TXmlKey {
public:
    // Does not insert itself into the parent's Nodes.
    explicit TXmlNode(TXmlNode* AParent = nullptr) : TXmlKey(true), Parent(AParent) {}
    ~TXmlNode();

    TXmlNode* AddNode(QStringView AName);
    TXmlAttribute* FindAttribute(QStringView AName) const { return Attributes.FindByName(AName); }
    TXmlAttribute* AttributeByName(QStringView AName) { return Attributes.FindOrAdd(AName); }
    TXmlNode* FindNode(QStringView AName) const { return Nodes.FindByName(AName); }
    TXmlNode* NodeByName(QStringView AName) { return Nodes.FindOrAdd(AName, this); }

    TXmlAttributeList Attributes;
    TXmlNodeList Nodes;
    TXmlNode* Parent = nullptr;

private:
    friend class TXmlParser;
    friend class TXmlDocument;
    TXmlNode(TXmlNode* AParent, const char* AName, quint32 ANameLength, TXmlKey** AAttributes, int AAttributeCount)
        : TXmlKey(true, AName, ANameLength, nullptr, 0), Attributes(AAttributes, AAttributeCount),
          Nodes(nullptr, 0), Parent(AParent)
    {
    }
};

inline TXmlNode* TXmlNodeList::Items(int AIndex) const
{
    return static_cast<TXmlNode*>(TXmlKeyList::Items(AIndex));
}

inline TXmlNode* TXmlNodeList::FindByName(QStringView AName) const
{
    return static_cast<TXmlNode*>(TXmlKeyList::FindByName(AName));
}
