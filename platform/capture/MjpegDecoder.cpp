#include "MjpegDecoder.h"

#include "FFCodecLibs.h"

#include <climits>
#include <cstring>

TMjpegDecoder::TMjpegDecoder() : FLibs(TFFCodecLibs::Get())
{
    if (!FLibs) {
        FError = TFFCodecLibs::LoadError();
        return;
    }
    const AVCodec* Codec = FLibs->FindDecoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* Context = Codec ? FLibs->AllocContext(Codec) : nullptr;
    if (!Context || FLibs->Open(Context, Codec, nullptr) < 0) {
        FLibs->FreeCodecContext(&Context);
        FError = QStringLiteral("no MJPEG decoder");
        return;
    }
    FContext = Context;
    FPacket = FLibs->PacketAlloc();
    FFrame = FLibs->FrameAlloc();
}

TMjpegDecoder::~TMjpegDecoder()
{
    if (!FLibs)
        return;
    FLibs->FrameFree(&FFrame);
    FLibs->PacketFree(&FPacket);
    FLibs->FreeCodecContext(&FContext);
}

bool TMjpegDecoder::Decode(const std::uint8_t* AData, std::size_t ASize, TCaptureFrame& AFrame)
{
    if (!FContext || !AData || ASize == 0 || ASize > std::size_t(INT_MAX))
        return false;
    // The bit reader may read a little past the end: the data goes into a zero-padded buffer of ours.
    if (FBuffer.size() < ASize + AV_INPUT_BUFFER_PADDING_SIZE)
        FBuffer.resize(ASize + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(FBuffer.data(), AData, ASize);
    std::memset(FBuffer.data() + ASize, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    FPacket->data = FBuffer.data();
    FPacket->size = int(ASize);
    const int Sent = FLibs->SendPacket(FContext, FPacket);
    FPacket->data = nullptr;
    FPacket->size = 0;
    if (Sent < 0 || FLibs->ReceiveFrame(FContext, FFrame) < 0)
        return false;
    switch (FFrame->format) {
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
    AFrame.FullRange = FFrame->format == AV_PIX_FMT_YUVJ420P || FFrame->format == AV_PIX_FMT_YUVJ422P ||
                       FFrame->format == AV_PIX_FMT_YUVJ444P || FFrame->color_range == AVCOL_RANGE_JPEG;
    AFrame.Width = FFrame->width;
    AFrame.Height = FFrame->height;
    for (int I = 0; I < 3; ++I) {
        AFrame.Planes[I] = FFrame->data[I];
        AFrame.Strides[I] = FFrame->linesize[I];
    }
    AFrame.Size = std::size_t(FFrame->linesize[0]) * std::size_t(FFrame->height);
    return true;
}
