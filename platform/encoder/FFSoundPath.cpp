/*
 * Carries one input's sound to the output's audio encoder. Decoded frames pass through Take, which
 * holds them until the start time is known. Place then puts them on the sound clock, injecting
 * silence for gaps and cutting overlaps. Convert resamples them into a FIFO, and Encode cuts the
 * FIFO into encoder frames no later than the picture's end. Finish drains every stage in order and
 * pads with silence up to that end. The start time and picture end are atomics shared with the
 * picture's side.
 */
#include "FFSoundPath.h"

#include "FFDecoder.h"
#include "FFError.h"
#include "FFOutput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/samplefmt.h>

#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Beyond this the capture clock and the sample count disagree for real, not through jitter.
constexpr qint64 SoundTolerance = 100000;

} // namespace

TFFSoundPath::TFFSoundPath(TFFOutput& AOutput, const TFFStreamInfo& AInput, std::atomic<qint64>& AStartTime,
                           const std::atomic<qint64>* APictureEnd)
    : FOutput(AOutput), FInput(AInput), FStartTime(AStartTime), FPictureEnd(APictureEnd),
      FDecoder(AInput, "sound"), FEncoder(AOutput.AudioEncoder())
{
}

TFFSoundPath::~TFFSoundPath()
{
    for (AVFrame*& Frame : FWaiting)
        av_frame_free(&Frame);
    swr_free(&FResampler);
    if (FFifo)
        av_audio_fifo_free(FFifo);
}

bool TFFSoundPath::Open(QString& AError)
{
    if (!FDecoder.Open(AError))
        return false;
    AVCodecContext* Decoder = FDecoder.Context();
    // The resampler converts from the decoder's layout, format and rate to the encoder's, so every
    // later stage counts in encoder samples.
    int Result =
        swr_alloc_set_opts2(&FResampler, &FEncoder->ch_layout, FEncoder->sample_fmt, FEncoder->sample_rate,
                            &Decoder->ch_layout, Decoder->sample_fmt, Decoder->sample_rate, 0, nullptr);
    if (Result >= 0)
        Result = swr_init(FResampler);
    if (Result < 0) {
        AError = FDecoder.ErrorText(Result);
        return false;
    }
    FFifo = av_audio_fifo_alloc(FEncoder->sample_fmt, FEncoder->ch_layout.nb_channels, FEncoder->sample_rate);
    // The clock counts in the decoder's sample rate, with a tolerance of 100000 µs, a tenth of a
    // second.
    FClock = TFFSoundClock(Decoder->sample_rate, SoundTolerance);
    return FFifo != nullptr;
}

bool TFFSoundPath::Push(const AVPacket* APacket, QString& AError)
{
    return FDecoder.Push(
        APacket, [&](AVFrame* AFrame) { return Take(AFrame, AError); }, AError);
}

bool TFFSoundPath::Take(AVFrame* AFrame, QString& AError)
{
    // Only an input without pictures takes its start from its own sound: the first frame's
    // timestamp, in microseconds. Otherwise this path only reads FStartTime.
    if (!FPictureEnd && FStartTime == INT64_MIN && AFrame->best_effort_timestamp != AV_NOPTS_VALUE) {
        FStartTime = av_rescale_q(AFrame->best_effort_timestamp, {FInput.TimeBaseNum, FInput.TimeBaseDen},
                                  {1, 1000000});
    }
    if (FStartTime == INT64_MIN) {
        FWaiting.push_back(av_frame_clone(AFrame));
        return true;
    }
    // Waiting frames go first so the sound stays in decoding order. On a failure the rest stay
    // queued, and the destructor frees them.
    while (!FWaiting.empty()) {
        AVFrame* Waiting = FWaiting.front();
        FWaiting.pop_front();
        const bool Placed = Place(Waiting, AError);
        av_frame_free(&Waiting);
        if (!Placed)
            return false;
    }
    return Place(AFrame, AError);
}

