#include "RingTracker.h"

#include "QVHandOver.h"
#include "X11fn.h"

TRingSight LookAtDesktop(IRingDesktop& ADesktop, const QList<quint32>& AStack)
{
    TRingSight Sight;
    const quint32 Foreground = ADesktop.ForegroundWindow();
    if (Foreground != 0 && ADesktop.IsWindowVisible(Foreground)) {
        Sight.Foreground = Foreground;
        Sight.ForegroundFacts = ADesktop.WindowFacts(Foreground);
    }
    for (auto It = AStack.crbegin(); It != AStack.crend(); ++It) {
        const quint32 Window = *It;
        if (Sight.Behind == 0) {
            if (ADesktop.IsWindowVisible(Window)) {
                Sight.Behind = Window;
                Sight.BehindFacts = ADesktop.WindowFacts(Window);
            } else {
                Sight.Hidden.insert(Window);
            }
        }
        if (!ADesktop.IsWindow(Window))
            Sight.Closed.insert(Window);
    }
    return Sight;
}

TRingTracker::TRingTracker(QObject* AReceiver) : FHandOver(std::make_unique<TQVHandOver>(AReceiver)) {}

TRingTracker::~TRingTracker()
{
    FHandOver->Detach();
    {
        std::lock_guard Lock(FLock);
        FStopping = true;
        if (FConnection)
            FConnection->Interrupt();
        FChanged.notify_all();
    }
    if (FThread.joinable())
        FThread.join();
}

bool TRingTracker::Look(std::shared_ptr<IRingDesktop> ADesktop, QList<quint32> AStack, TOnSight AOnSight)
{
    std::lock_guard Lock(FLock);
    if (FBusy || FStopping)
        return false;
    FBusy = true;
    FRequest = std::make_unique<TRequest>(TRequest{std::move(ADesktop), std::move(AStack), std::move(AOnSight)});
    if (!FThread.joinable())
        FThread = std::thread(&TRingTracker::Run, this);
    FChanged.notify_all();
    return true;
}

void TRingTracker::Run()
{
    TX11ThreadConnection Connection;
    {
        std::lock_guard Lock(FLock);
        FConnection = &Connection;
    }
    for (;;) {
        std::unique_ptr<TRequest> Request;
        {
            std::unique_lock Lock(FLock);
            FChanged.wait(Lock, [this] { return FStopping || FRequest; });
            if (FStopping)
                break;
            Request = std::move(FRequest);
        }
        const TRingSight Sight = LookAtDesktop(*Request->Desktop, Request->Stack);
        FHandOver->Post([OnSight = std::move(Request->OnSight), Sight] { OnSight(Sight); });
        std::lock_guard Lock(FLock);
        FBusy = false;
    }
    std::lock_guard Lock(FLock);
    FConnection = nullptr;
}
