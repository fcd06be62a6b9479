#include "VeloraService.h"

#include "BoundedFile.h"
#include "LogFrm.h"
#include "MachineCode.h"
#include "Minisign.h"
#include "RegistryStore.h"
#include "VeloraAppObj.h"
#include "Velorafn.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

const QString TVeloraService::CheckQuestionPath = QStringLiteral("/velora/checkquestion.php");
const QString TVeloraService::CheckUpdatePath = QStringLiteral("/velora/checkupdate.php");
const QString TVeloraService::GetInfoPath = QStringLiteral("/velora/getinfo.php");
const QString TVeloraService::SubmitQuestionPath = QStringLiteral("/velora/submitquestion.php");
const QString TVeloraService::SubmitInfoPath = QStringLiteral("/velora/submitinfo.php");
const QString TVeloraService::SignatureExt = QStringLiteral(".minisig");

namespace {

// The key built in; the registry store value "SetupPublicKey" replaces it.
const QString DefaultPublicKey = QStringLiteral("RWTCEcJl0q6CthtqDTMLrVoPg6cbMNx6LNxmkO2Dd/wD1EC5ubaJsJU1");

// A value that exists is returned as read, even when empty. Only an unopenable key or a missing
// value falls back to ADefault.
QString Setting(const char* AName, const QString& ADefault)
{
    TRegistryStore Store;
    const QString Name = QLatin1String(AName);
    if (Store.OpenKeyReadOnly(QLatin1String(VeloraSupportKey)) && Store.ValueExists(Name))
        return Store.ReadString(Name);
    return ADefault;
}

} // namespace

QString TVeloraService::BaseUrl()
{
    QString Url = Setting("ServiceUrl", QStringLiteral("https://example.com"));
    // The paths begin with a slash, so trailing slashes are stripped to avoid a doubled slash. A
    // stored base ending in "//" still joins with exactly one.
    while (Url.endsWith(u'/'))
        Url.chop(1);
    return Url;
}

QString TVeloraService::RequestUrl(const QString& APath, const QList<std::pair<QString, QString>>& AValues)
{
    // The caller's list is copied, and version and machine code go after the caller's values. Only
    // values are URL-encoded, so keys must already be URL-safe. For example, {name, x} gives
    // path?name=x&version=V&machinecode=M.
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
    // Only the path goes to the log, not the query with its machine code. The caller receives
    // FailureText built from the thread's Failure and Status, never the raw text. A null AOnError
    // means the failure is only logged.
    auto OnError = [OnError = std::move(AOnError), Path = QUrl(AUrl).path()](TCallHttpThread* ASender,
                                                                              const QString& AText) {
        LogForm()->AddLog(QStringLiteral("%1: %2").arg(Path, AText));
        if (OnError)
            OnError(ASender, FailureText(ASender->Failure, ASender->Status));
    };
    // The created object is not kept here; results reach the caller only through the two
    // callbacks.
    new TCallHttpThread(AReceiver, AUrl, QStringLiteral("GET"), nullptr, QString(), std::move(AOnComplete),
                        std::move(OnError), {}, {}, {}, ReplyLimits());
}

QString TVeloraService::FailureText(THttpFailure AFailure, int AStatus)
{
    // Only hfServerError includes the status: 503, for example, puts 503 into the server-error
    // text. Every unlisted failure kind gets the general message.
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
    // The version is the file version of the running executable.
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
    return Setting("SetupPublicKey", DefaultPublicKey);
}

bool TVeloraService::VerifySetup(QByteArrayView ASetup, QByteArrayView ASignature, QString& AVersion,
                                 QString& AError)
{
    QByteArray Comment;
    if (!TMinisign::Verify(ASetup, ASignature, PublicKey().toLatin1(), Comment, AError))
        return false;
    AVersion.clear();
    // The signature's comment is split on whitespace. The last item starting with "version=" wins:
    // "version=2.1" gives "2.1". With no such item, AVersion stays empty even though verification
    // succeeded.
    for (const QByteArray& Item : Comment.simplified().split(' ')) {
        if (Item.startsWith("version="))
            AVersion = QString::fromUtf8(Item.mid(8));
    }
    return true;
}

bool TVeloraService::VerifySetupFile(QString& AVersion, QString& AError)
{
    QByteArray Setup, Signature;
    const QString Path = SetupPath();
    // Both files must be read whole within their limits, and the signature is not read if the
    // setup fails. A reader that left no error text gets a generic one.
    if (TBoundedFile::Read(Path, MaxSetupSize, Setup, AError) != TBoundedRead::brRead ||
        TBoundedFile::Read(Path + SignatureExt, TMinisign::MaxSignatureSize, Signature, AError) !=
            TBoundedRead::brRead) {
        if (AError.isEmpty())
            AError = QStringLiteral("The setup or its signature is missing");
        return false;
    }
    return VerifySetup(Setup, Signature, AVersion, AError);
}

THttpLimits TVeloraService::ReplyLimits()
{
    // Ordinary replies use the default limits; the setup download differs only in raising MaxSize
    // to MaxSetupSize.
    return THttpLimits();
}

THttpLimits TVeloraService::SetupLimits()
{
    THttpLimits Limits;
    Limits.MaxSize = MaxSetupSize;
    return Limits;
}
