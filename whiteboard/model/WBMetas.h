#pragma once

#include "GPRegion.h"
#include "QVBitmap.h"
#include "QVGDIPFont.h"
#include "QVGDIPPen.h"
#include "QVGDIPUtils.h"
#include "QVSortedClassList.h"
#include "QVXmlPersistent.h"

#include <QHash>

#include <memory>
#include <type_traits>

class TGPGraphics;
class TWBPictureLevels;

// The drawing objects of a board page. Class names are element names of the board file, as they stand.
// Points and regions are in the object's unrotated frame; whoever draws applies Angle about GetCenter.

class TWBMeta : public TXmlPersistent {
    Q_GADGET
    Q_PROPERTY(float Angle READ GetAngle WRITE SetAngle)
    Q_PROPERTY(TQVPointFList* Points READ GetPoints)

public:
    TWBMeta();
    ~TWBMeta() override;
    const QMetaObject* MetaObject() const override { return &staticMetaObject; }

    // Degrees, clockwise on the screen.
    float GetAngle() const { return FAngle; }
    void SetAngle(float AValue) { FAngle = AValue; }
    // Page coordinates. Whoever changes them marks the region dirty.
    TQVPointFList* GetPoints() const { return FPoints.get(); }

    // The hit and erase area, rebuilt first when dirty. Shared: callers do not change it.
    const TGPRegion& GetRegion();
    bool GetRegionDirty() const { return FRegionDirty; }
    void SetRegionDirty(bool AValue) { FRegionDirty = AValue; }

    // The centre of the bounds of the points.
    TGPPointF GetCenter() const;
    // Turns the point about ACenter by minus Angle: from the page into the object's unrotated frame.
    void UnrotatePoint(float& AX, float& AY, const TGPPointF& ACenter) const;

    // Whether later eraser strokes cut it.
    virtual bool Erasable() const { return true; }
    // Draws in the unrotated frame. GDI+ failures reach the caller.
    virtual void Draw(TGPGraphics& AGraphics) = 0;

    TWBMeta* Clone() const override { return static_cast<TWBMeta*>(TXmlPersistent::Clone()); }
    // Both leave the region dirty.
    void Assign(const TXmlBaseObject* ASource) override;
    void LoadFromNode(const TXmlNode* ANode) override;

protected:
    // Builds the region, empty on entry, from the points.
    virtual void UpdateRegion() = 0;
    TGPRegion& Region() { return FRegion; }
    const TGPRegion& Region() const { return FRegion; }

private:
    float FAngle = 0;
    std::unique_ptr<TQVPointFList> FPoints;
    TGPRegion FRegion;
    bool FRegionDirty = true;
};

// The objects drawn with a pen: strokes, lines, shapes and eraser strokes. The region is the path through
// the points widened with the pen; a pen of width 0 draws nothing and has no region.
class TBasePenMeta : public TWBMeta {
    Q_GADGET
    Q_PROPERTY(TQVPen* Pen READ GetPen)

public:
    // Red, 8 pixels wide.
    TBasePenMeta();
    ~TBasePenMeta() override;
    const QMetaObject* MetaObject() const override { return &staticMetaObject; }

    // Always saves Color and Width, whatever a new pen holds.
    TQVPen* GetPen() const { return FPen.get(); }

    // A stored pen starts from a new pen's values: what it leaves out is what a new pen has.
    void LoadFromNode(const TXmlNode* ANode) override;

protected:
    void UpdateRegion() override;
    // At least two points and a pen that covers something.
    bool CanDraw() const;
    // Colour and width of a new object of the class.
    void SetPenDefaults(TGPColor AColor, float AWidth);

private:
    std::unique_ptr<TQVPen> FPen;
};

// Connected lines through all points.
class TPolylineMeta : public TBasePenMeta {
    Q_GADGET
    QV_PERSISTENT(TPolylineMeta)

public:
    void Draw(TGPGraphics& AGraphics) override;
};

class TNormalPenMeta : public TPolylineMeta {
    Q_GADGET
    QV_PERSISTENT(TNormalPenMeta)
};

// The highlighter: translucent yellow, twice as wide.
class TAlphaPenMeta : public TPolylineMeta {
    Q_GADGET
    QV_PERSISTENT(TAlphaPenMeta)

public:
    TAlphaPenMeta();
};

// A polygon of points; the brush nib, where it was set down, and one track of each nib vertex.
class TLitterDrop : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TLitterDrop)
    Q_PROPERTY(TQVPointFList* Pts READ GetPts)

