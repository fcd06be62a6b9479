#pragma once

#include "CaptureTypes.h"

#include <QString>

#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct TFFCodecLibs;

// Motion-JPEG frames to planar YUV with libavcodec. One decoder per stream, used by one thread.
class TMjpegDecoder {
public:
    TMjpegDecoder();
    ~TMjpegDecoder();
    TMjpegDecoder(const TMjpegDecoder&) = delete;
    TMjpegDecoder& operator=(const TMjpegDecoder&) = delete;

    // False when the libraries are missing (Error says why).
    bool IsValid() const { return FContext != nullptr; }
    QString Error() const { return FError; }
    // AFrame points into the decoder's picture until the next call, or, after Hold, until the call after the
    // next Hold. False for a broken or partial frame, or a layout the renderer does not take.
    bool Decode(const std::uint8_t* AData, std::size_t ASize, TCaptureFrame& AFrame);
    // Keeps the picture of the last Decode while the following ones decode into another.
    void Hold();

private:
    const TFFCodecLibs* FLibs = nullptr;
    AVCodecContext* FContext = nullptr;
    AVPacket* FPacket = nullptr;
    // Decoded into the first; the second is the held picture.
    AVFrame* FFrames[2] = {};
    std::vector<std::uint8_t> FBuffer;
    QString FError;
};
