#pragma once

#include <QtGlobal>

// How far a running task has come.
struct TFFTaskProgress {
    qint64 FrameNumber = 0;
    int FPS = 0;
    // Bytes written so far.
    qint64 CurrentSize = 0;
    // Microseconds of picture written so far.
    qint64 CurrentDuration = 0;
    // Frames left out and frames repeated to keep the constant frame rate.
    qint64 Dropped = 0;
    qint64 Duplicated = 0;
};
