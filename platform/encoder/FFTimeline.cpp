#include "FFTimeline.h"

#include <algorithm>
#include <cmath>

TFramePlacement TFFFrameClock::Place(qint64 ATime)
{
    TFramePlacement Result;
    if (!FStarted) {
        FStarted = true;
        FStartTime = ATime;
        Result.Keep = true;
        FNextSlot = 1;
        return Result;
    }
    // In frames, how far the frame's time lies past the next free slot.
    const double Offset = double(ATime - FStartTime) / FFrameDuration - double(FNextSlot);
    if (Offset < -1.1) {
        ++FDropped;
        return Result;
    }
    Result.Keep = true;
    if (Offset > 1.1)
        Result.Copies = int(std::llround(Offset));
    FDuplicated += Result.Copies;
    Result.Slot = FNextSlot + Result.Copies;
    FNextSlot = Result.Slot + 1;
    return Result;
}

qint64 TFFSoundClock::ToSamples(qint64 ATime) const
{
    return std::llround(double(ATime) * FSampleRate / 1e6);
}

TSoundPlacement TFFSoundClock::Place(qint64 ATime, int ACount)
{
    TSoundPlacement Result;
    const qint64 Expected = FStartTime + FPosition * 1000000 / FSampleRate;
    const qint64 Offset = ATime - Expected;
    // Before anything is placed the start is exact; afterwards small offsets are the clocks' jitter.
    const qint64 Tolerance = FPosition == 0 ? 0 : FTolerance;
    if (Offset < -Tolerance)
        Result.Skip = int(std::min<qint64>(ACount, ToSamples(-Offset)));
    else if (Offset > Tolerance)
        Result.Silence = ToSamples(Offset);
    FCut += Result.Skip;
    FFilled += Result.Silence;
    FPosition += Result.Silence + ACount - Result.Skip;
    return Result;
}
