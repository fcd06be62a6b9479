#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <QString>

// The FFmpeg functions of the camera's MJPEG decoding. The program links nothing of FFmpeg (it takes long to
// map); these are looked up in the libraries at first use, which by then the encoder module has mapped.
struct TFFCodecLibs {
    decltype(&av_frame_alloc) FrameAlloc = nullptr;
    decltype(&av_frame_free) FrameFree = nullptr;
    decltype(&avcodec_find_decoder) FindDecoder = nullptr;
    decltype(&avcodec_alloc_context3) AllocContext = nullptr;
    decltype(&avcodec_open2) Open = nullptr;
    decltype(&avcodec_free_context) FreeCodecContext = nullptr;
    decltype(&av_packet_alloc) PacketAlloc = nullptr;
    decltype(&av_packet_free) PacketFree = nullptr;
    decltype(&avcodec_send_packet) SendPacket = nullptr;
    decltype(&avcodec_receive_frame) ReceiveFrame = nullptr;

    // Loaded once; null when a library or function is missing (LoadError says which).
    static const TFFCodecLibs* Get();
    static QString LoadError();
};
