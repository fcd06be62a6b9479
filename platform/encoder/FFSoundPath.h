#pragma once

#include "FFStreamDecoder.h"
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
// size. Sound that comes before the start time is known waits for it, and sound ahead of the picture waits
// for the picture, so that at the end it can be cut or filled with silence to end with the picture. One
// thread at a time.
class TFFSoundPath {
public:
    // AStartTime is the clock time (microseconds) to start at, or INT64_MIN while unknown. APictureEnd is
    // the microseconds of picture placed so far; null for an input without pictures, which gives the start
    // from its first sound and ends where its sound ends.
    TFFSoundPath(TFFOutput& AOutput, const TFFStreamInfo& AInput, std::atomic<qint64>& AStartTime,
                 const std::atomic<qint64>* APictureEnd);
    TFFSoundPath(const TFFSoundPath&) = delete;
    TFFSoundPath& operator=(const TFFSoundPath&) = delete;
    ~TFFSoundPath();

    bool Open(QString& AError);
    bool Push(const AVPacket* APacket, QString& AError);
    // Places what still waits, empties the converter, fits the sound to the picture's end and drains the
    // encoder. The picture must have been finished.
    bool Finish(QString& AError);

    const TFFSoundClock& Clock() const { return FClock; }

private:
    bool Take(AVFrame* AFrame, QString& AError);
    bool Place(const AVFrame* AFrame, QString& AError);
    bool Convert(const quint8* const* AData, int ACount, QString& AError);
    bool Encode(bool AFlush, QString& AError);
    bool FillToPicture(QString& AError);
    // The encoder's samples in that many microseconds.
    qint64 ToEncoderSamples(qint64 ATime) const;

    TFFOutput& FOutput;
    const TFFStreamInfo& FInput;
    std::atomic<qint64>& FStartTime;
    const std::atomic<qint64>* FPictureEnd;
    TFFStreamDecoder FDecoder;
    AVCodecContext* FEncoder = nullptr;
    SwrContext* FResampler = nullptr;
    AVAudioFifo* FFifo = nullptr;
    std::deque<AVFrame*> FWaiting;
    bool FStarted = false;
    qint64 FEncoded = 0;
    TFFSoundClock FClock{1, 0};
};
