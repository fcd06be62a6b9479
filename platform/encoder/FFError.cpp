/*
 * Turns an FFmpeg error code into its text through av_strerror.
 */
#include "FFError.h"

extern "C" {
#include <libavutil/error.h>
}

QString FFErrorText(int AError)
{
    char Text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(AError, Text, sizeof Text);
    return QString::fromUtf8(Text);
}
