/*
 * Wraps the GDI+ brushes as persistent objects whose state lives in the GDI+ brush each one owns.
 * The solid brush changes its GDI+ brush in place. The hatch brush replaces its GDI+ brush through
 * Rebuild on every setter. The texture brush keeps its own bitmap copy and makes each new GDI+
 * brush from it. Saving compares against a fresh instance of the same class, so only changed
 * properties are written.
 */
#include "QVGDIPBaseBrush.h"

// ---------------------------------------------------------------------------------------------
// TQVBaseBrush

void TQVBaseBrush::SaveToNode(TXmlNode* ANode) const
{
    // NewInstance gives a default object of the concrete class; the pointer owns it for the length
    // of the save.
    const std::unique_ptr<TXmlBaseObject> Reference(NewInstance());
    SaveDiffToNode(Reference.get(), ANode);
}

// ---------------------------------------------------------------------------------------------
// TQVSolidBrush

TQVSolidBrush::TQVSolidBrush() : FGPBrush(std::make_unique<TGPSolidBrush>(aclBlack)) {}

TQVSolidBrush::~TQVSolidBrush() = default;

// ---------------------------------------------------------------------------------------------
// TQVHatchBrush

TQVHatchBrush::TQVHatchBrush()
    : FGPBrush(std::make_unique<TGPHatchBrush>(HatchStyleCross, aclWhite, aclBlack))
{
}

TQVHatchBrush::~TQVHatchBrush() = default;

void TQVHatchBrush::Rebuild(TGPHatchStyle AStyle, TGPColor AForeColor, TGPColor ABackColor)
{
    FGPBrush = std::make_unique<TGPHatchBrush>(AStyle, AForeColor, ABackColor);
}

void TQVHatchBrush::SetBackgroundColor(TGPColor AValue)
{
    // The other two properties are read from the current brush before Rebuild replaces it, so they
    // carry over.
    Rebuild(GetHatchStyle(), GetForegroundColor(), AValue);
}

void TQVHatchBrush::SetForegroundColor(TGPColor AValue)
{
    Rebuild(GetHatchStyle(), AValue, GetBackgroundColor());
}

void TQVHatchBrush::SetHatchStyle(TGPHatchStyle AValue)
{
    Rebuild(AValue, GetForegroundColor(), GetBackgroundColor());
}

// ---------------------------------------------------------------------------------------------
// TQVTextureBrush

TQVTextureBrush::TQVTextureBrush()
    : FImage(std::make_unique<TQVBitmap>()),
      FGPBrush(std::make_unique<TGPTextureBrush>(nullptr, WrapModeTile))
{
}

TQVTextureBrush::~TQVTextureBrush() = default;

void TQVTextureBrush::SetImage(TQVBitmap* AImage)
{
    // Copying the own image onto itself is skipped, but the texture is still remade; LoadFromNode
    // relies on that.
    if (AImage != FImage.get())
        FImage->Assign(AImage);
    FGPBrush = std::make_unique<TGPTextureBrush>(FImage->GPBitmap(), GetWrapMode());
}

void TQVTextureBrush::LoadFromNode(const TXmlNode* ANode)
{
    TQVBaseBrush::LoadFromNode(ANode);
    // Passing the own image only remakes the GDI+ texture from it, with the current wrap mode.
    SetImage(FImage.get());
}

void TQVTextureBrush::Assign(const TXmlBaseObject* ASource)
{
    TQVBaseBrush::Assign(ASource);
    // Only a texture brush source hands over its image.
    if (const auto* Source = dynamic_cast<const TQVTextureBrush*>(ASource))
        SetImage(Source->GetImage());
}
