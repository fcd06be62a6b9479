/*
 * Maps V4L2 four-character pixel codes to what the rest of the capture code needs: menu text, the
 * bit count of a format block, the layout the renderer receives, and a cost rank for choosing
 * among formats. ShowCost is built on RenderedPixelFormat, so a code that gets no layout there is
 * ranked unshowable.
 */
#include "CaptureTypes.h"

#include <linux/videodev2.h>

// The first character is the low byte, matching MakeFourCC: MakeFourCC('Y','U','Y','V') gives back
// "YUYV".
QString FourCCToText(std::uint32_t AFourCC)
{
    QString Text;
    for (int I = 0; I < 4; ++I)
        Text.append(QChar(char((AFourCC >> (8 * I)) & 0xFF)));
    return Text;
}

QString CompressionName(std::uint32_t AFourCC)
{
    switch (AFourCC) {
    case V4L2_PIX_FMT_YUYV:
        return QStringLiteral("YUY2");
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        return QStringLiteral("MJPG");
    // These packed layouts all store blue first in memory, which is the order the "RGB" block name
    // stands for; RGB565 is named "BITFIELDS" instead.
    case V4L2_PIX_FMT_RGB555:
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_ABGR32:
        return QStringLiteral("RGB");
    case V4L2_PIX_FMT_RGB565:
        return QStringLiteral("BITFIELDS");
    default:
        return FourCCToText(AFourCC);
    }
}

int BitCountOf(std::uint32_t AFourCC)
{
    switch (AFourCC) {
    case V4L2_PIX_FMT_GREY:
        return 8;
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_NV21:
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
        return 12;
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YVYU:
    case V4L2_PIX_FMT_RGB555:
    case V4L2_PIX_FMT_RGB565:
        return 16;
    // Compressed codes get the 24 bits of the picture they decode to, not a real per-pixel size.
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_H264:
        return 24;
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_ABGR32:
        return 32;
    default:
        return 0;
    }
}

TCapturePixelFormat RenderedPixelFormat(std::uint32_t AFourCC)
{
    switch (AFourCC) {
    case V4L2_PIX_FMT_YUYV:
        return cpfYUYV;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        return cpfYUV422P;
    case V4L2_PIX_FMT_RGB555:
        return cpfRGB555;
    case V4L2_PIX_FMT_RGB565:
        return cpfRGB565;
    case V4L2_PIX_FMT_BGR24:
        // V4L2's BGR24 keeps blue first in memory, which is the renderer's RGB24 order; V4L2's
        // RGB24 is not listed and so gets cpfNone.
        return cpfRGB24;
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_XBGR32:
        return cpfRGB32;
    case V4L2_PIX_FMT_ABGR32:
        return cpfARGB32;
    default:
        return cpfNone;
    }
}

int ShowCost(std::uint32_t AFourCC)
{
    // Example: YUYV maps to cpfYUYV and costs 0; MJPEG maps to cpfYUV422P and costs 1; an unlisted
    // code maps to cpfNone and gives -1.
    switch (RenderedPixelFormat(AFourCC)) {
    case cpfNone:
        return -1;
    case cpfYUV420P:
    case cpfYUV422P:
    case cpfYUV444P:
        return 1;
    default:
        return 0;
    }
}
