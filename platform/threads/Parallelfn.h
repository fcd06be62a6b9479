#pragma once

#include <functional>

// Work spread over threads for the caller, who waits for it: the one way the program runs a loop on several
// threads. Whatever a piece raises (std::bad_alloc included) is raised to the caller once every thread has
// ended, never on a thread of its own, where it would end the program; pieces not begun by then are left.
// A thread that cannot be started leaves its share to the caller's thread.
class TParallelfn {
public:
    TParallelfn() = delete;

    // The threads worth starting for ACount pieces of at least APerThread each: from 1 to the processor's
    // count (at most AMaxThreads when given).
    static int Threads(long long ACount, long long APerThread = 1, int AMaxThreads = 0);
    // AWork(I) for every I from 0 to ACount - 1, taken in turn by up to AThreads threads, the caller's
    // among them.
    static void ForEach(long long ACount, int AThreads, const std::function<void(long long AIndex)>& AWork);
    // AWork(W) once for every worker W from 0 to AWorkers - 1, each on a thread of its own where it can be
    // started (worker 0 on the caller's).
    static void ForEachWorker(int AWorkers, const std::function<void(int AWorker)>& AWork);
    // The calling thread, and the threads it starts from now on, give way to the program's other threads
    // (the main thread above all) when the processors are busy: for work nobody waits for.
    static void GiveWay();
};
