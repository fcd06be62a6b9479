/*
 * Builds and sends the requests of the maker's web service, and checks that a setup is signed with
 * the expected minisign key and names a newer version. Each setting is read from the support
 * registry key at every call, falling back on a built-in default, so a changed value takes effect
 * on the next call. Every request carries the program's version and machine code after its own
 * values. A failure is logged with the request path and shown to the user as one sentence. A
 * downloaded setup goes through TSetupDownload, which hashes the bytes as it writes them, and is
 * committed beside its signature only after the signature, the signed version and the version
 * comparison all pass.
 */
#include "VeloraService.h"

#include "BoundedFile.h"
#include "LogFrm.h"
#include "MachineCode.h"
#include "Minisign.h"
#include "RegistryStore.h"
#include "VeloraAppObj.h"
#include "Velorafn.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString TVeloraService::CheckQuestionPath = QStringLiteral("/velora/checkquestion.php");
const QString TVeloraService::CheckUpdatePath = QStringLiteral("/velora/checkupdate.php");
const QString TVeloraService::GetInfoPath = QStringLiteral("/velora/getinfo.php");
const QString TVeloraService::SubmitQuestionPath = QStringLiteral("/velora/submitquestion.php");
const QString TVeloraService::SubmitInfoPath = QStringLiteral("/velora/submitinfo.php");
const QString TVeloraService::SignatureExt = QStringLiteral(".minisig");

namespace {

// The key built in; the registry store value "SetupPublicKey" replaces it.
const QString DefaultPublicKey = QStringLiteral("RWTCEcJl0q6CthtqDTMLrVoPg6cbMNx6LNxmkO2Dd/wD1EC5ubaJsJU1");

QString Setting(const char* AName, const QString& ADefault)
{
    // The key is opened read-only on every call. A missing key and a missing value both give
    // ADefault, but a value that exists is returned even when it is empty.
    TRegistryStore Store;
    const QString Name = QLatin1String(AName);
    if (Store.OpenKeyReadOnly(QLatin1String(VeloraSupportKey)) && Store.ValueExists(Name))
        return Store.ReadString(Name);
    return ADefault;
}

// The version that a verified trusted comment names ("version=1.2.3.4"); empty when it names none.
QString CommentVersion(const QByteArray& AComment)
{
    QString Version;
    for (const QByteArray& Item : AComment.simplified().split(' ')) {
        if (Item.startsWith("version="))
            Version = QString::fromUtf8(Item.mid(8));
    }
    return Version;
}

} // namespace

QString TVeloraService::BaseUrl()
{
    QString Url = Setting("ServiceUrl", QString()).trimmed();
    while (Url.endsWith(u'/'))
        Url.chop(1);
    return Url;
}

QString TVeloraService::NoServiceText()
{
    return QStringLiteral(u"未设置网络服务地址");
}

QString TVeloraService::RequestUrl(const QString& APath, const QList<std::pair<QString, QString>>& AValues)
{
    // The caller's list is copied so that the two standard parameters can be appended without
    // changing AValues; they always come last.
    QList<std::pair<QString, QString>> Values = AValues;
    Values.append({QStringLiteral("version"), ProgramVersion()});
    Values.append({QStringLiteral("machinecode"), MachineCode()});
    QStringList Query;
    for (const auto& [Key, Value] : Values)
        Query.append(Key + u'=' + QString::fromLatin1(TVelorafn::UrlEncodeUtf8(Value)));
    return BaseUrl() + APath + u'?' + Query.join(u'&');
}

void TVeloraService::Send(QObject* AReceiver, const QString& AUrl, TCompleteEvent AOnComplete,
                          TErrorEvent AOnError)
{
    // Without a base address no thread is started, and the error event, if there is one, runs at
    // once with a null sender.
    if (!HasService()) {
        if (AOnError)
            AOnError(nullptr, NoServiceText());
        return;
    }
    // The wrapper captures only the URL's path, so the log line names the endpoint but none of its
    // query values.
    auto OnError = [OnError = std::move(AOnError), Path = QUrl(AUrl).path()](TCallHttpThread* ASender,
                                                                              const QString& AText) {
        LogForm()->AddLog(QStringLiteral("%1: %2").arg(Path, AText));
        if (OnError)
            OnError(ASender, FailureText(ASender->Failure, ASender->Status));
    };
    // A GET with no body, the given events, empty values for the other parameters, and the
    // small-reply limits.
    new TCallHttpThread(AReceiver, AUrl, QStringLiteral("GET"), nullptr, QString(), std::move(AOnComplete),
                        std::move(OnError), {}, {}, {}, ReplyLimits());
}

