#include "FFTask.h"

#include "FFError.h"
#include "FFLogger.h"
#include "FFOutput.h"
#include "FFSoundPath.h"
#include "FFVideoPath.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/time.h>
}

#include <cmath>
#include <thread>
#include <vector>

namespace {

// Captured pictures waiting for the encoder; a full queue holds the reader back, and the source's own clock
// then shows how late it is.
constexpr size_t QueueCapacity = 4;
constexpr qint64 ProgressInterval = 500000;
// How long the picture reader keeps asking a source that has nothing yet for the picture at the stop.
constexpr int FinalPictureTries = 100;
constexpr qint64 RetryInterval = 5000;

} // namespace

std::function<void()> TFFTask::OnBeforePicture;

TFFTask::TFFTask() : FStartTime(INT64_MIN) {}

TFFTask::~TFFTask()
{
    for (AVPacket*& Packet : FQueue)
        av_packet_free(&Packet);
}

bool TFFTask::SetOutput(const QString& AFileName, const QString& AOptions, QString& AError)
{
    auto Output = std::make_unique<TFFOutput>();
    if (!Output->Open(AFileName, AOptions, FInput, AError))
        return false;
    FOutput = std::move(Output);
    return true;
}

void TFFTask::Stop()
{
    std::lock_guard Guard(FLock);
    FStop = true;
    FChanged.notify_all();
}

void TFFTask::Fail(const QString& AError)
{
    std::lock_guard Guard(FLock);
    if (FError.isEmpty())
        FError = AError;
    FStop = true;
    FChanged.notify_all();
}

QString TFFTask::Run(const std::function<void(const TFFTaskProgress&)>& AProgress)
{
    if (!FOutput)
        return {};
    QString Error;
    if (!Prepare(Error)) {
        FInput.Close();
        // Nothing was recorded: the output goes, and with it the file it had made.
        FVideo.reset();
        FSound.reset();
        FOutput.reset();
        return Error;
    }
    FRunStart = av_gettime_relative();
    std::vector<std::thread> Readers;
    FReaders = FInput.SourceCount();
    for (int I = 0; I < FInput.SourceCount(); ++I)
        Readers.emplace_back(&TFFTask::ReadSource, this, I, TFFLogTask::Current());
    Encode(AProgress);
    Stop();
    for (std::thread& Reader : Readers)
        Reader.join();
    FInput.Close();
    // What was captured is written out also after a failure, so the file keeps it.
    if (!Finish(Error))
        Fail(Error);
    DiscardIfEmpty();
    AProgress(Progress());
    // The encoders, their threads and the pictures they hold belong to this run; kept, they would hold
    // hundreds of megabytes until the next recording is set up.
    FVideo.reset();
    FSound.reset();
    FOutput.reset();
    std::lock_guard Guard(FLock);
    return FError;
}

bool TFFTask::Prepare(QString& AError)
{
    if (!FInput.Reopen(AError))
        return false;
    if (FInput.Video().Valid()) {
        FVideo = std::make_unique<TFFVideoPath>(*FOutput, FInput.Video(), FStartTime, FPictureEnd);
        if (!FVideo->Open(AError))
            return false;
    }
    if (FInput.Audio().Valid()) {
        FSound = std::make_unique<TFFSoundPath>(*FOutput, FInput.Audio(), FStartTime,
                                                FVideo ? &FPictureEnd : nullptr);
        if (!FSound->Open(AError))
            return false;
    }
    return FOutput->WriteHeader(AError);
}

void TFFTask::ReadSource(int ASource, int ALogTask)
{
    const TFFLogTask LogTask(ALogTask);
    AVFormatContext* Context = FInput.Source(ASource);
    const TFFStreamInfo& Video = FInput.Video();
    const TFFStreamInfo& Audio = FInput.Audio();
    AVPacket* Packet = av_packet_alloc();
    QString Error;
    // After the stop the picture reader still delivers one picture, the screen at the stop: a recording
    // stopped at once keeps its first picture, and one whose encoder fell behind still runs up to the stop.
    const bool Pictures = ASource == Video.Source;
    bool Final = false;
    int FinalTries = 0;
    while (Packet && !Final && (Pictures || !FStop)) {
        const bool Stopped = FStop;
        const int Result = av_read_frame(Context, Packet);
        if (Result == AVERROR(EAGAIN)) {
            if (Stopped && ++FinalTries > FinalPictureTries)
                break;
            av_usleep(RetryInterval);
            continue;
        }
        if (Result == AVERROR_EOF)
            break;
        if (Result < 0) {
            Fail(QStringLiteral("Cannot read from the input '%1': %2")
                     .arg(QString::fromUtf8(Context->url), FFErrorText(Result)));
            break;
        }
        if (Pictures && Packet->stream_index == Video.Index) {
            Push(av_packet_clone(Packet));
            Final = Stopped;
        } else if (ASource == Audio.Source && Packet->stream_index == Audio.Index &&
                   !FSound->Push(Packet, Error)) {
            Fail(Error);
            break;
        }
        av_packet_unref(Packet);
    }
    av_packet_free(&Packet);
    if (Pictures)
        EndQueue();
    std::lock_guard Guard(FLock);
    --FReaders;
    FChanged.notify_all();
}

