/*
 * Wraps one FFmpeg decoder for a single input stream. Open builds and opens a context from the
 * stream's parameters and time base, and allocates one reusable frame. Each Push then sends a
 * packet and hands every frame it yields to a callback, emptying the frame after each call. Open
 * must succeed before Push, and the destructor frees whatever Open managed to allocate.
 */
#include "FFStreamDecoder.h"

#include "FFDecoder.h"
#include "FFError.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

TFFStreamDecoder::~TFFStreamDecoder()
{
    avcodec_free_context(&FContext);
    av_frame_free(&FFrame);
}

QString TFFStreamDecoder::ErrorText(int AResult) const
{
    return QStringLiteral("Cannot decode the %1 of the input: %2")
        .arg(QLatin1String(FKind), FFErrorText(AResult));
}

bool TFFStreamDecoder::Open(QString& AError)
{
    const AVCodec* Codec = avcodec_find_decoder(FInput.Parameters->codec_id);
    FContext = Codec ? avcodec_alloc_context3(Codec) : nullptr;
    int Result =
        FContext ? avcodec_parameters_to_context(FContext, FInput.Parameters) : AVERROR_DECODER_NOT_FOUND;
    if (Result >= 0) {
        FContext->pkt_timebase = {FInput.TimeBaseNum, FInput.TimeBaseDen};
        Result = avcodec_open2(FContext, Codec, nullptr);
    }
    if (Result < 0) {
        AError = ErrorText(Result);
        return false;
    }
    FFrame = av_frame_alloc();
    if (!FFrame) {
        AError = ErrorText(AVERROR(ENOMEM));
        return false;
    }
    return true;
}

bool TFFStreamDecoder::Push(const AVPacket* APacket, const std::function<bool(AVFrame*)>& AOnFrame,
                            QString& AError)
{
    int Result = avcodec_send_packet(FContext, APacket);
    // EOF here means the decoder was already flushed; the drain loop below still runs.
    if (Result < 0 && Result != AVERROR_EOF) {
        AError = ErrorText(Result);
        return false;
    }
    while ((Result = avcodec_receive_frame(FContext, FFrame)) >= 0) {
        const bool Taken = AOnFrame(FFrame);
        av_frame_unref(FFrame);
        if (!Taken)
            return false;
    }
    // EAGAIN means the decoder wants more packets, and EOF that a flush has emptied it; neither is
    // a failure.
    if (Result == AVERROR(EAGAIN) || Result == AVERROR_EOF)
        return true;
    AError = ErrorText(Result);
    return false;
}
