/*
 * Turns captured picture packets into encoded frames at the output's constant rate. Push feeds the
 * stream decoder, whose callback Place puts each frame on the frame clock, encodes copies of the
 * previous frame for skipped slots, then converts and encodes the frame itself. Conversion uses
 * the RGB-to-YUV converter when a crop suffices and it handles the formats, and a cached swscale
 * context otherwise; output frames come from one buffer pool. The first frame's time and the
 * picture duration so far go out through shared atomics. Open precedes Push, and Finish flushes
 * both codecs.
 */
#include "FFVideoPath.h"

#include "FFDecoder.h"
#include "FFOutput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>

#include <libswscale/swscale.h>
}

#include <cmath>

namespace {

// Rows aligned for the widest SIMD that swscale and libx264 use.
constexpr int FrameAlign = 64;

} // namespace

TFFVideoPath::TFFVideoPath(TFFOutput& AOutput, const TFFStreamInfo& AInput, std::atomic<qint64>& AStartTime,
                           std::atomic<qint64>& APictureEnd)
    : FOutput(AOutput), FInput(AInput), FStartTime(AStartTime), FPictureEnd(APictureEnd),
      FDecoder(AInput, "picture"), FEncoder(AOutput.VideoEncoder())
{
}

TFFVideoPath::~TFFVideoPath()
{
    sws_freeContext(FScaler);
    av_frame_free(&FLast);
    av_buffer_pool_uninit(&FPool);
}

bool TFFVideoPath::Open(QString& AError)
{
    if (!FDecoder.Open(AError))
        return false;
    // Microseconds per frame from the encoder's time base: 1/30 gives 1e6 * 1 / 30 ≈ 33333.3.
    FFrameDuration = 1e6 * FEncoder->time_base.num / FEncoder->time_base.den;
    FClock = TFFFrameClock(FFrameDuration);
    return true;
}

bool TFFVideoPath::Push(const AVPacket* APacket, QString& AError)
{
    return FDecoder.Push(
        APacket, [&](AVFrame* AFrame) { return Place(AFrame, AError); }, AError);
}

bool TFFVideoPath::Place(AVFrame* AFrame, QString& AError)
{
    // A frame without any timestamp cannot be placed, so it is skipped rather than failing the
    // run.
    if (AFrame->best_effort_timestamp == AV_NOPTS_VALUE)
        return true;
    const qint64 Time =
        av_rescale_q(AFrame->best_effort_timestamp, {FInput.TimeBaseNum, FInput.TimeBaseDen}, {1, 1000000});
    const bool First = !FClock.Started();
    const TFramePlacement Placement = FClock.Place(Time);
    // Only the first frame sets the shared start, which is the clock time of slot 0.
    if (First)
        FStartTime = Time;
    if (!Placement.Keep)
        return true;
    // After slot 2 is taken NextSlot is 3, so at 30 fps the picture end becomes round(3 * 33333.3)
    // = 100000 µs.
    FPictureEnd = std::llround(double(FClock.NextSlot()) * FFrameDuration);
    for (int I = 0; I < Placement.Copies; ++I) {
        AVFrame* Copy = av_frame_clone(FLast);
        if (!Copy) {
            AError = QStringLiteral("Out of memory for a copy of a frame");
            return false;
        }
        // The copies take the slots just before the frame's own: for Slot 7 with 2 copies they get
        // pts 5 and 6.
        Copy->pts = Placement.Slot - Placement.Copies + I;
        const bool Encoded = FOutput.Encode(FEncoder, Copy, AError);
        av_frame_free(&Copy);
        if (!Encoded)
            return false;
    }
    AVFrame* Converted = Convert(AFrame, AError);
    if (!Converted)
        return false;
    Converted->pts = Placement.Slot;
    // FLast owns the newest converted frame so later copies can be cloned from it; the one before
    // is freed.
    av_frame_free(&FLast);
    FLast = Converted;
    return FOutput.Encode(FEncoder, Converted, AError);
}

