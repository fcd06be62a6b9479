#include "VideoCompose.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// BT.601 in 8.8 fixed point, by tables: studio range (16..235) for cameras' YUYV, full range for JPEG.
struct TYuvTables {
    int Luma[256];
    int RV[256], GU[256], GV[256], BU[256];
    // Indexed by a channel's value shifted down, plus 512: clipped to 0..255.
    std::uint8_t Clip[1536];

    explicit TYuvTables(bool AFull)
    {
        for (int I = 0; I < 256; ++I) {
            const int D = I - 128;
            Luma[I] = AFull ? I * 256 + 128 : (I - 16) * 298 + 128;
            RV[I] = (AFull ? 359 : 409) * D;
            GU[I] = -(AFull ? 88 : 100) * D;
            GV[I] = -(AFull ? 183 : 208) * D;
            BU[I] = (AFull ? 454 : 516) * D;
        }
        for (int I = 0; I < 1536; ++I)
            Clip[I] = std::uint8_t(std::clamp(I - 512, 0, 255));
    }
};

const TYuvTables GStudioRange(false);
const TYuvTables GFullRange(true);

template <bool Full> inline std::uint32_t YuvToRgb(int AY, int AU, int AV)
{
    const TYuvTables& T = Full ? GFullRange : GStudioRange;
    const int C = T.Luma[AY];
    const std::uint32_t R = T.Clip[((C + T.RV[AV]) >> 8) + 512];
    const std::uint32_t G = T.Clip[((C + T.GU[AU] + T.GV[AV]) >> 8) + 512];
    const std::uint32_t B = T.Clip[((C + T.BU[AU]) >> 8) + 512];
    return 0xFF000000u | R << 16 | G << 8 | B;
}

struct TYuyvFetch {
    const std::uint8_t* P;
    int Stride;
    std::uint32_t operator()(int AX, int AY) const
    {
        const std::uint8_t* Q = P + std::ptrdiff_t(AY) * Stride + (AX & ~1) * 2;
        return YuvToRgb<false>(Q[(AX & 1) * 2], Q[1], Q[3]);
    }
};

template <bool Full> struct TPlanarFetch {
    const std::uint8_t* P[3];
    int S[3];
    int HShift, VShift;
    std::uint32_t operator()(int AX, int AY) const
    {
        const int CX = AX >> HShift, CY = AY >> VShift;
        return YuvToRgb<Full>(P[0][std::ptrdiff_t(AY) * S[0] + AX], P[1][std::ptrdiff_t(CY) * S[1] + CX],
                              P[2][std::ptrdiff_t(CY) * S[2] + CX]);
    }
};

struct TRgb32Fetch {
    const std::uint8_t* P;
    int Stride;
    std::uint32_t operator()(int AX, int AY) const
    {
        std::uint32_t Pixel;
        std::memcpy(&Pixel, P + std::ptrdiff_t(AY) * Stride + AX * 4, 4);
        return Pixel | 0xFF000000u;
    }
};

struct TRgb24Fetch {
    const std::uint8_t* P;
    int Stride;
    std::uint32_t operator()(int AX, int AY) const
    {
        const std::uint8_t* Q = P + std::ptrdiff_t(AY) * Stride + AX * 3;
        return 0xFF000000u | std::uint32_t(Q[2]) << 16 | std::uint32_t(Q[1]) << 8 | Q[0];
    }
};

template <bool Is565> struct TRgb16Fetch {
    const std::uint8_t* P;
    int Stride;
    std::uint32_t operator()(int AX, int AY) const
    {
        const std::uint8_t* Q = P + std::ptrdiff_t(AY) * Stride + AX * 2;
        const unsigned V = unsigned(Q[0]) | unsigned(Q[1]) << 8;
        unsigned R, G, B;
        if constexpr (Is565) {
            R = (V >> 11) & 31, G = (V >> 5) & 63, B = V & 31;
            G = (G << 2) | (G >> 4);
        } else {
            R = (V >> 10) & 31, G = (V >> 5) & 31, B = V & 31;
            G = (G << 3) | (G >> 2);
        }
        R = (R << 3) | (R >> 2);
        B = (B << 3) | (B >> 2);
        return 0xFF000000u | R << 16 | G << 8 | B;
    }
};

