/*
 * Keeps a GDI+ path and its XML form in step. Saving writes the base properties and then, only for
 * a non-empty path, the points and the type bytes as two child lists. Loading reads both lists
 * back and builds a fresh GDI+ path from them.
 */
#include "QVGDIPPath.h"

#include "QVGDIPUtils.h"
#include "QVXmlUtils.h"

#include <algorithm>

TQVPath::TQVPath() : FGPPath(std::make_unique<TGPPath>(FillModeAlternate)) {}

TQVPath::~TQVPath() = default;

void TQVPath::Assign(const TXmlBaseObject* ASource)
{
    if (const auto* Source = dynamic_cast<const TQVPath*>(ASource)) {
        // Assigning a path to itself leaves it untouched; any other path gets its own copy of the
        // source's GDI+ path.
        if (Source != this)
            FGPPath = std::make_unique<TGPPath>(*Source->FGPPath);
        return;
    }
    TXmlPersistent::Assign(ASource);
}

void TQVPath::SaveToNode(TXmlNode* ANode) const
{
    TXmlPersistent::SaveToNode(ANode);
    // An empty path writes neither child, and loading such a node keeps whatever path the object
    // already holds.
    if (FGPPath->GetPointCount() == 0)
        return;
    TQVPointFList Points;
    for (const TGPPointF& Point : FGPPath->GetPathPoints())
        Points.AddPoint(Point.X, Point.Y);
    TQVByteList Types;
    for (quint8 Type : FGPPath->GetPathTypes())
        Types.Add(Type);
    Points.SaveToNode(ANode->NodeByName(u"Points"));
    Types.SaveToNode(ANode->NodeByName(u"Types"));
}

void TQVPath::LoadFromNode(const TXmlNode* ANode)
{
    // This runs first so that GetFillMode below returns the fill mode read from the node, and the
    // rebuilt path takes it.
    TXmlPersistent::LoadFromNode(ANode);
    TQVPointFList Points;
    TQVByteList Types;
    if (const TXmlNode* Child = ANode->FindNode(u"Points"))
        Points.LoadFromNode(Child);
    if (const TXmlNode* Child = ANode->FindNode(u"Types"))
        Types.LoadFromNode(Child);
    if (Points.Count() == 0 || Types.Count() == 0)
        return;
    // Example: 5 points and 4 type bytes build a path of 4 points.
    const int Count = std::min(Points.Count(), Types.Count());
    const TGPPointFArray PointArray = Points.ToGPPoints();
    const TGPByteArray TypeArray = Types.ToArray();
    FGPPath = std::make_unique<TGPPath>(PointArray.data(), TypeArray.data(), Count, GetFillMode());
}
