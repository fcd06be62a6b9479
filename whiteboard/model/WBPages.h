#pragma once

#include "WBMetas.h"

#include <atomic>
#include <functional>
#include <memory>

class TGPGraphics;
class TQVBitmap;
class TWBPage;

// The meta-object accessor of a record class and its factory: a new, empty record of the same class for
// the same page. Records are never read, so none is ever made from an element name.
#define WB_REUNDO(TClass, ...)                                                                              \
public:                                                                                                     \
    const QMetaObject* MetaObject() const override { return &TClass::staticMetaObject; }                    \
    TXmlBaseObject* NewInstance() const override { return new TClass(__VA_ARGS__); }                        \
                                                                                                            \
private:

// One edit of a page that can be taken back and made again. It acts on the page it was made for and on
// nothing else. Records are persistent objects for uniformity only: none is ever written or read.
class TBaseReUndo : public TXmlPersistent {
    Q_GADGET
    WB_REUNDO(TBaseReUndo, FPage)

public:
    explicit TBaseReUndo(TWBPage* APage) : FPage(APage) {}

    TWBPage* Page() const { return FPage; }
    // Both mark the page's extent dirty; every override calls them first.
    virtual void Undo();
    virtual void Redo();

private:
    TWBPage* FPage;
};

// Owns its records.
class TReUndoList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TReUndoList)

public:
    TXmlBaseObject* CreateItem(const QString& AName) override { return nullptr; }
    TBaseReUndo* GetItem(int AIndex) const { return static_cast<TBaseReUndo*>(Items(AIndex)); }
};

// A page's history of edits. It only records: nothing plays it back.
class TWBReUndoMgr {
public:
    // Each kept record may hold deleted objects and pictures alive, so the history is short.
    static constexpr int DefaultMaxCount = 100;

    TWBReUndoMgr() = default;
    TWBReUndoMgr(const TWBReUndoMgr&) = delete;
    TWBReUndoMgr& operator=(const TWBReUndoMgr&) = delete;

    // Cuts off the records after Current, appends ARecord, frees the oldest beyond MaxCount and makes
    // the new record Current; then OnChange.
    void Add(std::unique_ptr<TBaseReUndo> ARecord);

    // The newest record in effect; -1 without records.
    int Current() const { return FCurrent; }
    int Count() const { return FList.Count(); }
    TBaseReUndo* GetItem(int AIndex) const { return FList.GetItem(AIndex); }

    int MaxCount = DefaultMaxCount;
    std::function<void(TWBReUndoMgr* ASender)> OnChange;

private:
    int FCurrent = -1;
    TReUndoList FList;
};

// One page of a board: its objects in drawing order (later objects lie over earlier ones, later erasers
// cut earlier strokes), its scroll offset, its selection and its history of edits.
class TWBPage : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TWBPage)
    Q_PROPERTY(TMetaList* Metas READ GetMetas)
    Q_PROPERTY(float OffsetX READ GetOffsetX WRITE SetOffsetX)
    Q_PROPERTY(float OffsetY READ GetOffsetY WRITE SetOffsetY)

public:
    TWBPage();
    ~TWBPage() override;

    TMetaList* GetMetas() const { return FMetas.get(); }
    float GetOffsetX() const { return FOffsetX; }
    void SetOffsetX(float AValue) { FOffsetX = AValue; }
    float GetOffsetY() const { return FOffsetY; }
    void SetOffsetY(float AValue) { FOffsetY = AValue; }
    TWBReUndoMgr* ReUndoMgr() const { return FReUndoMgr.get(); }
    TRefMetaList* Selection() const { return FSelection.get(); }
    // Unique among every page the process made, so that what is kept for a page (its thumbnail) is never
    // taken for another page that happens to reuse its memory.
    quint64 GetSerial() const { return FSerial; }

    // Whoever changes the content says so, and the extent is measured again when next asked for.
    bool GetExtentDirty() const { return FExtentDirty; }
    void SetExtentDirty() { FExtentDirty = true; }

    // Draws the objects and then AExtra (the object being drawn, not yet on the page), each erasable
    // one cut by the erasers after it. The caller's transform and smoothing apply; its clip bounds only
    // the objects before the first eraser or picture. The painter is left as it was found. Once AStop is
    // set (from any thread), no further object is drawn and the picture is left unfinished.
    void DrawMetas(TGPGraphics& AGraphics, TWBMeta* AExtra = nullptr, const std::atomic<bool>* AStop = nullptr);
    // The content's bounds together with the screen's rectangle at (0, 0).
    TGPRectF GetExtent();
    // The whole extent, scaled to fill the bitmap, over ABgColor.
    void DrawThumbnail(TQVBitmap* ABitmap, TGPColor ABgColor);

    void Assign(const TXmlBaseObject* ASource) override;
    void LoadFromNode(const TXmlNode* ANode) override;

private:
    std::unique_ptr<TMetaList> FMetas;
    std::unique_ptr<TRefMetaList> FSelection;
    // Last, so that it goes first: its records may hold objects of the page.
    std::unique_ptr<TWBReUndoMgr> FReUndoMgr;
    TGPRectF FExtent;
    float FOffsetX = 0;
    float FOffsetY = 0;
    bool FExtentDirty = true;
    const quint64 FSerial;
};

// Owns its pages; every element is a page, whatever its name.
class TWBPageList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TWBPageList)

public:
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TWBPage; }
    TWBPage* GetItem(int AIndex) const { return static_cast<TWBPage*>(Items(AIndex)); }
};
