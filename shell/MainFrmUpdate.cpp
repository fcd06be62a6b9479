// The ring's side of the web service: the question and update checks at start, the setup they offer,
// its download and its start.

#include "AtomicFile.h"
#include "CallHttpThread.h"
#include "MainFrm.h"
#include "Minisign.h"
#include "QVExceptions.h"
#include "QVVclUtils.h"
#include "QVXmlUtils.h"
#include "VeloraService.h"
#include "Velorafn.h"

#include <QDebug>
#include <QFile>
#include <QIODevice>

namespace {

// The text of the root's first child of that name (any letter case); false when there is none.
bool FindValue(const TXmlDocument& ADocument, QStringView AName, QString& AValue)
{
    const TXmlNode* Node = ADocument.Root() ? ADocument.Root()->FindNode(AName) : nullptr;
    if (!Node)
        return false;
    AValue = Node->GetValue();
    return true;
}

void RemoveSetup()
{
    QFile::remove(TVeloraService::SetupPath());
    QFile::remove(TVeloraService::SetupPath() + TVeloraService::SignatureExt);
}

} // namespace

void TMainForm::CheckQuestion()
{
    SendCheck(TVeloraService::CheckQuestionPath, &TMainForm::QuestionCheckComplete,
              &TMainForm::QuestionCheckError);
}

void TMainForm::CheckUpdate()
{
    SendCheck(TVeloraService::CheckUpdatePath, &TMainForm::UpdateCheckComplete, &TMainForm::UpdateCheckError);
}

void TMainForm::SendCheck(const QString& APath, void (TMainForm::*AOnComplete)(TCallHttpThread*, QIODevice*),
                          void (TMainForm::*AOnError)(TCallHttpThread*, const QString&))
{
    TVeloraService::Send(
        this, TVeloraService::RequestUrl(APath),
        [this, AOnComplete](TCallHttpThread* ASender, QIODevice* AResponse) {
            (this->*AOnComplete)(ASender, AResponse);
        },
        [this, AOnError](TCallHttpThread* ASender, const QString& AText) {
            (this->*AOnError)(ASender, AText);
        });
}

void TMainForm::QuestionCheckComplete(TCallHttpThread*, QIODevice* AResponse)
{
    if (AResponse->size() > 0)
        HandleServerReply(true, AResponse);
    else
        CheckUpdate();
}

void TMainForm::QuestionCheckError(TCallHttpThread*, const QString& AErrorText)
{
    qDebug().noquote() << "question check:" << AErrorText;
}

void TMainForm::UpdateCheckComplete(TCallHttpThread*, QIODevice* AResponse)
{
    if (AResponse->size() > 0)
        HandleServerReply(false, AResponse);
}

void TMainForm::UpdateCheckError(TCallHttpThread*, const QString& AErrorText)
{
    qDebug().noquote() << "update check:" << AErrorText;
}

void TMainForm::HandleServerReply(bool AAskQuestion, QIODevice* AResponse)
{
    TXmlDocument Document;
    Document.LoadFromStream(AResponse);
    QString NewVersion, DownloadUrl, Question;
    if (!FindValue(Document, u"newversion", NewVersion) || NewVersion.isEmpty())
        return;
    if (!FindValue(Document, u"downloadurl", DownloadUrl) || DownloadUrl.isEmpty())
        return;
    // A setup already here is trusted only with its signature; one that fails it would block every
    // later update, so it goes and is fetched again.
    if (QFile::exists(TVeloraService::SetupPath())) {
        QString Version, Error;
        if (!TVeloraService::VerifySetupFile(Version, Error)) {
            qDebug().noquote() << "setup" << TVeloraService::SetupPath() << "removed:" << Error;
            RemoveSetup();
        } else if (Version == NewVersion) {
            if (TQVVclfn::Confirm(this, ResNewVersionFound))
                RunSetup(NewVersion);
            return;
        }
    }
    if (AAskQuestion) {
        if (!FindValue(Document, u"question", Question))
            return;
        if (!TQVVclfn::Confirm(this, TVelorafn::FormatText(ResQuestionResovledFmt, Question)))
            return;
    }
    DownloadSetup(NewVersion, DownloadUrl);
}

