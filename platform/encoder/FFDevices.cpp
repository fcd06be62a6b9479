/*
 * Wraps libavdevice for the encoder: one-time registration of device inputs, listing of sound
 * capture sources with PulseAudio preferred over ALSA, lookup of a source by index, a trial open
 * of the default source, and a check for an encoder name. The listing functions register devices
 * first, since libavformat cannot find the device formats before that.
 */
#include "FFDevices.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

#include <mutex>

void RegisterFFDevices()
{
    static std::once_flag Once;
    // call_once runs the registration a single time even when threads race to call it.
    std::call_once(Once, [] { avdevice_register_all(); });
}

namespace {

QStringList ListSources(const char* AFormat)
{
    QStringList Result;
    const AVInputFormat* Format = av_find_input_format(AFormat);
    AVDeviceInfoList* List = nullptr;
    // A missing format or a failed listing gives an empty list, which lets SoundInputs try the
    // next format.
    if (!Format || avdevice_list_input_sources(Format, nullptr, nullptr, &List) < 0)
        return Result;
    for (int I = 0; I < List->nb_devices; ++I) {
        const QString Name = QString::fromUtf8(List->devices[I]->device_name);
        if (Name != u"null")
            Result << Name;
    }
    avdevice_free_list_devices(&List);
    return Result;
}

} // namespace

QStringList SoundInputs(QString* AFormat)
{
    RegisterFFDevices();
    // PulseAudio is tried first; ALSA is used only when PulseAudio lists no source.
    for (const char* Format : {"pulse", "alsa"}) {
        const QStringList Sources = ListSources(Format);
        if (!Sources.isEmpty()) {
            if (AFormat)
                *AFormat = QString::fromLatin1(Format);
            return Sources;
        }
    }
    return {};
}

int SoundInputCount()
{
    return int(SoundInputs().size());
}

bool FindSoundSource(int AIndex, TSoundSource& ASource)
{
    const QStringList Sources = SoundInputs(&ASource.Format);
    // -1 is allowed and means the default source; for three listed sources the indices -1 to 2 are
    // valid. The list must not be empty, so the default is only offered for a format that lists
    // something.
    if (Sources.isEmpty() || AIndex < -1 || AIndex >= Sources.size())
        return false;
    ASource.Device = AIndex < 0 ? QStringLiteral("default") : Sources[AIndex];
    return true;
}

bool CanRecordSound()
{
    TSoundSource Source;
    if (!FindSoundSource(-1, Source))
        return false;
    const AVInputFormat* Format = av_find_input_format(Source.Format.toLatin1().constData());
    AVFormatContext* Context = nullptr;
    // The source is opened with no options and closed again at once; only whether it opens
    // matters.
    if (!Format || avformat_open_input(&Context, Source.Device.toUtf8().constData(), Format, nullptr) < 0)
        return false;
    avformat_close_input(&Context);
    return true;
}

bool EncoderExists(const QString& AName)
{
    return avcodec_find_encoder_by_name(AName.toUtf8().constData()) != nullptr;
}
