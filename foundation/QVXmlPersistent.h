#pragma once

#include "QVPublished.h"

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QIODevice;
class TXmlNode;

// Gives a persistent class its meta-object accessor and its factory (a clone runs the real constructor).
// Persistent classes derive singly from TXmlBaseObject and live in the global namespace: their class
// names are element names in files.
#define QV_PERSISTENT(TClass)                                                                               \
public:                                                                                                     \
    const QMetaObject* MetaObject() const override { return &TClass::staticMetaObject; }                    \
    TXmlBaseObject* NewInstance() const override { return new TClass(); }                                   \
                                                                                                            \
private:

class TXmlBaseObject {
    Q_GADGET

public:
    TXmlBaseObject() = default;
    TXmlBaseObject(const TXmlBaseObject&) = delete;
    TXmlBaseObject& operator=(const TXmlBaseObject&) = delete;
    virtual ~TXmlBaseObject() = default;

    virtual const QMetaObject* MetaObject() const { return &staticMetaObject; }
    QString ClassName() const { return QString::fromLatin1(MetaObject()->className()); }
    // A new object of the own class, made by its constructor.
    virtual TXmlBaseObject* NewInstance() const = 0;

    // Fails with "Cannot assign a %s to a %s" unless the source can assign itself.
    virtual void Assign(const TXmlBaseObject* ASource);
    virtual void AssignTo(TXmlBaseObject* ADest) const;
    // A new object of the own class that has assigned from this one; the caller owns it.
    virtual TXmlBaseObject* Clone() const;
    virtual void LoadFromJson(const QJsonValue& AJson) {}
    virtual void LoadFromNode(const TXmlNode* ANode) {}
    virtual void SaveDiffToJson(const TXmlBaseObject* AReference, QJsonValue& AJson) const {}
    virtual void SaveDiffToNode(const TXmlBaseObject* AReference, TXmlNode* ANode) const {}
    virtual QString SaveDiffToXml(const TXmlBaseObject* AReference, bool AWriteDeclaration) const;
    virtual void SaveToJson(QJsonValue& AJson) const {}
    virtual void SaveToNode(TXmlNode* ANode) const {}
    // Lists read and write their items as child elements or array members.
    virtual bool IsList() const { return false; }
    // By value where the class knows how; otherwise only an object equals itself.
    virtual bool IsEqual(const TXmlBaseObject* AOther) const { return AOther == this; }

    void LoadFromFile(const QString& AFileName);
    void LoadFromStream(QIODevice* AStream);
    void LoadFromXml(QStringView AText);
    void LoadFromUtf8(const QByteArray& AText);
    void LoadFromJsonText(QStringView AText);
    // Through a temporary file and a rename: a failed save raises and leaves the old file intact.
    void SaveToFile(const QString& AFileName) const;
    void SaveToStream(QIODevice* AStream) const;
};

// The object's published properties, down to its most derived class.
TQVPropTarget QVXmlTarget(const TXmlBaseObject* AObject);
// The target's gadget as a persistent object; null when its class is none. Persistent classes derive
// singly from TXmlBaseObject, so the gadget's address is also its base's.
TXmlBaseObject* QVAsXmlObject(const TQVPropTarget& ATarget);

class TXmlPersistent : public TXmlBaseObject {
    Q_GADGET
    QV_PERSISTENT(TXmlPersistent)

public:
    void Assign(const TXmlBaseObject* ASource) override;
    TXmlPersistent* Clone() const override { return static_cast<TXmlPersistent*>(TXmlBaseObject::Clone()); }
    void LoadFromJson(const QJsonValue& AJson) override;
    void LoadFromNode(const TXmlNode* ANode) override;
    void SaveDiffToJson(const TXmlBaseObject* AReference, QJsonValue& AJson) const override;
    void SaveDiffToNode(const TXmlBaseObject* AReference, TXmlNode* ANode) const override;
    void SaveToJson(QJsonValue& AJson) const override;
    void SaveToNode(TXmlNode* ANode) const override;
    bool IsEqual(const TXmlBaseObject* AOther) const override;
};

class TXmlObjectList;
using TXmlListSortCompare = std::function<int(TXmlObjectList* AList, TXmlBaseObject* A, TXmlBaseObject* B)>;

class TXmlObjectList : public TXmlBaseObject {
    Q_GADGET

public:
    TXmlObjectList() = default;
    ~TXmlObjectList() override;

    void Assign(const TXmlBaseObject* ASource) override;
    TXmlObjectList* Clone() const override { return static_cast<TXmlObjectList*>(TXmlBaseObject::Clone()); }
    void LoadFromJson(const QJsonValue& AJson) override;
    void LoadFromNode(const TXmlNode* ANode) override;
    void SaveDiffToJson(const TXmlBaseObject* AReference, QJsonValue& AJson) const override;
    void SaveDiffToNode(const TXmlBaseObject* AReference, TXmlNode* ANode) const override;
    void SaveToJson(QJsonValue& AJson) const override;
    void SaveToNode(TXmlNode* ANode) const override;
    // The new item for an element name or a "ClassName" value; null skips it.
    virtual TXmlBaseObject* CreateItem(const QString& AName) = 0;
    bool IsList() const override { return true; }
    bool IsEqual(const TXmlBaseObject* AOther) const override;

    int Count() const { return int(FItems.size()); }
    // A negative index counts from the end: -1 is the last item.
    TXmlBaseObject* Items(int AIndex) const;
    int Add(TXmlBaseObject* AItem);
    void Clear();
    void Delete(int AIndex);
    int IndexOf(const TXmlBaseObject* AItem) const;
    int Remove(TXmlBaseObject* AItem);
    void Move(int ACurIndex, int ANewIndex);
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool AValue) { FOwnsObjects = AValue; }
    void Sort(const TXmlListSortCompare& ACompare);

private:
    int CheckIndex(int AIndex) const;
    void QuickSort(const TXmlListSortCompare& ACompare, int L, int R);

    std::vector<TXmlBaseObject*> FItems;
    bool FOwnsObjects = true;
};
