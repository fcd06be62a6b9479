/*
 * Implements the list properties of the gradient brushes. Each list is made at its first read and
 * filled from what the GDI+ brush holds. A setter copies the given list into the own one and hands
 * it to the GDI+ brush only when it has items. After a load the lists are handed over again;
 * Assign copies lists only between brushes of the same class. The path brush adds its surround
 * colours to both steps.
 */
#include "QVGDIPGradient.h"

// ---------------------------------------------------------------------------------------------
// TQVGradientBrush

TQVGradientBrush::TQVGradientBrush() = default;

TQVGradientBrush::~TQVGradientBrush() = default;

TQVBlendList* TQVGradientBrush::GetBlendList() const
{
    if (!FBlendList) {
        FBlendList = std::make_unique<TQVBlendList>();
        // An empty GDI+ array leaves the new list empty.
        if (!Gradient()->GetBlend().empty())
            FBlendList->FromArray(Gradient()->GetBlend());
    }
    return FBlendList.get();
}

void TQVGradientBrush::SetBlendList(TQVBlendList* AValue)
{
    TQVBlendList* Own = GetBlendList();
    // Given the own list, the copy is skipped and the call only hands the list to GDI+; ApplyLists
    // uses this.
    if (AValue != Own)
        Own->Assign(AValue);
    // An empty list is not handed over, so the GDI+ brush keeps the blend it had before.
    if (Own->Count() > 0) {
        const TGPBlendArray Blend = Own->ToArray();
        Gradient()->SetBlend(Blend.data(), int(Blend.size()));
    }
}

TQVInterpolationColorList* TQVGradientBrush::GetInterpolationColorList() const
{
    if (!FInterpolationColorList) {
        FInterpolationColorList = std::make_unique<TQVInterpolationColorList>();
        if (!Gradient()->GetInterpolationColors().empty())
            FInterpolationColorList->FromArray(Gradient()->GetInterpolationColors());
    }
    return FInterpolationColorList.get();
}

void TQVGradientBrush::SetInterpolationColorList(TQVInterpolationColorList* AValue)
{
    TQVInterpolationColorList* Own = GetInterpolationColorList();
    if (AValue != Own)
        Own->Assign(AValue);
    if (Own->Count() > 0) {
        const TGPInterpolationColorArray Colors = Own->ToArray();
        Gradient()->SetInterpolationColors(Colors.data(), int(Colors.size()));
    }
}

void TQVGradientBrush::ApplyLists()
{
    SetBlendList(GetBlendList());
    SetInterpolationColorList(GetInterpolationColorList());
}

void TQVGradientBrush::AssignLists(const TQVGradientBrush* ASource)
{
    SetBlendList(ASource->GetBlendList());
    SetInterpolationColorList(ASource->GetInterpolationColorList());
}

void TQVGradientBrush::LoadFromNode(const TXmlNode* ANode)
{
    TQVBaseBrush::LoadFromNode(ANode);
    // The load fills the list objects, not the GDI+ brush, so the lists are applied afterwards.
    ApplyLists();
}

void TQVGradientBrush::Assign(const TXmlBaseObject* ASource)
{
    TQVBaseBrush::Assign(ASource);
    const auto* Source = dynamic_cast<const TQVGradientBrush*>(ASource);
    // The meta-object check stops a linear brush from taking a path brush's lists.
    if (Source && Source != this && Source->MetaObject() == MetaObject())
        AssignLists(Source);
}

// ---------------------------------------------------------------------------------------------
// TQVLinearGradientBrush

TQVLinearGradientBrush::TQVLinearGradientBrush()
    : FGPBrush(std::make_unique<TGPLinearGradientBrush>(TGPPointF{0, 0}, TGPPointF{0, 0}, aclBlack, aclWhite))
{
}

TQVLinearGradientBrush::~TQVLinearGradientBrush() = default;

// ---------------------------------------------------------------------------------------------
// TQVPathGradientBrush

namespace {

const TGPPoint DefaultPathPoints[] = {{0, 0}, {8, 8}};

} // namespace

TQVPathGradientBrush::TQVPathGradientBrush()
    : FGPBrush(std::make_unique<TGPPathGradientBrush>(DefaultPathPoints, 2, WrapModeClamp))
{
}

TQVPathGradientBrush::~TQVPathGradientBrush() = default;

TQVColorList* TQVPathGradientBrush::GetSurroundColorList() const
{
    if (!FSurroundColorList) {
        FSurroundColorList = std::make_unique<TQVColorList>();
        if (!FGPBrush->GetSurroundColors().empty())
            FSurroundColorList->FromArray(FGPBrush->GetSurroundColors());
    }
    return FSurroundColorList.get();
}

void TQVPathGradientBrush::SetSurroundColorList(TQVColorList* AValue)
{
    TQVColorList* Own = GetSurroundColorList();
    if (AValue != Own)
        Own->Assign(AValue);
    if (Own->Count() > 0) {
        const TGPColorArray Colors = Own->ToArray();
        FGPBrush->SetSurroundColors(Colors.data(), int(Colors.size()));
    }
}

void TQVPathGradientBrush::ApplyLists()
{
    TQVGradientBrush::ApplyLists();
    SetSurroundColorList(GetSurroundColorList());
}

void TQVPathGradientBrush::AssignLists(const TQVGradientBrush* ASource)
{
    TQVGradientBrush::AssignLists(ASource);
    // The cast holds because Assign calls AssignLists only for a source of the same class as this
    // brush.
    SetSurroundColorList(static_cast<const TQVPathGradientBrush*>(ASource)->GetSurroundColorList());
}
