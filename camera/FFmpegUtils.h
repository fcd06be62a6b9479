#pragma once

#include <cstdint>

// YUYV 4:2:2 (Width x Height) to BGR24 with swscale's bilinear filter. Rows may be padded: the strides are
// the bytes from one row's start to the next (0: packed, 2 x Width and 3 x Width). The scaler context is
// kept per thread and remade only when the size changes. False without a picture, without buffers, or
// when FFmpeg cannot be loaded.
bool ConvertYuyvToBgr24(const std::uint8_t* ASource, std::uint8_t* ADestination, int AWidth, int AHeight,
                        int ASourceStride = 0, int ADestinationStride = 0);
