/*
 * Runs one HTTP GET or POST on a worker thread that the constructor starts, and relays progress
 * and the outcome back to the thread that owns the object through queued calls. In run() the
 * transfer's callbacks wrap each event with HandOver, which queues it and drops it if FReceiver is
 * gone by then. The final queued call stores the error, failure kind and status, then calls
 * Finish. Finish reports completion or error and schedules deleteLater. A file-wide counter tracks
 * objects that have not been destroyed yet.
 */
#include "CallHttpThread.h"

#include "QVExceptions.h"
#include "QVSystem.h"

#include <QBuffer>
#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <climits>

namespace {

// Raised in the constructor and lowered in the destructor; atomic so that Running() can be read
// from any thread.
std::atomic<int> RunningCount = 0;

// Narrows 64-bit transfer counts for the qint32 events: negatives become 0, and 5000000000 becomes
// 2147483647.
qint32 Clamp32(qint64 AValue)
{
    return qint32(std::clamp<qint64>(AValue, 0, INT_MAX));
}

} // namespace

TCallHttpThread::TCallHttpThread(QObject* AReceiver, const QString& AURL, const QString& AMethod,
                                 const QByteArray* ABody, const QString& AContentType,
                                 TCompleteEvent AOnComplete, TErrorEvent AOnError,
                                 TWorkBeginEvent AOnWorkBegin, TWorkEvent AOnWork, TWorkEndEvent AOnWorkEnd,
                                 const THttpLimits& ALimits, THttpTransfer::TDataProc AOnData)
    : Method(AMethod), OnWorkBegin(std::move(AOnWorkBegin)), OnWork(std::move(AOnWork)),
      OnWorkEnd(std::move(AOnWorkEnd)), OnComplete(std::move(AOnComplete)), OnError(std::move(AOnError)),
      URL(AURL), ContentType(AContentType), FReceiver(AReceiver), FTransfer(ALimits), FOnData(std::move(AOnData))
{
    ++RunningCount;
    // Copied so the caller's buffer may go away once the constructor returns; a null body leaves
    // the request body empty.
    if (ABody)
        RequestBody = QByteArray(ABody->constData(), ABody->size());
    // Nobody is left to hear the reply: the transfer stops instead of running to its end.
    if (AReceiver)
        connect(
            AReceiver, &QObject::destroyed, this, [this] { FTransfer.Abort(); }, Qt::DirectConnection);
    // Destroying a QThread that is still running aborts the program, so on quit the transfer is
    // stopped and the worker is joined first.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        FTransfer.Abort();
        wait();
    });
    // Started last, so run() sees every member and connection already set up.
    start();
}

TCallHttpThread::~TCallHttpThread()
{
    wait();
    --RunningCount;
}

int TCallHttpThread::Running()
{
    return RunningCount;
}

void TCallHttpThread::run()
{
    // These run on the worker: they capture values only and queue the rest, so WorkCountMax and
    // WorkCount are written on the owner's thread alone.
    FTransfer.OnWorkBegin = [this](qint64 ACountMax) {
        HandOver([this, Value = Clamp32(ACountMax)] {
            WorkCountMax = Value;
            if (OnWorkBegin)
                OnWorkBegin(this, Value);
        });
    };
    FTransfer.OnWork = [this](qint64 ACount) {
        HandOver([this, Value = Clamp32(ACount)] {
            WorkCount = Value;
            if (OnWork)
                OnWork(this, Value);
        });
    };
    FTransfer.OnWorkEnd = [this] {
        HandOver([this] {
            if (OnWorkEnd)
                OnWorkEnd(this);
        });
    };
    const QByteArray Url = WideToUtf8(URL);
    QString Error;
    // Content type is sent as Latin-1; a GET with FOnData streams to it and leaves Response empty.
    const bool Succeeded = Method.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0
                               ? FTransfer.Post(Url, RequestBody, ContentType.toLatin1(), Response, Error)
                           : FOnData ? FTransfer.Get(Url, FOnData, Error)
                                     : FTransfer.Get(Url, Response, Error);
    // Queued after every HandOver from this thread, so the result arrives after begin, progress
    // and end; failure kind and status are read here, once the transfer has ended.
    QMetaObject::invokeMethod(
        this,
        [this, Succeeded, Error, Kind = FTransfer.Failure(), Code = FTransfer.Status()] {
            ErrorText = Error;
            Failure = Kind;
            Status = Code;
            Finish(Succeeded);
        },
        Qt::QueuedConnection);
}

void TCallHttpThread::HandOver(std::function<void()> AEvent)
{
    QMetaObject::invokeMethod(
        this,
        [this, Event = std::move(AEvent)] {
            // Checked when the event is delivered rather than when it is queued, so a receiver
            // destroyed in between gets nothing.
            if (FReceiver)
                Event();
        },
        Qt::QueuedConnection);
}

void TCallHttpThread::Finish(bool ASucceeded)
{
    if (ASucceeded && FReceiver && OnComplete) {
        // The buffer reads Response in place and lives only for the handler call.
        QBuffer Reply(&Response);
        Reply.open(QIODevice::ReadOnly);
        try {
            OnComplete(this, &Reply);
        } catch (const Exception& E) {
            ErrorText = E.Message();
            Failure = hfOther;
            ASucceeded = false;
        } catch (const std::exception& E) {
            ErrorText = QString::fromUtf8(E.what());
            Failure = hfOther;
            ASucceeded = false;
        }
    }
    // Also reached when OnComplete threw, with the exception's text.
    if (!ASucceeded && FReceiver && OnError)
        OnError(this, ErrorText);
    // Always scheduled, even with no receiver or handlers, so every request frees itself.
    deleteLater();
}
