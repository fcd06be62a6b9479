/*
 * Declares the two GDI+ gradient brushes as persistent objects over a shared base. The base
 * reaches the concrete GDI+ brush only through the pure Gradient accessor. It keeps the blend and
 * interpolation-colour lists and pushes them back through ApplyLists and AssignLists, which the
 * path brush extends with its surround colours. Other properties read and write the GDI+ brush
 * directly, so that brush holds all state except the lists.
 */
#pragma once

#include "GPGradient.h"
#include "QVGDIPBaseBrush.h"
#include "QVGDIPUtils.h"

// What both gradient brushes do with their lists: made at the first read and filled from the GDI+ brush
// when it holds entries; handed to the GDI+ brush when set with at least one item, and after a load.
class TQVGradientBrush : public TQVBaseBrush {
    Q_GADGET

public:
    const QMetaObject* MetaObject() const override { return &staticMetaObject; }

    // The property has no writer, so a load fills the object this returns in place; LoadFromNode
    // then hands it to GDI+.
    TQVBlendList* GetBlendList() const;
    // Copies AValue into the own list unless it is the own one; if the list ends up empty, the
    // GDI+ blend stays as it was.
    void SetBlendList(TQVBlendList* AValue);
    TQVInterpolationColorList* GetInterpolationColorList() const;
    void SetInterpolationColorList(TQVInterpolationColorList* AValue);
    // Gamma correction and wrap mode live only in the GDI+ brush, so nothing needs applying after
    // a load.
    bool GetGammaCorrection() const { return Gradient()->GetGammaCorrection(); }
    void SetGammaCorrection(bool AValue) { Gradient()->SetGammaCorrection(AValue); }
    TGPWrapMode GetWrapMode() const { return Gradient()->GetWrapMode(); }
    void SetWrapMode(TGPWrapMode AValue) { Gradient()->SetWrapMode(AValue); }

    void LoadFromNode(const TXmlNode* ANode) override;
    void Assign(const TXmlBaseObject* ASource) override;

protected:
    TQVGradientBrush();
    ~TQVGradientBrush() override;
    // Each concrete class returns its own GDI+ brush; the lists and the shared properties go
    // through it.
    virtual TGPGradientBrush* Gradient() const = 0;
    // Hands every list to the GDI+ brush again.
    virtual void ApplyLists();
    // The lists from another brush of the same class.
    virtual void AssignLists(const TQVGradientBrush* ASource);

private:
    // Mutable because the const getters make the list at its first read.
    mutable std::unique_ptr<TQVBlendList> FBlendList;
    mutable std::unique_ptr<TQVInterpolationColorList> FInterpolationColorList;
};

class TQVLinearGradientBrush : public TQVGradientBrush {
    Q_GADGET
    QV_PERSISTENT(TQVLinearGradientBrush)
    Q_PROPERTY(TQVBlendList* BlendList READ GetBlendList)
    Q_PROPERTY(bool GammaCorrection READ GetGammaCorrection WRITE SetGammaCorrection)
    Q_PROPERTY(TQVInterpolationColorList* InterpolationColorList READ GetInterpolationColorList)
    Q_PROPERTY(TGPColor LinearColor1 READ GetLinearColor1 WRITE SetLinearColor1)
    Q_PROPERTY(TGPColor LinearColor2 READ GetLinearColor2 WRITE SetLinearColor2)
    Q_PROPERTY(GPEnums::TGPWrapMode WrapMode READ GetWrapMode WRITE SetWrapMode)

public:
    TQVLinearGradientBrush();
    ~TQVLinearGradientBrush() override;
    TGPBrush* GetGPBrush() const override { return FGPBrush.get(); }