bool TFFSoundPath::Place(const AVFrame* AFrame, QString& AError)
{
    // A frame without a timestamp cannot be placed and is dropped.
    if (!AFrame || AFrame->best_effort_timestamp == AV_NOPTS_VALUE)
        return true;
    // The clock starts on the first frame placed rather than in Open, because the start may still
    // be unknown there.
    if (!FStarted) {
        FClock.Start(FStartTime);
        FStarted = true;
    }
    const qint64 Time =
        av_rescale_q(AFrame->best_effort_timestamp, {FInput.TimeBaseNum, FInput.TimeBaseDen}, {1, 1000000});
    const TSoundPlacement Placement = FClock.Place(Time, AFrame->nb_samples);
    // Silence goes into the resampler ahead of the frame to fill a gap.
    if (Placement.Silence > 0 && swr_inject_silence(FResampler, int(Placement.Silence)) < 0) {
        AError = QStringLiteral("Cannot fill a gap in the sound");
        return false;
    }
    // A frame wholly behind the clock is dropped.
    if (Placement.Skip >= AFrame->nb_samples)
        return true;
    // Cutting the front of a packet: the same offset in every plane, or in the one interleaved plane.
    const int Planar = av_sample_fmt_is_planar(AVSampleFormat(AFrame->format));
    // For example, interleaved 16-bit stereo with Skip 100 moves 100 × 2 × 2 = 400 bytes into its
    // one plane; planar, it moves 200 bytes into each channel's plane.
    const int Offset = Placement.Skip * av_get_bytes_per_sample(AVSampleFormat(AFrame->format)) *
                       (Planar ? 1 : AFrame->ch_layout.nb_channels);
    std::vector<const quint8*> Data(Planar ? AFrame->ch_layout.nb_channels : 1);
    for (size_t I = 0; I < Data.size(); ++I)
        Data[I] = AFrame->extended_data[I] + Offset;
    return Convert(Data.data(), AFrame->nb_samples - Placement.Skip, AError);
}

bool TFFSoundPath::Convert(const quint8* const* AData, int ACount, QString& AError)
{
    // Gives an upper bound on the output for ACount input samples plus whatever the resampler
    // holds. With ACount 0, as Finish calls it, this drains the resampler.
    const int Room = swr_get_out_samples(FResampler, ACount);
    quint8** Buffer = nullptr;
    int Result = Room > 0
                     ? av_samples_alloc_array_and_samples(&Buffer, nullptr, FEncoder->ch_layout.nb_channels,
                                                          Room, FEncoder->sample_fmt, 0)
                     : 0;
    if (Result >= 0 && Room > 0)
        Result = swr_convert(FResampler, Buffer, Room, const_cast<const uint8_t**>(AData), ACount);
    if (Result > 0)
        Result = av_audio_fifo_write(FFifo, reinterpret_cast<void**>(Buffer), Result);
    // All samples sit in one block at Buffer[0], which must be freed before the pointer array.
    if (Buffer)
        av_freep(&Buffer[0]);
    av_freep(&Buffer);
    if (Result < 0) {
        AError = QStringLiteral("Cannot convert the sound: %1").arg(FFErrorText(Result));
        return false;
    }
    return Encode(false, AError);
}

qint64 TFFSoundPath::ToEncoderSamples(qint64 ATime) const
{
    // For example, 2000000 µs at 48000 Hz gives 96000 samples.
    return std::llround(double(ATime) * FEncoder->sample_rate / 1e6);
}

