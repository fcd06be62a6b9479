#pragma once

#include "PresentationRules.h"
#include "RingTargets.h"

#include <QList>
#include <QSet>
#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;
class TQVHandOver;
class TX11ThreadConnection;

// What one tracking tick learns of the desktop.
struct TRingSight {
    // The window in front; 0 for none, and for one that is hidden (the window manager may still name a
    // window that the desktop's showing hid).
    quint32 Foreground = 0;
    TPresentationWindowFacts ForegroundFacts;
    // The window stack's first window from the top that is still shown (a minimised one counts), and the
    // ones above it that are not.
    quint32 Behind = 0;
    TPresentationWindowFacts BehindFacts;
    QSet<quint32> Hidden;
    // The stack's windows that are gone.
    QSet<quint32> Closed;
};

// One tick's look at the desktop for the window stack AStack (bottom to top); it runs on any thread that
// may ask ADesktop.
TRingSight LookAtDesktop(IRingDesktop& ADesktop, const QList<quint32>& AStack);

// The ring's looks at the desktop, taken on a thread with an X connection of its own, the answers handed to
// the receiver's thread. One look at a time: a display that keeps the look waiting (an office starting up
// holds the server now and then) delays the answer, never the ring.
class TRingTracker {
public:
    using TOnSight = std::function<void(const TRingSight& ASight)>;

    explicit TRingTracker(QObject* AReceiver);
    // A look still waiting for the display is given up.
    ~TRingTracker();
    TRingTracker(const TRingTracker&) = delete;
    TRingTracker& operator=(const TRingTracker&) = delete;

    // False, and nothing is asked, while the last look is under way. AOnSight runs on the receiver's
    // thread, unless the receiver is gone by then. ADesktop must answer on any thread.
    bool Look(std::shared_ptr<IRingDesktop> ADesktop, QList<quint32> AStack, TOnSight AOnSight);

private:
    struct TRequest {
        std::shared_ptr<IRingDesktop> Desktop;
        QList<quint32> Stack;
        TOnSight OnSight;
    };
    void Run();

    std::unique_ptr<TQVHandOver> FHandOver;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::unique_ptr<TRequest> FRequest;
    bool FBusy = false;
    bool FStopping = false;
    // The worker's connection while it has one, so that the end can interrupt a look that waits.
    TX11ThreadConnection* FConnection = nullptr;
    std::thread FThread;
};
