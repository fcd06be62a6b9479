#pragma once

#include <QtGlobal>

// The platform's colour: 0x00BBGGRR, or a system colour (top bit set, the low byte its index).
using TColor = qint32;

constexpr TColor clSystemColor = TColor(0x80000000u);
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;

// The colour as 0x00BBGGRR; a system colour is resolved from the application's palette first.
TColor ColorToRGB(TColor AColor);
