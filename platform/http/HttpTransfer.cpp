/*
 * Runs one HTTP request per call on the calling thread with libcurl's easy interface. Get and Post
 * hand their work to Perform, which makes a handle, sets its options and fills a TState that the
 * header, write and progress callbacks share through libcurl's user pointers. The header callback
 * judges the status and the announced size when a header block ends, the write callback bounds
 * each body piece and passes it on, and the progress callback polls the abort flag. Once
 * curl_easy_perform returns, Perform turns the flags the callbacks left in TState into a
 * THttpFailure, a status and an error text.
 */
#include "HttpTransfer.h"

#include <curl/curl.h>

#include <cerrno>
#include <memory>
#include <mutex>

namespace {

// Shared by the three callbacks of one transfer. It lives on Perform's stack, so it lasts exactly
// as long as curl_easy_perform can call back.
struct TState {
    THttpTransfer* Owner;
    CURL* Handle;
    const THttpTransfer::TDataProc* OnData;
    qint64 MaxSize;
    const std::atomic<bool>* Aborted;
    qint64 Received = 0;
    QString DataError; // set when OnData refused a piece
    QByteArray StatusLine;
    bool Begun = false;
    bool Refused = false; // a status of 300 or above
    bool TooLarge = false;
};

void InitOnce()
{
    static std::once_flag Once;
    std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Called for each header line. Returning anything but Length makes libcurl end the transfer with
// an error, and the two returns of 0 below are how a refused status or an oversized announced body
// stops it before any of the body arrives.
size_t HeaderProc(char* AData, size_t ASize, size_t ACount, void* AUser)
{
    auto* State = static_cast<TState*>(AUser);
    const size_t Length = ASize * ACount;
    const QByteArray Line = QByteArray(AData, qsizetype(Length)).trimmed();
    if (Line.startsWith("HTTP/")) {
        State->StatusLine = Line;
        return Length;
    }
    if (!Line.isEmpty())
        return Length;
    // The end of a header block; an interim reply (1xx) is followed by another one.
    long Status = 0;
    curl_easy_getinfo(State->Handle, CURLINFO_RESPONSE_CODE, &Status);
    // With "100 Continue" followed by "200 OK", the first blank line sees 100 and lets the
    // transfer go on, and only the second one starts the body.
    if (Status < 200)
        return Length;
    if (Status >= 300) {
        State->Refused = true;
        return 0;
    }
    // The value stays -1 when no length is announced, and -1 never exceeds a positive MaxSize, so
    // an unannounced body passes here and WriteProc bounds it instead.
    curl_off_t Announced = -1;
    curl_easy_getinfo(State->Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &Announced);
    if (Announced > State->MaxSize) {
        State->TooLarge = true;
        return 0;
    }
    // Perform calls OnWorkEnd only when Begun is set, so Begin and End always come in pairs.
    State->Begun = true;
    if (State->Owner->OnWorkBegin)
        State->Owner->OnWorkBegin(Announced > 0 ? qint64(Announced) : 0);
    return Length;
}

// The size is checked before a piece is handed on. With MaxSize 1048576 and Received 1048000, a
// piece of 1000 bytes would make 1049000, so TooLarge is set and the return of 0 aborts the
// transfer before OnData sees the piece.
size_t WriteProc(char* AData, size_t ASize, size_t ACount, void* AUser)
{
    auto* State = static_cast<TState*>(AUser);
    const size_t Length = ASize * ACount;
    if (State->Received + qint64(Length) > State->MaxSize) {
        State->TooLarge = true;
        return 0;
    }
    // A refusal leaves OnData's own text in DataError, and Perform reports that text.
    if (!(*State->OnData)(QByteArrayView(AData, qsizetype(Length)), State->DataError))
        return 0;
    State->Received += qint64(Length);
    if (State->Owner->OnWork && Length > 0)
        State->Owner->OnWork(State->Received);
    return Length;
}

// A nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK.
int ProgressProc(void* AUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return *static_cast<TState*>(AUser)->Aborted ? 1 : 0;
}

// Safe defaults: the web's schemes only, no redirects, peers verified, and bounds on time and size.
void SetOptions(CURL* H, const THttpLimits& ALimits, TState& AState, char* AErrorText)
{
    curl_easy_setopt(H, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(H, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(H, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(H, CURLOPT_SSL_VERIFYHOST, 2L);
    // Timeouts then work without signals, which a transfer on a thread other than the main one
    // needs.
    curl_easy_setopt(H, CURLOPT_NOSIGNAL, 1L);
    // Through a proxy, the tunnel's own reply is not the server's.
    curl_easy_setopt(H, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(H, CURLOPT_CONNECTTIMEOUT, long(ALimits.ConnectTimeout));
    curl_easy_setopt(H, CURLOPT_LOW_SPEED_LIMIT, long(ALimits.LowSpeedLimit));
    curl_easy_setopt(H, CURLOPT_LOW_SPEED_TIME, long(ALimits.LowSpeedTime));
    curl_easy_setopt(H, CURLOPT_TIMEOUT, long(ALimits.TotalTime));
    // libcurl already refuses a body whose announced size is too large, and Perform gives the same
    // message for that case as for TooLarge.
    curl_easy_setopt(H, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(ALimits.MaxSize));
    curl_easy_setopt(H, CURLOPT_USERAGENT, "Velora");
    // The buffer belongs to Perform and must outlive every use of the handle.
    curl_easy_setopt(H, CURLOPT_ERRORBUFFER, AErrorText);
    curl_easy_setopt(H, CURLOPT_HEADERFUNCTION, HeaderProc);
    curl_easy_setopt(H, CURLOPT_HEADERDATA, &AState);
    curl_easy_setopt(H, CURLOPT_WRITEFUNCTION, WriteProc);
    curl_easy_setopt(H, CURLOPT_WRITEDATA, &AState);
    curl_easy_setopt(H, CURLOPT_XFERINFOFUNCTION, ProgressProc);
    curl_easy_setopt(H, CURLOPT_XFERINFODATA, &AState);
    // Without this, libcurl never calls ProgressProc, and Abort would have no effect.
    curl_easy_setopt(H, CURLOPT_NOPROGRESS, 0L);
}

THttpFailure FailureOf(CURL* AHandle, CURLcode ACode)
{
    long OsError = 0;
    curl_easy_getinfo(AHandle, CURLINFO_OS_ERRNO, &OsError);
    switch (ACode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return hfNoNetwork;
    // The system's error number tells a machine with no route apart from a host that does not take
    // the connection.
    case CURLE_COULDNT_CONNECT: return OsError == ENETUNREACH ? hfNoNetwork : hfUnreachable;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return hfUnreachable;
    case CURLE_OPERATION_TIMEDOUT: return hfTimeout;
    default: return hfOther;
    }
}

} // namespace

namespace {

// The lambda holds a reference to AResponse. Each caller's response outlives its own Perform call.
THttpTransfer::TDataProc Collector(QByteArray& AResponse)
{
    AResponse.clear();
    return [&AResponse](QByteArrayView AData, QString&) {
        AResponse.append(AData);
        return true;
    };
}

} // namespace

bool THttpTransfer::Get(const QByteArray& AUrl, QByteArray& AResponse, QString& AError)
{
    // A failed transfer leaves no partial body behind.
    const bool Result = Perform(AUrl, nullptr, QByteArray(), Collector(AResponse), AError);
    if (!Result)
        AResponse.clear();
    return Result;
}

bool THttpTransfer::Get(const QByteArray& AUrl, const TDataProc& AOnData, QString& AError)
{
    return Perform(AUrl, nullptr, QByteArray(), AOnData, AError);
}

bool THttpTransfer::Post(const QByteArray& AUrl, const QByteArray& ABody, const QByteArray& AContentType,
                         QByteArray& AResponse, QString& AError)
{
    const bool Result = Perform(AUrl, &ABody, AContentType, Collector(AResponse), AError);
    if (!Result)
        AResponse.clear();
    return Result;
}

bool THttpTransfer::Perform(const QByteArray& AUrl, const QByteArray* ABody, const QByteArray& AContentType,
                            const TDataProc& AOnData, QString& AError)
{
    InitOnce();
    // Both values are reset first, so a failure never reports what an earlier call left.
    FFailure = hfOther;
    FStatus = 0;
    // The handle is cleaned up on every return, including the early one for a bad content type.
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> Handle(curl_easy_init(), curl_easy_cleanup);
    if (!Handle) {
        AError = QStringLiteral("The HTTP client cannot be created");
        return false;
    }
    CURL* const H = Handle.get();
    // Received starts at 0 and DataError and StatusLine start empty, while the three flags keep
    // their false defaults.
    TState State{this, H, &AOnData, FLimits.MaxSize, &FAborted, 0, {}, {}};
    char ErrorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(H, CURLOPT_URL, AUrl.constData());
    SetOptions(H, FLimits, State, ErrorText);

    curl_slist* HeaderList = nullptr;
    if (ABody) {
        // A CR or LF would end the header line and begin another one.
        if (AContentType.contains('\r') || AContentType.contains('\n')) {
            AError = QStringLiteral("The content type is not a header value");
            return false;
        }
        curl_easy_setopt(H, CURLOPT_POST, 1L);
        curl_easy_setopt(H, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(ABody->size()));
        curl_easy_setopt(H, CURLOPT_POSTFIELDS, ABody->constData());
        // No waiting for a "100 Continue" that simple servers never send.
        HeaderList = curl_slist_append(HeaderList, "Expect:");
        if (!AContentType.isEmpty())
            HeaderList = curl_slist_append(HeaderList, ("Content-Type: " + AContentType).constData());
        curl_easy_setopt(H, CURLOPT_HTTPHEADER, HeaderList);
    }
    // libcurl keeps a pointer to the list rather than a copy, so the list must be kept until the
    // transfer is over.
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> HeaderOwner(HeaderList,
                                                                                  curl_slist_free_all);

    const CURLcode Code = curl_easy_perform(H);
    if (State.Begun && OnWorkEnd)
        OnWorkEnd();
    if (Code == CURLE_OK) {
        FFailure = hfNone;
        return true;
    }
    // Refused is tested first because the header callback's return of 0 gives a write error, which
    // FailureOf would call hfOther.
    FFailure = State.Refused ? hfServerError : FailureOf(H, Code);
    if (State.Refused) {
        long Status = 0;
        curl_easy_getinfo(H, CURLINFO_RESPONSE_CODE, &Status);
        FStatus = int(Status);
    }
    // The texts are tried in order: the status line, the size limit, OnData's refusal, a cancel,
    // and last libcurl's own message.
    if (State.Refused)
        AError = QString::fromLatin1(State.StatusLine);
    else if (State.TooLarge || Code == CURLE_FILESIZE_EXCEEDED)
        AError = QStringLiteral("The reply is larger than %1 bytes").arg(FLimits.MaxSize);
    else if (!State.DataError.isEmpty())
        AError = State.DataError;
    else if (Code == CURLE_ABORTED_BY_CALLBACK)
        AError = QStringLiteral("The request was cancelled");
    else
        AError = QString::fromUtf8(ErrorText[0] ? ErrorText : curl_easy_strerror(Code));
    return false;
}
