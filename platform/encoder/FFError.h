#pragma once

#include <QString>

// FFmpeg's text for one of its error codes.
QString FFErrorText(int AError);
