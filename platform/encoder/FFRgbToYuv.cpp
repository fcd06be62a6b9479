/*
 * Converts 32-bit blue-green-red pictures to 8-bit YUV 4:2:0 one row at a time. A row kernel
 * writes each source row's luma, and for each pair of columns an unscaled chroma sum, into a ring
 * of four rows. A chroma kernel then weighs four of those rows 1-3-3-1 into one output chroma row.
 * Each kernel has a scalar form for leftover columns, an SSE2 form for 16 pixels and, on x86, an
 * AVX2 form for 32 that is picked once at run time; each wider form hands its remaining columns to
 * the narrower one. All sums are integers scaled by 2^15 and rounded by adding a half before the
 * shift.
 */
#include "FFRgbToYuv.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Weights of red, green and blue per unit of an 8-bit sample, times 2^15: BT.601 in the limited range.
constexpr int Shift = 15;
constexpr int RY = 8414, GY = 16519, BY = 3208;
constexpr int RU = -4857, GU = -9535, BU = 14392;
constexpr int RV = 14392, GV = -12052, BV = -2341;
// 16 is the limited range's black level, and the added half of 2^15 rounds to nearest. For white
// (255, 255, 255): 28141 × 255 + 524288 + 16384 = 7716627, which shifted by 15 gives 235.
constexpr int LumaAdd = (16 << Shift) + (1 << (Shift - 1));
// A chroma sample sums two columns and weights 1 + 3 + 3 + 1 of rows: 16 times its value.
constexpr int ChromaShift = Shift + 4;
// 128 centres the chroma, again plus a half for rounding. The U weights sum to zero, so any grey
// gives a sum of 0 and (128 × 2^19 + 2^18) >> 19 = 128.
constexpr int ChromaAdd = (128 << ChromaShift) + (1 << (ChromaShift - 1));
// The scaler shortens its chroma filter in pictures of fewer rows; those it converts itself.
constexpr int MinimumHeight = 8;

// Plain form for columns AFrom up to AWidth. AFrom must be even so that the chroma loop starts on
// a column pair. The fourth byte is never read, so BGRA's alpha has no effect. U and V are left as
// unshifted 32-bit sums of two columns, for the chroma step to weigh and scale.
void ScalarRow(const uint8_t* ASource, int AFrom, int AWidth, uint8_t* ALuma, int32_t* AU, int32_t* AV)
{
    for (int X = AFrom; X < AWidth; ++X) {
        const uint8_t* P = ASource + 4 * X;
        ALuma[X] = uint8_t((RY * P[2] + GY * P[1] + BY * P[0] + LumaAdd) >> Shift);
    }
    for (int X = AFrom / 2; X < AWidth / 2; ++X) {
        const uint8_t* P = ASource + 8 * X;
        const int B = P[0] + P[4], G = P[1] + P[5], R = P[2] + P[6];
        AU[X] = RU * R + GU * G + BU * B;
        AV[X] = RV * R + GV * G + BV * B;
    }
}

// The rows are weighted 1-3-3-1 before rounding. The largest magnitude, about 8 × 510 × 14392,
// still fits in 32 bits.
void ScalarChroma(const int32_t* A0, const int32_t* A1, const int32_t* A2, const int32_t* A3, int AFrom,
                  int AWidth, uint8_t* ADest)
{
    for (int X = AFrom; X < AWidth; ++X)
        ADest[X] = uint8_t((A0[X] + 3 * (A1[X] + A2[X]) + A3[X] + ChromaAdd) >> ChromaShift);
}

#if defined(__SSE2__)

// Loads and stores are unaligned because rows and ring slots may start at any address and any
// column.
__m128i Load(const void* AAddress)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(AAddress));
}

void Store(void* AAddress, __m128i AValue)
{
    _mm_storeu_si128(static_cast<__m128i*>(AAddress), AValue);
}

