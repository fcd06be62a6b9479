#include "OfficeHelperClient.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>

TOfficeHelperClient::TOfficeHelperClient(QString AProgram, QStringList AArguments, QObject* AParent)
    : QObject(AParent), FProgram(std::move(AProgram)), FArguments(std::move(AArguments))
{
    FProbeTimer = new QTimer(this);
    FProbeTimer->setSingleShot(true);
    connect(FProbeTimer, &QTimer::timeout, this, &TOfficeHelperClient::Restart);
}

TOfficeHelperClient::~TOfficeHelperClient()
{
    Kill();
}

qint64 TOfficeHelperClient::ProcessId() const
{
    return FProcess ? FProcess->processId() : 0;
}

QJsonObject TOfficeHelperClient::Failure(const QString& AError)
{
    return QJsonObject{{"ok", false}, {"error", AError}};
}

bool TOfficeHelperClient::EnsureStarted()
{
    if (FProcess && FProcess->state() == QProcess::Running)
        return true;
    Kill();
    FProcess = new QProcess(this);
    FProcess->setProgram(FProgram);
    FProcess->setArguments(FArguments);
    FProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(FProcess, &QProcess::readyReadStandardOutput, this, &TOfficeHelperClient::ReadLines);
    FProcess->start();
    if (!FProcess->waitForStarted()) {
        Kill();
        return false;
    }
    return true;
}

void TOfficeHelperClient::Kill()
{
    FBuffer.clear();
    FAnswers.clear();
    if (!FProcess)
        return;
    FProcess->disconnect(this);
    FProcess->kill();
    FProcess->waitForFinished();
    delete FProcess;
    FProcess = nullptr;
}

void TOfficeHelperClient::Send(const QJsonObject& ARequest)
{
    FProcess->write(QJsonDocument(ARequest).toJson(QJsonDocument::Compact) + '\n');
}

void TOfficeHelperClient::ReadLines()
{
    if (!FProcess)
        return;
    FBuffer += FProcess->readAllStandardOutput();
    qsizetype End;
    while ((End = FBuffer.indexOf('\n')) >= 0) {
        const QJsonObject Answer = QJsonDocument::fromJson(FBuffer.left(End)).object();
        FBuffer.remove(0, End + 1);
        const qint64 Id = Answer["id"].toInteger();
        if (Id != 0 && Id == FProbeId) {
            FProbeId = 0;
            FProbeTimer->stop();
            FResponsive = true;
            emit Recovered();
        } else if (Id != 0) {
            FAnswers.insert(Id, Answer);
        }
    }
}

void TOfficeHelperClient::Restart()
{
    Kill();
    FResponsive = false;
    FProbeId = 0;
    if (!EnsureStarted())
        return;
    // The answer comes through ReadLines whenever the office is back; the timer replaces a helper that
    // hangs in it too, so a hung office never holds more than one helper.
    FProbeId = FNextId++;
    Send(QJsonObject{{"id", FProbeId}, {"cmd", "state"}});
    FProbeTimer->start(FProbeTimeout);
}

QJsonObject TOfficeHelperClient::Request(QJsonObject ARequest, int ATimeout)
{
    if (!FResponsive)
        return Failure("unresponsive");
    if (!EnsureStarted())
        return Failure("no helper");
    const qint64 Id = FNextId++;
    ARequest["id"] = Id;
    Send(ARequest);
    QDeadlineTimer Deadline(ATimeout);
    while (!FAnswers.contains(Id)) {
        if (FProcess->state() != QProcess::Running) {
            Kill();
            return Failure("helper ended");
        }
        // ReadLines runs inside through the ready-read signal.
        if (!FProcess->waitForReadyRead(int(Deadline.remainingTime())) && Deadline.hasExpired()) {
            Restart();
            return Failure("time-out");
        }
    }
    return FAnswers.take(Id);
}
