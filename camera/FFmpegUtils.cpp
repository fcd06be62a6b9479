#include "FFmpegUtils.h"

#include "VideoCompose.h"

#include <QImage>

#include <cstring>

bool ConvertYuyvToBgr24(const std::uint8_t* ASource, std::uint8_t* ADestination, int AWidth, int AHeight,
                        int ASourceStride, int ADestinationStride)
{
    if (AWidth < 1 || AHeight < 1 || !ASource || !ADestination)
        return false;
    // A packed row holds whole pixel pairs, the last one half shown for an odd width.
    const int SourceStride = ASourceStride > 0 ? ASourceStride : (AWidth + 1) / 2 * 4;
    const TCaptureFrame Frame = PackedFrame(cpfYUYV, ASource, std::size_t(SourceStride) * std::size_t(AHeight),
                                            AWidth, AHeight, SourceStride);
    QImage Rgb(AWidth, AHeight, QImage::Format_RGB32);
    if (!ComposeFrame(Frame, RotateNoneFlipNone, {0, 0, AWidth, AHeight}, {0, 0, AWidth, AHeight}, Rgb))
        return false;
    const QImage Packed = Rgb.convertToFormat(QImage::Format_BGR888);
    const int Stride = ADestinationStride > 0 ? ADestinationStride : 3 * AWidth;
    // Row by row: the destination's padding is not ours to write.
    for (int Y = 0; Y < AHeight; ++Y)
        std::memcpy(ADestination + std::size_t(Y) * std::size_t(Stride), Packed.constScanLine(Y),
                    std::size_t(3 * AWidth));
    return true;
}
