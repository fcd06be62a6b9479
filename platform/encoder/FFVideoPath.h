#pragma once

#include "FFRgbToYuv.h"
#include "FFStreamDecoder.h"
#include "FFTimeline.h"

#include <QString>

#include <atomic>

struct AVBufferPool;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
class TFFOutput;
struct TFFStreamInfo;

// The picture of a task: decodes the captured packets, places the frames on the output's constant frame
// rate, converts them to the encoder's size and pixel format and encodes them. One thread at a time.
class TFFVideoPath {
public:
    // AStartTime receives the clock time (microseconds) of the first frame, which the sound starts at;
    // APictureEnd the microseconds of picture placed so far, which the sound is fitted to.
    TFFVideoPath(TFFOutput& AOutput, const TFFStreamInfo& AInput, std::atomic<qint64>& AStartTime,
                 std::atomic<qint64>& APictureEnd);
    TFFVideoPath(const TFFVideoPath&) = delete;
    TFFVideoPath& operator=(const TFFVideoPath&) = delete;
    ~TFFVideoPath();

    bool Open(QString& AError);
    bool Push(const AVPacket* APacket, QString& AError);
    // Decodes what the decoder still holds and drains the encoder.
    bool Finish(QString& AError);

    const TFFFrameClock& Clock() const { return FClock; }
    // Microseconds per output frame.
    double FrameDuration() const { return FFrameDuration; }

private:
    bool Place(AVFrame* AFrame, QString& AError);
    AVFrame* NewFrame();
    // A scaler from pictures of this size and format to the encoder's, made anew when they change.
    bool OpenScaler(int AWidth, int AHeight, int AFormat);
    AVFrame* Convert(const AVFrame* AFrame, QString& AError);

    TFFOutput& FOutput;
    const TFFStreamInfo& FInput;
    std::atomic<qint64>& FStartTime;
    std::atomic<qint64>& FPictureEnd;
    TFFStreamDecoder FDecoder;
    AVCodecContext* FEncoder = nullptr;
    // Screen pictures of the encoder's size; the scaler takes every other kind.
    TFFRgbToYuv FRgbToYuv;
    SwsContext* FScaler = nullptr;
    int FScalerWidth = 0;
    int FScalerHeight = 0;
    int FScalerFormat = -1;
    AVBufferPool* FPool = nullptr;
    // The last frame encoded, whose copies fill skipped slots.
    AVFrame* FLast = nullptr;
    double FFrameDuration = 0;
    TFFFrameClock FClock{1};
};