// Of the 32-bit pairs (a, b) in A and then B: the four sums a + b.
__m128i AddPairs(__m128i A, __m128i B)
{
    // Takes the even lanes of A then B, and the odd lanes of A then B, so adding them gives the
    // pair sums in input order.
    const __m128 Even = _mm_shuffle_ps(_mm_castsi128_ps(A), _mm_castsi128_ps(B), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 Odd = _mm_shuffle_ps(_mm_castsi128_ps(A), _mm_castsi128_ps(B), _MM_SHUFFLE(3, 1, 3, 1));
    return _mm_add_epi32(_mm_castps_si128(Even), _mm_castps_si128(Odd));
}

// Sixteen pixels at a time: widened to 16 bits, each pixel's samples multiplied by the weights and added
// pairwise, which leaves two sums per pixel to add.
void Row(const uint8_t* ASource, int AWidth, uint8_t* ALuma, int32_t* AU, int32_t* AV)
{
    const __m128i Zero = _mm_setzero_si128();
    // The weights follow the pixel's byte order (blue, green, red), with 0 for the fourth byte.
    // _mm_madd_epi16 turns a pixel's four 16-bit samples into two 32-bit sums for AddPairs to
    // join.
    const __m128i WY = _mm_setr_epi16(BY, GY, RY, 0, BY, GY, RY, 0);
    const __m128i WU = _mm_setr_epi16(BU, GU, RU, 0, BU, GU, RU, 0);
    const __m128i WV = _mm_setr_epi16(BV, GV, RV, 0, BV, GV, RV, 0);
    const __m128i YAdd = _mm_set1_epi32(LumaAdd);
    int X = 0;
    // Each pass handles 16 pixels (64 source bytes) in two halves of eight. Each half yields eight
    // luma values in two registers and four chroma sums.
    for (; X + 16 <= AWidth; X += 16) {
        __m128i Luma[4];
        for (int Half = 0; Half < 2; ++Half) {
            const int First = X + 8 * Half;
            // A holds pixels First to First + 3 and B the next four. Unpacking against zero widens
            // the bytes to 16 bits, two pixels per register.
            const __m128i A = Load(ASource + 4 * First), B = Load(ASource + 4 * First + 16);
            const __m128i P01 = _mm_unpacklo_epi8(A, Zero), P23 = _mm_unpackhi_epi8(A, Zero);
            const __m128i P45 = _mm_unpacklo_epi8(B, Zero), P67 = _mm_unpackhi_epi8(B, Zero);
            Luma[2 * Half] = _mm_srai_epi32(
                _mm_add_epi32(AddPairs(_mm_madd_epi16(P01, WY), _mm_madd_epi16(P23, WY)), YAdd), Shift);
            Luma[2 * Half + 1] = _mm_srai_epi32(
                _mm_add_epi32(AddPairs(_mm_madd_epi16(P45, WY), _mm_madd_epi16(P67, WY)), YAdd), Shift);
            // Neighbouring pixels summed: 0 + 1 and 2 + 3, then 4 + 5 and 6 + 7.
            const __m128i S0 = _mm_add_epi16(_mm_unpacklo_epi64(P01, P23), _mm_unpackhi_epi64(P01, P23));
            const __m128i S1 = _mm_add_epi16(_mm_unpacklo_epi64(P45, P67), _mm_unpackhi_epi64(P45, P67));
            // The four column-pair sums become chroma columns First / 2 to First / 2 + 3, kept as
            // 32-bit sums.
            Store(AU + First / 2, AddPairs(_mm_madd_epi16(S0, WU), _mm_madd_epi16(S1, WU)));
            Store(AV + First / 2, AddPairs(_mm_madd_epi16(S0, WV), _mm_madd_epi16(S1, WV)));
        }
        // Saturating packs (32 to 16 bits, then 16 to unsigned 8) keep the sixteen luma values in
        // order.
        Store(ALuma + X,
              _mm_packus_epi16(_mm_packs_epi32(Luma[0], Luma[1]), _mm_packs_epi32(Luma[2], Luma[3])));
    }
    // Fewer than 16 columns remain; X is a multiple of 16 and so even, as ScalarRow requires.
    ScalarRow(ASource, X, AWidth, ALuma, AU, AV);
}

void Chroma(const int32_t* A0, const int32_t* A1, const int32_t* A2, const int32_t* A3, int AWidth,
            uint8_t* ADest)
{
    const __m128i Add = _mm_set1_epi32(ChromaAdd);
    // Computes four chroma columns at a time; Inner counts three times by being added to itself
    // twice.
    const auto Four = [&](int AX) {
        const __m128i Inner = _mm_add_epi32(Load(A1 + AX), Load(A2 + AX));
        const __m128i Outer = _mm_add_epi32(_mm_add_epi32(Load(A0 + AX), Load(A3 + AX)), Add);
        return _mm_srai_epi32(_mm_add_epi32(Outer, _mm_add_epi32(Inner, _mm_add_epi32(Inner, Inner))),
                              ChromaShift);
    };
    int X = 0;
    // Sixteen columns per pass: four registers of four values, saturated to bytes.
    for (; X + 16 <= AWidth; X += 16)
        Store(ADest + X, _mm_packus_epi16(_mm_packs_epi32(Four(X), Four(X + 4)),
                                          _mm_packs_epi32(Four(X + 8), Four(X + 12))));
    ScalarChroma(A0, A1, A2, A3, X, AWidth, ADest);
}

#if defined(__x86_64__) || defined(__i386__)
// The same with AVX2, where the processor has it: 32 pixels at a time.
#define VELORA_AVX2 __attribute__((target("avx2")))

VELORA_AVX2 __m256i Load256(const void* AAddress)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(AAddress));
}

