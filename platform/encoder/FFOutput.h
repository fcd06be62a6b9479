#pragma once

#include "FFOptions.h"

#include <QMutex>
#include <QString>

#include <atomic>

struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
class TFFDecoder;

// The libx264 preset when the options name none: the slowest that still keeps up with a full-HD screen at
// 25 frames per second on two cores with room for the capture and the desktop.
extern const char* const DefaultX264Preset;

// The output of a task: the file, its muxer and an encoder for the picture and for the sound of the input.
// The options are in FFmpeg's command-line syntax: -c, -b, -s, -r, -pix_fmt, -ar, -ac and -f as FFmpeg
// reads them, -name:v and -name:a for one encoder, any other option to the muxer and the encoders that
// have it. MP4 is written fragmented (-movflags replaces that), so that a crash leaves a playable file.
class TFFOutput {
public:
    TFFOutput() = default;
    TFFOutput(const TFFOutput&) = delete;
    TFFOutput& operator=(const TFFOutput&) = delete;
    // A file that never got its header is removed.
    ~TFFOutput();

    // Sets up the encoders and the muxer, then creates the file; false with AError set, and no file made.
    bool Open(const QString& AFileName, const QString& AOptions, const TFFDecoder& AInput, QString& AError);
    const QString& FileName() const { return FFileName; }

    // Null when the input has no such stream.
    AVCodecContext* VideoEncoder() const { return FVideoEncoder; }
    AVCodecContext* AudioEncoder() const { return FAudioEncoder; }

    bool WriteHeader(QString& AError);
    // Encodes a frame for one of the encoders, or drains it when AFrame is null, and writes the packets.
    // The two encoders may be fed from two threads at once.
    bool Encode(AVCodecContext* AEncoder, AVFrame* AFrame, QString& AError);
    // Writes the trailer and closes the file.
    bool Finish(QString& AError);
    // Closes the file and removes it: what it holds is of no use.
    void Discard();
    // Bytes in the file so far.
    qint64 Size() const { return FSize; }

private:
    struct TSettings;

    bool CreateEncoders(const TSettings& ASettings, const TFFDecoder& AInput, QString& AError);
    bool RouteOption(const TFFOption& AOption, TSettings& ASettings, QString& AError);
    bool ConfigureVideo(const TSettings& ASettings, const TFFDecoder& AInput, QString& AError);
    bool ConfigureAudio(const TSettings& ASettings, const TFFDecoder& AInput, QString& AError);
    bool StartEncoder(AVCodecContext* AEncoder, AVDictionary** AOptions, AVStream** AStream, QString& AError);
    bool CreateFile(QString& AError);
    void Release();

    QString FFileName;
    AVFormatContext* FContext = nullptr;
    AVCodecContext* FVideoEncoder = nullptr;
    AVCodecContext* FAudioEncoder = nullptr;
    AVStream* FVideoStream = nullptr;
    AVStream* FAudioStream = nullptr;
    AVPacket* FVideoPacket = nullptr;
    AVPacket* FAudioPacket = nullptr;
    AVDictionary* FVideoOptions = nullptr;
    AVDictionary* FAudioOptions = nullptr;
    AVDictionary* FMuxerOptions = nullptr;
    bool FFileCreated = false;
    bool FHeaderWritten = false;
    QMutex FMuxLock;
    std::atomic<qint64> FSize = 0;
};
