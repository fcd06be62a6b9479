#pragma once

#include "QVHandOver.h"

#include <QByteArray>
#include <QObject>
#include <QRunnable>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

class QThreadPool;
class QUrl;
class THttpTransfer;

// What a window of the web picture library shares with the jobs that fetch for it on the shared pool.
// The window aborts it before it goes: the transfer under way ends, later ones do not start, and no
// result is posted to the window any more.
class TWebFetchLink {
public:
    explicit TWebFetchLink(QObject* AReceiver) : FHandOver(AReceiver) {}

    // One GET on the calling worker thread, http or https only: the body of a successful reply of at
    // most AMaxSize bytes. False with the reason otherwise, or when aborted.
    bool Get(const QUrl& AUrl, qint64 AMaxSize, QByteArray& ABody, QString& AError);
    // Runs AProc on the receiver's thread, unless aborted first.
    void Post(std::function<void()> AProc) { FHandOver.Post(std::move(AProc)); }
    void Abort();
    bool Aborted() const;

private:
    TQVHandOver FHandOver;
    mutable std::mutex FLock;
    THttpTransfer* FTransfer = nullptr;
    bool FAborted = false;
};

// The few threads that every pane of the library shares for its downloads.
QThreadPool& WebPicturesPool();

// A download job for the shared pool. The pool hands a job to a thread under Qt's own lock, which thread
// checkers cannot see; the job's own release and acquire show them that its fields were set before it
// runs.
class TWebFetchJob : public QRunnable {
public:
    void run() final
    {
        FHandedOver.load(std::memory_order_acquire);
        Run();
    }
    // Starts AJob on the shared pool, which owns it from then on.
    static void Start(TWebFetchJob* AJob);

protected:
    virtual void Run() = 0;

private:
    std::atomic<bool> FHandedOver = false;
};