    TGPColor GetLinearColor1() const { return FGPBrush->GetColor1(); }
    // GDI+ sets both linear colours at once, so the other colour is read back and passed on
    // unchanged.
    void SetLinearColor1(TGPColor AValue) { FGPBrush->SetLinearColors(AValue, FGPBrush->GetColor2()); }
    TGPColor GetLinearColor2() const { return FGPBrush->GetColor2(); }
    void SetLinearColor2(TGPColor AValue) { FGPBrush->SetLinearColors(FGPBrush->GetColor1(), AValue); }

protected:
    TGPGradientBrush* Gradient() const override { return FGPBrush.get(); }

private:
    std::unique_ptr<TGPLinearGradientBrush> FGPBrush;
};

// Made over the path of the points (0, 0) and (8, 8): it draws nothing until a brush of at least three
// points replaces it, but its data persists.
class TQVPathGradientBrush : public TQVGradientBrush {
    Q_GADGET
    QV_PERSISTENT(TQVPathGradientBrush)
    Q_PROPERTY(TQVBlendList* BlendList READ GetBlendList)
    Q_PROPERTY(TGPColor CenterColor READ GetCenterColor WRITE SetCenterColor)
    Q_PROPERTY(float CenterPointFX READ GetCenterPointFX WRITE SetCenterPointFX)
    Q_PROPERTY(float CenterPointFY READ GetCenterPointFY WRITE SetCenterPointFY)
    Q_PROPERTY(float FocusScaleX READ GetFocusScaleX WRITE SetFocusScaleX)
    Q_PROPERTY(float FocusScaleY READ GetFocusScaleY WRITE SetFocusScaleY)
    Q_PROPERTY(bool GammaCorrection READ GetGammaCorrection WRITE SetGammaCorrection)
    Q_PROPERTY(TQVInterpolationColorList* InterpolationColorList READ GetInterpolationColorList)
    Q_PROPERTY(TQVColorList* SurroundColorList READ GetSurroundColorList)
    Q_PROPERTY(GPEnums::TGPWrapMode WrapMode READ GetWrapMode WRITE SetWrapMode)

public:
    TQVPathGradientBrush();
    ~TQVPathGradientBrush() override;
    TGPBrush* GetGPBrush() const override { return FGPBrush.get(); }
    TGPPathGradientBrush* GetGPPathBrush() const { return FGPBrush.get(); }

    TGPColor GetCenterColor() const { return FGPBrush->GetCenterColor(); }
    void SetCenterColor(TGPColor AValue) { FGPBrush->SetCenterColor(AValue); }
    float GetCenterPointFX() const { return FGPBrush->GetCenterPoint().X; }
    // The centre point is set as a pair; the other coordinate is read back so it stays the same.
    void SetCenterPointFX(float AValue) { FGPBrush->SetCenterPoint({AValue, GetCenterPointFY()}); }
    float GetCenterPointFY() const { return FGPBrush->GetCenterPoint().Y; }
    void SetCenterPointFY(float AValue) { FGPBrush->SetCenterPoint({GetCenterPointFX(), AValue}); }
    float GetFocusScaleX() const { return FGPBrush->GetFocusScaleX(); }
    // Focus scales are also set as a pair, keeping the other scale as it is.
    void SetFocusScaleX(float AValue) { FGPBrush->SetFocusScales(AValue, GetFocusScaleY()); }
    float GetFocusScaleY() const { return FGPBrush->GetFocusScaleY(); }
    void SetFocusScaleY(float AValue) { FGPBrush->SetFocusScales(GetFocusScaleX(), AValue); }
    TQVColorList* GetSurroundColorList() const;
    void SetSurroundColorList(TQVColorList* AValue);

protected:
    TGPGradientBrush* Gradient() const override { return FGPBrush.get(); }
    void ApplyLists() override;
    void AssignLists(const TQVGradientBrush* ASource) override;

private:
    std::unique_ptr<TGPPathGradientBrush> FGPBrush;
    // Made at its first read, like the base lists; only the path brush has surround colours.
    mutable std::unique_ptr<TQVColorList> FSurroundColorList;
};
