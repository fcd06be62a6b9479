#pragma once

#include "GPBrush.h"
#include "GPEnums.h"
#include "QVBitmap.h"
#include "QVXmlPersistent.h"

#include <memory>

// Base of the concrete brushes: each keeps its state in the GDI+ brush it holds, and saves only what
// differs from a new brush of its class.
class TQVBaseBrush : public TXmlPersistent {
    Q_GADGET

public:
    const QMetaObject* MetaObject() const override { return &staticMetaObject; }
    virtual TGPBrush* GetGPBrush() const = 0;
    void SaveToNode(TXmlNode* ANode) const override;
};

class TQVSolidBrush : public TQVBaseBrush {
    Q_GADGET
    QV_PERSISTENT(TQVSolidBrush)
    Q_PROPERTY(TGPColor Color READ GetColor WRITE SetColor)

public:
    TQVSolidBrush();
    ~TQVSolidBrush() override;
    TGPBrush* GetGPBrush() const override { return FGPBrush.get(); }

    TGPColor GetColor() const { return FGPBrush->GetColor(); }
    void SetColor(TGPColor AValue) { FGPBrush->SetColor(AValue); }

private:
    std::unique_ptr<TGPSolidBrush> FGPBrush;
};

class TQVHatchBrush : public TQVBaseBrush {
    Q_GADGET
    QV_PERSISTENT(TQVHatchBrush)
    Q_PROPERTY(TGPColor BackgroundColor READ GetBackgroundColor WRITE SetBackgroundColor)
    Q_PROPERTY(TGPColor ForegroundColor READ GetForegroundColor WRITE SetForegroundColor)
    Q_PROPERTY(GPEnums::TGPHatchStyle HatchStyle READ GetHatchStyle WRITE SetHatchStyle)

public:
    TQVHatchBrush();
    ~TQVHatchBrush() override;
    TGPBrush* GetGPBrush() const override { return FGPBrush.get(); }

    TGPColor GetBackgroundColor() const { return FGPBrush->GetBackgroundColor(); }
    void SetBackgroundColor(TGPColor AValue);
    TGPColor GetForegroundColor() const { return FGPBrush->GetForegroundColor(); }
    void SetForegroundColor(TGPColor AValue);
    TGPHatchStyle GetHatchStyle() const { return FGPBrush->GetHatchStyle(); }
    void SetHatchStyle(TGPHatchStyle AValue);

private:
    // A GDI+ hatch brush cannot change: each setter makes a new one.
    void Rebuild(TGPHatchStyle AStyle, TGPColor AForeColor, TGPColor ABackColor);

    std::unique_ptr<TGPHatchBrush> FGPBrush;
};

// Its saved form holds no pixels, so a texture brush read back from a file has an empty image; an
// empty image draws nothing.
class TQVTextureBrush : public TQVBaseBrush {
    Q_GADGET
    QV_PERSISTENT(TQVTextureBrush)
    Q_PROPERTY(TQVBitmap* Image READ GetImage)
    Q_PROPERTY(GPEnums::TGPWrapMode WrapMode READ GetWrapMode WRITE SetWrapMode)

public:
    TQVTextureBrush();
    ~TQVTextureBrush() override;
    TGPBrush* GetGPBrush() const override { return FGPBrush.get(); }

    TQVBitmap* GetImage() const { return FImage.get(); }
    // Copies AImage into the own image (unless it is the own one) and makes the texture anew from it.
    void SetImage(TQVBitmap* AImage);
    TGPWrapMode GetWrapMode() const { return FGPBrush->GetWrapMode(); }
    void SetWrapMode(TGPWrapMode AValue) { FGPBrush->SetWrapMode(AValue); }

    void LoadFromNode(const TXmlNode* ANode) override;
    void Assign(const TXmlBaseObject* ASource) override;

private:
    std::unique_ptr<TQVBitmap> FImage;
    std::unique_ptr<TGPTextureBrush> FGPBrush;
};
