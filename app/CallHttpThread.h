#pragma once

#include "HttpTransfer.h"

#include <QByteArray>
#include <QPointer>
#include <QThread>

#include <functional>

class QIODevice;
class TCallHttpThread;

using TWorkBeginEvent = std::function<void(TCallHttpThread* ASender, qint32 ACountMax)>;
using TWorkEvent = std::function<void(TCallHttpThread* ASender, qint32 ACount)>;
using TWorkEndEvent = std::function<void(TCallHttpThread* ASender)>;
// The reply is readable from its start and valid during the call only.
using TCompleteEvent = std::function<void(TCallHttpThread* ASender, QIODevice* AResponse)>;
using TErrorEvent = std::function<void(TCallHttpThread* ASender, const QString& AErrorText)>;

// One HTTP request on a worker thread of its own; it starts when constructed and frees itself when its
// last event has run. The events run on the main thread, in the order begin, progress, end, then
// completion or error, and only while the receiver lives: a receiver destroyed first gets nothing, and
// the transfer is stopped. A completion handler that throws is followed by the error event with the
// exception's message. The worker never waits for the main thread.
class TCallHttpThread final : public QThread {
    Q_OBJECT

public:
    // AMethod "POST" in any letter case posts ABody (copied at once); anything else gets. The events
    // may be empty; without a receiver none runs. With AOnData a GET's body goes to it on the worker as
    // it arrives, and the completion's reply is empty.
    TCallHttpThread(QObject* AReceiver, const QString& AURL, const QString& AMethod, const QByteArray* ABody,
                    const QString& AContentType, TCompleteEvent AOnComplete, TErrorEvent AOnError,
                    TWorkBeginEvent AOnWorkBegin = {}, TWorkEvent AOnWork = {}, TWorkEndEvent AOnWorkEnd = {},
                    const THttpLimits& ALimits = THttpLimits(), THttpTransfer::TDataProc AOnData = {});
    ~TCallHttpThread() override;

    // The requests whose thread objects have not freed themselves yet.
    static int Running();

    QString ErrorText;
    // What kind of failure the error was (hfOther for a completion handler that threw), and the server's
    // status for hfServerError.
    THttpFailure Failure = hfNone;
    int Status = 0;
    qint32 WorkCountMax = 0;
    qint32 WorkCount = 0;
    QString Method;
    TWorkBeginEvent OnWorkBegin;
    TWorkEvent OnWork;
    TWorkEndEvent OnWorkEnd;
    TCompleteEvent OnComplete;
    TErrorEvent OnError;
    QByteArray RequestBody;
    QByteArray Response;
    QString URL;
    QString ContentType;

protected:
    void run() override;

private:
    // Runs AEvent on the main thread when the receiver still lives.
    void HandOver(std::function<void()> AEvent);
    void Finish(bool ASucceeded);

    QPointer<QObject> FReceiver;
    THttpTransfer FTransfer;
    THttpTransfer::TDataProc FOnData;
};
