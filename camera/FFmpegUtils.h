#pragma once

#include <cstdint>

// The camera's YUYV snapshot conversion: YUYV 4:2:2 (Width x Height) to BGR24 through the frame
// composition's own BT.601 conversion, so that a snapshot has the colours the window showed. Rows may be
// padded: the strides are the bytes from one row's start to the next (0: packed, whole pixel pairs and 3 x Width).
// False without a picture or without buffers.
bool ConvertYuyvToBgr24(const std::uint8_t* ASource, std::uint8_t* ADestination, int AWidth, int AHeight,
                        int ASourceStride = 0, int ADestinationStride = 0);
