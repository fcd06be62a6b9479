#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <functional>

// Bounds of one transfer: a server that does not answer, stalls or sends without end ends it with an error.
struct THttpLimits {
    int ConnectTimeout = 20; // seconds until the connection stands
    int LowSpeedTime = 30;   // seconds below LowSpeedLimit bytes per second end the transfer
    int LowSpeedLimit = 1;
    // Seconds for the whole request: a body dripped just fast enough to pass the low-speed bound still
    // ends.
    int TotalTime = 120;
    qint64 MaxSize = 1 << 20; // bytes of the reply body
};

// What ended a failed transfer, so that the user can be told what to do: the machine reaches no network,
// the server does not answer, it answers too slowly, or it answers with an error status.
enum THttpFailure { hfNone, hfNoNetwork, hfUnreachable, hfTimeout, hfServerError, hfOther };

// One HTTP request on the calling thread with libcurl: http and https only, redirects not followed, TLS
// peers verified. A status of 300 or above is a failure, as a refused connection is; the error text is
// the status line or libcurl's message.
class THttpTransfer {
public:
    using TWorkBeginProc = std::function<void(qint64 ACountMax)>;
    using TWorkProc = std::function<void(qint64 ACount)>;
    using TWorkEndProc = std::function<void()>;
    // Takes the next piece of the body; false ends the transfer with AError.
    using TDataProc = std::function<bool(QByteArrayView AData, QString& AError)>;

    explicit THttpTransfer(const THttpLimits& ALimits = THttpLimits()) : FLimits(ALimits) {}
    THttpTransfer(const THttpTransfer&) = delete;
    THttpTransfer& operator=(const THttpTransfer&) = delete;

    // AUrl is sent as its bytes. True with the body in AResponse, else false with AError.
    bool Get(const QByteArray& AUrl, QByteArray& AResponse, QString& AError);
    bool Post(const QByteArray& AUrl, const QByteArray& ABody, const QByteArray& AContentType,
              QByteArray& AResponse, QString& AError);
    // A GET whose body goes to AOnData piece by piece, never held whole.
    bool Get(const QByteArray& AUrl, const TDataProc& AOnData, QString& AError);
    // From any thread: the transfer ends at its next progress step with an error.
    void Abort() { FAborted = true; }
    // The kind of the last failure (hfNone after a success), and the server's status for hfServerError.
    THttpFailure Failure() const { return FFailure; }
    int Status() const { return FStatus; }

    // Called on the transferring thread. Begin comes once the reply's headers are in, with the announced
    // body size (0 when none is announced); End follows Begin when the transfer is over.
    TWorkBeginProc OnWorkBegin;
    TWorkProc OnWork;
    TWorkEndProc OnWorkEnd;

private:
    bool Perform(const QByteArray& AUrl, const QByteArray* ABody, const QByteArray& AContentType,
                 const TDataProc& AOnData, QString& AError);

    THttpLimits FLimits;
    std::atomic<bool> FAborted = false;
    THttpFailure FFailure = hfNone;
    int FStatus = 0;
};