public:
    TLitterDrop();
    ~TLitterDrop() override;
    TQVPointFList* GetPts() const { return FPts.get(); }

private:
    std::unique_ptr<TQVPointFList> FPts;
};

class TLinePoints : public TLitterDrop {
    Q_GADGET
    QV_PERSISTENT(TLinePoints)
};

class TLinePointsList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TLinePointsList)

public:
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TLinePoints; }
    TLinePoints* GetItem(int AIndex) const { return static_cast<TLinePoints*>(Items(AIndex)); }
};

// The calligraphy brush: a slanted nib swept from point to point. Nib, drops and tracks are rebuilt from the
// points and never stored.
class TPaiPenMeta : public TPolylineMeta {
    Q_GADGET
    QV_PERSISTENT(TPaiPenMeta)

public:
    TPaiPenMeta();
    ~TPaiPenMeta() override;

    // After each point appended: the area the nib swept from the previous point joins the region.
    void AddDrop();
    // After the pen width was set: the nib is as high as the pen is wide (tracks emptied).
    void UpdateNib();
    // One empty track per nib vertex.
    void SyncLinePoints();

    TLitterDrop* GetNib() const { return FNib.get(); }
    TLitterDrop* GetFirstDrop() const { return FFirstDrop.get(); }
    TLitterDrop* GetLastDrop() const { return FLastDrop.get(); }
    TLinePointsList* GetLinePoints() const { return FLinePoints.get(); }

    // In an opaque colour the stroke is drawn step by step: the first drop's outline, then for each point
    // after the first the nib's sweep from the point before and the tracks' pieces, then the last drop's
    // outline. A stroke that grows shows the same pixels by drawing only its newest step.
    void Draw(TGPGraphics& AGraphics) override;
    bool DrawsInSteps() const;
    void DrawFirstDrop(TGPGraphics& AGraphics);
    // AIndex from 1: what the point of that index added.
    void DrawStep(TGPGraphics& AGraphics, int AIndex);
    // The page area that DrawStep(AIndex) may touch.
    TGPRectF StepBounds(int AIndex) const;
    // From another brush also its region, tracks and drops.
    void Assign(const TXmlBaseObject* ASource) override;
    void LoadFromNode(const TXmlNode* ANode) override;

protected:
    void UpdateRegion() override;

private:
    std::unique_ptr<TLitterDrop> FNib;
    std::unique_ptr<TLitterDrop> FFirstDrop;
    std::unique_ptr<TLitterDrop> FLastDrop;
    std::unique_ptr<TLinePointsList> FLinePoints;
};

// The line, arrow, rectangle and ellipse: objects of their first and last point.
class TTwoPointMeta : public TBasePenMeta {
    Q_GADGET

public:
    const QMetaObject* MetaObject() const override { return &staticMetaObject; }

protected:
    TGPPointF First() const;
    TGPPointF Last() const;
    // The bounds of the points.
    TGPRectF Frame() const;
};

class TBeelineMeta : public TTwoPointMeta {
    Q_GADGET
    QV_PERSISTENT(TBeelineMeta)

public:
    void Draw(TGPGraphics& AGraphics) override;
};

class TDashBeelineMeta : public TBeelineMeta {
    Q_GADGET
    QV_PERSISTENT(TDashBeelineMeta)

public:
    TDashBeelineMeta();
};

// A line ending in a filled head six pen widths long; the head is the pen's custom end cap, set at every
// draw (the pen's stored form records only that the end cap is custom).
class TArrowLineMeta : public TTwoPointMeta {
    Q_GADGET
    QV_PERSISTENT(TArrowLineMeta)

public:
    void Draw(TGPGraphics& AGraphics) override;
};

// An arrow labelled with its length in centimetres beside its end.
class TLengthArrowLineMeta : public TArrowLineMeta {
    Q_GADGET
    QV_PERSISTENT(TLengthArrowLineMeta)

public:
    TLengthArrowLineMeta();
    ~TLengthArrowLineMeta() override;

    TQVFont* GetFont() const { return FFont.get(); }
    // Pixels per inch of the length; 0 (the default) takes the screen's logical vertical ones.
    int GetPixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int AValue) { FPixelsPerInch = AValue; }
    // "2.54厘米": two decimals with the user locale's decimal separator.
    QString LengthText() const;

    void Draw(TGPGraphics& AGraphics) override;

private:
    std::unique_ptr<TQVFont> FFont;
    int FPixelsPerInch = 0;
};

