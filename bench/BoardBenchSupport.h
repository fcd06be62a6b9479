#pragma once

#include <QImage>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

// What the board benchmarks share: a full-screen board and the same random pen on every run.
constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;

class TRandom {
public:
    // In [0, 1).
    float Next()
    {
        FState = FState * 1664525u + 1013904223u;
        return float(FState >> 8) / float(1 << 24);
    }

private:
    quint32 FState = 2024;
};

// A wandering pen: steps of a few pixels, turning smoothly, kept on the screen.
template <typename T> T* Wander(TRandom& ARandom, int ACount, float AStep)
{
    auto* Meta = new T;
    float X = ARandom.Next() * ScreenWidth;
    float Y = ARandom.Next() * ScreenHeight;
    float Direction = ARandom.Next() * 6.2832f;
    for (int I = 0; I < ACount; ++I) {
        Meta->GetPoints()->AddPoint(X, Y);
        Direction += (ARandom.Next() - 0.5f) * 0.8f;
        X = std::clamp(X + AStep * std::cos(Direction), 0.0f, float(ScreenWidth));
        Y = std::clamp(Y + AStep * std::sin(Direction), 0.0f, float(ScreenHeight));
    }
    return Meta;
}

// A camera photo: smooth light and grain, so that it packs as a photo does; each AShade lights it otherwise.
inline QImage CameraPicture(int AWidth, int AHeight, TRandom& ARandom, int AShade = 0)
{
    QImage Camera(AWidth, AHeight, QImage::Format_RGB888);
    for (int Y = 0; Y < AHeight; ++Y) {
        uchar* Line = Camera.scanLine(Y);
        for (int X = 0; X < AWidth; ++X) {
            const float Light = 0.5f + 0.5f * std::sin(X * 0.003f + float(AShade)) * std::cos(Y * 0.004f);
            const int Grain = int(ARandom.Next() * 16);
            Line[X * 3] = uchar(std::min(255, int(210 * Light) + Grain));
            Line[X * 3 + 1] = uchar(std::min(255, int(170 * Light) + Grain + AShade * 10));
            Line[X * 3 + 2] = uchar(std::min(255, int(120 * (1 - Light)) + Grain));
        }
    }
    return Camera;
}
