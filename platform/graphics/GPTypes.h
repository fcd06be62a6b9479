#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// GDI+'s value records. Right and bottom are exclusive: a rectangle covers X .. X + Width - 1.
struct TGPPointF {
    float X = 0;
    float Y = 0;
    bool operator==(const TGPPointF&) const = default;
};

struct TGPPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool operator==(const TGPPoint&) const = default;
};

struct TGPRectF {
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;
    bool operator==(const TGPRectF&) const = default;
};

struct TGPRect {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool operator==(const TGPRect&) const = default;
};

// ARGB, alpha in the top byte.
using TGPColor = std::uint32_t;

constexpr TGPColor MakeColor(std::uint8_t A, std::uint8_t R, std::uint8_t G, std::uint8_t B)
{
    return TGPColor(A) << 24 | TGPColor(R) << 16 | TGPColor(G) << 8 | TGPColor(B);
}

// A Windows colour value: red in the low byte, no alpha.
using TColorRef = std::uint32_t;

// The alpha is dropped.
constexpr TColorRef ARGBToColorRef(TGPColor AColor)
{
    return (AColor >> 16 & 0xFF) | (AColor & 0xFF00) | (AColor & 0xFF) << 16;
}

// Opaque.
constexpr TGPColor ColorRefToARGB(TColorRef AColor)
{
    return MakeColor(255, AColor & 0xFF, AColor >> 8 & 0xFF, AColor >> 16 & 0xFF);
}

constexpr TGPColor aclBlack = 0xFF000000;
constexpr TGPColor aclWhite = 0xFFFFFFFF;
constexpr TGPColor aclGray = 0xFF808080;

// One factor of a gradient's blend: how far from the first colour to the second at a position.
struct TGPBlend {
    float Position = 0;
    float Value = 0;
    bool operator==(const TGPBlend&) const = default;
};

// One preset colour of a gradient.
struct TGPInterpolationColor {
    float Position = 0;
    TGPColor Color = 0;
    bool operator==(const TGPInterpolationColor&) const = default;
};

using TGPPointFArray = std::vector<TGPPointF>;
using TGPBlendArray = std::vector<TGPBlend>;
using TGPInterpolationColorArray = std::vector<TGPInterpolationColor>;
using TGPColorArray = std::vector<TGPColor>;
using TGPSingleArray = std::vector<float>;
using TGPByteArray = std::vector<std::uint8_t>;

// The smallest rectangle holding the points; empty without points.
inline TGPRectF GPPointsBounds(const TGPPointFArray& APoints)
{
    if (APoints.empty())
        return {};
    float MinX = APoints[0].X, MaxX = MinX, MinY = APoints[0].Y, MaxY = MinY;
    for (const TGPPointF& P : APoints) {
        MinX = std::min(MinX, P.X);
        MaxX = std::max(MaxX, P.X);
        MinY = std::min(MinY, P.Y);
        MaxY = std::max(MaxY, P.Y);
    }
    return {MinX, MinY, float(double(MaxX) - MinX), float(double(MaxY) - MinY)};
}