AVFrame* TFFVideoPath::NewFrame()
{
    // Pictures come back to the pool when the encoder lets go of them: a fresh buffer for every frame would
    // cost the kernel its pages anew each time.
    const AVPixelFormat Format = FEncoder->pix_fmt;
    const int Size = av_image_get_buffer_size(Format, FEncoder->width, FEncoder->height, FrameAlign);
    // The pool is made on first use, sized for one picture at the encoder's size and format with
    // 64-byte aligned rows.
    if (!FPool)
        FPool = av_buffer_pool_init(Size, nullptr);
    AVFrame* Result = av_frame_alloc();
    // On any allocation failure the half-built frame is freed and null returned, which Convert
    // reports as its error.
    if (!FPool || !Result || !(Result->buf[0] = av_buffer_pool_get(FPool))) {
        av_frame_free(&Result);
        return nullptr;
    }
    Result->format = Format;
    Result->width = FEncoder->width;
    Result->height = FEncoder->height;
    // The planes and line sizes point into the single pooled buffer.
    av_image_fill_arrays(Result->data, Result->linesize, Result->buf[0]->data, Format, Result->width,
                         Result->height, FrameAlign);
    return Result;
}

bool TFFVideoPath::OpenScaler(int AWidth, int AHeight, int AFormat)
{
    // The scaler is kept while the input's size and format match the last ones; any change
    // rebuilds it.
    if (FScaler && AWidth == FScalerWidth && AHeight == FScalerHeight && AFormat == FScalerFormat)
        return true;
    sws_freeContext(FScaler);
    FScaler = sws_alloc_context();
    if (!FScaler)
        return false;
    // A full-HD picture converted on one thread takes a good part of a frame's time: on a busy machine that
    // one thread falls behind the screen. The scaler's own slice threads, one per core, share the picture.
    const bool Set = av_opt_set_int(FScaler, "srcw", AWidth, 0) >= 0 &&
                     av_opt_set_int(FScaler, "srch", AHeight, 0) >= 0 &&
                     av_opt_set_int(FScaler, "src_format", AFormat, 0) >= 0 &&
                     av_opt_set_int(FScaler, "dstw", FEncoder->width, 0) >= 0 &&
                     av_opt_set_int(FScaler, "dsth", FEncoder->height, 0) >= 0 &&
                     av_opt_set_int(FScaler, "dst_format", FEncoder->pix_fmt, 0) >= 0 &&
                     av_opt_set_int(FScaler, "sws_flags", SWS_BILINEAR, 0) >= 0 &&
                     av_opt_set_int(FScaler, "threads", 0, 0) >= 0;
    // A failed option or init leaves no scaler, so a later call builds a fresh one instead of
    // reusing a half-set context.
    if (!Set || sws_init_context(FScaler, nullptr, nullptr) < 0) {
        sws_freeContext(FScaler);
        FScaler = nullptr;
        return false;
    }
    FScalerWidth = AWidth;
    FScalerHeight = AHeight;
    FScalerFormat = AFormat;
    return true;
}

AVFrame* TFFVideoPath::Convert(const AVFrame* AFrame, QString& AError)
{
    // A size that was only rounded down to whole chroma samples is cropped, any other scaled.
    const bool Crop = AFrame->width - FEncoder->width >= 0 && AFrame->width - FEncoder->width <= 1 &&
                      AFrame->height - FEncoder->height >= 0 && AFrame->height - FEncoder->height <= 1;
    AVFrame* Result = NewFrame();
    bool Converted = false;
    if (Result && Crop &&
        TFFRgbToYuv::Handles(AFrame->format, FEncoder->pix_fmt, FEncoder->width, FEncoder->height)) {
        // Only the encoder's width and height are read from the source's first plane, which drops
        // the extra row or column.
        FRgbToYuv.Convert(AFrame->data[0], AFrame->linesize[0], FEncoder->width, FEncoder->height,
                          Result->data, Result->linesize);
        Converted = true;
    } else if (Result) {
        // The clone refers to the source's buffers; narrowing its width and height makes the
        // scaler read only the top-left encoder-sized area.
        AVFrame* Source = av_frame_clone(AFrame);
        if (Source && Crop) {
            Source->width = FEncoder->width;
            Source->height = FEncoder->height;
        }
        Converted = Source && OpenScaler(Source->width, Source->height, Source->format) &&
                    sws_scale_frame(FScaler, Result, Source) >= 0;
        av_frame_free(&Source);
    }
    if (!Converted) {
        av_frame_free(&Result);
        AError =
            QStringLiteral("Cannot convert the picture to %1x%2").arg(FEncoder->width).arg(FEncoder->height);
        return nullptr;
    }
    return Result;
}

bool TFFVideoPath::Finish(QString& AError)
{
    // A null packet flushes the decoder, its last frames still going through Place; a null frame
    // then drains the encoder.
    return Push(nullptr, AError) && FOutput.Encode(FEncoder, nullptr, AError);
}