QString TVeloraService::FailureText(THttpFailure AFailure, int AStatus)
{
    // Only hfServerError shows the HTTP status. Any failure kind not listed falls through to the
    // general message.
    switch (AFailure) {
    case hfNoNetwork: return QStringLiteral(u"无法连接网络，请检查网络连接后再试。");
    case hfUnreachable: return QStringLiteral(u"无法连接服务器，请稍后再试。");
    case hfTimeout: return QStringLiteral(u"连接服务器超时，请稍后再试。");
    case hfServerError: return QStringLiteral(u"服务器出错（状态码 %1），请稍后再试。").arg(AStatus);
    default: return QStringLiteral(u"与服务器通信失败，请稍后再试。");
    }
}

QString TVeloraService::ProgramVersion()
{
    // The version is read from the running executable's own file, so every request reports the
    // build that is actually running.
    return TVelorafn::GetFileVersionText(QCoreApplication::applicationFilePath());
}

QString TVeloraService::MachineCode()
{
    return GetMachineCode(QString::fromLatin1(VeloraProductGuid), 1);
}

QString TVeloraService::HomePage()
{
    return Setting("HomePage", QStringLiteral("https://example.com/velora/"));
}

QString TVeloraService::Copyright()
{
    return Setting("Copyright", QStringLiteral(u"Copyright © Velora"));
}

QString TVeloraService::SetupPath()
{
    return TVelorafn::GetAppDataPath() + QStringLiteral("VeloraSetup.exe");
}

QString TVeloraService::PublicKey()
{
    // A registry value replaces the built-in key, so setups are checked against whichever key is
    // set when the check runs.
    return Setting("SetupPublicKey", DefaultPublicKey);
}

bool TVeloraService::VerifySetup(QByteArrayView ASetup, QByteArrayView ASignature, QString& AVersion,
                                 QString& AError)
{
    QByteArray Comment;
    // The key is passed as Latin-1 bytes. On failure AError holds the verifier's text and AVersion
    // is left untouched.
    if (!TMinisign::Verify(ASetup, ASignature, PublicKey().toLatin1(), Comment, AError))
        return false;
    // A valid signature with no version item still returns true, with AVersion empty; callers
    // compare versions themselves.
    AVersion = CommentVersion(Comment);
    return true;
}

