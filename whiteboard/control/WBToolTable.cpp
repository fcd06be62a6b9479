#include "WBToolTable.h"

#include "WBMetas.h"

#include <array>

namespace {

template <typename TMeta> std::unique_ptr<TWBMeta> New()
{
    static_assert(TDrawingMetas::Holds<TMeta>, "a tool's object class must be in TDrawingMetas to reopen");
    return std::make_unique<TMeta>();
}

// A new shape is a tool number (WBTools.h), one row here, and its object class beside the others in
// WBMetas, listed in TDrawingMetas. A row whose class is not listed does not compile.
constexpr auto Rows = std::to_array<TWBToolRow>({
    {"select", wtSelect, nullptr, wtkSelect, crDefault},
    {"normal pen", wtNormalPen, New<TNormalPenMeta>, wtkPen, crWBNormalPen},
    {"highlighter", wtAlphaPen, New<TAlphaPenMeta>, wtkHighlighter, crWBNormalPen},
    {"brush", wtPaiPen, New<TPaiPenMeta>, wtkBrush, crWBNormalPen},
    {"line", wtBeeline, New<TBeelineMeta>, wtkShape, crWBNormalPen},
    {"dashed line", wtDashBeeline, New<TDashBeelineMeta>, wtkShape, crWBNormalPen},
    {"arrow", wtArrowLine, New<TArrowLineMeta>, wtkShape, crWBNormalPen},
    {"arrow with length", wtLengthArrowLine, New<TLengthArrowLineMeta>, wtkShape, crWBNormalPen},
    {"polyline", wtPolyline, New<TPolylineMeta>, wtkPen, crWBNormalPen},
    {"rectangle", wtRectangle, New<TRectangeLineMeta>, wtkShape, crWBNormalPen},
    {"ellipse", wtEllipse, New<TEllipseLineMeta>, wtkShape, crWBNormalPen},
    {"eraser", wtEraser, New<TEraserMeta>, wtkEraser, crWBErasePen},
    {"picture", wtGraphic, New<TGraphicMeta>, wtkPicture, crWBRectangle},
    {"hand", wtHand, nullptr, wtkHand, crHandPoint},
});

// The ring and the slide-show bars send tools by number: a row out of place would change a tool.
constexpr bool InNumberOrder()
{
    for (size_t I = 0; I < Rows.size(); ++I)
        if (Rows[I].Tool != I)
            return false;
    return true;
}
static_assert(InNumberOrder());

} // namespace

std::span<const TWBToolRow> WBToolRows()
{
    return Rows;
}

const TWBToolRow& WBToolRow(TWBTool ATool)
{
    return ATool < Rows.size() ? Rows[ATool] : Rows[wtSelect];
}
