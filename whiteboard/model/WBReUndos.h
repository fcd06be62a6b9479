#pragma once

#include "WBPages.h"

#include <memory>

// The kinds of edit the board controller records. Their base and the history that keeps them belong to the
// page (WBPages.h): a page owns its history, and every record acts on its page.

// An edit of objects; the page's selection goes back to what it was when the record was made.
class TWBMetaReUndo : public TBaseReUndo {
    Q_GADGET
    WB_REUNDO(TWBMetaReUndo, Page(), FSelection)

public:
    // ASelection is the page's selection list; its present references are copied.
    TWBMetaReUndo(TWBPage* APage, TRefMetaList* ASelection);
    ~TWBMetaReUndo() override;

    TRefMetaList* Selection() const { return FSelection; }
    TRefMetaList* SelectionCopy() const { return FSelectionCopy.get(); }
    void Undo() override;
    void Redo() override;

private:
    void ExchangeSelection();

    TRefMetaList* FSelection;
    std::unique_ptr<TRefMetaList> FSelectionCopy;
};

// New objects. While the edit is in effect the page owns them; once undone the record does, and frees
// them with itself.
class TAddMetaReUndo : public TWBMetaReUndo {
    Q_GADGET
    WB_REUNDO(TAddMetaReUndo, Page(), Selection())

public:
    TAddMetaReUndo(TWBPage* APage, TRefMetaList* ASelection);
    ~TAddMetaReUndo() override;

    TMetaList* Metas() const { return FMetas.get(); }
    // The record does not take the object: it belongs to the page.
    void AddMeta(TWBMeta* AMeta);
    void Undo() override;
    void Redo() override;

private:
    std::unique_ptr<TMetaList> FMetas;
};

// A deleted object and where it stood among the page's objects; the entry frees it only while Owned.
class TMetaDeleted : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TMetaDeleted)

public:
    TMetaDeleted() = default;
    TMetaDeleted(TWBMeta* AMeta, int AIndex, bool AOwned) : Meta(AMeta), Index(AIndex), Owned(AOwned) {}
    ~TMetaDeleted() override;

    TWBMeta* Meta = nullptr;
    int Index = 0;
    bool Owned = false;
};

class TMetaDeletedList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TMetaDeletedList)

public:
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TMetaDeleted; }
    TMetaDeleted* GetItem(int AIndex) const { return static_cast<TMetaDeleted*>(Items(AIndex)); }
};

// Deleted objects. While the deletion is in effect the record owns them; once undone the page does.
class TDeleteMetaReUndo : public TWBMetaReUndo {
    Q_GADGET
    WB_REUNDO(TDeleteMetaReUndo, Page(), Selection())

public:
    TDeleteMetaReUndo(TWBPage* APage, TRefMetaList* ASelection);
    ~TDeleteMetaReUndo() override;

    TMetaDeletedList* Deleted() const { return FDeleted.get(); }
    // The record owns the object from now on: the caller takes it off the page without freeing it.
    void AddDeleted(TWBMeta* AMeta, int AIndex);
    void Undo() override;
    void Redo() override;

private:
    std::unique_ptr<TMetaDeletedList> FDeleted;
};

// An object and a copy of its points.
class TMetaPoints : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TMetaPoints)
    Q_PROPERTY(TWBMeta* Meta READ GetMeta)
    Q_PROPERTY(TQVPointFList* PointsBk READ GetPointsBk)

public:
    TMetaPoints();
    ~TMetaPoints() override;

    TWBMeta* GetMeta() const { return FMeta; }
    void SetMeta(TWBMeta* AMeta) { FMeta = AMeta; }
    TQVPointFList* GetPointsBk() const { return FPointsBk.get(); }

private:
    TWBMeta* FMeta = nullptr; // not owned
    std::unique_ptr<TQVPointFList> FPointsBk;
};

class TMetaPointsList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TMetaPointsList)

public:
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TMetaPoints; }
    TMetaPoints* GetItem(int AIndex) const { return static_cast<TMetaPoints*>(Items(AIndex)); }
};

// Objects whose points changed: each direction exchanges the points with the copies.
class TWBMetaPointsReUndo : public TWBMetaReUndo {
    Q_GADGET
    WB_REUNDO(TWBMetaPointsReUndo, Page(), Selection())

public:
    TWBMetaPointsReUndo(TWBPage* APage, TRefMetaList* ASelection);
    ~TWBMetaPointsReUndo() override;

    TMetaPointsList* MetaPoints() const { return FMetaPoints.get(); }
    // Copies the points of every object of AList.
    void AddMetas(const TMetaList* AList);
    void Undo() override;
    void Redo() override;

private:
    void ExchangePoints();

    std::unique_ptr<TMetaPointsList> FMetaPoints;
};

class TResizeMetaReUndo : public TWBMetaPointsReUndo {
    Q_GADGET
    WB_REUNDO(TResizeMetaReUndo, Page(), Selection())

public:
    using TWBMetaPointsReUndo::TWBMetaPointsReUndo;
};

class TOffsetMetaReUndo : public TWBMetaPointsReUndo {
    Q_GADGET
    WB_REUNDO(TOffsetMetaReUndo, Page(), Selection())

public:
    using TWBMetaPointsReUndo::TWBMetaPointsReUndo;
};

// An object and its angle.
class TMetaAngle : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TMetaAngle)
    Q_PROPERTY(TWBMeta* Meta READ GetMeta)
    Q_PROPERTY(float Angle READ GetAngle WRITE SetAngle)

public:
    TWBMeta* GetMeta() const { return FMeta; }
    void SetMeta(TWBMeta* AMeta) { FMeta = AMeta; }
    float GetAngle() const { return FAngle; }
    void SetAngle(float AValue) { FAngle = AValue; }

private:
    TWBMeta* FMeta = nullptr; // not owned
    float FAngle = 0;
};

class TMetaAngleList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TMetaAngleList)

public:
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TMetaAngle; }
    TMetaAngle* GetItem(int AIndex) const { return static_cast<TMetaAngle*>(Items(AIndex)); }
};

// Rotated objects: each direction exchanges the angles with the recorded ones.
class TRotateMetaReUndo : public TWBMetaReUndo {
    Q_GADGET
    WB_REUNDO(TRotateMetaReUndo, Page(), Selection())

public:
    TRotateMetaReUndo(TWBPage* APage, TRefMetaList* ASelection);
    ~TRotateMetaReUndo() override;

    TMetaAngleList* MetaAngles() const { return FMetaAngles.get(); }
    // Records the angle of every object of AList.
    void AddMetas(const TMetaList* AList);
    void Undo() override;
    void Redo() override;

private:
    void ExchangeAngles();

    std::unique_ptr<TMetaAngleList> FMetaAngles;
};
