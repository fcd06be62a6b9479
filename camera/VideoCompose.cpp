#include "VideoCompose.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Converted a row at a time (FetchRow below).
struct TYuyvFetch {
    const std::uint8_t* P;
    int Stride;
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

// AFetch's pixels AX0 .. AX0 + ACount - 1 of frame row AY into AOut.
template <typename TFetch> void FetchRow(const TFetch& AFetch, int AY, int AX0, int ACount, std::uint32_t* AOut)
{
    for (int I = 0; I < ACount; ++I)
        AOut[I] = AFetch(AX0 + I, AY);
}

// The same sums as the tables, by arithmetic so that whole pairs convert in vector registers.
inline std::uint32_t Clip8(int AValue)
{
    return std::uint32_t(std::clamp(AValue >> 8, 0, 255));
}

// The clones' resolver runs while the program is loaded, before ThreadSanitizer has started, and
// crashes there: a TSan build keeps one plain copy.
#if defined(__SANITIZE_THREAD__)
#define VELORA_ROW_CLONES
#else
#define VELORA_ROW_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif

// Whole pixel pairs from the pair holding AX0 on; AOut gets the pixels from AX0 & ~1. Built three times:
// the processor picks the widest vectors it has (AVX-512, AVX2 or the baseline).
VELORA_ROW_CLONES void FetchRow(const TYuyvFetch& AFetch, int AY, int AX0, int ACount, std::uint32_t* AOut)
{
    const int First = AX0 >> 1, Pairs = ((AX0 + ACount + 1) >> 1) - First;
    const std::uint8_t* Q = AFetch.P + std::ptrdiff_t(AY) * AFetch.Stride + First * 4;
    for (int I = 0; I < Pairs; ++I, Q += 4) {
        const int U = Q[1] - 128, V = Q[3] - 128;
        const int RV = 409 * V, GUV = -100 * U - 208 * V, BU = 516 * U;
        const int C0 = (Q[0] - 16) * 298 + 128, C1 = (Q[2] - 16) * 298 + 128;
        AOut[2 * I] = 0xFF000000u | Clip8(C0 + RV) << 16 | Clip8(C0 + GUV) << 8 | Clip8(C0 + BU);
        AOut[2 * I + 1] = 0xFF000000u | Clip8(C1 + RV) << 16 | Clip8(C1 + GUV) << 8 | Clip8(C1 + BU);
    }
}

// Where a frame row's span starts in FetchRow's output.
template <typename TFetch> int SpanStart(int AX0)
{
    return AX0;
}
template <> int SpanStart<TYuyvFetch>(int AX0)
{
    return AX0 & ~1;
}

// Destination columns composed together after a quarter turn: 32 pixels of 32 bits, two cache lines, so that
// the walk down the columns visits each page of the back buffer half as often.
constexpr int Band = 32;

// ALines' first ASize pixels (a multiple of 4) turned into ATile: pixel R of line I goes to ATile[R * Band + I].
void TransposeBand(const std::uint32_t* const* ALines, std::size_t ASize, std::uint32_t* ATile)
{
#if defined(__SSE2__)
    for (std::size_t R = 0; R < ASize; R += 4) {
        std::uint32_t* To = ATile + R * Band;
        for (int I = 0; I < Band; I += 4) {
            const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ALines[I] + R));
            const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ALines[I + 1] + R));
            const __m128i C = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ALines[I + 2] + R));
            const __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ALines[I + 3] + R));
            const __m128i AB0 = _mm_unpacklo_epi32(A, B), AB1 = _mm_unpackhi_epi32(A, B);
            const __m128i CD0 = _mm_unpacklo_epi32(C, D), CD1 = _mm_unpackhi_epi32(C, D);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(To + I), _mm_unpacklo_epi64(AB0, CD0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(To + Band + I), _mm_unpackhi_epi64(AB0, CD0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(To + 2 * Band + I), _mm_unpacklo_epi64(AB1, CD1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(To + 3 * Band + I), _mm_unpackhi_epi64(AB1, CD1));
        }
    }
