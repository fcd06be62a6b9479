/*
 * Implements the point, list and value types. It covers geometry on single points and point
 * arrays, and persistence to XML and JSON. For points and the point list, this persistence reads
 * and writes the attributes directly instead of going through the generic property machinery. It
 * also converts between the object lists and plain GDI+ arrays.
 */
#include "QVGDIPUtils.h"

#include "QVXmlUtils.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The float rule of the published properties: text that is no number, or a number beyond the 32-bit
// range, leaves the value as it is.
void LoadFloat(const TXmlNode* ANode, QStringView AName, float& AValue)
{
    // A missing attribute also leaves AValue as it is, so the caller's preset value is the
    // default.
    if (const TXmlAttribute* Attr = ANode->FindAttribute(AName))
        Attr->TryGetFloat(AValue);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TQVPointF

float TQVPointF::AngleFrom(const TGPPointF& AOrigin) const
{
    const float DX = float(double(FX) - AOrigin.X);
    const float DY = float(double(FY) - AOrigin.Y);
    // A near-vertical difference is decided by the sign of DY alone; a point on the origin itself
    // (DY 0) gives 270.
    if (std::fabs(DX) <= 0.0001)
        return DY > 0 ? 90.0f : 270.0f;
    // A is the acute angle to the X axis, then placed by quadrant. Examples: DX 1 and DY 1 give
    // 45; DX -1 and DY 1 give 135; DX 1 and DY -1 give 315; DX 1 and DY 0 give 360; DX -1 and DY 0
    // give 180.
    const float A =
        float(std::atan(std::fabs(double(DY)) / std::fabs(double(DX))) * 180.0 / std::numbers::pi);
    if (DX > 0)
        return DY > 0 ? A : float(360.0 - A);
    return DY > 0 ? float(180.0 - A) : float(180.0 + A);
}

void TQVPointF::Offset(float ADX, float ADY)
{
    FX = float(double(FX) + ADX);
    FY = float(double(FY) + ADY);
}

void TQVPointF::RotatePoint(const TGPPointF& APoint, TGPPointF& AResult, double AAngle) const
{
    // The usual rotation about this point, taken in y-down coordinates, so a positive angle turns
    // clockwise on the screen. Example: centre (0, 0), point (1, 0) and angle pi/2 give about (0,
    // 1), straight down.
    const double Cos = std::cos(AAngle), Sin = std::sin(AAngle);
    const double DX = double(APoint.X) - FX, DY = double(APoint.Y) - FY;
    AResult.X = float(Cos * DX - Sin * DY + FX);
    AResult.Y = float(Sin * DX + Cos * DY + FY);
}

void TQVPointF::Rotate(const TGPPointF& ACenter, double AAngle)
{
    // The centre becomes a temporary point so that RotatePoint can turn this point about it.
    const TQVPointF Center(ACenter.X, ACenter.Y);
    TGPPointF Result;
    Center.RotatePoint(GPPoint(), Result, AAngle);
    FX = Result.X;
    FY = Result.Y;
}

void TQVPointF::LoadFromNode(const TXmlNode* ANode)
{
    // Only an exact TQVPointF takes the direct attribute route; a subclass with more properties
    // goes through the generic property load.
    if (MetaObject() != &staticMetaObject) {
        TXmlPersistent::LoadFromNode(ANode);
        return;
    }
    LoadFloat(ANode, u"X", FX);
    LoadFloat(ANode, u"Y", FY);
}

void TQVPointF::SaveToNode(TXmlNode* ANode) const
{
    // As in loading, a subclass falls back to the generic property save.
    if (MetaObject() != &staticMetaObject) {
        TXmlPersistent::SaveToNode(ANode);
        return;
    }
    ANode->AttributeByName(u"X")->SetValue(double(FX));
    ANode->AttributeByName(u"Y")->SetValue(double(FY));
}

// ---------------------------------------------------------------------------------------------
// TQVPointFList

int TQVPointFList::CheckIndex(int AIndex) const
{
    // Example: with 3 points, -1 maps to 2, while -4 maps to -1 and throws; the message shows the
    // index as it was passed.
    const int Index = AIndex < 0 ? Count() + AIndex : AIndex;
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return Index;
}

int TQVPointFList::AddPoint(float AX, float AY)
{
    FPoints.push_back({AX, AY});
    return Count() - 1;
}

void TQVPointFList::Delete(int AIndex)
{
    // Negative indices count from the end here too.
    FPoints.erase(FPoints.begin() + CheckIndex(AIndex));
}

TGPRectF TQVPointFList::Bounds() const
{
    return GPPointsBounds(FPoints);
}

TGPRect TQVPointFList::BoundsRect() const
{
    const TGPRectF B = Bounds();
    auto Round = [](float AValue) { return std::int32_t(std::nearbyint(double(AValue))); };
    return {Round(B.X), Round(B.Y), Round(B.Width), Round(B.Height)};
}

void TQVPointFList::Offset(float ADX, float ADY)
{
    for (TGPPointF& P : FPoints) {
        P.X = float(double(P.X) + ADX);
        P.Y = float(double(P.Y) + ADY);
    }
}

void TQVPointFList::ScaleTo(const TGPRectF& ARect)
{
    const TGPRectF B = Bounds();
    // First moves the bounds' top-left corner onto ARect's origin, so that the scaling below is
    // about that origin. Example: points (1, 1) and (3, 5) into (0, 0, 4, 8) offset to (0, 0) and
    // (2, 4); with scales 2 and 2 they become (0, 0) and (4, 8).
    Offset(float(double(ARect.X) - B.X), float(double(ARect.Y) - B.Y));
    // Without extent an axis has no scale: it stays at the rectangle's origin rather than turning NaN.
    const float SX = B.Width != 0 ? float(double(ARect.Width) / B.Width) : 0.0f;
    const float SY = B.Height != 0 ? float(double(ARect.Height) / B.Height) : 0.0f;
    for (TGPPointF& P : FPoints) {
        P.X = float((double(P.X) - ARect.X) * SX + ARect.X);
        P.Y = float((double(P.Y) - ARect.Y) * SY + ARect.Y);
    }
}

void TQVPointFList::Rotate(float ACX, float ACY, float AAngle)
{
    if (std::fabs(double(AAngle)) <= 1E-16)
        return;
    const TQVPointF Center(ACX, ACY);
    for (TGPPointF& P : FPoints) {
        TGPPointF Result;
        Center.RotatePoint(P, Result, double(AAngle));
        P = Result;
    }
}

void TQVPointFList::RotateAt(const TGPPointF& ACenter, float AAngle)
{
    Rotate(ACenter.X, ACenter.Y, AAngle);
}

void TQVPointFList::Assign(const TXmlBaseObject* ASource)
{
    const auto* Source = dynamic_cast<const TQVPointFList*>(ASource);
    // Anything that is not a point list goes to the base assign.
    if (!Source) {
        TXmlBaseObject::Assign(ASource);
        return;
    }
    // The vector copy replaces the whole array; assigning a list to itself does nothing.
    if (Source != this)
        FPoints = Source->FPoints;
}

bool TQVPointFList::IsEqual(const TXmlBaseObject* AOther) const
{
    // Coordinates compare as floats, as the points' properties do.
    const auto* Other = dynamic_cast<const TQVPointFList*>(AOther);
    // Lists of different lengths are unequal. A NaN coordinate makes a list unequal even to a copy
    // of itself.
    return Other && std::equal(FPoints.begin(), FPoints.end(), Other->FPoints.begin(), Other->FPoints.end(),
                               [](const TGPPointF& A, const TGPPointF& B) { return A.X == B.X && A.Y == B.Y; });
}

void TQVPointFList::LoadFromNode(const TXmlNode* ANode)
{
    // Points are read into a new array that is swapped in at the end. A coordinate missing from an
    // element stays 0, the array's initial value.
    const int Count = ANode->Nodes.Count();
    TGPPointFArray Loaded(size_t(Count), TGPPointF{});
    for (int I = 0; I < Count; ++I) {
        const TXmlNode* Child = ANode->Nodes.Items(I);
        LoadFloat(Child, u"X", Loaded[size_t(I)].X);
        LoadFloat(Child, u"Y", Loaded[size_t(I)].Y);
    }
    FPoints.swap(Loaded);
}

void TQVPointFList::SaveToNode(TXmlNode* ANode) const
{
    // Each point is written through a temporary TQVPointF into a new child element, so the file
    // form matches that of single points.
    for (const TGPPointF& P : FPoints)
        TQVPointF(P.X, P.Y).SaveToNode(ANode->AddNode(u"TQVPointF"));
}

void TQVPointFList::SaveDiffToNode(const TXmlBaseObject* AReference, TXmlNode* ANode) const
{
    // No per-point diff: the whole list is written when the reference has this list's class, and
    // nothing is written for a null reference or any other class.
    if (AReference && AReference->MetaObject() == MetaObject())
        SaveToNode(ANode);
}

void TQVPointFList::LoadFromJson(const QJsonValue& AJson)
{
    // Cleared first, so a JSON value that is not an array leaves an empty list.
    Clear();
    if (!AJson.isArray())
        return;
    const QJsonArray Array = AJson.toArray();
    FPoints.reserve(size_t(Array.size()));
    for (const QJsonValue& Element : Array) {
        TQVPointF Point;
        Point.LoadFromJson(Element);
        FPoints.push_back(Point.GPPoint());
    }
}

void TQVPointFList::SaveToJson(QJsonValue& AJson) const
{
    QJsonArray Array;
    for (const TGPPointF& P : FPoints) {
        // Each member is seeded with a ClassName entry before the point saves into it.
        QJsonValue Member = QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TQVPointF")}};
        TQVPointF(P.X, P.Y).SaveToJson(Member);
        Array.append(Member);
    }
    AJson = Array;
}

void TQVPointFList::SaveDiffToJson(const TXmlBaseObject* AReference, QJsonValue& AJson) const
{
    if (!AReference || AReference->MetaObject() != MetaObject())
        return;
    QJsonArray Array;
    for (const TGPPointF& P : FPoints) {
        // Members start as empty objects here, so unlike SaveToJson no ClassName entry is written.
        QJsonValue Member = QJsonObject();
        TQVPointF(P.X, P.Y).SaveToJson(Member);
        Array.append(Member);
    }
    AJson = Array;
}

// ---------------------------------------------------------------------------------------------
// Other lists

int TQVBlendList::Add(float APosition, float AValue)
{
    auto* Item = new TQVBlend;
    Item->SetPosition(APosition);
    Item->SetValue(AValue);
    return Add(Item);
}

void TQVBlendList::FromArray(const TGPBlendArray& AArray)
{
    // Replaces the whole contents, so an empty array leaves an empty list; the same holds for the
    // other lists' FromArray.
    Clear();
    for (const TGPBlend& Item : AArray)
        Add(Item.Position, Item.Value);
}

TGPBlendArray TQVBlendList::ToArray() const
{
    TGPBlendArray Result;
    // List order is kept, so FromArray(ToArray()) rebuilds the same items in the same order.
    for (int I = 0; I < Count(); ++I)
        Result.push_back({Blends(I)->GetPosition(), Blends(I)->GetValue()});
    return Result;
}

int TQVInterpolationColorList::Add(float APosition, TGPColor AColor)
{
    auto* Item = new TQVInterpolationColor;
    Item->SetPosition(APosition);
    Item->SetColor(AColor);
    return Add(Item);
}

void TQVInterpolationColorList::FromArray(const TGPInterpolationColorArray& AArray)
{
    Clear();
    for (const TGPInterpolationColor& Item : AArray)
        Add(Item.Position, Item.Color);
}

TGPInterpolationColorArray TQVInterpolationColorList::ToArray() const
{
    TGPInterpolationColorArray Result;
    for (int I = 0; I < Count(); ++I)
        Result.push_back({Colors(I)->GetPosition(), Colors(I)->GetColor()});
    return Result;
}

int TQVColorList::Add(TGPColor AColor)
{
    auto* Item = new TQVColor;
    Item->SetColor(AColor);
    return Add(Item);
}

void TQVColorList::FromArray(const TGPColorArray& AArray)
{
    Clear();
    for (TGPColor Color : AArray)
        Add(Color);
}

TGPColorArray TQVColorList::ToArray() const
{
    TGPColorArray Result;
    for (int I = 0; I < Count(); ++I)
        Result.push_back(Colors(I)->GetColor());
    return Result;
}

int TQVSingleList::Add(float AValue)
{
    auto* Item = new TQVSingle;
    Item->SetValue(AValue);
    return Add(Item);
}

void TQVSingleList::FromArray(const TGPSingleArray& AArray)
{
    Clear();
    for (float Value : AArray)
        Add(Value);
}

TGPSingleArray TQVSingleList::ToArray() const
{
    TGPSingleArray Result;
    for (int I = 0; I < Count(); ++I)
        Result.push_back(Singles(I)->GetValue());
    return Result;
}

void TQVByteList::Add(uchar AValue)
{
    auto* Item = new TQVByte;
    Item->SetValue(AValue);
    Add(Item);
}

TGPByteArray TQVByteList::ToArray() const
{
    TGPByteArray Result;
    for (int I = 0; I < Count(); ++I)
        Result.push_back(Bytes(I)->GetValue());
    return Result;
}

bool PtInRectF(const TGPPointF& APoint, const TGPRectF& ARect)
{
    // The far edges are summed in double, so X + Width is not rounded to float before the
    // comparison.
    return ARect.X <= APoint.X && double(APoint.X) <= double(ARect.X) + ARect.Width && ARect.Y <= APoint.Y &&
           double(APoint.Y) <= double(ARect.Y) + ARect.Height;
}