void TMainForm::DownloadSetup(const QString& ANewVersion, const QString& ADownloadUrl)
{
    new TCallHttpThread(
        this, ADownloadUrl, QStringLiteral("GET"), nullptr, QString(),
        [this, ANewVersion, ADownloadUrl](TCallHttpThread*, QIODevice* AResponse) {
            DownloadComplete(ANewVersion, ADownloadUrl, AResponse);
        },
        [this](TCallHttpThread* ASender, const QString& AText) { DownloadError(ASender, AText); },
        [this](TCallHttpThread* ASender, qint32 ACountMax) { DownloadWorkBegin(ASender, ACountMax); },
        [this](TCallHttpThread* ASender, qint32 ACount) { DownloadWork(ASender, ACount); },
        [this](TCallHttpThread* ASender) { DownloadWorkEnd(ASender); }, TVeloraService::SetupLimits());
}

// The setup's signature lies beside it on the server; both are kept only once it holds.
void TMainForm::DownloadComplete(const QString& ANewVersion, const QString& ADownloadUrl,
                                 QIODevice* AResponse)
{
    const QByteArray Setup = AResponse->readAll();
    THttpLimits Limits = TVeloraService::ReplyLimits();
    Limits.MaxSize = TMinisign::MaxSignatureSize;
    new TCallHttpThread(
        this, ADownloadUrl + TVeloraService::SignatureExt, QStringLiteral("GET"), nullptr, QString(),
        [this, ANewVersion, Setup](TCallHttpThread*, QIODevice* ASignature) {
            SignatureComplete(ANewVersion, Setup, ASignature);
        },
        [this](TCallHttpThread* ASender, const QString& AText) { DownloadError(ASender, AText); }, {}, {}, {},
        Limits);
}

void TMainForm::SignatureComplete(const QString& ANewVersion, const QByteArray& ASetup, QIODevice* AResponse)
{
    const QByteArray Signature = AResponse->readAll();
    QString Version, Error;
    if (!TVeloraService::VerifySetup(ASetup, Signature, Version, Error)) {
        qDebug().noquote() << "downloaded setup refused:" << Error;
        return;
    }
    if (Version != ANewVersion) {
        qDebug().noquote() << "downloaded setup refused: it is signed as version" << Version << "instead of"
                           << ANewVersion;
        return;
    }
    const QString SetupPath = TVeloraService::SetupPath();
    // The signature first: a setup on disk without its own signature beside it would not be trusted.
    if (!TAtomicFile::Write(SetupPath + TVeloraService::SignatureExt, Signature, Error) ||
        !TAtomicFile::Write(SetupPath, ASetup, Error,
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw EStreamError(Error);
    if (TQVVclfn::Confirm(this, ResNewVersionFound))
        RunSetup(ANewVersion);
}

void TMainForm::DownloadError(TCallHttpThread*, const QString& AErrorText)
{
    qDebug().noquote() << "setup download:" << AErrorText;
}

void TMainForm::DownloadWorkBegin(TCallHttpThread*, qint32 ACountMax)
{
    FDownloadCountMax = ACountMax;
    qDebug().noquote() << QString::asprintf("Download Begin: %d", ACountMax);
}

void TMainForm::DownloadWork(TCallHttpThread*, qint32 ACount)
{
    qDebug().noquote() << QString::asprintf("Downloading: %d/%d", ACount, FDownloadCountMax);
}

void TMainForm::DownloadWorkEnd(TCallHttpThread*)
{
    qDebug().noquote() << "Download End";
}

void TMainForm::RunSetup(const QString& AVersion)
{
    // What runs is what is on disk now, so that is what is checked.
    QString Version, Error;
    if (!TVeloraService::VerifySetupFile(Version, Error) || Version != AVersion) {
        qDebug().noquote() << "setup not started:"
                           << (Error.isEmpty() ? QStringLiteral("another version") : Error);
        return;
    }
    if (FSetupRunner)
        FSetupRunner(TVeloraService::SetupPath());
    else
        TVelorafn::RunSetup(TVeloraService::SetupPath());
}
