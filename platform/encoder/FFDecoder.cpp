/*
 * Turns an input name and FFmpeg-style options into one or more opened libavformat sources and
 * picks the first video and first sound stream among them. Open discards earlier state, Prepare
 * builds the source list and routes each option into a source's dictionary, OpenSources opens each
 * source with a copy of its options, and FindStreams records the chosen streams' parameters. The
 * parameters are kept apart from the demuxers, so Close only closes demuxers, and Reopen can later
 * check the reopened streams against them.
 */
#include "FFDecoder.h"

#include "FFDevices.h"
#include "FFError.h"

#include <QRegularExpression>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace {

// The command-line names that stand for a demuxer option, and the kind of source they go to.
struct TInputAlias {
    const char* Name;
    const char* Option;
    bool Sound;
};
// The flag picks the source Route is given for sound rather than for pictures; for example "-ar
// 48000" becomes sample_rate=48000 on the sound source.
constexpr TInputAlias InputAliases[] = {
    {"s", "video_size", false},
    {"r", "framerate", false},
    {"ar", "sample_rate", true},
    {"ac", "channels", true},
};

bool HasOption(const AVClass* AClass, const char* AName)
{
    // AV_OPT_SEARCH_FAKE_OBJ lets av_opt_find search a class without an instance, through the
    // address of the class pointer.
    return AClass && av_opt_find(&AClass, AName, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
}

void FillStream(TFFStreamInfo& AInfo, int ASource, const AVStream* AStream)
{
    AInfo.Source = ASource;
    AInfo.Index = AStream->index;
    // Allocated once and reused when the stream is filled again; ClearStreams frees it.
    if (!AInfo.Parameters)
        AInfo.Parameters = avcodec_parameters_alloc();
    avcodec_parameters_copy(AInfo.Parameters, AStream->codecpar);
    AInfo.TimeBaseNum = AStream->time_base.num;
    AInfo.TimeBaseDen = AStream->time_base.den;
    // A source that does not know its average rate leaves it 0/0 and the base rate is used; when
    // that too is 0 the denominator is set to 1, so the rate reads 0/1.
    AVRational Rate = AStream->avg_frame_rate.num ? AStream->avg_frame_rate : AStream->r_frame_rate;
    AInfo.FrameRateNum = Rate.num;
    AInfo.FrameRateDen = Rate.num ? Rate.den : 1;
}

bool SameFormat(const AVCodecParameters* A, const AVCodecParameters* B)
{
    // Only codec, pixel or sample format, size, sample rate and channel count count as the format;
    // bit rate or extradata may differ.
    return A->codec_type == B->codec_type && A->codec_id == B->codec_id && A->format == B->format &&
           A->width == B->width && A->height == B->height && A->sample_rate == B->sample_rate &&
           A->ch_layout.nb_channels == B->ch_layout.nb_channels;
}

QString DescribeStream(const AVStream* AStream)
{
    // avcodec_string needs a codec context, so a temporary one is filled from the stream's
    // parameters; if that fails the text stays empty.
    AVCodecContext* Context = avcodec_alloc_context3(nullptr);
    char Text[512] = {};
    if (Context && avcodec_parameters_to_context(Context, AStream->codecpar) >= 0)
        avcodec_string(Text, sizeof Text, Context, 0);
    avcodec_free_context(&Context);
    QString Result = QString::fromUtf8(Text);
    // The rate is printed with four significant digits, for example 30000/1001 as "29.97 fps".
    if (AStream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && AStream->avg_frame_rate.num)
        Result += QStringLiteral(", %1 fps").arg(av_q2d(AStream->avg_frame_rate), 0, 'g', 4);
    return Result;
}

} // namespace

TFFDecoder::~TFFDecoder()
{
    // Close only closes the demuxers; the option dictionaries and stream parameters are freed
    // here.
    Close();
    for (TSource& Source : FSources)
        av_dict_free(&Source.Options);
    ClearStreams();
}

void TFFDecoder::ClearStreams()
{
    avcodec_parameters_free(&FVideo.Parameters);
    avcodec_parameters_free(&FAudio.Parameters);
    FVideo = {};
    FAudio = {};
}

