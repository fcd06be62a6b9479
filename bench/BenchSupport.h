#pragma once

#include <QGuiApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

// Coordinates with full float precision, so each one takes the longest text our writer makes.
class TCoordinateSource {
public:
    float Next()
    {
        FState = FState * 1664525u + 1013904223u;
        return float(FState >> 8) / float(1 << 24) * 2000.0f;
    }

private:
    quint32 FState = 12345;
};

// pugixml's output collected in memory, as our writers collect theirs.
class TStringWriter : public pugi::xml_writer {
public:
    explicit TStringWriter(size_t ACapacity = 0) { FText.reserve(ACapacity); }
    void write(const void* AData, size_t ASize) override
    {
        FText.append(static_cast<const char*>(AData), ASize);
    }
    const std::string& Text() const { return FText; }

private:
    std::string FText;
};

// Shows the usual table and keeps each benchmark's time per pass for the ratios.
class TTimeRatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, as the default reporter does.
    TTimeRatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& AReports) override
    {
        for (const Run& Report : AReports)
            if (!Report.error_occurred && Report.run_type == Run::RT_Iteration && Report.iterations > 0)
                FSeconds[Report.run_name.function_name] =
                    Report.real_accumulated_time / double(Report.iterations);
        ConsoleReporter::ReportRuns(AReports);
    }

    // Time per pass of AOurs over APeer's; 0 when either did not run.
    double Ratio(const char* AOurs, const char* APeer) const
    {
        const auto Ours = FSeconds.find(AOurs);
        const auto Peer = FSeconds.find(APeer);
        if (Ours == FSeconds.end() || Peer == FSeconds.end() || Peer->second <= 0)
            return 0;
        return Ours->second / Peer->second;
    }

    // A target of zero prints the ratio for information only.
    void PrintRatio(const char* ATitle, const char* AOurs, const char* APeer, double ATarget) const
    {
        const double Value = Ratio(AOurs, APeer);
        if (Value <= 0)
            return;
        std::printf("%s time ours/%s: %.2f", ATitle, APeer, Value);
        if (ATarget > 0)
            std::printf(" (target <= %.1f)", ATarget);
        std::printf("\n");
    }

private:
    std::map<std::string, double> FSeconds;
};

// This thread's processor time: the machine's other work barely moves it, as it moves the clock.
inline double ThreadSeconds()
{
    timespec Now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
    return double(Now.tv_sec) + double(Now.tv_nsec) * 1e-9;
}

// The time a user waits: the work of Qt's helper threads counts (it converts, scales and turns large pictures
// on a pool of threads while the caller waits), and so does the machine's other work.
inline double WallSeconds()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return double(Now.tv_sec) + double(Now.tv_nsec) * 1e-9;
}

// Chunks in use, counting their malloc headers; large blocks are mapped apart and counted in hblkhd.
inline size_t HeapInUse()
{
    const struct mallinfo2 Info = mallinfo2();
    return Info.uordblks + Info.hblkhd;
}

// The frame of a benchmark program that paints on images: an offscreen application (painting needs the font
// and platform set-up of an application, not a display), the library's own arguments, then ABefore, the runs
// through a ratio reporter and AAfter(reporter). 1 for arguments the library does not know.
template <typename TBefore, typename TAfter>
int RunPaintingBenchmarks(int argc, char** argv, TBefore ABefore, TAfter AAfter)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication Application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ABefore();
    TTimeRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    AAfter(static_cast<const TTimeRatioReporter&>(Reporter));
    benchmark::Shutdown();
    return 0;
}
