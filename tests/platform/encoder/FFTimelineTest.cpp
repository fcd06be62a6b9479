#include "FFTimeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Frames 40 ms apart at 25 frames per second, times in microseconds.
struct TFrameCase {
    const char* Name;
    std::vector<qint64> Times;
    // Per frame: its slot, or -1 when dropped.
    std::vector<qint64> Slots;
    // Per frame: copies of the frame before it.
    std::vector<int> Copies;
    qint64 Dropped;
    qint64 Duplicated;
};

class TFFFrameClockTest : public testing::TestWithParam<TFrameCase> {};

TEST_P(TFFFrameClockTest, PlacesFramesOnTheConstantRate)
{
    const TFrameCase& Case = GetParam();
    TFFFrameClock Clock(40000);
    for (size_t I = 0; I < Case.Times.size(); ++I) {
        const TFramePlacement Placement = Clock.Place(Case.Times[I]);
        EXPECT_EQ(Placement.Keep ? Placement.Slot : -1, Case.Slots[I]) << "frame " << I;
        EXPECT_EQ(Placement.Copies, Case.Copies[I]) << "frame " << I;
    }
    EXPECT_EQ(Clock.Dropped(), Case.Dropped);
    EXPECT_EQ(Clock.Duplicated(), Case.Duplicated);
    EXPECT_EQ(Clock.StartTime(), Case.Times[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TFFFrameClockTest,
    testing::Values(
        TFrameCase{"OnTime", {1000000, 1040000, 1080000, 1120000}, {0, 1, 2, 3}, {0, 0, 0, 0}, 0, 0},
        // A capture thread held up for most of a frame catches up without a copy or a drop.
        TFrameCase{"Jitter", {0, 40000, 110000, 120000, 160000}, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}, 0, 0},
        TFrameCase{"LongStall", {0, 40000, 200000, 240000}, {0, 1, 5, 6}, {0, 0, 3, 0}, 0, 3},
        // A source at 100 frames per second keeps one frame in four, none further ahead than 1.1 frames.
        TFrameCase{"TooMany",
                   {0, 10000, 20000, 30000, 40000, 50000},
                   {0, 1, -1, -1, 2, -1},
                   {0, 0, 0, 0, 0, 0},
                   3,
                   0},
        TFrameCase{"FirstFrameLate", {500000, 540000}, {0, 1}, {0, 0}, 0, 0}),
    [](const testing::TestParamInfo<TFrameCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(TFFFrameClockTest, KeepsTheSourceRateOverALongRun)
{
    // A source a little slower than the output: copies keep the output's time with the clock.
    TFFFrameClock Clock(40000);
    for (int I = 0; I < 1000; ++I)
        Clock.Place(qint64(I) * 40400);
    EXPECT_NEAR(double(Clock.NextSlot() - 1), 999 * 40400 / 40000.0, 1.1);
    EXPECT_EQ(Clock.Dropped(), 0);
    EXPECT_EQ(Clock.Duplicated(), Clock.NextSlot() - 1000);
}

// Packets of 4410 samples (100 ms) at 44100 Hz; the timeline starts at 1 s.
struct TSoundCase {
    const char* Name;
    std::vector<qint64> Times;
    std::vector<int> Skips;
    std::vector<qint64> Silences;
    qint64 Position;
};

class TFFSoundClockTest : public testing::TestWithParam<TSoundCase> {};

TEST_P(TFFSoundClockTest, PlacesSoundOnTheTimeline)
{
    const TSoundCase& Case = GetParam();
    TFFSoundClock Clock(44100, 100000);
    Clock.Start(1000000);
    for (size_t I = 0; I < Case.Times.size(); ++I) {
        const TSoundPlacement Placement = Clock.Place(Case.Times[I], 4410);
        EXPECT_EQ(Placement.Skip, Case.Skips[I]) << "packet " << I;
        EXPECT_EQ(Placement.Silence, Case.Silences[I]) << "packet " << I;
    }
    EXPECT_EQ(Clock.Position(), Case.Position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TFFSoundClockTest,
    testing::Values(TSoundCase{"Exact", {1000000, 1100000, 1200000}, {0, 0, 0}, {0, 0, 0}, 13230},
                    TSoundCase{"StartsEarly", {950000, 1050000}, {2205, 0}, {0, 0}, 6615},
                    TSoundCase{"BufferedBeforeTheStart",
                               {700000, 800000, 900000, 1000000},
                               {4410, 4410, 4410, 0},
                               {0, 0, 0, 0},
                               4410},
                    TSoundCase{"StartsLate", {1010000, 1110000}, {0, 0}, {441, 0}, 9261},
                    // After the start the clocks' jitter is left alone.
                    TSoundCase{"Jitter", {1000000, 1150000, 1150000}, {0, 0, 0}, {0, 0, 0}, 13230},
                    TSoundCase{"Gap", {1000000, 1300000}, {0, 0}, {0, 8820}, 17640},
                    TSoundCase{"Overlap", {1000000, 1100000, 1000000}, {0, 0, 4410}, {0, 0, 0}, 8820}),
    [](const testing::TestParamInfo<TSoundCase>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
