/*
 * Implements a brush with one slot per kind, each holding a concrete brush that BrushOfType makes
 * at first need; BrushType picks the slot that the brush works through. Copying, loading and
 * saving touch only the current kind. Each kind is saved as a child node named after its class. A
 * diff is taken against the reference's brush of the same kind.
 */
#include "QVGDIPBrush.h"

#include "QVGDIPGradient.h"
#include "QVXmlUtils.h"

// ---------------------------------------------------------------------------------------------
// TQVBrush

TQVBrush::TQVBrush() = default;

TQVBrush::~TQVBrush() = default;

TQVBaseBrush* TQVBrush::BrushOfType(TGPBrushType AType) const
{
    // The enum value indexes the slot array; a value outside 0 to 4 gives null instead of reading
    // past the array.
    const int Kind = int(AType);
    if (Kind < 0 || Kind >= KindCount)
        return nullptr;
    // The slots are mutable so this const lookup can create a brush; once made, it lives as long
    // as this object.
    std::unique_ptr<TQVBaseBrush>& Brush = FBrushes[Kind];
    if (!Brush) {
        switch (AType) {
        case BrushTypeSolidColor:
            Brush = std::make_unique<TQVSolidBrush>();
            break;
        case BrushTypeHatchFill:
            Brush = std::make_unique<TQVHatchBrush>();
            break;
        case BrushTypeTextureFill:
            Brush = std::make_unique<TQVTextureBrush>();
            break;
        case BrushTypePathGradient:
            Brush = std::make_unique<TQVPathGradientBrush>();
            break;
        case BrushTypeLinearGradient:
            Brush = std::make_unique<TQVLinearGradientBrush>();
            break;
        }
    }
    return Brush.get();
}

TGPBrush* TQVBrush::GetGPBrush() const
{
    const TQVBaseBrush* Current = CurrentBrush();
    return Current ? Current->GetGPBrush() : nullptr;
}

void TQVBrush::Assign(const TXmlBaseObject* ASource)
{
    TXmlPersistent::Assign(ASource);
    const auto* Source = dynamic_cast<const TQVBrush*>(ASource);
    TQVBaseBrush* Current = CurrentBrush();
    // Copies only when both sides have a current brush and the source is not this object; the two
    // current kinds may differ, and the inner Assign decides what carries over.
    if (Source && Source != this && Current && Source->CurrentBrush())
        Current->Assign(Source->CurrentBrush());
}

void TQVBrush::LoadFromNode(const TXmlNode* ANode)
{
    TXmlPersistent::LoadFromNode(ANode);
    TQVBaseBrush* Current = CurrentBrush();
    if (!Current)
        return;
    // Children named after the other kinds stay unread.
    if (const TXmlNode* Child = ANode->FindNode(Current->ClassName()))
        Current->LoadFromNode(Child);
}

void TQVBrush::SaveToNode(TXmlNode* ANode) const
{
    TXmlPersistent::SaveToNode(ANode);
    if (const TQVBaseBrush* Current = CurrentBrush())
        Current->SaveToNode(ANode->NodeByName(Current->ClassName()));
}

void TQVBrush::SaveDiffToNode(const TXmlBaseObject* AReference, TXmlNode* ANode) const
{
    const auto* Reference = dynamic_cast<const TQVBrush*>(AReference);
    // A reference of another class gives no basis for a diff, so nothing is written.
    if (!Reference || Reference->MetaObject() != MetaObject())
        return;
    TXmlPersistent::SaveDiffToNode(AReference, ANode);
    const TQVBaseBrush* Current = CurrentBrush();
    if (!Current)
        return;
    // The reference's brush of the same kind, whatever kind the reference itself shows.
    Current->SaveDiffToNode(Reference->BrushOfType(FBrushType), ANode->NodeByName(Current->ClassName()));
}
