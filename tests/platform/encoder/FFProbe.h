/*
 * Opens a media file with libavformat, takes its first video and first audio stream, decodes every
 * timed packet of them, and returns their properties in a TProbedFile. For each stream a TState
 * pairs the result with its decoder and tracks the earliest start and latest end in microseconds.
 * After the last packet each decoder is flushed and the times are turned into seconds. A file that
 * cannot be opened gives Opened false and neither stream present.
 */
#pragma once

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>

// What a recorded file holds, read with libavformat and libavcodec alone.
struct TProbedStream {
    bool Present = false;
    QString Codec;
    int Width = 0;
    int Height = 0;
    // From avg_frame_rate, or from r_frame_rate when the average's numerator is zero.
    double FrameRate = 0;
    int SampleRate = 0;
    int Channels = 0;
    // Only packets with a pts are counted.
    qint64 Packets = 0;
    // Seconds from the first packet's start to the last packet's end. Packets that show nothing (the sound
    // encoder's priming, which the file's edit list hides) do not count.
    double Start = 0;
    double Duration = 0;
    // Frames that decoded, and packets the decoder refused.
    qint64 Decoded = 0;
    // Counts packets that avcodec_send_packet refused.
    qint64 DecodeErrors = 0;
    // Of the first picture: the mean brightness (luma) of the row a quarter and of the row three quarters
    // down.
    double UpperLuma = 0;
    double LowerLuma = 0;

    // For example Start 0.04 and Duration 3.0 give an end of 3.04 s.
    double End() const { return Start + Duration; }
};

struct TProbedFile {
    bool Opened = false;
    TProbedStream Video;
    TProbedStream Audio;
};

inline TProbedFile ProbeFile(const QString& AFileName)
{
    TProbedFile Result;
    AVFormatContext* Context = nullptr;
    if (avformat_open_input(&Context, AFileName.toUtf8().constData(), nullptr, nullptr) < 0)
        return Result;
    avformat_find_stream_info(Context, nullptr);
    Result.Opened = true;
    struct TState {
        TProbedStream* Stream = nullptr;
        AVCodecContext* Decoder = nullptr;
        int Index = -1;
        // In microseconds; stays AV_NOPTS_VALUE until a packet with a positive length arrives.
        qint64 First = AV_NOPTS_VALUE;
        qint64 End = 0;
    };
    // Index 0 is the video stream, 1 the audio stream.
    TState States[2];
    for (unsigned I = 0; I < Context->nb_streams; ++I) {
        const AVStream* Stream = Context->streams[I];
        const int Kind = Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO   ? 0
                         : Stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? 1
                                                                              : -1;
        // Streams of other kinds, and any stream after the first of its kind, get no state, and
        // their packets are dropped below.
        if (Kind < 0 || States[Kind].Stream)
            continue;
        TProbedStream& Probed = Kind == 0 ? Result.Video : Result.Audio;
        States[Kind].Stream = &Probed;
        States[Kind].Index = int(I);
        Probed.Present = true;
        Probed.Codec = QString::fromUtf8(avcodec_get_name(Stream->codecpar->codec_id));
        Probed.Width = Stream->codecpar->width;
        Probed.Height = Stream->codecpar->height;
        Probed.FrameRate = av_q2d(Stream->avg_frame_rate.num ? Stream->avg_frame_rate : Stream->r_frame_rate);
        Probed.SampleRate = Stream->codecpar->sample_rate;
        Probed.Channels = Stream->codecpar->ch_layout.nb_channels;
        const AVCodec* Codec = avcodec_find_decoder(Stream->codecpar->codec_id);
        States[Kind].Decoder = avcodec_alloc_context3(Codec);
        avcodec_parameters_to_context(States[Kind].Decoder, Stream->codecpar);
        avcodec_open2(States[Kind].Decoder, Codec, nullptr);
    }
    AVPacket* Packet = av_packet_alloc();
    AVFrame* Frame = av_frame_alloc();
    const auto Drain = [&](TState& AState) {
        while (avcodec_receive_frame(AState.Decoder, Frame) >= 0) {
            // The luma is measured only on the first decoded picture; for a 1080-row picture the
            // rows taken are 270 and 810.
            if (AState.Stream == &Result.Video && AState.Stream->Decoded == 0) {
                const auto RowLuma = [&](int ARow) {
                    // The row offset is computed in 64 bits.
                    const uint8_t* Row = Frame->data[0] + qint64(ARow) * Frame->linesize[0];
                    double Sum = 0;
                    for (int X = 0; X < Frame->width; ++X)
                        Sum += Row[X];
                    // A picture of width 0 gives 0 instead of a division by zero.
                    return Frame->width > 0 ? Sum / Frame->width : 0.0;
                };
                AState.Stream->UpperLuma = RowLuma(Frame->height / 4);
                AState.Stream->LowerLuma = RowLuma(Frame->height * 3 / 4);
            }
            ++AState.Stream->Decoded;
        }
    };
    while (av_read_frame(Context, Packet) >= 0) {
        const AVStream* Stream = Context->streams[Packet->stream_index];
        TState* Found = nullptr;
        // Finds the state whose stream index matches the packet; the packet is dropped if there is
        // none.
        for (TState& Each : States) {
            if (Each.Stream && Each.Index == Packet->stream_index)
                Found = &Each;
        }
        if (!Found) {
            av_packet_unref(Packet);
            continue;
        }
        TState& State = *Found;
        if (Packet->pts != AV_NOPTS_VALUE) {
            // Rescaled to microseconds: pts 3 in a time base of 1/25 gives 120000.
            const qint64 Pts = av_rescale_q(Packet->pts, Stream->time_base, {1, 1000000});
            const qint64 End = av_rescale_q(Packet->pts + Packet->duration, Stream->time_base, {1, 1000000});
            // Packets of zero or negative length leave Start and End alone, but are still counted
            // and decoded.
            if (End > Pts) {
                State.First = State.First == AV_NOPTS_VALUE ? Pts : std::min(State.First, Pts);
                State.End = std::max(State.End, End);
            }
            ++State.Stream->Packets;
            // A refused packet counts as an error, and the frames already in the decoder are still
            // drained.
            if (avcodec_send_packet(State.Decoder, Packet) < 0)
                ++State.Stream->DecodeErrors;
            Drain(State);
        }
        av_packet_unref(Packet);
    }
    for (TState& State : States) {
        if (!State.Stream)
            continue;
        // A null packet puts the decoder into draining, so the frames it still holds come out in
        // the next Drain.
        avcodec_send_packet(State.Decoder, nullptr);
        Drain(State);
        // A stream without any timed packet of positive length keeps Start and Duration at 0.
        if (State.First != AV_NOPTS_VALUE) {
            // First 40000 and End 3040000 give Start 0.04 and Duration 3.0.
            State.Stream->Start = State.First / 1e6;
            State.Stream->Duration = (State.End - State.First) / 1e6;
        }
        avcodec_free_context(&State.Decoder);
    }
    av_frame_free(&Frame);
    av_packet_free(&Packet);
    avformat_close_input(&Context);
    return Result;
}
