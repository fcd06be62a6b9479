#pragma once

#include <QtGlobal>

// Coordinates with full float precision, so each one takes the longest text our writer makes.
class TCoordinateSource {
public:
    float Next()
    {
        FState = FState * 1664525u + 1013904223u;
        return float(FState >> 8) / float(1 << 24) * 2000.0f;
    }

private:
    quint32 FState = 12345;
};
