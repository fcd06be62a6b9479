#pragma once

#include <QtGlobal>

// Where a captured frame goes on the output's constant frame rate.
struct TFramePlacement {
    // False when the frame is dropped.
    bool Keep = false;
    // Copies of the frame before it that fill the slots it skipped over.
    int Copies = 0;
    // The frame's slot: its presentation time in frames since the first.
    qint64 Slot = 0;
};

// Places frames captured at clock times (microseconds) on a constant frame rate, the first frame at slot 0.
// A frame takes the next free slot while its time lies within 1.1 frames of it, as FFmpeg's own constant
// rate does, so the jitter of a capture thread costs nothing; a frame that falls further behind its time
// leaves slots that copies of the frame before it fill, and one that runs further ahead is dropped.
class TFFFrameClock {
public:
    explicit TFFFrameClock(double AFrameDuration) : FFrameDuration(AFrameDuration) {}

    TFramePlacement Place(qint64 ATime);

    bool Started() const { return FStarted; }
    qint64 StartTime() const { return FStartTime; }
    // The slot after the last frame placed: the frames written so far, copies included.
    qint64 NextSlot() const { return FNextSlot; }
    qint64 Dropped() const { return FDropped; }
    qint64 Duplicated() const { return FDuplicated; }

private:
    double FFrameDuration;
    bool FStarted = false;
    qint64 FStartTime = 0;
    qint64 FNextSlot = 0;
    qint64 FDropped = 0;
    qint64 FDuplicated = 0;
};

// What to do with a packet of captured sound.
struct TSoundPlacement {
    // Samples to cut from the packet's front.
    int Skip = 0;
    // Silent samples to put before what is left of it.
    qint64 Silence = 0;
};

// Places captured sound on an unbroken sample timeline that starts at a clock time (microseconds). The
// first sound placed starts exactly there: earlier samples are cut, a late start is preceded by silence.
// After that the samples follow each other; only when the capture clock of a packet differs from its place
// by more than the tolerance (lost or repeated sound, a device that stalled) is sound cut or silence put in.
class TFFSoundClock {
public:
    TFFSoundClock(int ASampleRate, qint64 ATolerance) : FSampleRate(ASampleRate), FTolerance(ATolerance) {}

    void Start(qint64 AStartTime) { FStartTime = AStartTime; }
    TSoundPlacement Place(qint64 ATime, int ACount);

    // The samples placed so far, silence included.
    qint64 Position() const { return FPosition; }
    qint64 Cut() const { return FCut; }
    qint64 Filled() const { return FFilled; }

private:
    qint64 ToSamples(qint64 ATime) const;

    int FSampleRate;
    qint64 FTolerance;
    qint64 FStartTime = 0;
    qint64 FPosition = 0;
    qint64 FCut = 0;
    qint64 FFilled = 0;
};