class TRectangeLineMeta : public TTwoPointMeta {
    Q_GADGET
    QV_PERSISTENT(TRectangeLineMeta)

public:
    void Draw(TGPGraphics& AGraphics) override;
};

class TEllipseLineMeta : public TTwoPointMeta {
    Q_GADGET
    QV_PERSISTENT(TEllipseLineMeta)

public:
    void Draw(TGPGraphics& AGraphics) override;
};

// Never drawn: its region cuts the erasable objects before it on the page.
class TEraserMeta : public TBasePenMeta {
    Q_GADGET
    QV_PERSISTENT(TEraserMeta)

public:
    TEraserMeta();
    bool Erasable() const override { return false; }
    void Draw(TGPGraphics& AGraphics) override {}
};

// Objects bounded by the rectangle of their points, which is their region.
class TBaseRectMeta : public TWBMeta {
    Q_GADGET

public:
    const QMetaObject* MetaObject() const override { return &staticMetaObject; }

protected:
    void UpdateRegion() override;
};

// A picture stretched into the rectangle of its two points.
class TGraphicMeta : public TBaseRectMeta {
    Q_GADGET
    QV_PERSISTENT(TGraphicMeta)
    Q_PROPERTY(TQVBitmap* Graphic READ GetGraphic)
    Q_PROPERTY(bool IsWebPicture READ GetIsWebPicture WRITE SetIsWebPicture)

public:
    TGraphicMeta();
    ~TGraphicMeta() override;

    TQVBitmap* GetGraphic() const { return FGraphic.get(); }
    bool GetIsWebPicture() const { return FIsWebPicture; }
    void SetIsWebPicture(bool AValue) { FIsWebPicture = AValue; }

    bool Erasable() const override { return false; }
    // A large picture shown smaller than it is comes from a reduced copy (TWBPictureLevels).
    void Draw(TGPGraphics& AGraphics) override;

private:
    std::unique_ptr<TQVBitmap> FGraphic;
    bool FIsWebPicture = false;
    std::unique_ptr<TWBPictureLevels> FLevels;
};

// The objects of a page in drawing order, owned. Elements whose names are no registered class are skipped.
class TMetaList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TMetaList)

public:
    TXmlBaseObject* CreateItem(const QString& AName) override;
    TWBMeta* GetItem(int AIndex) const { return static_cast<TWBMeta*>(Items(AIndex)); }
    // The bounds of the union of the items' regions; (0, 0, 0, 0) for an empty list.
    TGPRectF GetBounds() const;
};

// References to objects owned elsewhere: a selection, the objects of a draw call, undo snapshots.
class TRefMetaList : public TMetaList {
    Q_GADGET
    QV_PERSISTENT(TRefMetaList)

public:
    TRefMetaList() { SetOwnsObjects(false); }
    // Empties the list, then takes the same references from another TRefMetaList; any other source leaves
    // it empty.
    void Assign(const TXmlBaseObject* ASource) override;
};

// Classes as a type: registered together, and asked at compile time whether one is among them.
template <typename... T> struct TMetaTypes {
    template <typename U> static constexpr bool Holds = (std::is_same_v<U, T> || ...);
};

// Every class a board file can hold: the objects the tools make. A class missing here is dropped when a saved
// board opens again, so the tool table makes only classes held here (it does not compile otherwise). A class
// that no tool makes would be listed here as well.
using TDrawingMetas = TMetaTypes<TNormalPenMeta, TAlphaPenMeta, TPaiPenMeta, TBeelineMeta, TDashBeelineMeta,
                                 TArrowLineMeta, TLengthArrowLineMeta, TPolylineMeta, TRectangeLineMeta,
                                 TEllipseLineMeta, TEraserMeta, TGraphicMeta>;

// The concrete meta classes by name, without regard to case.
class TMetaClassList : public TQVSortedClassList {
public:
    template <typename T> int RegisterMeta()
    {
        FFactories.insert(&T::staticMetaObject, []() -> TWBMeta* { return new T; });
        return RegisterClass(&T::staticMetaObject);
    }
    template <typename... T> void RegisterMetas(TMetaTypes<T...>) { (RegisterMeta<T>(), ...); }
    // A new object of the class of that name; null when none is registered.
    TWBMeta* CreateMeta(QStringView AClassName) const;

private:
    QHash<const QMetaObject*, TWBMeta* (*)()> FFactories;
};

// The classes of TDrawingMetas, registered at the first use.
TMetaClassList& MetaClasses();
