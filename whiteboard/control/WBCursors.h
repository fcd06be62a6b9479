#pragma once

class QCursor;

// The cursors a drawing surface shows: the board's own (1 to 4) and the platform's standard ones, by the
// numbers the controller asks its host for.
using TCursor = int;

constexpr TCursor crDefault = 0;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

constexpr TCursor crWBNormalPen = 1;
constexpr TCursor crWBRectangle = 2;
constexpr TCursor crWBErasePen = 3;
constexpr TCursor crWBRotate = 4;

// The cursor of that number; an unknown number gives the arrow. Needs the GUI application.
QCursor BoardCursor(TCursor ACursor);