#else
    for (std::size_t R = 0; R < ASize; ++R)
        for (int I = 0; I < Band; ++I)
            ATile[R * Band + I] = ALines[I][R];
#endif
}

// For each destination pixel, the frame pixel it shows (nearest neighbour). Each frame row's shown span is
// converted once into a line of 32-bit pixels, which the destination then picks from.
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
    // The frame X coordinates run along the destination's rows, or along its columns after a quarter turn;
    // either way they are monotonic, so a span is their first and last.
    const std::vector<int>& Along = Odd ? Rows : Cols;
    std::vector<std::uint32_t> Span(std::size_t(std::abs(Along.back() - Along.front())) + 3);
    if (!Odd) {
        const int Low = std::min(Cols.front(), Cols.back()), Count = std::abs(Cols.back() - Cols.front()) + 1;
        const std::uint32_t* Line0 = Span.data();
        const int Start = SpanStart<TFetch>(Low);
        for (int Y = 0; Y < AClip.height(); ++Y) {
            std::uint32_t* Line = First + std::ptrdiff_t(Y) * Stride;
            const int R = Rows[std::size_t(Y)];
            // Enlarged pictures repeat rows: copied, not fetched again.
            if (Y > 0 && R == Rows[std::size_t(Y) - 1]) {
                std::memcpy(Line, Line - Stride, std::size_t(AClip.width()) * 4);
                continue;
            }
            FetchRow(AFetch, R, Low, Count, Span.data());
            for (int X = 0; X < AClip.width(); ++X)
                Line[X] = Line0[Cols[std::size_t(X)] - Start];
        }
        return;
    }
    // A quarter turn: a destination column is a frame row. A band of columns has its frame rows converted
    // first and turned into a tile, a frame X's pixels of the band side by side; each destination row of the
    // band is then two cache lines copied from the tile.
    constexpr int Ahead = 64;
    const int Low = std::min(Rows.front(), Rows.back()), Count = std::abs(Rows.back() - Rows.front()) + 1;
    const int Start = SpanStart<TFetch>(Low);
    const std::size_t SpanSize = (Span.size() + 3) & ~std::size_t(3);
    std::vector<std::uint32_t> Spans(SpanSize * Band);
    std::vector<std::uint32_t> Tile(SpanSize * Band);
    const std::uint32_t* Lines[Band];
    for (int X0 = 0; X0 < AClip.width(); X0 += Band) {
        const int N = std::min(Band, AClip.width() - X0);
        for (int I = 0; I < N; ++I) {
            const int X = X0 + I;
            if (I > 0 && Cols[std::size_t(X)] == Cols[std::size_t(X) - 1]) {
                Lines[I] = Lines[I - 1];
                continue;
            }
            FetchRow(AFetch, Cols[std::size_t(X)], Low, Count, Spans.data() + std::size_t(I) * SpanSize);
            Lines[I] = Spans.data() + std::size_t(I) * SpanSize;
        }
        for (int I = N; I < Band; ++I)
            Lines[I] = Lines[N - 1];
        TransposeBand(Lines, SpanSize, Tile.data());
        for (int Y = 0; Y < AClip.height(); ++Y) {
            std::uint32_t* Line = First + std::ptrdiff_t(Y) * Stride + X0;
            // Down a column each row is a band on another page, which no hardware prefetcher foresees:
            // the stores would wait for memory one row at a time.
            if (Y + Ahead < AClip.height()) {
                __builtin_prefetch(Line + Ahead * Stride, 1, 0);
                __builtin_prefetch(Line + Ahead * Stride + 16, 1, 0);
            }
            const std::uint32_t* From = Tile.data() + std::size_t(Rows[std::size_t(Y)] - Start) * Band;
            if (N == Band)
                std::memcpy(Line, From, sizeof(std::uint32_t) * Band);
            else
                std::memcpy(Line, From, sizeof(std::uint32_t) * std::size_t(N));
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