bool TFFDecoder::Open(const QString& AInputName, const QString& AOptions, QString& AError)
{
    // Open may be called again on the same object; every source, option and stream of the earlier
    // input is dropped first.
    Close();
    for (TSource& Source : FSources)
        av_dict_free(&Source.Options);
    FSources.clear();
    ClearStreams();
    FFileInfoText.clear();
    // Device formats such as x11grab or pulse are unknown to av_find_input_format until
    // libavdevice is registered.
    RegisterFFDevices();
    QList<TFFOption> Options;
    // Nothing is opened before OpenSources, so these failures need no Close; a partly built source
    // list stays until the next Open or the destructor.
    if (!ParseFFOptions(AOptions, Options, AError) || !Prepare(AInputName, Options, AError))
        return false;
    // OpenSources may have opened some sources before failing; Close closes those.
    if (!OpenSources(AError) || !FindStreams(AError)) {
        Close();
        return false;
    }
    FFileInfoText = DescribeSources();
    return true;
}

bool TFFDecoder::Prepare(const QString& AInputName, const QList<TFFOption>& AOptions, QString& AError)
{
    QString Format;
    // Every -f sets the same string, so the last one wins.
    for (const TFFOption& Option : AOptions) {
        if (Option.Name == u"f")
            Format = Option.Value;
    }
    // For example "video=0:audio=1" asks for screen 0 and sound input 1, and "video=0:audio=-1"
    // for the default sound source; the audio part is optional.
    static const QRegularExpression DeviceName(QStringLiteral("^video=(\\d+)(?::audio=(-?\\d+))?$"));
    const QRegularExpressionMatch Match = DeviceName.match(AInputName);
    int VideoSource = 0;
    int AudioSource = 0;
    if (Match.hasMatch()) {
        // Only the display's screen 0 is a capture device here, whatever number the name asks for.
        const QString Display = qEnvironmentVariable("DISPLAY");
        if (Match.captured(1).toInt() != 0 || Display.isEmpty()) {
            AError =
                QStringLiteral("No screen '%1' to capture on display '%2'").arg(Match.captured(1), Display);
            return false;
        }
        // The screen is source 0, opened at the display named by DISPLAY.
        FSources << TSource{Format.isEmpty() ? QStringLiteral("x11grab") : Format, Display};
        if (Match.hasCaptured(2)) {
            TSoundSource Sound;
            if (!FindSoundSource(Match.captured(2).toInt(), Sound)) {
                AError = QStringLiteral("No sound input 'audio=%1'").arg(Match.captured(2));
                return false;
            }
            FSources << TSource{Sound.Format, Sound.Device};
            // The sound source is the second entry; without one both indices stay 0, so the sound
            // aliases go to the single source.
            AudioSource = 1;
        }
    } else {
        FSources << TSource{Format, AInputName};
    }
    for (const TFFOption& Option : AOptions) {
        // -f was taken above; every other option must find a source, or Open fails.
        if (Option.Name != u"f" && !Route(Option, VideoSource, AudioSource, AError))
            return false;
    }
    return true;
}

bool TFFDecoder::Route(const TFFOption& AOption, int AVideoSource, int AAudioSource, QString& AError)
{
    // Input options apply to a whole source, so an option naming a stream fails.
    if (!AOption.Stream.isNull()) {
        AError = QStringLiteral("Option '%1' names a stream, which input options cannot").arg(AOption.Key);
        return false;
    }
    if (AOption.Name == u"sample_fmt") {
        // s16 is accepted but not stored, since the sound inputs already deliver it.
        if (AOption.Value == u"s16")
            return true;
        AError = QStringLiteral("Sample format '%1' not supported: the sound inputs capture s16")
                     .arg(AOption.Value);
        return false;
    }
    const QByteArray Value = AOption.Value.toUtf8();
    for (const TInputAlias& Alias : InputAliases) {
        if (AOption.Name == QLatin1String(Alias.Name)) {
            av_dict_set(&FSources[Alias.Sound ? AAudioSource : AVideoSource].Options, Alias.Option,
                        Value.constData(), 0);
            return true;
        }
    }
    const QByteArray Name = AOption.Name.toUtf8();
    // The generic libavformat class is checked for each source, so an option it knows always lands
    // on source 0; a demuxer's own option goes to the first source whose demuxer has it. A source
    // with an empty format has no demuxer to check.
    for (TSource& Source : FSources) {
        const AVInputFormat* Format = av_find_input_format(Source.Format.toUtf8().constData());
        if ((Format && HasOption(Format->priv_class, Name.constData())) ||
            HasOption(avformat_get_class(), Name.constData())) {
            av_dict_set(&Source.Options, Name.constData(), Value.constData(), 0);
            return true;
        }
    }
    AError = QStringLiteral("Unrecognized option '%1'").arg(AOption.Key);
    return false;
}

