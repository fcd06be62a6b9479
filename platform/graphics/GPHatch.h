#pragma once

#include "GPEnums.h"
#include "GPTypes.h"

#include <QImage>

#include <array>

// One 8 x 8 hatch cell: row 0 at the top, bit 7 the leftmost pixel, a set bit the foreground colour.
using TGPHatchCell = std::array<quint8, 8>;

// The cell of a style; an unknown style gives an empty cell.
TGPHatchCell GPHatchCell(TGPHatchStyle AStyle);
// The cell in its two colours, as a tile (ARGB32 premultiplied).
QImage GPHatchImage(TGPHatchStyle AStyle, TGPColor AForeColor, TGPColor ABackColor);
