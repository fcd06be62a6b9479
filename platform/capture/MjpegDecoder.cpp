/*
 * Decodes one Motion-JPEG buffer at a time through the lazily loaded FFmpeg functions. The
 * constructor opens an MJPEG decoder context, or leaves FContext null with FError set, which makes
 * every Decode fail. Decode copies the input into a padded buffer, sends it as one packet and
 * receives one picture into FFrames[0]. The result is described as a lent TCaptureFrame. Hold
 * swaps the two frames, so the picture just returned survives the next Decode.
 */
#include "MjpegDecoder.h"

#include "FFCodecLibs.h"

#include <climits>
#include <cstring>
#include <utility>

TMjpegDecoder::TMjpegDecoder() : FLibs(TFFCodecLibs::Get())
{
    if (!FLibs) {
        FError = TFFCodecLibs::LoadError();
        return;
    }
    // The codec may be missing even when the libraries load; both that case and an open failure
    // end in the "no MJPEG decoder" error.
    const AVCodec* Codec = FLibs->FindDecoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* Context = Codec ? FLibs->AllocContext(Codec) : nullptr;
    if (!Context || FLibs->Open(Context, Codec, nullptr) < 0) {
        FLibs->FreeCodecContext(&Context);
        FError = QStringLiteral("no MJPEG decoder");
        return;
    }
    FContext = Context;
    FPacket = FLibs->PacketAlloc();
    FFrames[0] = FLibs->FrameAlloc();
    FFrames[1] = FLibs->FrameAlloc();
}

TMjpegDecoder::~TMjpegDecoder()
{
    if (!FLibs)
        return;
    FLibs->FrameFree(&FFrames[0]);
    FLibs->FrameFree(&FFrames[1]);
    FLibs->PacketFree(&FPacket);
    FLibs->FreeCodecContext(&FContext);
}

bool TMjpegDecoder::Decode(const std::uint8_t* AData, std::size_t ASize, TCaptureFrame& AFrame)
{
    AVFrame* const Picture = FFrames[0];
    // The packet size is an int, so larger inputs are refused before the cast.
    if (!FContext || !AData || ASize == 0 || ASize > std::size_t(INT_MAX))
        return false;
    // The bit reader may read a little past the end: the data goes into a zero-padded buffer of ours.
    if (FBuffer.size() < ASize + AV_INPUT_BUFFER_PADDING_SIZE)
        FBuffer.resize(ASize + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(FBuffer.data(), AData, ASize);
    std::memset(FBuffer.data() + ASize, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    // FPacket carries no buffer reference of its own; it points at FBuffer only for the send call
    // and is emptied right after.
    FPacket->data = FBuffer.data();
    FPacket->size = int(ASize);
    const int Sent = FLibs->SendPacket(FContext, FPacket);
    FPacket->data = nullptr;
    FPacket->size = 0;
    // One packet gives one picture: a receive that fails right after the send, including one that
    // asks for more input, counts as a broken frame.
    if (Sent < 0 || FLibs->ReceiveFrame(FContext, Picture) < 0)
        return false;
    switch (Picture->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV420P:
        AFrame.PixelFormat = cpfYUV420P;
        break;
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV422P:
        AFrame.PixelFormat = cpfYUV422P;
        break;
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUV444P:
        AFrame.PixelFormat = cpfYUV444P;
        break;
    default:
        return false;
    }
    // Either the J pixel formats or an explicit JPEG colour range marks full range; anything else
    // is studio range.
    AFrame.FullRange = Picture->format == AV_PIX_FMT_YUVJ420P || Picture->format == AV_PIX_FMT_YUVJ422P ||
                       Picture->format == AV_PIX_FMT_YUVJ444P || Picture->color_range == AVCOL_RANGE_JPEG;
    AFrame.Width = Picture->width;
    AFrame.Height = Picture->height;
    for (int I = 0; I < 3; ++I) {
        AFrame.Planes[I] = Picture->data[I];
        AFrame.Strides[I] = Picture->linesize[I];
    }
    // This covers the luma plane only. For example, a linesize of 1280 with a height of 720 gives
    // 921600.
    AFrame.Size = std::size_t(Picture->linesize[0]) * std::size_t(Picture->height);
    return true;
}

void TMjpegDecoder::Hold()
{
    // The picture held before goes back to the decoder's pool when the next one is received into its frame.
    std::swap(FFrames[0], FFrames[1]);
}
