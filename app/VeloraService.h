#pragma once

#include "AtomicFile.h"
#include "CallHttpThread.h"
#include "Minisign.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <mutex>
#include <utility>

// The registry key of the program's links to its maker: the support chat and the web service.
inline constexpr const char* VeloraSupportKey = "Software\\velora\\Support";

// The maker's web service: where it lives, how its requests are made, and the trust in the setups it
// offers. The service's address has no built-in default: until the maker sets one, nothing is sent.
class TVeloraService {
public:
    TVeloraService() = delete;

    static const QString CheckQuestionPath;
    static const QString CheckUpdatePath;
    static const QString GetInfoPath;
    static const QString SubmitQuestionPath;
    static const QString SubmitInfoPath;

    // Scheme and host, the value "ServiceUrl" of the support key; empty when none is set.
    static QString BaseUrl();
    static bool HasService() { return !BaseUrl().isEmpty(); }
    // The error text of a request that is not sent because no service address is set.
    static QString NoServiceText();
    // The base address, APath, then the query: AValues in order, then "version" and "machinecode", every
    // value UTF-8 and percent-encoded.
    static QString RequestUrl(const QString& APath, const QList<std::pair<QString, QString>>& AValues = {});
    // A GET request of the service with its small-reply bounds; the events run only while AReceiver lives.
    // Without a service address nothing is sent and AOnError gets NoServiceText() at once.
    // The error event gets a sentence for the user (FailureText); the client's own text goes to the log.
    static void Send(QObject* AReceiver, const QString& AUrl, TCompleteEvent AOnComplete,
                     TErrorEvent AOnError);
    // What a failed request tells the user: one sentence for each kind of failure.
    static QString FailureText(THttpFailure AFailure, int AStatus);
    // The version of the running program and the install identifier, as every request sends them.
    static QString ProgramVersion();
    static QString MachineCode();

    // The maker's home page ("HomePage") and copyright line ("Copyright").
    static QString HomePage();
    static QString Copyright();

    // Where a downloaded setup is kept; its signature lies beside it with SignatureExt appended.
    static QString SetupPath();
    static const QString SignatureExt;
    // The base64 line of the minisign key that setups must be signed with ("SetupPublicKey").
    static QString PublicKey();
    // True when ASignature verifies ASetup under PublicKey(); AVersion is then the version that the
    // signature's trusted comment names ("version=1.2.3.4"), empty when it names none.
    static bool VerifySetup(QByteArrayView ASetup, QByteArrayView ASignature, QString& AVersion,
                            QString& AError);
    // The same for the setup on disk at SetupPath() and its signature beside it, which must be of the
    // prehashed kind: the setup is read piece by piece, never held whole.
    static bool VerifySetupFile(QString& AVersion, QString& AError);
    // True when AVersion ("a.b.c.d") is newer than the running program's version.
    static bool IsNewerThanProgram(const QString& AVersion);

    // Bounds of the service's small replies, and of a setup.
    static THttpLimits ReplyLimits();
    static THttpLimits SetupLimits();
    static constexpr qint64 MaxSetupSize = qint64(256) << 20;
};

// A setup on its way from the server: written to a temporary file beside SetupPath() while its digest is
// taken, so that it is never held whole in memory. It takes the place of the setup on disk only once its
// signature holds. Open and Finish run on the main thread, Append on the download's worker.
class TSetupDownload {
public:
    bool Open(QString& AError);
    bool Append(QByteArrayView AData, QString& AError);
    // Checks ASignature (prehashed) against the digest of what was appended; the version it names must
    // be AOfferedVersion and newer than the running program. Then the signature and the setup are saved.
    // False, and nothing kept, otherwise.
    bool Finish(QByteArrayView ASignature, const QString& AOfferedVersion, QString& AError);

private:
    std::mutex FLock;
    TAtomicFileStream FFile;
    TMinisignDigest FDigest;
};
