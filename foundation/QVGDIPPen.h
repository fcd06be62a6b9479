#pragma once

#include "GPPen.h"
#include "QVGDIPBrush.h"
#include "QVGDIPPath.h"
#include "QVGDIPUtils.h"

#include <memory>

// A fill path, a stroke path and the GDI+ cap a pen gave it. Neither the paths nor the cap are saved: the
// saved form is an empty element.
class TQVCustomLineCap : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TQVCustomLineCap)

public:
    TQVCustomLineCap();
    ~TQVCustomLineCap() override;

    TQVPath* FillPath() const { return FFillPath.get(); }
    TQVPath* StrokePath() const { return FStrokePath.get(); }
    // Null until a pen's cap is copied in.
    const TGPCustomLineCap* GPCap() const { return FGPCap.get(); }
    void SetGPCap(std::unique_ptr<TGPCustomLineCap> ACap) { FGPCap = std::move(ACap); }

    // Another cap's paths and GDI+ cap, so that a clone draws as its original.
    void Assign(const TXmlBaseObject* ASource) override;

private:
    std::unique_ptr<TQVPath> FFillPath;
    std::unique_ptr<TQVPath> FStrokePath;
    std::unique_ptr<TGPCustomLineCap> FGPCap;
};

// A persistent pen whose published properties live in its live GDI+ pen. It saves only what differs from
// a new pen (width 1, black); the five object properties always write their element.
class TQVPen : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TQVPen)
    Q_PROPERTY(GPEnums::TGPPenAlignment Alignment READ GetAlignment WRITE SetAlignment)
    Q_PROPERTY(TQVBrush* Brush READ GetBrush)
    Q_PROPERTY(TGPColor Color READ GetColor WRITE SetColor)
    Q_PROPERTY(TQVSingleList* CompoundList READ GetCompoundList)
    Q_PROPERTY(TQVCustomLineCap* CustomEndCap READ GetCustomEndCap)
    Q_PROPERTY(TQVCustomLineCap* CustomStartCap READ GetCustomStartCap)
    Q_PROPERTY(TQVDashCap DashCap READ GetDashCap WRITE SetDashCap)
    Q_PROPERTY(float DashOffset READ GetDashOffset WRITE SetDashOffset)
    Q_PROPERTY(TQVSingleList* DashPattern READ GetDashPattern)
    Q_PROPERTY(GPEnums::TGPDashStyle DashStyle READ GetDashStyle WRITE SetDashStyle)
    Q_PROPERTY(TQVLineCap EndCap READ GetEndCap WRITE SetEndCap)
    Q_PROPERTY(GPEnums::TGPLineJoin LineJoin READ GetLineJoin WRITE SetLineJoin)
    Q_PROPERTY(float MiterLimit READ GetMiterLimit WRITE SetMiterLimit)
    Q_PROPERTY(TQVLineCap StartCap READ GetStartCap WRITE SetStartCap)
    Q_PROPERTY(float Width READ GetWidth WRITE SetWidth)

public:
    enum TQVLineCap {
        QVLineCapFlat,
        QVLineCapSquare,
        QVLineCapRound,
        QVLineCapTriangle,
        QVLineCapNoAnchor,
        QVLineCapSquareAnchor,
        QVLineCapRoundAnchor,
        QVLineCapDiamondAnchor,
        QVLineCapArrowAnchor,
        QVLineCapAnchorMask,
        QVLineCapCustom
    };
    Q_ENUM(TQVLineCap)
    enum TQVDashCap { QVDashCapFlat, QVDashCapRound, QVDashCapTriangle };
    Q_ENUM(TQVDashCap)

    TQVPen();
    ~TQVPen() override;

    // The same GDI+ pen for the pen's whole life.
    TGPPen* GPPen() const { return FGPPen.get(); }

    TGPPenAlignment GetAlignment() const { return FGPPen->GetAlignment(); }
    void SetAlignment(TGPPenAlignment AValue) { FGPPen->SetAlignment(AValue); }
    TQVBrush* GetBrush() const { return FBrush.get(); }
    // Copies ABrush into the own brush, then paints with it.
    void SetBrush(TQVBrush* ABrush);
    TGPColor GetColor() const { return FGPPen->GetColor(); }
    // The GDI+ pen's colour only: the own brush keeps its own.
    void SetColor(TGPColor AValue) { FGPPen->SetColor(AValue); }
    // Filled from the GDI+ pen at the first read only.
    TQVSingleList* GetCompoundList() const;
    void SetCompoundList(TQVSingleList* AValue);
    TQVCustomLineCap* GetCustomEndCap() const;
    void SetCustomEndCap(TQVCustomLineCap* AValue);
    TQVCustomLineCap* GetCustomStartCap() const;
    void SetCustomStartCap(TQVCustomLineCap* AValue);
    TQVDashCap GetDashCap() const;
    void SetDashCap(TQVDashCap AValue);
    float GetDashOffset() const { return FGPPen->GetDashOffset(); }
    void SetDashOffset(float AValue) { FGPPen->SetDashOffset(AValue); }
    TQVSingleList* GetDashPattern() const;
    void SetDashPattern(TQVSingleList* AValue);
    TGPDashStyle GetDashStyle() const { return FGPPen->GetDashStyle(); }
    void SetDashStyle(TGPDashStyle AValue) { FGPPen->SetDashStyle(AValue); }
    TQVLineCap GetEndCap() const;
    void SetEndCap(TQVLineCap AValue);
    TGPLineJoin GetLineJoin() const { return FGPPen->GetLineJoin(); }
    void SetLineJoin(TGPLineJoin AValue) { FGPPen->SetLineJoin(AValue); }
    float GetMiterLimit() const { return FGPPen->GetMiterLimit(); }
    void SetMiterLimit(float AValue) { FGPPen->SetMiterLimit(AValue); }
    TQVLineCap GetStartCap() const;
    void SetStartCap(TQVLineCap AValue);
    float GetWidth() const { return FGPPen->GetWidth(); }
    void SetWidth(float AValue) { FGPPen->SetWidth(AValue); }

    // The difference form against a new pen. Loading fills the object properties in place without handing
    // them to the GDI+ pen: its colour comes from Color.
    void SaveToNode(TXmlNode* ANode) const override;

private:
    // Made at the first read of the property.
    TQVCustomLineCap* CustomCap(std::unique_ptr<TQVCustomLineCap>& ACap,
                                const TGPCustomLineCap* AGPCap) const;

    std::unique_ptr<TQVBrush> FBrush;
    std::unique_ptr<TGPPen> FGPPen;
    mutable std::unique_ptr<TQVSingleList> FCompoundList;
    mutable std::unique_ptr<TQVCustomLineCap> FCustomEndCap;
    mutable std::unique_ptr<TQVCustomLineCap> FCustomStartCap;
    mutable std::unique_ptr<TQVSingleList> FDashPattern;
};

using TQVLineCap = TQVPen::TQVLineCap;
using TQVDashCap = TQVPen::TQVDashCap;
using enum TQVPen::TQVLineCap;
using enum TQVPen::TQVDashCap;

// TQVLineCap to GDI+'s line cap (any other value gives 0) and back (an unknown GDI+ cap gives
// QVLineCapFlat).
int LineCapToGP(TQVLineCap ACap);
TQVLineCap LineCapFromGP(int AGPCap);
int DashCapToGP(TQVDashCap ACap);
TQVDashCap DashCapFromGP(int AGPCap);
