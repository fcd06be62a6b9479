/*
 * Checks TParallelfn, which runs a function across threads either once per index with ForEach or
 * once per worker number with ForEachWorker. It also checks that an exception thrown on any thread
 * is handed back to the caller.
 */
#include "Parallelfn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

TEST(ParallelfnTest, EveryPieceRunsOnceAndEveryWorkerOnce)
{
    constexpr long long Count = 100000;
    // The counters are atomic because pieces run on several threads. Any count other than one
    // fails.
    std::vector<std::atomic<int>> Runs(Count);
    TParallelfn::ForEach(Count, 4, [&](long long AIndex) { ++Runs[size_t(AIndex)]; });
    for (long long I = 0; I < Count; ++I)
        ASSERT_EQ(Runs[size_t(I)], 1) << "piece " << I;

    std::vector<std::atomic<int>> Workers(6);
    // Worker numbers 0 to 5 must each run exactly once.
    TParallelfn::ForEachWorker(6, [&](int AWorker) { ++Workers[size_t(AWorker)]; });
    for (size_t W = 0; W < Workers.size(); ++W)
        EXPECT_EQ(Workers[W], 1) << "worker " << W;
}

// What a piece raises on any thread reaches the caller, once every thread has ended; the program goes on.
TEST(ParallelfnTest, AFailureOfAPieceOnAnyThreadReachesTheCaller)
{
    constexpr int Workers = 4;
    struct TCase {
        const char* Name;
        std::function<bool(int AWorker)> Fails;
    } const Cases[] = {
        {"a worker on a thread of its own", [](int AWorker) { return AWorker == 2; }},
        {"the caller's worker", [](int AWorker) { return AWorker == 0; }},
        {"every worker", [](int) { return true; }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Running rises as each worker starts and falls in TLeave's destructor, which also runs
        // while an exception unwinds. Zero after the catch shows that every worker had ended
        // before the call threw.
        std::atomic<int> Running = 0;
        try {
            TParallelfn::ForEachWorker(Workers, [&](int AWorker) {
                ++Running;
                struct TLeave {
                    std::atomic<int>& Running;
                    ~TLeave() { --Running; }
                } const Leave{Running};
                if (Case.Fails(AWorker))
                    throw std::bad_alloc();
            });
            // Reached only when no worker threw.
            ADD_FAILURE() << "nothing was raised";
        } catch (const std::bad_alloc&) {
        }
        EXPECT_EQ(Running, 0);
    }

    // The pieces' own exceptions come through as they are.
    EXPECT_THROW(TParallelfn::ForEach(10000, Workers,
                                      [](long long AIndex) {
                                          // One piece out of 10000 throws, and its own exception
                                          // type must arrive at the caller.
                                          if (AIndex == 7777)
                                              throw std::runtime_error("piece 7777");
                                      }),
                 std::runtime_error);
}
