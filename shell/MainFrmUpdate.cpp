// The ring's side of the web service: the question and update checks at start, the setup they offer,
// its download and its start.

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
    // Without a service address the checks are skipped: nothing is sent, nothing is logged.
    if (!TVeloraService::HasService())
        return;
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
    if (!TVeloraService::IsNewerThanProgram(NewVersion)) {
        qDebug().noquote() << "offered version" << NewVersion << "is not newer than"
                           << TVeloraService::ProgramVersion();
        return;
    }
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
    DownloadSetup(NewVersion, DownloadUrl, AAskQuestion);
}

// The setup goes straight to a temporary file while its digest is taken; AAsked: the user has already
// said yes to it, and so hears of a setup that is refused.
void TMainForm::DownloadSetup(const QString& ANewVersion, const QString& ADownloadUrl, bool AAsked)
{
    auto Download = std::make_shared<TSetupDownload>();
    QString Error;
    if (!Download->Open(Error)) {
        DownloadError(nullptr, Error);
        return;
    }
    new TCallHttpThread(
        this, ADownloadUrl, QStringLiteral("GET"), nullptr, QString(),
        [this, ANewVersion, ADownloadUrl, AAsked, Download](TCallHttpThread*, QIODevice*) {
            DownloadComplete(ANewVersion, ADownloadUrl, AAsked, Download);
        },
        [this](TCallHttpThread* ASender, const QString& AText) { DownloadError(ASender, AText); },
        [this](TCallHttpThread* ASender, qint32 ACountMax) { DownloadWorkBegin(ASender, ACountMax); },
        [this](TCallHttpThread* ASender, qint32 ACount) { DownloadWork(ASender, ACount); },
        [this](TCallHttpThread* ASender) { DownloadWorkEnd(ASender); }, TVeloraService::SetupLimits(),
        [Download](QByteArrayView AData, QString& AError) { return Download->Append(AData, AError); });
}

// The setup's signature lies beside it on the server; both are kept only once it holds.
void TMainForm::DownloadComplete(const QString& ANewVersion, const QString& ADownloadUrl, bool AAsked,
                                 const std::shared_ptr<TSetupDownload>& ADownload)
{
    THttpLimits Limits = TVeloraService::ReplyLimits();
    Limits.MaxSize = TMinisign::MaxSignatureSize;
    new TCallHttpThread(
        this, ADownloadUrl + TVeloraService::SignatureExt, QStringLiteral("GET"), nullptr, QString(),
        [this, ANewVersion, AAsked, ADownload](TCallHttpThread*, QIODevice* ASignature) {
            SignatureComplete(ANewVersion, AAsked, *ADownload, ASignature);
        },
        [this](TCallHttpThread* ASender, const QString& AText) { DownloadError(ASender, AText); }, {}, {}, {},
        Limits);
}

void TMainForm::SignatureComplete(const QString& ANewVersion, bool AAsked, TSetupDownload& ADownload,
                                  QIODevice* AResponse)
{
    QString Error;
    if (!ADownload.Finish(AResponse->readAll(), ANewVersion, Error)) {
        qDebug().noquote() << "downloaded setup refused:" << Error;
        if (AAsked)
            TQVVclfn::ShowInfo(this, ResSetupNotVerified);
        return;
    }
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
    if (!TVeloraService::VerifySetupFile(Version, Error) || Version != AVersion ||
        !TVeloraService::IsNewerThanProgram(Version)) {
        qDebug().noquote() << "setup not started:"
                           << (Error.isEmpty() ? QStringLiteral("another version") : Error);
        TQVVclfn::ShowInfo(this, ResSetupNotVerified);
        return;
    }
    if (FSetupRunner)
        FSetupRunner(TVeloraService::SetupPath());
    else
        TVelorafn::RunSetup(TVeloraService::SetupPath());
}
