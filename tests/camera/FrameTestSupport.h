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
    TCaptureFrame Frame;
    Frame.PixelFormat = cpfRGB32;
    Frame.Width = APicture.width();
    Frame.Height = APicture.height();
    Frame.Planes[0] = APicture.constBits();
    Frame.Strides[0] = int(APicture.bytesPerLine());
    Frame.Size = std::size_t(APicture.sizeInBytes());
    return Frame;
}

// A YUYV frame that lends ASize bytes from ABytes, rows AStride bytes apart.
inline TCaptureFrame YuyvFrameOf(const std::uint8_t* ABytes, std::size_t ASize, int AWidth, int AHeight,
                                 int AStride)
{
    TCaptureFrame Frame;
    Frame.PixelFormat = cpfYUYV;
    Frame.Width = AWidth;
    Frame.Height = AHeight;
    Frame.Planes[0] = ABytes;
    Frame.Strides[0] = AStride;
    Frame.Size = ASize;
    return Frame;
}
