/*
 * Test helpers: a gtest printer that shows a picture's size and format and at most its top-left 8
 * x 8 pixels in hex, and FrameOf, which wraps a QImage's own memory as an RGB32 frame with the
 * image's row stride, so the image must outlive the frame.
 */
#pragma once

#include "CaptureTypes.h"

#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>

// Small pictures print as their pixels.
inline void PrintTo(const QImage& AImage, std::ostream* AOut)
{
    *AOut << AImage.width() << "x" << AImage.height() << " format " << AImage.format() << ":";
    for (int Y = 0; Y < std::min(AImage.height(), 8); ++Y) {
        *AOut << "\n ";
        for (int X = 0; X < std::min(AImage.width(), 8); ++X)
            *AOut << " " << std::hex << AImage.pixel(X, Y) << std::dec;
    }
}

// A captured frame that lends the picture's pixels.
inline TCaptureFrame FrameOf(const QImage& APicture)
{
    return PackedFrame(cpfRGB32, APicture.constBits(), std::size_t(APicture.sizeInBytes()), APicture.width(),
                       APicture.height(), int(APicture.bytesPerLine()));
}