namespace {

// The digest of a regular file of at most AMaxSize bytes, read piece by piece; a pipe or a device under
// the name is never waited for.
bool DigestFile(const QString& AFileName, qint64 AMaxSize, QByteArray& ADigest, QString& AError)
{
    // Closes the descriptor on every return path, including the failed reads below.
    struct THandle {
        int Value;
        ~THandle()
        {
            if (Value >= 0)
                ::close(Value);
        }
    } const File{::open(QFile::encodeName(AFileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    const int Handle = File.Value;
    if (Handle < 0) {
        AError = QStringLiteral("The setup is missing");
        return false;
    }
    struct stat Info {};
    // Opening with O_NONBLOCK and checking with fstat rejects a FIFO or a device before any read
    // can block. The size is checked early against the bound.
    if (::fstat(Handle, &Info) != 0 || !S_ISREG(Info.st_mode) || Info.st_size > AMaxSize) {
        AError = QStringLiteral("The setup is not a regular file of at most %1 bytes").arg(AMaxSize);
        return false;
    }
    TMinisignDigest Digest;
    // One 1 MiB buffer is reused for every read, so memory stays bounded whatever the file's size.
    QByteArray Buffer(1 << 20, Qt::Uninitialized);
    for (qint64 Total = 0;;) {
        const ssize_t Count = ::read(Handle, Buffer.data(), size_t(Buffer.size()));
        // A read cut short by a signal is retried; it is not counted as a failure.
        if (Count < 0 && errno == EINTR)
            continue;
        // The running total is checked again, since the file can grow between the fstat and the
        // reads.
        if (Count < 0 || (Total += Count) > AMaxSize) {
            AError = QStringLiteral("The setup cannot be read");
            return false;
        }
        // A read of zero bytes is end of file. Total was unchanged by it, so the bound still
        // holds.
        if (Count == 0)
            break;
        Digest.Update(QByteArrayView(Buffer.constData(), Count));
    }
    ADigest = Digest.Final();
    return true;
}

QList<int> VersionNumbers(const QString& AVersion)
{
    QList<int> Result;
    for (const QString& Part : AVersion.split(u'.')) {
        bool Ok = false;
        const int Number = Part.toInt(&Ok);
        if (!Ok || Number < 0)
            return {};
        Result.append(Number);
    }
    // Only exactly four parts count: "1.2.3" gives an empty list, and so does anything that makes
    // IsNewerThanProgram false.
    return Result.size() == 4 ? Result : QList<int>();
}

} // namespace

bool TVeloraService::VerifySetupFile(QString& AVersion, QString& AError)
{
    QByteArray Digest, Signature, Comment;
    const QString Path = SetupPath();
    // The digest is taken first, so a missing, special or oversized setup fails before its
    // signature is read.
    if (!DigestFile(Path, MaxSetupSize, Digest, AError))
        return false;
    if (TBoundedFile::Read(Path + SignatureExt, TMinisign::MaxSignatureSize, Signature, AError) !=
        TBoundedRead::brRead) {
        // Any outcome other than brRead fails. The generic message is used only when the reader
        // left AError empty.
        if (AError.isEmpty())
            AError = QStringLiteral("The setup's signature is missing");
        return false;
    }
    // Checks against the digest rather than the bytes, so the signature must be of the prehashed
    // kind.
    if (!TMinisign::VerifyDigest(Digest, Signature, PublicKey().toLatin1(), Comment, AError))
        return false;
    AVersion = CommentVersion(Comment);
    return true;
}

bool TVeloraService::IsNewerThanProgram(const QString& AVersion)
{
    const QList<int> Offered = VersionNumbers(AVersion);
    const QList<int> Running = VersionNumbers(ProgramVersion());
    // QList compares element by element: running {1,2,3,4} against offered {1,2,10,0} is newer
    // because 3 < 10. If either version cannot be parsed, no update counts as newer.
    return !Offered.isEmpty() && !Running.isEmpty() && Running < Offered;
}

THttpLimits TVeloraService::ReplyLimits()
{
    // Default-constructed bounds are the limits for the service's small replies.
    return THttpLimits();
}

THttpLimits TVeloraService::SetupLimits()
{
    THttpLimits Limits;
    Limits.MaxSize = MaxSetupSize;
    // The whole setup at about 75 KB/s.
    Limits.TotalTime = 3600;
    return Limits;
}

bool TSetupDownload::Open(QString& AError)
{
    // The same lock as Append and Finish, because Append runs on the download's worker thread.
    const std::lock_guard Locker(FLock);
    // The temporary file gets owner-only read, write and execute permissions.
    return FFile.Open(TVeloraService::SetupPath(), AError,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool TSetupDownload::Append(QByteArrayView AData, QString& AError)
{
    const std::lock_guard Locker(FLock);
    // The digest and the file see the same bytes in the same order. The lock keeps Finish from
    // taking the digest in the middle of an append.
    FDigest.Update(AData);
    return FFile.Write(AData, AError);
}

bool TSetupDownload::Finish(QByteArrayView ASignature, const QString& AOfferedVersion, QString& AError)
{
    const std::lock_guard Locker(FLock);
    QByteArray Comment;
    // On any failure the temporary file is discarded, so the setup already on disk stays as it
    // was.
    if (!TMinisign::VerifyDigest(FDigest.Final(), ASignature, TVeloraService::PublicKey().toLatin1(), Comment,
                                 AError)) {
        FFile.Cancel();
        return false;
    }
    const QString Version = CommentVersion(Comment);
    // The signed version must equal the offered string exactly and be newer than the running
    // program. An empty signed version fails both tests.
    if (Version != AOfferedVersion || !TVeloraService::IsNewerThanProgram(Version)) {
        AError = QStringLiteral("it is signed as version %1, offered as %2, and the program is %3")
                     .arg(Version, AOfferedVersion, TVeloraService::ProgramVersion());
        FFile.Cancel();
        return false;
    }
    // The signature first: a setup on disk without its own signature beside it would not be trusted.
    if (!TAtomicFile::Write(TVeloraService::SetupPath() + TVeloraService::SignatureExt, ASignature, AError) ||
        !FFile.Commit(AError)) {
        FFile.Cancel();
        return false;
    }
    return true;
}
