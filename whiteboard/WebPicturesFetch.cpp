/*
 * Runs size-bounded http or https GETs on a shared pool of three threads for library windows, and
 * lets a window abort them from its own thread. Get registers its stack-held transfer under the
 * lock so Abort can reach it. Start publishes a job's fields before the pool runs it.
 */
#include "WebPicturesFetch.h"

#include "HttpTransfer.h"

#include <QThreadPool>
#include <QUrl>

bool TWebFetchLink::Get(const QUrl& AUrl, qint64 AMaxSize, QByteArray& ABody, QString& AError)
{
    const QString Scheme = AUrl.scheme().toLower();
    if (!AUrl.isValid() || (Scheme != u"http" && Scheme != u"https")) {
        AError = QStringLiteral("not an http or https address: ") + AUrl.toDisplayString();
        return false;
    }
    THttpLimits Limits;
    Limits.MaxSize = AMaxSize;
    THttpTransfer Transfer(Limits);
    {
        const std::lock_guard Locker(FLock);
        // Abort came first, so no transfer is started.
        if (FAborted)
            return false;
        FTransfer = &Transfer;
    }
    const bool Result = Transfer.Get(AUrl.toEncoded(), ABody, AError);
    const std::lock_guard Locker(FLock);
    // Cleared under the lock before Transfer leaves scope, so an Abort racing the end of the call
    // never reaches a destroyed transfer.
    FTransfer = nullptr;
    // A transfer that completed while an abort happened still reports failure.
    return Result && !FAborted;
}

void TWebFetchLink::Abort()
{
    // Detached before the flag is set, so the receiver gets no results from here on.
    FHandOver.Detach();
    const std::lock_guard Locker(FLock);
    FAborted = true;
    if (FTransfer)
        FTransfer->Abort();
}

bool TWebFetchLink::Aborted() const
{
    const std::lock_guard Locker(FLock);
    return FAborted;
}

QThreadPool& WebPicturesPool()
{
    static QThreadPool Pool;
    // The limit of 3 threads is set once, by this static's initialiser, on first use.
    static const bool Sized = (Pool.setMaxThreadCount(3), true);
    Q_UNUSED(Sized);
    return Pool;
}

void TWebFetchJob::Start(TWebFetchJob* AJob)
{
    // Release store before the pool takes the job, paired with the acquire load in run.
    AJob->FHandedOver.store(true, std::memory_order_release);
    WebPicturesPool().start(AJob);
}
