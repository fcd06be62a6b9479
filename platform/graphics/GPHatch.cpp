/*
 * Builds the 8 x 8 bit pattern of each hatch style and paints it as a two-colour tile. The
 * percentage styles come from Percent, which lights each cell whose entry in the Bayer threshold
 * matrix is below a count derived from the percentage. Diagonal styles rotate one starting row by
 * its row index, and the remaining styles list their rows through Rows or Same. GPHatchImage turns
 * the cell into an image, taking each set bit as the foreground colour, in the same bit order as
 * the cells use.
 */
#include "GPHatch.h"

#include <QColor>

namespace {

// The percentage styles are ordered dithers of the classic 8 x 8 threshold matrix.
constexpr int Bayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                             {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                             {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                             {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

TGPHatchCell Percent(int APercent)
{
    // Rounds the share of 64 cells to the nearest whole: 50 gives (3200 + 50) / 100 = 32, 5 gives
    // 370 / 100 = 3 and 90 gives 5810 / 100 = 58.
    const int Lit = (APercent * 64 + 50) / 100;
    TGPHatchCell Cell{};
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X)
            if (Bayer[Y][X] < Lit)
                Cell[size_t(Y)] |= quint8(0x80 >> X);
    return Cell;
}

quint8 RotateRight(quint8 AValue, int AShift)
{
    // The mask keeps the shift in 0 to 7; rows index 0 to 7, so any row is covered.
    AShift &= 7;
    // At shift 0 the quint8 is promoted to int, so shifting left by 8 is defined and the cast
    // drops it, giving the value back unchanged; RotateRight(0x01, 1) gives 0x80.
    return quint8((AValue >> AShift) | (AValue << (8 - AShift)));
}

quint8 RotateLeft(quint8 AValue, int AShift)
{
    AShift &= 7;
    return quint8((AValue << AShift) | (AValue >> (8 - AShift)));
}

// Diagonals: ADown runs from the top left to the bottom right ("\"), else from the bottom left ("/").
TGPHatchCell Diagonal(quint8 ARow0, bool ADown)
{
    TGPHatchCell Cell{};
    for (int Y = 0; Y < 8; ++Y)
        Cell[size_t(Y)] = ADown ? RotateRight(ARow0, Y) : RotateLeft(ARow0, Y);
    return Cell;
}

TGPHatchCell Rows(quint8 AR0, quint8 AR1, quint8 AR2, quint8 AR3, quint8 AR4, quint8 AR5, quint8 AR6,
                  quint8 AR7)
{
    return {AR0, AR1, AR2, AR3, AR4, AR5, AR6, AR7};
}

TGPHatchCell Same(quint8 ARow)
{
    return Rows(ARow, ARow, ARow, ARow, ARow, ARow, ARow, ARow);
}

} // namespace

TGPHatchCell GPHatchCell(TGPHatchStyle AStyle)
{
    switch (AStyle) {
    case HatchStyleHorizontal:
        return Rows(0xFF, 0, 0, 0, 0, 0, 0, 0);
    case HatchStyleVertical:
        return Same(0x80);
    case HatchStyleForwardDiagonal:
        return Diagonal(0x80, true);
    case HatchStyleBackwardDiagonal:
        return Diagonal(0x01, false);
    case HatchStyleCross:
        return Rows(0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80);
    case HatchStyleDiagonalCross: {
        TGPHatchCell Cell = Diagonal(0x80, true);
        const TGPHatchCell Up = Diagonal(0x01, false);
        // OR-ing the rows lays both diagonals over one another in a single cell.
        for (size_t Y = 0; Y < 8; ++Y)
            Cell[Y] |= Up[Y];
        return Cell;
    }
    case HatchStyle05Percent:
        return Percent(5);
    case HatchStyle10Percent:
        return Percent(10);
    case HatchStyle20Percent:
        return Percent(20);
    case HatchStyle25Percent:
        return Percent(25);
    case HatchStyle30Percent:
        return Percent(30);
    case HatchStyle40Percent:
        return Percent(40);
    case HatchStyle50Percent:
        return Percent(50);
    case HatchStyle60Percent:
        return Percent(60);
    case HatchStyle70Percent:
        return Percent(70);
    case HatchStyle75Percent:
        return Percent(75);
    case HatchStyle80Percent:
        return Percent(80);
    case HatchStyle90Percent:
        return Percent(90);
    case HatchStyleLightDownwardDiagonal:
        return Diagonal(0x88, true);
    case HatchStyleLightUpwardDiagonal:
        return Diagonal(0x11, false);
    case HatchStyleDarkDownwardDiagonal:
        return Diagonal(0xCC, true);
    case HatchStyleDarkUpwardDiagonal:
        return Diagonal(0x33, false);
    case HatchStyleWideDownwardDiagonal:
        return Diagonal(0xE0, true);
    case HatchStyleWideUpwardDiagonal:
        return Diagonal(0x07, false);
    case HatchStyleLightVertical:
        return Same(0x88);
    case HatchStyleLightHorizontal:
        return Rows(0xFF, 0, 0, 0, 0xFF, 0, 0, 0);
    case HatchStyleNarrowVertical:
        return Same(0xAA);
    case HatchStyleNarrowHorizontal:
        return Rows(0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0);
    case HatchStyleDarkVertical:
        return Same(0xCC);
    case HatchStyleDarkHorizontal:
        return Rows(0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0);
    case HatchStyleDashedDownwardDiagonal:
        return Rows(0x88, 0x44, 0x22, 0x11, 0, 0, 0, 0);
    case HatchStyleDashedUpwardDiagonal:
        return Rows(0x11, 0x22, 0x44, 0x88, 0, 0, 0, 0);
    case HatchStyleDashedHorizontal:
        return Rows(0xF0, 0, 0, 0, 0x0F, 0, 0, 0);
    case HatchStyleDashedVertical:
        return Rows(0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08);
    case HatchStyleSmallConfetti:
        return Rows(0x80, 0x08, 0x40, 0x02, 0x10, 0x01, 0x20, 0x04);
    case HatchStyleLargeConfetti:
        return Rows(0xC0, 0xC6, 0x06, 0x30, 0x33, 0x03, 0x60, 0x60);
    case HatchStyleZigZag:
        return Rows(0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18);
    case HatchStyleWave:
        return Rows(0x00, 0x18, 0xA4, 0x03, 0x00, 0x18, 0xA4, 0x03);
    case HatchStyleDiagonalBrick:
        return Rows(0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81);
    case HatchStyleHorizontalBrick:
        return Rows(0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08);
    case HatchStyleWeave:
        return Rows(0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51);
    case HatchStylePlaid:
        return Rows(0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0);
    case HatchStyleDivot:
        return Rows(0x00, 0x10, 0x08, 0x10, 0x00, 0x01, 0x80, 0x01);
    case HatchStyleDottedGrid:
        return Rows(0xAA, 0, 0x80, 0, 0x80, 0, 0x80, 0);
    case HatchStyleDottedDiamond:
        return Rows(0x80, 0, 0x22, 0, 0x08, 0, 0x22, 0);
    case HatchStyleShingle:
        return Rows(0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01);
    case HatchStyleTrellis:
        return Rows(0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99);
    case HatchStyleSphere:
        return Rows(0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8);
    case HatchStyleSmallGrid:
        return Rows(0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88);
    case HatchStyleSmallCheckerBoard:
        return Rows(0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33);
    case HatchStyleLargeCheckerBoard:
        return Rows(0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F);
    case HatchStyleOutlinedDiamond:
        return Rows(0x08, 0x14, 0x22, 0x41, 0x80, 0x41, 0x22, 0x14);
    case HatchStyleSolidDiamond:
        return Rows(0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x7E, 0x3C, 0x18);
    }
    // A style outside the switch falls through to an all-zero cell, which GPHatchImage paints
    // entirely in the background colour.
    return {};
}

QImage GPHatchImage(TGPHatchStyle AStyle, TGPColor AForeColor, TGPColor ABackColor)
{
    const TGPHatchCell Cell = GPHatchCell(AStyle);
    // The tile is premultiplied, so both colours are premultiplied before being stored.
    const QRgb Fore = qPremultiply(AForeColor);
    const QRgb Back = qPremultiply(ABackColor);
    QImage Result(8, 8, QImage::Format_ARGB32_Premultiplied);
    for (int Y = 0; Y < 8; ++Y) {
        // Each row is written through its scan line as 32-bit pixels, the size of a pixel in this
        // format.
        auto* Line = reinterpret_cast<QRgb*>(Result.scanLine(Y));
        for (int X = 0; X < 8; ++X)
            Line[X] = (Cell[size_t(Y)] & (0x80 >> X)) ? Fore : Back;
    }
    return Result;
}
