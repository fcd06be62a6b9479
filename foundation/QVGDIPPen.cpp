/*
 * Translates the pen's cap enums to GDI+ cap values by their position in a table. It also wraps a
 * live GDI+ pen whose plain properties pass straight through. The list and custom-cap properties
 * are persistent objects made from the pen at their first read and pushed back into the pen by
 * their setters. The pen owns its brush and copies into it rather than replacing it, so the
 * pointer that the Brush property returns stays the same.
 */
#include "QVGDIPPen.h"

#include <iterator>

namespace {

// Indexed by TQVLineCap: the order here must match the enum's order, since both directions
// translate through the index.
constexpr int LineCapTable[] = {LineCapFlat,        LineCapSquare,        LineCapRound,
                                LineCapTriangle,    LineCapNoAnchor,      LineCapSquareAnchor,
                                LineCapRoundAnchor, LineCapDiamondAnchor, LineCapArrowAnchor,
                                LineCapAnchorMask,  LineCapCustom};

constexpr int DashCapTable[] = {DashCapFlat, DashCapRound, DashCapTriangle};

} // namespace

int LineCapToGP(TQVLineCap ACap)
{
    const int Index = int(ACap);
    // An enum value outside the table gives 0 instead of reading past its end.
    return Index >= 0 && Index < int(std::size(LineCapTable)) ? LineCapTable[Index] : 0;
}

TQVLineCap LineCapFromGP(int AGPCap)
{
    // A linear search back from the GDI+ value; the first matching position wins.
    for (int I = 0; I < int(std::size(LineCapTable)); ++I)
        if (LineCapTable[I] == AGPCap)
            return TQVLineCap(I);
    return QVLineCapFlat;
}

int DashCapToGP(TQVDashCap ACap)
{
    const int Index = int(ACap);
    return Index >= 0 && Index < int(std::size(DashCapTable)) ? DashCapTable[Index] : 0;
}

TQVDashCap DashCapFromGP(int AGPCap)
{
    for (int I = 0; I < int(std::size(DashCapTable)); ++I)
        if (DashCapTable[I] == AGPCap)
            return TQVDashCap(I);
    return QVDashCapFlat;
}

// ---------------------------------------------------------------------------------------------
// TQVCustomLineCap

TQVCustomLineCap::TQVCustomLineCap()
    : FFillPath(std::make_unique<TQVPath>()), FStrokePath(std::make_unique<TQVPath>())
{
}

TQVCustomLineCap::~TQVCustomLineCap() = default;

