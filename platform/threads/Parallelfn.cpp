#include "Parallelfn.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The first failure of the pieces, kept for the caller; later ones say nothing new.
class TFirstFailure {
public:
    void Keep(std::exception_ptr AFailure)
    {
        std::lock_guard Guard(FLock);
        if (!FFailure)
            FFailure = std::move(AFailure);
        FFailed = true;
    }
    bool Failed() const { return FFailed; }
    void Raise()
    {
        if (FFailure)
            std::rethrow_exception(FFailure);
    }

private:
    std::mutex FLock;
    std::exception_ptr FFailure;
    std::atomic<bool> FFailed = false;
};

} // namespace

int TParallelfn::Threads(long long ACount, long long APerThread, int AMaxThreads)
{
    long long Limit = std::max(1u, std::thread::hardware_concurrency());
    if (AMaxThreads > 0)
        Limit = std::min<long long>(Limit, AMaxThreads);
    const long long Wanted = APerThread > 0 ? ACount / APerThread : ACount;
    return int(std::clamp<long long>(Wanted, 1, Limit));
}

void TParallelfn::ForEachWorker(int AWorkers, const std::function<void(int AWorker)>& AWork)
{
    TFirstFailure Failure;
    const auto Run = [&](int AWorker) {
        if (Failure.Failed())
            return;
        try {
            AWork(AWorker);
        } catch (...) {
            Failure.Keep(std::current_exception());
        }
    };
    // Reserved first, so that nothing but a thread's start can fail once one runs.
    std::vector<std::thread> Threads;
    std::vector<int> Left;
    Threads.reserve(size_t(std::max(0, AWorkers - 1)));
    Left.reserve(size_t(std::max(0, AWorkers - 1)));
    for (int W = 1; W < AWorkers; ++W) {
        if (Left.empty()) {
            try {
                Threads.emplace_back(Run, W);
                continue;
            } catch (...) {
                // No more threads now: the caller takes the rest.
            }
        }
        Left.push_back(W);
    }
    Run(0);
    for (const int W : Left)
        Run(W);
    for (std::thread& Thread : Threads)
        Thread.join();
    Failure.Raise();
}

void TParallelfn::ForEach(long long ACount, int AThreads, const std::function<void(long long AIndex)>& AWork)
{
    if (ACount <= 0)
        return;
    std::atomic<long long> Next = 0;
    std::atomic<bool> Stop = false;
    ForEachWorker(int(std::clamp<long long>(AThreads, 1, ACount)), [&](int) {
        try {
            for (long long I = Next++; I < ACount && !Stop; I = Next++)
                AWork(I);
        } catch (...) {
            Stop = true;
            throw;
        }
    });
}

void TParallelfn::GiveWay()
{
    // A thread's own niceness; the threads it starts take it on.
    setpriority(PRIO_PROCESS, id_t(gettid()), 10);
}