bool TFFSoundPath::Encode(bool AFlush, QString& AError)
{
    const bool AnySize = FEncoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    const bool SmallLast = FEncoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    // An encoder that reports no frame size is fed 1024 samples at a time.
    const int FrameSize = FEncoder->frame_size > 0 ? FEncoder->frame_size : 1024;
    // Sound is encoded only up to the picture placed so far; the rest stays in the FIFO.
    const qint64 Limit = FPictureEnd ? ToEncoderSamples(*FPictureEnd) : INT64_MAX;
    for (;;) {
        const int Count = int(std::min<qint64>({FrameSize, av_audio_fifo_size(FFifo), Limit - FEncoded}));
        // Outside a flush only whole frames go out: with FrameSize 1024, 476 queued samples wait
        // for more.
        if (Count <= 0 || (Count < FrameSize && !AFlush))
            break;
        AVFrame* Frame = av_frame_alloc();
        Frame->format = FEncoder->sample_fmt;
        Frame->sample_rate = FEncoder->sample_rate;
        // A short last frame that the codec takes neither as variable nor as a small last frame is
        // padded to FrameSize: the buffer is silenced first, then Count samples are read over its
        // start.
        Frame->nb_samples = Count < FrameSize && !AnySize && !SmallLast ? FrameSize : Count;
        av_channel_layout_copy(&Frame->ch_layout, &FEncoder->ch_layout);
        bool Done = av_frame_get_buffer(Frame, 0) >= 0;
        if (Done) {
            av_samples_set_silence(Frame->extended_data, 0, Frame->nb_samples, Frame->ch_layout.nb_channels,
                                   FEncoder->sample_fmt);
            av_audio_fifo_read(FFifo, reinterpret_cast<void**>(Frame->extended_data), Count);
            // pts counts encoder samples from zero, padding included.
            Frame->pts = FEncoded;
            FEncoded += Frame->nb_samples;
            Done = FOutput.Encode(FEncoder, Frame, AError);
        } else {
            AError = QStringLiteral("Out of memory for the sound");
        }
        av_frame_free(&Frame);
        if (!Done)
            return false;
    }
    return true;
}

bool TFFSoundPath::Finish(QString& AError)
{
    // A null packet drains the decoder, and its last frames still pass through Take.
    if (!Push(nullptr, AError))
        return false;
    // Sound still waiting never saw a start: the input had no picture in the end.
    if (FStartTime != INT64_MIN) {
        while (!FWaiting.empty()) {
            AVFrame* Waiting = FWaiting.front();
            FWaiting.pop_front();
            const bool Placed = Place(Waiting, AError);
            av_frame_free(&Waiting);
            if (!Placed)
                return false;
        }
    }
    // Sound beyond the picture's end stays in the queue and goes with it.
    return Convert(nullptr, 0, AError) && FillToPicture(AError) && Encode(true, AError) &&
           FOutput.Encode(FEncoder, nullptr, AError);
}

bool TFFSoundPath::FillToPicture(QString& AError)
{
    // For example, a picture end of 10 s at 48000 Hz is 480000 samples; with 460800 encoded and
    // 3000 queued, 16200 samples of silence are written in one piece.
    qint64 Missing = FPictureEnd ? ToEncoderSamples(*FPictureEnd) - FEncoded - av_audio_fifo_size(FFifo) : 0;
    if (Missing <= 0)
        return true;
    // A second at a time, encoded as it goes: a source that fell silent early may leave a long way to fill.
    const int Channels = FEncoder->ch_layout.nb_channels;
    const int Chunk = FEncoder->sample_rate;
    quint8** Silence = nullptr;
    int Result =
        av_samples_alloc_array_and_samples(&Silence, nullptr, Channels, Chunk, FEncoder->sample_fmt, 0);
    if (Result >= 0)
        av_samples_set_silence(Silence, 0, Chunk, Channels, FEncoder->sample_fmt);
    bool Encoded = true;
    for (; Result >= 0 && Encoded && Missing > 0; Missing -= Chunk) {
        Result = av_audio_fifo_write(FFifo, reinterpret_cast<void**>(Silence),
                                     int(std::min<qint64>(Chunk, Missing)));
        // Whole frames are encoded after each second so the FIFO stays small, and a failed write
        // skips the encode. The short remainder goes out in Finish's flush.
        Encoded = Result < 0 || Encode(false, AError);
    }
    if (Silence)
        av_freep(&Silence[0]);
    av_freep(&Silence);
    if (Result < 0)
        AError = QStringLiteral("Cannot fill the sound up to the picture's end: %1").arg(FFErrorText(Result));
    return Result >= 0 && Encoded;
}
