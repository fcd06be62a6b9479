#pragma once

// The input of a recording task: its sources opened and their streams found. The decoding of the streams'
// packets is TFFStreamDecoder's.

#include "FFOptions.h"

#include <QList>
#include <QString>

struct AVCodecParameters;
struct AVDictionary;
struct AVFormatContext;

// A stream of the input: where it is and what it carries.
struct TFFStreamInfo {
    // Index of the source in the input and of the stream in the source; -1 when there is no such stream.
    int Source = -1;
    int Index = -1;
    // Owned by the input; valid also while the input is closed.
    AVCodecParameters* Parameters = nullptr;
    int TimeBaseNum = 0;
    int TimeBaseDen = 1;
    // The picture rate that the source was asked for or found; 0 for sound.
    int FrameRateNum = 0;
    int FrameRateDen = 1;

    bool Valid() const { return Index >= 0; }
};

// The input of a task: the screen and the sound source that "video=N[:audio=M]" names (the screen through
// the format of -f, x11grab when none is given), or one file or device of the format of -f. The options
// are in FFmpeg's command-line syntax: -s, -r, -ar and -ac go to the source of their kind, -sample_fmt
// must be s16 (what the sound inputs deliver), any other option to the first source that has it.
class TFFDecoder {
public:
    TFFDecoder() = default;
    TFFDecoder(const TFFDecoder&) = delete;
    TFFDecoder& operator=(const TFFDecoder&) = delete;
    ~TFFDecoder();

    // Opens the sources; false with AError set. The input stays open until Close.
    bool Open(const QString& AInputName, const QString& AOptions, QString& AError);
    // Opens the sources again with the same options; the streams must have kept their formats.
    bool Reopen(QString& AError);
    void Close();

    // A multi-line description of the opened input, in the manner of FFmpeg's own.
    QString GetFileInfoText() const { return FFileInfoText; }

    int SourceCount() const { return int(FSources.size()); }
    // The source's demuxer while the input is open, else null.
    AVFormatContext* Source(int AIndex) const { return FSources[AIndex].Context; }
    const TFFStreamInfo& Video() const { return FVideo; }
    const TFFStreamInfo& Audio() const { return FAudio; }

private:
    struct TSource {
        QString Format;
        QString Url;
        AVDictionary* Options = nullptr;
        AVFormatContext* Context = nullptr;
    };

    bool Prepare(const QString& AInputName, const QList<TFFOption>& AOptions, QString& AError);
    bool Route(const TFFOption& AOption, int AVideoSource, int AAudioSource, QString& AError);
    bool OpenSources(QString& AError);
    bool FindStreams(QString& AError);
    QString DescribeSources() const;
    void ClearStreams();

    QList<TSource> FSources;
    TFFStreamInfo FVideo;
    TFFStreamInfo FAudio;
    QString FFileInfoText;
};
