#include "RecordOptions.h"

QString TRecordOptions::InputName(bool AHasSound)
{
    return AHasSound ? QStringLiteral("video=0:audio=-1") : QStringLiteral("video=0");
}

QString TRecordOptions::InputOptions(const QRect& AScreen, bool AHasSound)
{
    QString Result = QStringLiteral("-f x11grab -grab_x %1 -grab_y %2 -draw_mouse 1 -s %3,%4 -r 25")
                         .arg(AScreen.x())
                         .arg(AScreen.y())
                         .arg(AScreen.width())
                         .arg(AScreen.height());
    if (AHasSound)
        Result += QStringLiteral(" -ar 44100 -ac 2 -sample_fmt s16");
    return Result;
}

QString TRecordOptions::OutputOptions(const QSize& AScreen, bool AHasSound, const QString& AAACEncoderName)
{
    QString Result =
        QStringLiteral(" -c:v libx264 -s %1x%2 -b:v 2000k").arg(AScreen.width()).arg(AScreen.height());
    if (AHasSound)
        Result += QStringLiteral(" -c:a %1 -b:a 128k -ar 44100").arg(AAACEncoderName);
    return Result;
}

QString TRecordOptions::FileName(const QString& AFolder, const QDateTime& ATime)
{
    QString Result = AFolder;
    if (!Result.endsWith(u'/'))
        Result += u'/';
    return Result + ATime.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) + QStringLiteral(".mp4");
}

QString TRecordOptions::AACEncoderName(const std::function<bool(const QString&)>& AEncoderExists)
{
    for (const char* Name : {"libfdk_aac", "libaacplus", "libfaac", "libvo_aacenc"}) {
        if (AEncoderExists(QString::fromLatin1(Name)))
            return QString::fromLatin1(Name);
    }
    return QStringLiteral("aac -strict experimental");
}