void TFFTask::Encode(const std::function<void(const TFFTaskProgress&)>& AProgress)
{
    QString Error;
    qint64 NextReport = FRunStart + ProgressInterval;
    if (!FVideo) {
        std::unique_lock Guard(FLock);
        FChanged.wait(Guard, [this] { return FReaders == 0 || FStop; });
        return;
    }
    while (AVPacket* Packet = Pop()) {
        if (OnBeforePicture)
            OnBeforePicture();
        const bool Pushed = FVideo->Push(Packet, Error);
        av_packet_free(&Packet);
        if (!Pushed) {
            Fail(Error);
            return;
        }
        if (av_gettime_relative() >= NextReport) {
            NextReport += ProgressInterval;
            AProgress(Progress());
        }
    }
}

bool TFFTask::Finish(QString& AError)
{
    bool Done = true;
    if (FVideo) {
        Done = FVideo->Finish(AError);
        av_log(nullptr, AV_LOG_INFO, "frame=%lld dup=%lld drop=%lld\n", FVideo->Clock().NextSlot(),
               FVideo->Clock().Duplicated(), FVideo->Clock().Dropped());
    }
    if (FSound) {
        Done = FSound->Finish(AError) && Done;
        av_log(nullptr, AV_LOG_INFO, "sound samples=%lld cut=%lld filled=%lld\n", FSound->Clock().Position(),
               FSound->Clock().Cut(), FSound->Clock().Filled());
    }
    return FOutput->Finish(AError) && Done;
}

void TFFTask::DiscardIfEmpty()
{
    // No player opens a file without a picture (or, of an input without pictures, without sound).
    const bool Empty = FVideo ? FVideo->Clock().NextSlot() == 0 : !FSound || FSound->Clock().Position() == 0;
    if (!Empty)
        return;
    FOutput->Discard();
    std::lock_guard Guard(FLock);
    if (FError.isEmpty()) {
        FError = FVideo ? QStringLiteral("Nothing was recorded: no picture arrived before the stop")
                        : QStringLiteral("Nothing was recorded: no sound arrived before the stop");
        FNothingRecorded = true;
    }
}

TFFTaskProgress TFFTask::Progress() const
{
    TFFTaskProgress Result;
    Result.CurrentSize = FOutput->Size();
    if (FVideo) {
        Result.FrameNumber = FVideo->Clock().NextSlot();
        Result.CurrentDuration = std::llround(Result.FrameNumber * FVideo->FrameDuration());
        Result.Dropped = FVideo->Clock().Dropped();
        Result.Duplicated = FVideo->Clock().Duplicated();
        const qint64 Elapsed = av_gettime_relative() - FRunStart;
        Result.FPS = Elapsed > 0 ? int(std::llround(Result.FrameNumber * 1e6 / Elapsed)) : 0;
    }
    return Result;
}

void TFFTask::Push(AVPacket* APacket)
{
    std::unique_lock Guard(FLock);
    // Once stopping, the reader no longer waits for room: the pictures it still has go in.
    FChanged.wait(Guard, [this] { return FQueue.size() < QueueCapacity || FStop; });
    FQueue.push_back(APacket);
    FChanged.notify_all();
}

AVPacket* TFFTask::Pop()
{
    std::unique_lock Guard(FLock);
    FChanged.wait(Guard, [this] { return !FQueue.empty() || FQueueEnded; });
    if (FQueue.empty())
        return nullptr;
    AVPacket* Result = FQueue.front();
    FQueue.pop_front();
    FChanged.notify_all();
    return Result;
}

void TFFTask::EndQueue()
{
    std::lock_guard Guard(FLock);
    FQueueEnded = true;
    FChanged.notify_all();
}
