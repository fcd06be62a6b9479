/*
 * Builds and drives one output file. Open parses the options, makes the muxer context, creates an
 * encoder for each stream the input has, routes every other option to the muxer or an encoder,
 * opens the encoders and creates the file. WriteHeader, Encode for each frame and Finish then
 * write it, each holding FMuxLock, so calls from more than one thread cannot interleave on the
 * muxer. Release frees everything; it runs at the start of Open, after a failed Open and in the
 * destructor, so an output can be opened again.
 */
#include "FFOutput.h"

#include "FFDecoder.h"
#include "FFError.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

// The x264 preset used when the options name none; faster presets spend less CPU per frame at a
// larger file size.
const char* const DefaultX264Preset = "veryfast";

namespace {

// AV_OPT_SEARCH_FAKE_OBJ lets av_opt_find search a class's options without an allocated object; a
// null class, as for a format or codec without private options, has none.
bool HasOption(const AVClass* AClass, const char* AName)
{
    return AClass && av_opt_find(&AClass, AName, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
}

bool EncoderHasOption(const AVCodecContext* AEncoder, const char* AName)
{
    // Checks the options common to all codecs and the chosen codec's private ones; a null encoder,
    // made for no stream, has none.
    return AEncoder &&
           (HasOption(avcodec_get_class(), AName) || HasOption(AEncoder->codec->priv_class, AName));
}

// Walks an FFmpeg list ended by AEnd; a null list supports nothing.
template <typename T> bool Supports(const T* AList, T AValue, T AEnd)
{
    for (; AList && *AList != AEnd; ++AList) {
        if (*AList == AValue)
            return true;
    }
    return false;
}

} // namespace

// What the options chose beyond the encoders' own options.
struct TFFOutput::TSettings {
    QString VideoCodec;
    QString AudioCodec;
    // Kept as text and parsed only in ConfigureVideo and ConfigureAudio, once the encoders exist.
    QString Size;
    QString Rate;
    QString PixelFormat;
    QString SampleRate;
    QString Channels;
};

TFFOutput::~TFFOutput()
{
    Release();
}

void TFFOutput::Release()
{
    // The I/O is closed before the file is removed, and the file is removed only when no header
    // was written. The free functions accept null, so Release runs on a partly built or already
    // released output.
    if (FContext && FContext->pb)
        avio_closep(&FContext->pb);
    if (FFileCreated && !FHeaderWritten)
        QFile::remove(FFileName);
    FFileCreated = false;
    avformat_free_context(FContext);
    FContext = nullptr;
    avcodec_free_context(&FVideoEncoder);
    avcodec_free_context(&FAudioEncoder);
    av_packet_free(&FVideoPacket);
    av_packet_free(&FAudioPacket);
    av_dict_free(&FVideoOptions);
    av_dict_free(&FAudioOptions);
    av_dict_free(&FMuxerOptions);
    FVideoStream = FAudioStream = nullptr;
}

bool TFFOutput::Open(const QString& AFileName, const QString& AOptions, const TFFDecoder& AInput,
                     QString& AError)
{
    // FHeaderWritten is cleared only after Release, so a file from an earlier open whose header
    // was written is kept.
    Release();
    FFileName = AFileName;
    FHeaderWritten = false;
    FSize = 0;
    QList<TFFOption> Options;
    if (!ParseFFOptions(AOptions, Options, AError))
        return false;
    TSettings Settings;
    QString Format;
    // The first pass takes only the format and the codecs, which must be known before the context
    // and the encoders exist: -c sets both codecs, -c:v only the video one, -c:a only the audio
    // one.
    for (const TFFOption& Option : Options) {
        if (Option.Name == u"f")
            Format = Option.Value;
        else if (Option.Name == u"c" && Option.Stream != u'a')
            Settings.VideoCodec = Option.Value;
        if (Option.Name == u"c" && Option.Stream != u'v')
            Settings.AudioCodec = Option.Value;
    }
    const QByteArray FormatName = Format.toUtf8();
    // Without -f the format is guessed from the file name's extension.
    avformat_alloc_output_context2(&FContext, nullptr, Format.isEmpty() ? nullptr : FormatName.constData(),
                                   AFileName.toUtf8().constData());
    if (!FContext) {
        AError = QStringLiteral("Cannot find an output format for '%1'").arg(AFileName);
        return false;
    }
    // Only muxers with movflags get fragmented output: an empty moov comes first, then fragments
    // of about one second (frag_duration counts microseconds), so the file is readable up to its
    // last written fragment. These are set before the options are routed, so -movflags or
    // -frag_duration in the options replaces them.
    if (HasOption(FContext->oformat->priv_class, "movflags")) {
        av_dict_set(&FMuxerOptions, "movflags", "+frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
        av_dict_set(&FMuxerOptions, "frag_duration", "1000000", 0);
        // A fragment of a still screen is a few kilobytes: without a flush it would wait in the I/O buffer.
        av_dict_set(&FMuxerOptions, "flush_packets", "1", 0);
    }
    bool Done = true;
    // An input with neither stream leaves Done true with no encoders, no file and no error.
    if (AInput.Video().Valid() || AInput.Audio().Valid()) {
        Done = CreateEncoders(Settings, AInput, AError);
        // Options are routed only after the encoders exist, because RouteOption asks each encoder
        // which options it knows.
        for (qsizetype I = 0; Done && I < Options.size(); ++I)
            Done = RouteOption(Options[I], Settings, AError);
        // The encoders are opened before the file is created, so a bad setting fails before
        // anything appears on disk.
        Done = Done && ConfigureVideo(Settings, AInput, AError) && ConfigureAudio(Settings, AInput, AError) &&
               CreateFile(AError);
    }
    if (!Done)
        Release();
    return Done;
}

bool TFFOutput::CreateEncoders(const TSettings& ASettings, const TFFDecoder& AInput, QString& AError)
{
    const auto Create = [&](const QString& AName, AVCodecID ADefault, AVCodecContext** AEncoder) {
        // Every stream is encoded again, so "copy" is refused; an empty name takes the format's
        // default codec for that stream.
        if (AName == u"copy") {
            AError = QStringLiteral("Stream copy is not supported");
            return false;
        }
        const AVCodec* Codec = AName.isEmpty() ? avcodec_find_encoder(ADefault)
                                               : avcodec_find_encoder_by_name(AName.toUtf8().constData());
        if (!Codec) {
            AError = QStringLiteral("Unknown encoder '%1'")
                         .arg(AName.isEmpty() ? QString::fromUtf8(avcodec_get_name(ADefault)) : AName);
            return false;
        }
        *AEncoder = avcodec_alloc_context3(Codec);
        return *AEncoder != nullptr;
    };
    // An encoder is made only for a stream the input has; otherwise FVideoEncoder or FAudioEncoder
    // stays null, which RouteOption and the Configure methods test.
    return (!AInput.Video().Valid() ||
            Create(ASettings.VideoCodec, FContext->oformat->video_codec, &FVideoEncoder)) &&
           (!AInput.Audio().Valid() ||
            Create(ASettings.AudioCodec, FContext->oformat->audio_codec, &FAudioEncoder));
}

bool TFFOutput::RouteOption(const TFFOption& AOption, TSettings& ASettings, QString& AError)
{
    const QString& Name = AOption.Name;
    const QChar Stream = AOption.Stream;
    QString* Setting = nullptr;
    // -f and -c were used up in Open's first pass.
    if (Name == u"f" || Name == u"c")
        return true;
    // An option with the other stream's specifier, such as -s:a, is not taken here and falls
    // through to the lookup below.
    if (Name == u"s" && Stream != u'a')
        Setting = &ASettings.Size;
    else if (Name == u"r" && Stream != u'a')
        Setting = &ASettings.Rate;
    else if (Name == u"pix_fmt" && Stream != u'a')
        Setting = &ASettings.PixelFormat;
    else if (Name == u"ar" && Stream != u'v')
        Setting = &ASettings.SampleRate;
    else if (Name == u"ac" && Stream != u'v')
        Setting = &ASettings.Channels;
    if (Setting) {
        *Setting = AOption.Value;
        return true;
    }
    // As with FFmpeg, an option for a stream that the input does not have is no error.
    if ((Stream == u'v' && !FVideoEncoder) || (Stream == u'a' && !FAudioEncoder))
        return true;
    const QByteArray Key = Name.toUtf8();
    const QByteArray Value = AOption.Value.toUtf8();
    bool Taken = false;
    // One option can go to several places: without a specifier it may land in the muxer and in
    // both encoders, so -b 2M sets the bit rate of video and audio. An option known to none of
    // them is an error.
    if (Stream.isNull() && (HasOption(FContext->oformat->priv_class, Key.constData()) ||
                            HasOption(avformat_get_class(), Key.constData()))) {
        av_dict_set(&FMuxerOptions, Key.constData(), Value.constData(), 0);
        Taken = true;
    }
    if (Stream != u'a' && EncoderHasOption(FVideoEncoder, Key.constData())) {
        av_dict_set(&FVideoOptions, Key.constData(), Value.constData(), 0);
        Taken = true;
    }
    if (Stream != u'v' && EncoderHasOption(FAudioEncoder, Key.constData())) {
        av_dict_set(&FAudioOptions, Key.constData(), Value.constData(), 0);
        Taken = true;
    }
    if (!Taken)
        AError = QStringLiteral("Unrecognized option '%1'").arg(AOption.Key);
    return Taken;
}

bool TFFOutput::ConfigureVideo(const TSettings& ASettings, const TFFDecoder& AInput, QString& AError)
{
    const TFFStreamInfo& Input = AInput.Video();
    if (!Input.Valid())
        return true;
    AVCodecContext* Encoder = FVideoEncoder;
    Encoder->width = Input.Parameters->width;
    Encoder->height = Input.Parameters->height;
    // The input's size is the default; -s replaces it with WxH or one of FFmpeg's size names.
    if (!ASettings.Size.isEmpty() &&
        av_parse_video_size(&Encoder->width, &Encoder->height, ASettings.Size.toUtf8().constData()) < 0) {
        AError = QStringLiteral("Invalid frame size: '%1'").arg(ASettings.Size);
        return false;
    }
    AVRational Rate{Input.FrameRateNum, Input.FrameRateDen};
    // A zero numerator means the input gave no rate, and 25 fps is taken.
    if (!Rate.num)
        Rate = {25, 1};
    if (!ASettings.Rate.isEmpty() && av_parse_video_rate(&Rate, ASettings.Rate.toUtf8().constData()) < 0) {
        AError = QStringLiteral("Invalid frame rate: '%1'").arg(ASettings.Rate);
        return false;
    }
    // Without -pix_fmt, YUV 4:2:0 is used, unless the encoder lists formats and it is not among
    // them; then the encoder's first format is used.
    AVPixelFormat Format = AV_PIX_FMT_YUV420P;
    if (!ASettings.PixelFormat.isEmpty())
        Format = av_get_pix_fmt(ASettings.PixelFormat.toUtf8().constData());
    else if (Encoder->codec->pix_fmts && !Supports(Encoder->codec->pix_fmts, Format, AV_PIX_FMT_NONE))
        Format = Encoder->codec->pix_fmts[0];
    // Only av_get_pix_fmt can give NONE here, for an unknown -pix_fmt name.
    if (Format == AV_PIX_FMT_NONE) {
        AError = QStringLiteral("Unknown pixel format: '%1'").arg(ASettings.PixelFormat);
        return false;
    }
    // Subsampled chroma needs whole chroma samples: odd screen sizes lose their last column or row.
    const AVPixFmtDescriptor* Descriptor = av_pix_fmt_desc_get(Format);
    // Rounds down to a whole chroma step: yuv420p has log2 1 on both axes, so 1365x767 becomes
    // 1364x766; formats without subsampling keep their size.
    Encoder->width &= ~((1 << Descriptor->log2_chroma_w) - 1);
    Encoder->height &= ~((1 << Descriptor->log2_chroma_h) - 1);
    // A one-pixel-wide input loses its only column and fails here; the text shows the input's
    // size, not the rounded one.
    if (Encoder->width <= 0 || Encoder->height <= 0) {
        AError = QStringLiteral("Frame size %1x%2 too small")
                     .arg(Input.Parameters->width)
                     .arg(Input.Parameters->height);
        return false;
    }
    Encoder->pix_fmt = Format;
    Encoder->framerate = Rate;
    // The time base is the inverse of the rate, 1/30 for 30 fps.
    Encoder->time_base = av_inv_q(Rate);
    Encoder->sample_aspect_ratio = Input.Parameters->sample_aspect_ratio;
    // The preset is added only for libx264 and only when the options gave none, so a -preset in
    // the options wins.
    if (QByteArray(Encoder->codec->name) == "libx264" && !av_dict_get(FVideoOptions, "preset", nullptr, 0))
        av_dict_set(&FVideoOptions, "preset", DefaultX264Preset, 0);
    return StartEncoder(Encoder, &FVideoOptions, &FVideoStream, AError);
}

bool TFFOutput::ConfigureAudio(const TSettings& ASettings, const TFFDecoder& AInput, QString& AError)
{
    const TFFStreamInfo& Input = AInput.Audio();
    if (!Input.Valid())
        return true;
    AVCodecContext* Encoder = FAudioEncoder;
    // -ar and -ac replace the input's sample rate and channel count; toInt gives 0 for text that
    // is not a number, and the check below rejects that.
    Encoder->sample_rate =
        ASettings.SampleRate.isEmpty() ? Input.Parameters->sample_rate : ASettings.SampleRate.toInt();
    const int Channels =
        ASettings.Channels.isEmpty() ? Input.Parameters->ch_layout.nb_channels : ASettings.Channels.toInt();
    if (Encoder->sample_rate <= 0 || Channels <= 0) {
        AError = QStringLiteral("Invalid sound format: %1 Hz, %2 channels")
                     .arg(Encoder->sample_rate)
                     .arg(Channels);
        return false;
    }
    // Only the count is kept: the layout is the default one for it, stereo for 2.
    av_channel_layout_default(&Encoder->ch_layout, Channels);
    const AVSampleFormat InputFormat = AVSampleFormat(Input.Parameters->format);
    // The input's sample format is kept when the encoder accepts it or lists none; otherwise the
    // encoder's first is used, so s16 input to an encoder that lists only fltp gets fltp.
    Encoder->sample_fmt =
        Encoder->codec->sample_fmts && !Supports(Encoder->codec->sample_fmts, InputFormat, AV_SAMPLE_FMT_NONE)
            ? Encoder->codec->sample_fmts[0]
            : InputFormat;
    // One tick per sample, 1/48000 at 48 kHz.
    Encoder->time_base = {1, Encoder->sample_rate};
    return StartEncoder(Encoder, &FAudioOptions, &FAudioStream, AError);
}

bool TFFOutput::StartEncoder(AVCodecContext* AEncoder, AVDictionary** AOptions, AVStream** AStream,
                             QString& AError)
{
    // Formats such as MP4 keep the codec headers in the container, and the encoder must be told so
    // before it is opened.
    if (FContext->oformat->flags & AVFMT_GLOBALHEADER)
        AEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // A failed open forgets the codec.
    const AVCodec* Codec = AEncoder->codec;
    const int Result = avcodec_open2(AEncoder, Codec, AOptions);
    if (Result < 0) {
        AError = QStringLiteral("Cannot open the encoder %1: %2")
                     .arg(QString::fromUtf8(Codec->name), FFErrorText(Result));
        return false;
    }
    *AStream = avformat_new_stream(FContext, nullptr);
    if (!*AStream || avcodec_parameters_from_context((*AStream)->codecpar, AEncoder) < 0) {
        AError = QStringLiteral("Cannot add a stream to the output");
        return false;
    }
    (*AStream)->time_base = AEncoder->time_base;
    (*AStream)->avg_frame_rate = AEncoder->framerate;
    // Which encoder this is picks the packet, so one method serves both streams.
    AVPacket*& Packet = AEncoder == FVideoEncoder ? FVideoPacket : FAudioPacket;
    Packet = av_packet_alloc();
    return Packet != nullptr;
}

bool TFFOutput::CreateFile(QString& AError)
{
    // Options of the muxer are checked here, so that a wrong one keeps the file from being made.
    int Result = av_opt_set_dict2(FContext, &FMuxerOptions, AV_OPT_SEARCH_CHILDREN);
    if (Result < 0) {
        AError = QStringLiteral("Invalid output option: %1").arg(FFErrorText(Result));
        return false;
    }
    // A format with AVFMT_NOFILE does its own I/O: no file is opened and FFileCreated stays false,
    // so Release and Discard remove nothing.
    if (FContext->oformat->flags & AVFMT_NOFILE)
        return true;
    Result = avio_open(&FContext->pb, FFileName.toUtf8().constData(), AVIO_FLAG_WRITE);
    if (Result < 0) {
        AError = QStringLiteral("Cannot create the output file '%1': %2").arg(FFileName, FFErrorText(Result));
        return false;
    }
    // From here on Release and Discard delete the file, Release only until a header is written.
    FFileCreated = true;
    return true;
}

bool TFFOutput::WriteHeader(QString& AError)
{
    QMutexLocker Lock(&FMuxLock);
    // The muxer may change the streams' time bases while writing the header; Encode reads them
    // again for each packet.
    const int Result = avformat_write_header(FContext, nullptr);
    if (Result < 0) {
        AError = QStringLiteral("Cannot write the header of '%1': %2").arg(FFileName, FFErrorText(Result));
        return false;
    }
    // After this Release keeps the file; only Discard removes it.
    FHeaderWritten = true;
    return true;
}

bool TFFOutput::Encode(AVCodecContext* AEncoder, AVFrame* AFrame, QString& AError)
{
    // Each stream reuses its own packet.
    AVPacket* Packet = AEncoder == FVideoEncoder ? FVideoPacket : FAudioPacket;
    AVStream* Stream = AEncoder == FVideoEncoder ? FVideoStream : FAudioStream;
    // A null frame asks the encoder to drain; the loop then writes the remaining packets until
    // EOF.
    int Result = avcodec_send_frame(AEncoder, AFrame);
    while (Result >= 0) {
        Result = avcodec_receive_packet(AEncoder, Packet);
        if (Result < 0)
            break;
        // Encoder timestamps are in the encoder's time base and the muxer wants the stream's: pts
        // 30 at 1/30 becomes 15360 at 1/15360.
        av_packet_rescale_ts(Packet, AEncoder->time_base, Stream->time_base);
        Packet->stream_index = Stream->index;
        // Only the write holds the lock; encoding runs outside it.
        QMutexLocker Lock(&FMuxLock);
        Result = av_interleaved_write_frame(FContext, Packet);
        if (Result < 0) {
            AError = QStringLiteral("Cannot write to '%1': %2").arg(FFileName, FFErrorText(Result));
            return false;
        }
        // FSize follows the bytes written so far.
        if (FContext->pb)
            FSize = avio_tell(FContext->pb);
    }
    // EAGAIN means the encoder wants more input, EOF that draining is over; both end the loop
    // normally.
    if (Result == AVERROR(EAGAIN) || Result == AVERROR_EOF)
        return true;
    AError = QStringLiteral("Cannot encode with %1: %2")
                 .arg(QString::fromUtf8(AEncoder->codec->name), FFErrorText(Result));
    return false;
}

bool TFFOutput::Finish(QString& AError)
{
    QMutexLocker Lock(&FMuxLock);
    // A trailer error takes precedence over a close error, which is reported otherwise; the size
    // is read while pb still exists.
    int Result = av_write_trailer(FContext);
    if (FContext->pb)
        FSize = avio_tell(FContext->pb);
    const int CloseResult = FContext->pb ? avio_closep(&FContext->pb) : 0;
    if (Result >= 0)
        Result = CloseResult;
    if (Result < 0) {
        AError = QStringLiteral("Cannot finish '%1': %2").arg(FFileName, FFErrorText(Result));
        return false;
    }
    return true;
}

void TFFOutput::Discard()
{
    // Holds the lock so no write is under way, then removes any created file whatever was written;
    // the contexts stay allocated until Release.
    QMutexLocker Lock(&FMuxLock);
    if (FContext && FContext->pb)
        avio_closep(&FContext->pb);
    if (FFileCreated)
        QFile::remove(FFileName);
    FFileCreated = false;
}
