#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Pixel layouts that reach the renderer. The RGB ones are the Windows bottom-up-free DIB orders (blue first in
// memory); the planar ones come from decoded MJPEG frames, full range (JPEG) or studio range.
enum TCapturePixelFormat {
    cpfNone,
    cpfYUYV,
    cpfRGB555,
    cpfRGB565,
    cpfRGB24,
    cpfRGB32,
    cpfARGB32,
    cpfYUV420P,
    cpfYUV422P,
    cpfYUV444P
};

// One capture format of a device: a pixel format, a size and a frame interval (seconds as a fraction; 0/0
// when the driver gives none).
struct TCaptureFormat {
    std::uint32_t FourCC = 0;
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    std::uint32_t IntervalNum = 0;
    std::uint32_t IntervalDen = 0;
    bool operator==(const TCaptureFormat&) const = default;
};

// A frame as the capture thread hands it over. Its memory stays the sink's to read until the sink's next call
// returns or the stream stops, so that the latest frame can be kept without a copy.
struct TCaptureFrame {
    TCapturePixelFormat PixelFormat = cpfNone;
    bool FullRange = false;
    int Width = 0;
    int Height = 0;
    const std::uint8_t* Planes[3] = {};
    int Strides[3] = {};
    // Bytes of the first plane that the driver filled; a packed frame shorter than Strides[0] x Height is
    // short.
    std::size_t Size = 0;
};

// A frame of one packed plane over ASize bytes at ABytes, rows AStride bytes apart; the bytes are lent.
inline TCaptureFrame PackedFrame(TCapturePixelFormat AFormat, const std::uint8_t* ABytes, std::size_t ASize,
                                 int AWidth, int AHeight, int AStride)
{
    TCaptureFrame Frame;
    Frame.PixelFormat = AFormat;
    Frame.Width = AWidth;
    Frame.Height = AHeight;
    Frame.Planes[0] = ABytes;
    Frame.Strides[0] = AStride;
    Frame.Size = ASize;
    return Frame;
}

// The four-character code as text, and back.
QString FourCCToText(std::uint32_t AFourCC);
constexpr std::uint32_t MakeFourCC(char A, char B, char C, char D)
{
    return std::uint32_t(std::uint8_t(A)) | std::uint32_t(std::uint8_t(B)) << 8 | std::uint32_t(std::uint8_t(C)) << 16 |
           std::uint32_t(std::uint8_t(D)) << 24;
}

// The name a format goes by in the format menu: the compression names of video format blocks ("YUY2",
// "MJPG", "RGB", "BITFIELDS"), else the four characters.
QString CompressionName(std::uint32_t AFourCC);
// Bits per pixel that a video format block would carry for the pixel format; 0 when unknown.
int BitCountOf(std::uint32_t AFourCC);
// The layout in which frames of the pixel format reach the renderer: cpfNone for formats it cannot show;
// MJPEG gives cpfYUV422P (the decoder may report another planar layout per frame).
TCapturePixelFormat RenderedPixelFormat(std::uint32_t AFourCC);
// What showing a frame of the pixel format costs, in ranks: 0 for the layouts the renderer reads as they
// come, 1 for those that must be decoded first; -1 for formats it cannot show.
int ShowCost(std::uint32_t AFourCC);

using TFrameSink = std::function<void(const TCaptureFrame& AFrame)>;

// A video-input device: its formats, streaming on a thread of its own, brightness.
class ICaptureDevice {
public:
    virtual ~ICaptureDevice() = default;

    virtual QString Name() const = 0;
    // ENUM_FMT x FRAMESIZES x FRAMEINTERVALS in the driver's order; empty when it cannot be read.
    virtual std::vector<TCaptureFormat> Formats() = 0;
    // Asks for AFormat, takes what the driver connects, and streams: ASink runs on the capture thread for
    // every complete frame; AOnLost there once when the device goes away. False (with LastError) when the
    // device refuses the format or the stream does not start; nothing runs then.
    virtual bool Start(const TCaptureFormat& AFormat, TFrameSink ASink, std::function<void()> AOnLost) = 0;
    // The format the driver connected at the last Start.
    virtual TCaptureFormat ConnectedFormat() const = 0;
    // Ends the stream and waits for the capture thread; never blocks on anything but that thread.
    virtual void Stop() = 0;
    virtual QString LastError() const = 0;
    // Frames of the running (or last) stream handed to the sink, and frames the device produced that never
    // reached it (gaps in its sequence numbers, frames the driver marked broken or short).
    virtual std::uint64_t DeliveredFrames() const = 0;
    virtual std::uint64_t DroppedFrames() const = 0;

    // Brightness; false when the device has none or it cannot be read or set.
    virtual bool GetBrightnessRange(int& AMin, int& AMax, int& AStep) = 0;
    virtual bool GetBrightness(int& AValue) = 0;
    virtual bool SetBrightness(int AValue) = 0;
};
