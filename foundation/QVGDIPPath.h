#pragma once

#include "GPPath.h"
#include "QVXmlPersistent.h"

#include <memory>

// A persistent GDI+ path: FillMode as an attribute, then its points and point-type bytes as the children
// Points (TQVPointF elements) and Types (TQVByte elements).
class TQVPath : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TQVPath)
    Q_PROPERTY(GPEnums::TGPFillMode FillMode READ GetFillMode WRITE SetFillMode)

public:
    TQVPath();
    ~TQVPath() override;

    TGPPath* GPPath() const { return FGPPath.get(); }
    TGPFillMode GetFillMode() const { return FGPPath->GetFillMode(); }
    void SetFillMode(TGPFillMode AValue) { FGPPath->SetFillMode(AValue); }

    // From another path: a copy of its GDI+ path.
    void Assign(const TXmlBaseObject* ASource) override;
    void SaveToNode(TXmlNode* ANode) const override;
    // Points and types make a new GDI+ path only when both hold items; the shorter count decides.
    void LoadFromNode(const TXmlNode* ANode) override;

private:
    std::unique_ptr<TGPPath> FGPPath;
};
