#pragma once

#include <QDateTime>
#include <QRect>
#include <QString>

#include <functional>

// The texts of a desktop recording: the encoder's input and output in FFmpeg's command-line syntax, and the
// file name.
class TRecordOptions {
public:
    TRecordOptions() = delete;

    // "video=0:audio=-1" with sound, "video=0" without.
    static QString InputName(bool AHasSound);
    // The screen through x11grab at the primary screen's own place (it need not start at 0,0) and size,
    // 25 frames per second with the cursor; with sound, 44100 Hz stereo 16-bit.
    static QString InputOptions(const QRect& AScreen, bool AHasSound);
    // H.264 at 2000 kbit/s at the screen's size; with sound, AAC through the named encoder at 128 kbit/s.
    static QString OutputOptions(const QSize& AScreen, bool AHasSound, const QString& AAACEncoderName);
    // The folder, a separator unless it ends in one, the time as "yyyy-mm-dd hh-nn-ss", ".mp4".
    static QString FileName(const QString& AFolder, const QDateTime& ATime);
    // The first of "libfdk_aac", "libaacplus", "libfaac", "libvo_aacenc" that the library has, else FFmpeg's
    // own "aac" with the switch that older versions needed for it.
    static QString AACEncoderName(const std::function<bool(const QString&)>& AEncoderExists);
};