VELORA_AVX2 void Store256(void* AAddress, __m256i AValue)
{
    _mm256_storeu_si256(static_cast<__m256i*>(AAddress), AValue);
}

// Same as AddPairs, but the shuffle stays within each 128-bit half, so each half keeps its own
// four sums.
VELORA_AVX2 __m256i AddPairs256(__m256i A, __m256i B)
{
    const __m256 Even =
        _mm256_shuffle_ps(_mm256_castsi256_ps(A), _mm256_castsi256_ps(B), _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 Odd =
        _mm256_shuffle_ps(_mm256_castsi256_ps(A), _mm256_castsi256_ps(B), _MM_SHUFFLE(3, 1, 3, 1));
    return _mm256_add_epi32(_mm256_castps_si256(Even), _mm256_castps_si256(Odd));
}

// Eight 32-bit values from each of four registers as bytes in their order: packing works within each
// 128-bit half, which interleaves the groups of four.
VELORA_AVX2 __m256i PackInOrder(__m256i A, __m256i B, __m256i C, __m256i D)
{
    const __m256i Packed = _mm256_packus_epi16(_mm256_packs_epi32(A, B), _mm256_packs_epi32(C, D));
    return _mm256_permutevar8x32_epi32(Packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

VELORA_AVX2 void RowAvx2(const uint8_t* ASource, int AWidth, uint8_t* ALuma, int32_t* AU, int32_t* AV)
{
    const __m256i Zero = _mm256_setzero_si256();
    const __m256i WY = _mm256_setr_epi16(BY, GY, RY, 0, BY, GY, RY, 0, BY, GY, RY, 0, BY, GY, RY, 0);
    const __m256i WU = _mm256_setr_epi16(BU, GU, RU, 0, BU, GU, RU, 0, BU, GU, RU, 0, BU, GU, RU, 0);
    const __m256i WV = _mm256_setr_epi16(BV, GV, RV, 0, BV, GV, RV, 0, BV, GV, RV, 0, BV, GV, RV, 0);
    const __m256i YAdd = _mm256_set1_epi32(LumaAdd);
    int X = 0;
    // 32 pixels per pass, in two halves of sixteen.
    for (; X + 32 <= AWidth; X += 32) {
        __m256i Luma[4];
        for (int Half = 0; Half < 2; ++Half) {
            const int First = X + 16 * Half;
            // Each 128-bit half holds four pixels: 0-3 and 4-7 of A, 8-11 and 12-15 of B.
            const __m256i A = Load256(ASource + 4 * First), B = Load256(ASource + 4 * First + 32);
            // Unpacking also stays within each 128-bit half. A01 holds pixels 0, 1 and 4, 5, and
            // A23 holds 2, 3 and 6, 7, so AddPairs256 yields pixels 0-3 and then 4-7 in order.
            const __m256i A01 = _mm256_unpacklo_epi8(A, Zero), A23 = _mm256_unpackhi_epi8(A, Zero);
            const __m256i B01 = _mm256_unpacklo_epi8(B, Zero), B23 = _mm256_unpackhi_epi8(B, Zero);
            Luma[2 * Half] = _mm256_srai_epi32(
                _mm256_add_epi32(AddPairs256(_mm256_madd_epi16(A01, WY), _mm256_madd_epi16(A23, WY)), YAdd),
                Shift);
            Luma[2 * Half + 1] = _mm256_srai_epi32(
                _mm256_add_epi32(AddPairs256(_mm256_madd_epi16(B01, WY), _mm256_madd_epi16(B23, WY)), YAdd),
                Shift);
            const __m256i SA =
                _mm256_add_epi16(_mm256_unpacklo_epi64(A01, A23), _mm256_unpackhi_epi64(A01, A23));
            const __m256i SB =
                _mm256_add_epi16(_mm256_unpacklo_epi64(B01, B23), _mm256_unpackhi_epi64(B01, B23));
            // Chroma columns 0 1 4 5 | 2 3 6 7 of the sixteen pixels, put back in order by pairs.
            const __m256i U = AddPairs256(_mm256_madd_epi16(SA, WU), _mm256_madd_epi16(SB, WU));
            const __m256i V = AddPairs256(_mm256_madd_epi16(SA, WV), _mm256_madd_epi16(SB, WV));
            // Moving the 64-bit pairs in the order 0, 2, 1, 3 turns 0 1 4 5 | 2 3 6 7 into 0 to 7.
            Store256(AU + First / 2, _mm256_permute4x64_epi64(U, _MM_SHUFFLE(3, 1, 2, 0)));
            Store256(AV + First / 2, _mm256_permute4x64_epi64(V, _MM_SHUFFLE(3, 1, 2, 0)));
        }
        Store256(ALuma + X, PackInOrder(Luma[0], Luma[1], Luma[2], Luma[3]));
    }
    // The rest, fewer than 32 columns, goes to the SSE2 row with shifted pointers; X / 2 is exact
    // because X is a multiple of 32.
    Row(ASource + 4 * X, AWidth - X, ALuma + X, AU + X / 2, AV + X / 2);
}

// Eight chroma columns weighted 1-3-3-1 and scaled, as Chroma's Four does for four.
VELORA_AVX2 __m256i WeighRows256(const int32_t* A0, const int32_t* A1, const int32_t* A2, const int32_t* A3)
{
    const __m256i Inner = _mm256_add_epi32(Load256(A1), Load256(A2));
    const __m256i Outer =
        _mm256_add_epi32(_mm256_add_epi32(Load256(A0), Load256(A3)), _mm256_set1_epi32(ChromaAdd));
    return _mm256_srai_epi32(_mm256_add_epi32(Outer, _mm256_add_epi32(Inner, _mm256_add_epi32(Inner, Inner))),
                             ChromaShift);
}

VELORA_AVX2 void ChromaAvx2(const int32_t* A0, const int32_t* A1, const int32_t* A2, const int32_t* A3,
                            int AWidth, uint8_t* ADest)
{
    int X = 0;
    // 32 chroma columns per pass in four groups of eight, which PackInOrder puts back in order.
    for (; X + 32 <= AWidth; X += 32) {
        __m256i Eight[4];
        for (int I = 0; I < 4; ++I)
            Eight[I] = WeighRows256(A0 + X + 8 * I, A1 + X + 8 * I, A2 + X + 8 * I, A3 + X + 8 * I);
        Store256(ADest + X, PackInOrder(Eight[0], Eight[1], Eight[2], Eight[3]));
    }
    // Fewer than 32 columns remain; the SSE2 form takes them and passes its own tail on to the
    // scalar form.
    Chroma(A0 + X, A1 + X, A2 + X, A3 + X, AWidth - X, ADest + X);
}

#define VELORA_HAVE_AVX2 1
#endif

#else

// Without SSE2, both kernels are the scalar forms over the whole row.
void Row(const uint8_t* ASource, int AWidth, uint8_t* ALuma, int32_t* AU, int32_t* AV)
{
    ScalarRow(ASource, 0, AWidth, ALuma, AU, AV);
}

void Chroma(const int32_t* A0, const int32_t* A1, const int32_t* A2, const int32_t* A3, int AWidth,
            uint8_t* ADest)
{
    ScalarChroma(A0, A1, A2, A3, 0, AWidth, ADest);
}

#endif

struct TKernels {
    void (*Row)(const uint8_t*, int, uint8_t*, int32_t*, int32_t*);
    void (*Chroma)(const int32_t*, const int32_t*, const int32_t*, const int32_t*, int, uint8_t*);
};

// AVX2 is chosen only where the build targets x86 and the processor reports it; otherwise the
// build's SSE2 or scalar kernels are used. __builtin_cpu_init sets up what __builtin_cpu_supports
// reads.
TKernels Kernels()
{
#if defined(VELORA_HAVE_AVX2)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return {RowAvx2, ChromaAvx2};
#endif
    return {Row, Chroma};
}

} // namespace

// Accepts only blue-green-red with a fourth byte, converting to planar 4:2:0. An odd size would
// leave half a chroma pair.
bool TFFRgbToYuv::Handles(int ASourceFormat, int ADestFormat, int AWidth, int AHeight)
{
    return (ASourceFormat == AV_PIX_FMT_BGR0 || ASourceFormat == AV_PIX_FMT_BGRA) &&
           ADestFormat == AV_PIX_FMT_YUV420P && AWidth > 0 && AWidth % 2 == 0 && AHeight % 2 == 0 &&
           AHeight >= MinimumHeight;
}

void TFFRgbToYuv::Convert(const uint8_t* ASource, int AStride, int AWidth, int AHeight,
                          uint8_t* const ADest[3], const int ADestStride[3])
{
    // Four ring slots, each a U row followed by a V row of ChromaWidth sums, giving 8 ×
    // ChromaWidth values; the buffer is resized on each call to follow the width.
    const int ChromaWidth = AWidth / 2;
    FRows.resize(size_t(8) * ChromaWidth);
    int32_t* U[4];
    int32_t* V[4];
    for (int I = 0; I < 4; ++I) {
        U[I] = FRows.data() + size_t(2 * I) * ChromaWidth;
        V[I] = U[I] + ChromaWidth;
    }
    // Chroma row K is made from source rows 2K - 1 to 2K + 2, the picture's edge rows standing in for rows
    // beyond it; each source row is read once, as it is first needed, for its luma and its chroma.
    static const TKernels Use = Kernels();
    int Read = 0;
    for (int K = 0; K < AHeight / 2; ++K) {
        // The source row range is clamped to the picture: with AHeight 8 and K 3, Last is 7 rather
        // than 8.
        const int Last = std::min(2 * K + 2, AHeight - 1);
        // Row Read lands in slot Read % 4, so row 2K + 2 overwrites row 2K - 2, which no later
        // chroma row needs. Row offsets are computed in ptrdiff_t so that large strides do not
        // overflow int.
        for (; Read <= Last; ++Read)
            Use.Row(ASource + std::ptrdiff_t(Read) * AStride, AWidth,
                    ADest[0] + std::ptrdiff_t(Read) * ADestStride[0], U[Read % 4], V[Read % 4]);
        // For K 0 the rows are 0, 0, 1, 2, with the top row standing in for row -1. For K 1 the
        // slots are 1, 2, 3, 0, holding rows 1 to 4. On the last K, R3 equals R2.
        const int R0 = std::max(2 * K - 1, 0) % 4, R1 = 2 * K % 4, R2 = (2 * K + 1) % 4, R3 = Last % 4;
        Use.Chroma(U[R0], U[R1], U[R2], U[R3], ChromaWidth, ADest[1] + std::ptrdiff_t(K) * ADestStride[1]);
        Use.Chroma(V[R0], V[R1], V[R2], V[R3], ChromaWidth, ADest[2] + std::ptrdiff_t(K) * ADestStride[2]);
    }
}
