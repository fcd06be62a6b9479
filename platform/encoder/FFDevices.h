#pragma once

#include <QString>
#include <QStringList>

// A sound source that libavdevice can capture from.
struct TSoundSource {
    // "pulse" or "alsa".
    QString Format;
    // The device as that format names it; "default" for the system's default source.
    QString Device;
};

// Makes libavdevice's inputs known to libavformat; any number of calls, from any thread.
void RegisterFFDevices();

// The capture sources that libavdevice lists: those of PulseAudio when its server answers, else those of
// ALSA. ALSA's "null" device, which only makes silence, is no sound input.
QStringList SoundInputs(QString* AFormat = nullptr);
// The number of SoundInputs: whether the machine can record sound.
int SoundInputCount();
// The source "audio=AIndex" names: -1 the default source of the format that lists sources, otherwise
// that entry of SoundInputs. False when there is no such source.
bool FindSoundSource(int AIndex, TSoundSource& ASource);

// Whether the default sound source opens for capture. ALSA lists the names of its configuration even on a
// machine without a sound card or server, where none of them opens.
bool CanRecordSound();

// Whether libavcodec has an encoder of that name.
bool EncoderExists(const QString& AName);
