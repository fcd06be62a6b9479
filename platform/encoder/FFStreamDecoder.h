#pragma once

#include <QString>

#include <functional>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct TFFStreamInfo;

// The decoder of one stream of the input: packets in, each frame they give out to the caller. One thread
// at a time.
class TFFStreamDecoder {
public:
    // AKind names what the stream carries in the errors ("sound", "picture").
    TFFStreamDecoder(const TFFStreamInfo& AInput, const char* AKind) : FInput(AInput), FKind(AKind) {}
    TFFStreamDecoder(const TFFStreamDecoder&) = delete;
    TFFStreamDecoder& operator=(const TFFStreamDecoder&) = delete;
    ~TFFStreamDecoder();

    bool Open(QString& AError);
    // Null until opened.
    AVCodecContext* Context() const { return FContext; }
    // Sends APacket (null: the stream's end) and hands every frame that comes out to AOnFrame, which may
    // take its data (the frame is emptied after). False with AError set when decoding fails, or when
    // AOnFrame returns false (it sets AError then).
    bool Push(const AVPacket* APacket, const std::function<bool(AVFrame*)>& AOnFrame, QString& AError);
    // "Cannot decode the ... of the input", with FFmpeg's text for AResult.
    QString ErrorText(int AResult) const;

private:
    const TFFStreamInfo& FInput;
    const char* FKind;
    AVCodecContext* FContext = nullptr;
    AVFrame* FFrame = nullptr;
};
