#pragma once

#include "FFTimeline.h"

#include <QString>

#include <atomic>
#include <deque>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
class TFFOutput;
struct TFFStreamInfo;

// The sound of a task: decodes the captured packets, places the sound on an unbroken timeline that starts
// with the first picture, converts it to the encoder's format and rate and encodes it in the encoder's frame
// size. Sound that comes before the start time is known waits for it. One thread at a time.
class TFFSoundPath {
public:
    // AStartTime is the clock time (microseconds) to start at, or INT64_MIN while unknown; an input without
    // pictures gives it from its first sound (AOwnsStart).
    TFFSoundPath(TFFOutput& AOutput, const TFFStreamInfo& AInput, std::atomic<qint64>& AStartTime,
                 bool AOwnsStart);
    TFFSoundPath(const TFFSoundPath&) = delete;
    TFFSoundPath& operator=(const TFFSoundPath&) = delete;
    ~TFFSoundPath();

    bool Open(QString& AError);
    bool Push(const AVPacket* APacket, QString& AError);
    // Places what still waits, empties the converter and drains the encoder.
    bool Finish(QString& AError);

    const TFFSoundClock& Clock() const { return FClock; }

private:
    bool Receive(QString& AError);
    bool Place(const AVFrame* AFrame, QString& AError);
    bool Convert(const quint8* const* AData, int ACount, QString& AError);
    bool Encode(bool AFlush, QString& AError);

    TFFOutput& FOutput;
    const TFFStreamInfo& FInput;
    std::atomic<qint64>& FStartTime;
    bool FOwnsStart;
    AVCodecContext* FDecoder = nullptr;
    AVCodecContext* FEncoder = nullptr;
    SwrContext* FResampler = nullptr;
    AVAudioFifo* FFifo = nullptr;
    AVFrame* FDecoded = nullptr;
    std::deque<AVFrame*> FWaiting;
    bool FStarted = false;
    qint64 FEncoded = 0;
    TFFSoundClock FClock{1, 0};
};
