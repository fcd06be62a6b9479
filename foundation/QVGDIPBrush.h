#pragma once

#include "QVGDIPBaseBrush.h"

#include <memory>

// The brush of a pen or font: one concrete brush per kind, made when first needed, and BrushType choosing
// the current one.
class TQVBrush : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TQVBrush)
    Q_PROPERTY(GPEnums::TGPBrushType BrushType READ GetBrushType WRITE SetBrushType)

public:
    TQVBrush();
    ~TQVBrush() override;

    TGPBrushType GetBrushType() const { return FBrushType; }
    // The concrete brushes already made are kept.
    void SetBrushType(TGPBrushType AValue) { FBrushType = AValue; }
    // Null for a type outside the five.
    TQVBaseBrush* CurrentBrush() const { return BrushOfType(FBrushType); }
    TQVBaseBrush* BrushOfType(TGPBrushType AType) const;
    // The current brush's GDI+ brush.
    TGPBrush* GetGPBrush() const;

    void Assign(const TXmlBaseObject* ASource) override;
    void LoadFromNode(const TXmlNode* ANode) override;
    void SaveToNode(TXmlNode* ANode) const override;
    void SaveDiffToNode(const TXmlBaseObject* AReference, TXmlNode* ANode) const override;

private:
    static constexpr int KindCount = 5;

    TGPBrushType FBrushType = BrushTypeSolidColor;
    mutable std::unique_ptr<TQVBaseBrush> FBrushes[KindCount];
};