void TQVCustomLineCap::Assign(const TXmlBaseObject* ASource)
{
    // The base assign runs for every source; the paths and the GDI+ cap are copied only from
    // another cap, and never from itself.
    TXmlPersistent::Assign(ASource);
    const auto* Source = dynamic_cast<const TQVCustomLineCap*>(ASource);
    if (!Source || Source == this)
        return;
    FFillPath->Assign(Source->FFillPath.get());
    FStrokePath->Assign(Source->FStrokePath.get());
    // The clone gives this cap a GDI+ cap of its own; a source without one leaves this cap without
    // one too.
    FGPCap = Source->FGPCap ? Source->FGPCap->Clone() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TQVPen

TQVPen::TQVPen() : FBrush(std::make_unique<TQVBrush>())
{
    // The cast relies on a new TQVBrush holding a solid brush; painting it black makes a new pen
    // black.
    static_cast<TQVSolidBrush*>(FBrush->CurrentBrush())->SetColor(aclBlack);
    // Made after the colour is set, so the GDI+ pen starts with the black brush at width 1.
    FGPPen = std::make_unique<TGPPen>(*FBrush->GetGPBrush(), 1.0f);
}

TQVPen::~TQVPen() = default;

void TQVPen::SetBrush(TQVBrush* ABrush)
{
    // Passing the own brush back skips the copy but still re-hands it to the GDI+ pen, which
    // pushes edits made to GetBrush() in place.
    if (ABrush != FBrush.get())
        FBrush->Assign(ABrush);
    // A brush that yields no GDI+ brush leaves the pen painting with its previous one.
    if (const TGPBrush* Brush = FBrush->GetGPBrush())
        FGPPen->SetBrush(*Brush);
}

TQVSingleList* TQVPen::GetCompoundList() const
{
    // Filled only here; later changes made directly on the GDI+ pen do not show in the cached
    // list.
    if (!FCompoundList) {
        FCompoundList = std::make_unique<TQVSingleList>();
        if (!FGPPen->GetCompoundArray().empty())
            FCompoundList->FromArray(FGPPen->GetCompoundArray());
    }
    return FCompoundList.get();
}

void TQVPen::SetCompoundList(TQVSingleList* AValue)
{
    // Reading first makes sure the own list exists; handing the own list back just sends its
    // current values to the GDI+ pen.
    TQVSingleList* Own = GetCompoundList();
    if (AValue != Own)
        Own->Assign(AValue);
    const TGPSingleArray Values = Own->ToArray();
    // An empty list reaches the GDI+ pen with a count of 0.
    FGPPen->SetCompoundArray(Values.data(), int(Values.size()));
}

TQVSingleList* TQVPen::GetDashPattern() const
{
    if (!FDashPattern) {
        FDashPattern = std::make_unique<TQVSingleList>();
        const TGPSingleArray Pattern = FGPPen->GetDashPattern();
        if (!Pattern.empty())
            FDashPattern->FromArray(Pattern);
    }
    return FDashPattern.get();
}

void TQVPen::SetDashPattern(TQVSingleList* AValue)
{
    TQVSingleList* Own = GetDashPattern();
    if (AValue != Own)
        Own->Assign(AValue);
    const TGPSingleArray Values = Own->ToArray();
    FGPPen->SetDashPattern(Values.data(), int(Values.size()));
}

TQVCustomLineCap* TQVPen::CustomCap(std::unique_ptr<TQVCustomLineCap>& ACap,
                                    const TGPCustomLineCap* AGPCap) const
{
    // The GDI+ pen's current custom cap is cloned in only when the object is first made.
    if (!ACap) {
        ACap = std::make_unique<TQVCustomLineCap>();
        if (AGPCap)
            ACap->SetGPCap(AGPCap->Clone());
    }
    return ACap.get();
}

TQVCustomLineCap* TQVPen::GetCustomEndCap() const
{
    return CustomCap(FCustomEndCap, FGPPen->GetCustomEndCap());
}

void TQVPen::SetCustomEndCap(TQVCustomLineCap* AValue)
{
    // A different cap is cloned to replace the own one; passing the own cap back only re-applies
    // it.
    if (AValue != GetCustomEndCap())
        FCustomEndCap.reset(static_cast<TQVCustomLineCap*>(AValue->Clone()));
    // The GDI+ pen gets the stored cap's GDI+ cap, which is null for a cap that was never given
    // one.
    FGPPen->SetCustomEndCap(FCustomEndCap->GPCap());
}

TQVCustomLineCap* TQVPen::GetCustomStartCap() const
{
    return CustomCap(FCustomStartCap, FGPPen->GetCustomStartCap());
}

void TQVPen::SetCustomStartCap(TQVCustomLineCap* AValue)
{
    if (AValue != GetCustomStartCap())
        FCustomStartCap.reset(static_cast<TQVCustomLineCap*>(AValue->Clone()));
    FGPPen->SetCustomStartCap(FCustomStartCap->GPCap());
}

TQVDashCap TQVPen::GetDashCap() const
{
    return DashCapFromGP(FGPPen->GetDashCap());
}

void TQVPen::SetDashCap(TQVDashCap AValue)
{
    // An out-of-range enum value reaches the GDI+ pen as 0.
    FGPPen->SetDashCap(TGPDashCap(DashCapToGP(AValue)));
}

TQVLineCap TQVPen::GetEndCap() const
{
    return LineCapFromGP(FGPPen->GetEndCap());
}

void TQVPen::SetEndCap(TQVLineCap AValue)
{
    FGPPen->SetEndCap(TGPLineCap(LineCapToGP(AValue)));
}

TQVLineCap TQVPen::GetStartCap() const
{
    return LineCapFromGP(FGPPen->GetStartCap());
}

void TQVPen::SetStartCap(TQVLineCap AValue)
{
    FGPPen->SetStartCap(TGPLineCap(LineCapToGP(AValue)));
}

void TQVPen::SaveToNode(TXmlNode* ANode) const
{
    // Built fresh at each save, so the reference always matches what the constructor currently
    // makes.
    const TQVPen Reference;
    SaveDiffToNode(&Reference, ANode);
}