bool TFFDecoder::OpenSources(QString& AError)
{
    for (TSource& Source : FSources) {
        const QByteArray FormatName = Source.Format.toUtf8();
        const AVInputFormat* Format = nullptr;
        if (!Source.Format.isEmpty() && !(Format = av_find_input_format(FormatName.constData()))) {
            AError = QStringLiteral("Unknown input format: '%1'").arg(Source.Format);
            return false;
        }
        AVDictionary* Options = nullptr;
        // avformat_open_input removes the entries it uses and leaves the rest, so it gets a copy:
        // Source.Options stays whole for Reopen, and what remains afterwards is what no one
        // recognized.
        av_dict_copy(&Options, Source.Options, 0);
        int Result = avformat_open_input(&Source.Context, Source.Url.toUtf8().constData(), Format, &Options);
        // An empty key with AV_DICT_IGNORE_SUFFIX matches any entry, so this fetches the first
        // leftover option, if any.
        const AVDictionaryEntry* Unused = av_dict_get(Options, "", nullptr, AV_DICT_IGNORE_SUFFIX);
        const QString UnusedName = Unused ? QString::fromUtf8(Unused->key) : QString();
        av_dict_free(&Options);
        if (Result < 0) {
            AError = QStringLiteral("Cannot open input '%1': %2").arg(Source.Url, FFErrorText(Result));
            return false;
        }
        if (!UnusedName.isEmpty()) {
            AError = QStringLiteral("Option '%1' not found").arg(UnusedName);
            return false;
        }
        // Devices state their streams in full when opened; probing would only grab frames for nothing.
        if (!(Source.Context->iformat->flags & AVFMT_NOFILE) &&
            (Result = avformat_find_stream_info(Source.Context, nullptr)) < 0) {
            AError =
                QStringLiteral("Cannot read the streams of '%1': %2").arg(Source.Url, FFErrorText(Result));
            return false;
        }
    }
    return true;
}

bool TFFDecoder::FindStreams(QString& AError)
{
    // Sources are scanned in order and the first stream of each kind wins; with a screen and a
    // sound source, pictures come from source 0 and sound from source 1.
    for (int I = 0; I < FSources.size(); ++I) {
        const AVFormatContext* Context = FSources[I].Context;
        for (unsigned J = 0; J < Context->nb_streams; ++J) {
            const AVStream* Stream = Context->streams[J];
            const AVMediaType Type = Stream->codecpar->codec_type;
            if (Type == AVMEDIA_TYPE_VIDEO && !FVideo.Valid())
                FillStream(FVideo, I, Stream);
            else if (Type == AVMEDIA_TYPE_AUDIO && !FAudio.Valid())
                FillStream(FAudio, I, Stream);
        }
    }
    if (!FVideo.Valid() && !FAudio.Valid()) {
        AError = QStringLiteral("The input has neither pictures nor sound");
        return false;
    }
    return true;
}

bool TFFDecoder::Reopen(QString& AError)
{
    Close();
    if (!OpenSources(AError)) {
        Close();
        return false;
    }
    // Prepare is not run again: the option dictionaries kept from Open are reused, and only the
    // recorded streams are checked.
    for (const TFFStreamInfo* Info : {&FVideo, &FAudio}) {
        if (!Info->Valid())
            continue;
        const AVFormatContext* Context = FSources[Info->Source].Context;
        // The stream count of a reopened source may have shrunk, so the recorded index is
        // bounds-checked before use.
        if (unsigned(Info->Index) >= Context->nb_streams ||
            !SameFormat(Context->streams[Info->Index]->codecpar, Info->Parameters)) {
            AError = QStringLiteral("The input '%1' changed its format").arg(FSources[Info->Source].Url);
            Close();
            return false;
        }
    }
    return true;
}

void TFFDecoder::Close()
{
    // avformat_close_input sets Context to null, so a second Close does nothing and Source then
    // returns null.
    for (TSource& Source : FSources)
        avformat_close_input(&Source.Context);
}

QString TFFDecoder::DescribeSources() const
{
    // For example "Input #0, x11grab, from ':0':" followed by one "  Stream #0:0: ..." line for
    // each stream.
    QStringList Lines;
    for (int I = 0; I < FSources.size(); ++I) {
        const AVFormatContext* Context = FSources[I].Context;
        Lines << QStringLiteral("Input #%1, %2, from '%3':")
                     .arg(I)
                     .arg(QString::fromUtf8(Context->iformat->name), FSources[I].Url);
        for (unsigned J = 0; J < Context->nb_streams; ++J)
            Lines << QStringLiteral("  Stream #%1:%2: %3")
                         .arg(I)
                         .arg(J)
                         .arg(DescribeStream(Context->streams[J]));
    }
    return Lines.join(u'\n');
}
