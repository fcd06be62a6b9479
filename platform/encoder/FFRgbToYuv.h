#pragma once

#include <cstdint>
#include <vector>

// Screen pictures (bytes blue, green, red and an unused fourth) to 8-bit YUV 4:2:0 of the same size, with
// the colours and chroma filter of FFmpeg's scaler (BT.601, limited range; chroma the mean of two columns
// and of rows weighted 1-3-3-1): it differs from the scaler's picture by rounding alone, in a fraction of its
// time, as FFmpeg 5.1's scaler reads 32-bit pixels without vector code.
class TFFRgbToYuv {
public:
    // Whether a picture of this FFmpeg pixel format and size converts here to that pixel format: even sizes
    // of at least 8 rows.
    static bool Handles(int ASourceFormat, int ADestFormat, int AWidth, int AHeight);

    // AWidth and AHeight even; the source may have more columns and rows, which are left out.
    void Convert(const uint8_t* ASource, int AStride, int AWidth, int AHeight, uint8_t* const ADest[3],
                 const int ADestStride[3]);

private:
    // Each source row's chroma, two columns summed, of the four rows that one chroma row is made from.
    std::vector<int32_t> FRows;
};