// For each destination pixel, the frame pixel it shows (nearest neighbour).
template <typename TFetch>
void Compose(const TFetch& AFetch, int AWidth, int AHeight, TGPRotateFlipType AType, const TGPRect& ASource,
             const TGPRect& ADest, const QRect& AClip, QImage& ATarget)
{
    const int Quarters = AType & 3;
    const bool Mirror = AType >= RotateNoneFlipX;
    const QSize Turned = TurnedSize(AWidth, AHeight, AType);
    // Turned picture coordinates of the destination's columns and rows, then mirrored.
    std::vector<int> Cols(std::size_t(AClip.width())), Rows(std::size_t(AClip.height()));
    for (int I = 0; I < AClip.width(); ++I) {
        const qint64 Offset = qint64(AClip.left() + I - ADest.X) * 2 + 1;
        const int TX = ASource.X + int(Offset * ASource.Width / (2 * qint64(ADest.Width)));
        Cols[std::size_t(I)] = Mirror ? Turned.width() - 1 - TX : TX;
    }
    for (int I = 0; I < AClip.height(); ++I) {
        const qint64 Offset = qint64(AClip.top() + I - ADest.Y) * 2 + 1;
        Rows[std::size_t(I)] = ASource.Y + int(Offset * ASource.Height / (2 * qint64(ADest.Height)));
    }
    // Back from the turned picture to the frame: columns feed X or Y of the frame as the turn says.
    for (int& C : Cols)
        C = Quarters == 0 ? C : Quarters == 1 ? AHeight - 1 - C : Quarters == 2 ? AWidth - 1 - C : C;
    for (int& R : Rows)
        R = Quarters == 0 ? R : Quarters == 1 ? R : Quarters == 2 ? AHeight - 1 - R : AWidth - 1 - R;
    const bool Odd = Quarters & 1;
    const std::ptrdiff_t Stride = ATarget.bytesPerLine() / 4;
    std::uint32_t* const First = reinterpret_cast<std::uint32_t*>(ATarget.bits()) + AClip.top() * Stride + AClip.left();
    if (!Odd) {
        for (int Y = 0; Y < AClip.height(); ++Y) {
            std::uint32_t* Line = First + std::ptrdiff_t(Y) * Stride;
            const int R = Rows[std::size_t(Y)];
            // Enlarged pictures repeat rows and pixels: copied, not fetched again.
            if (Y > 0 && R == Rows[std::size_t(Y) - 1]) {
                std::memcpy(Line, Line - Stride, std::size_t(AClip.width()) * 4);
                continue;
            }
            int Last = -1;
            std::uint32_t Pixel = 0;
            for (int X = 0; X < AClip.width(); ++X) {
                const int C = Cols[std::size_t(X)];
                if (C != Last) {
                    Pixel = AFetch(C, R);
                    Last = C;
                }
                Line[X] = Pixel;
            }
        }
        return;
    }
    // A quarter turn: a destination column is a frame row. Tiles small enough for the first-level cache are
    // filled column by column, so the frame is read along its rows.
    constexpr int Tile = 64;
    for (int Y0 = 0; Y0 < AClip.height(); Y0 += Tile) {
        const int Y1 = std::min(AClip.height(), Y0 + Tile);
        for (int X0 = 0; X0 < AClip.width(); X0 += Tile) {
            const int X1 = std::min(AClip.width(), X0 + Tile);
            for (int X = X0; X < X1; ++X) {
                const int C = Cols[std::size_t(X)];
                std::uint32_t* Column = First + std::ptrdiff_t(Y0) * Stride + X;
                if (X > X0 && C == Cols[std::size_t(X) - 1]) {
                    for (int Y = Y0; Y < Y1; ++Y, Column += Stride)
                        Column[0] = Column[-1];
                    continue;
                }
                int Last = -1;
                std::uint32_t Pixel = 0;
                for (int Y = Y0; Y < Y1; ++Y, Column += Stride) {
                    const int R = Rows[std::size_t(Y)];
                    if (R != Last) {
                        Pixel = AFetch(R, C);
                        Last = R;
                    }
                    Column[0] = Pixel;
                }
            }
        }
    }
}

void FillBlack(QImage& ATarget, const QRect& AKeep)
{
    for (int Y = 0; Y < ATarget.height(); ++Y) {
        auto* Line = reinterpret_cast<std::uint32_t*>(ATarget.scanLine(Y));
        if (Y < AKeep.top() || Y > AKeep.bottom() || AKeep.isEmpty()) {
            std::fill(Line, Line + ATarget.width(), 0xFF000000u);
            continue;
        }
        std::fill(Line, Line + AKeep.left(), 0xFF000000u);
        std::fill(Line + AKeep.right() + 1, Line + ATarget.width(), 0xFF000000u);
    }
}

} // namespace

QSize TurnedSize(int AWidth, int AHeight, TGPRotateFlipType AType)
{
    return (AType & 1) ? QSize(AHeight, AWidth) : QSize(AWidth, AHeight);
}

bool FrameComplete(const TCaptureFrame& AFrame)
{
    if (AFrame.Width < 1 || AFrame.Height < 1 || !AFrame.Planes[0])
        return false;
    int Bytes = 0;
    switch (AFrame.PixelFormat) {
    case cpfYUYV:
    case cpfRGB555:
    case cpfRGB565:
        Bytes = 2;
        break;
    case cpfRGB24:
        Bytes = 3;
        break;
    case cpfRGB32:
    case cpfARGB32:
        Bytes = 4;
        break;
    case cpfYUV420P:
    case cpfYUV422P:
    case cpfYUV444P:
        return AFrame.Planes[1] && AFrame.Planes[2] && AFrame.Strides[0] >= AFrame.Width;
    case cpfNone:
        return false;
    }
    const int Packed = AFrame.PixelFormat == cpfYUYV ? (AFrame.Width + 1) / 2 * 4 : AFrame.Width * Bytes;
    return AFrame.Strides[0] >= Packed &&
           AFrame.Size >= std::size_t(AFrame.Strides[0]) * std::size_t(AFrame.Height - 1) + std::size_t(Packed);
}

bool ComposeFrame(const TCaptureFrame& AFrame, TGPRotateFlipType AType, const TGPRect& ASource,
                  const TGPRect& ADest, QImage& ATarget, bool AFillMargins)
{
    if (ATarget.depth() != 32 || !FrameComplete(AFrame))
        return false;
    const QSize Turned = TurnedSize(AFrame.Width, AFrame.Height, AType);
    if (ASource.Width < 1 || ASource.Height < 1 || ASource.X < 0 || ASource.Y < 0 ||
        ASource.X + ASource.Width > Turned.width() || ASource.Y + ASource.Height > Turned.height())
        return false;
    const QRect Clip = ADest.Width > 0 && ADest.Height > 0
                           ? QRect(ADest.X, ADest.Y, ADest.Width, ADest.Height).intersected(ATarget.rect())
                           : QRect();
    if (AFillMargins)
        FillBlack(ATarget, Clip);
    if (Clip.isEmpty())
        return true;
    const int W = AFrame.Width, H = AFrame.Height;
    const std::uint8_t* P = AFrame.Planes[0];
    const int S = AFrame.Strides[0];
    switch (AFrame.PixelFormat) {
    case cpfYUYV:
        Compose(TYuyvFetch{P, S}, W, H, AType, ASource, ADest, Clip, ATarget);
        break;
    case cpfRGB555:
        Compose(TRgb16Fetch<false>{P, S}, W, H, AType, ASource, ADest, Clip, ATarget);
        break;
    case cpfRGB565:
        Compose(TRgb16Fetch<true>{P, S}, W, H, AType, ASource, ADest, Clip, ATarget);
        break;
    case cpfRGB24:
        Compose(TRgb24Fetch{P, S}, W, H, AType, ASource, ADest, Clip, ATarget);
        break;
    case cpfRGB32:
    case cpfARGB32:
        Compose(TRgb32Fetch{P, S}, W, H, AType, ASource, ADest, Clip, ATarget);
        break;
    case cpfYUV420P:
    case cpfYUV422P:
    case cpfYUV444P: {
        const int HShift = AFrame.PixelFormat == cpfYUV444P ? 0 : 1;
        const int VShift = AFrame.PixelFormat == cpfYUV420P ? 1 : 0;
        const std::uint8_t* const* Planes = AFrame.Planes;
        if (AFrame.FullRange)
            Compose(TPlanarFetch<true>{{Planes[0], Planes[1], Planes[2]},
                                       {AFrame.Strides[0], AFrame.Strides[1], AFrame.Strides[2]}, HShift, VShift},
                    W, H, AType, ASource, ADest, Clip, ATarget);
        else
            Compose(TPlanarFetch<false>{{Planes[0], Planes[1], Planes[2]},
                                        {AFrame.Strides[0], AFrame.Strides[1], AFrame.Strides[2]}, HShift, VShift},
                    W, H, AType, ASource, ADest, Clip, ATarget);
        break;
    }
    case cpfNone:
        return false;
    }
    return true;
}
