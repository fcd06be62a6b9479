/*
 * Runs requests to a helper process, one at a time. Request queues a numbered request, and
 * SendNext starts the helper if needed, writes it and arms the answer timer. ReadLines splits the
 * output into lines and matches each line's id to the current request or to the probe. A time-out
 * or an overlong answer goes to Replace, which kills the helper and, through Restart, sends a
 * state probe. Until that probe answers, FResponsive stays false and every request fails at once.
 */
#include "OfficeHelperClient.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTimer>

TOfficeHelperClient::TOfficeHelperClient(QString AProgram, QStringList AArguments, QObject* AParent)
    : QObject(AParent), FProgram(std::move(AProgram)), FArguments(std::move(AArguments))
{
    FProbeTimer = new QTimer(this);
    FProbeTimer->setSingleShot(true);
    connect(FProbeTimer, &QTimer::timeout, this, &TOfficeHelperClient::Restart);
    FAnswerTimer = new QTimer(this);
    FAnswerTimer->setSingleShot(true);
    // An unanswered request is not retried; the helper is replaced and the request fails with
    // "time-out".
    connect(FAnswerTimer, &QTimer::timeout, this, [this] { Replace("time-out"); });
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

// The answer is posted through the event loop, so a callback never runs inside Request or inside
// the code that failed it.
void TOfficeHelperClient::Later(TAnswerFn AOnAnswer, const QJsonObject& AAnswer)
{
    if (AOnAnswer)
        QMetaObject::invokeMethod(
            this, [OnAnswer = std::move(AOnAnswer), AAnswer] { OnAnswer(AAnswer); }, Qt::QueuedConnection);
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
    connect(FProcess, &QProcess::finished, this, &TOfficeHelperClient::HelperFinished);
    FProcess->start();
    // Blocks until the process has started or has failed to start.
    if (!FProcess->waitForStarted()) {
        Kill();
        return false;
    }
    return true;
}

void TOfficeHelperClient::Kill()
{
    FBuffer.clear();
    if (!FProcess)
        return;
    // Disconnecting first keeps the finished signal caused by this kill out of HelperFinished.
    FProcess->disconnect(this);
    FProcess->kill();
    FProcess->waitForFinished();
    // It may be the process whose signal is being handled.
    FProcess->deleteLater();
    FProcess = nullptr;
}

void TOfficeHelperClient::Write(const QJsonObject& ARequest)
{
    FProcess->write(QJsonDocument(ARequest).toJson(QJsonDocument::Compact) + '\n');
}

void TOfficeHelperClient::Request(QJsonObject ARequest, int ATimeout, TAnswerFn AOnAnswer)
{
    if (!FResponsive) {
        Later(std::move(AOnAnswer), Failure("unresponsive"));
        return;
    }
    // Ids start at 1 because 0 means "none" in both FCurrent.Id and FProbeId.
    const qint64 Id = FNextId++;
    ARequest["id"] = Id;
    FQueue.append(TPending{Id, std::move(ARequest), ATimeout, std::move(AOnAnswer)});
    SendNext();
}

void TOfficeHelperClient::SendNext()
{
    if (FCurrent.Id != 0 || FQueue.isEmpty() || !FResponsive)
        return;
    // If no helper can be started, every waiting request fails with "no helper", not only the next
    // one.
    if (!EnsureStarted()) {
        FailQueued("no helper");
        return;
    }
    FCurrent = FQueue.takeFirst();
    Write(FCurrent.Request);
    FAnswerTimer->start(FCurrent.Timeout);
}

void TOfficeHelperClient::FailQueued(const QString& AError)
{
    // The queue is emptied before any failure is posted, and each callback gets its answer later.
    const QList<TPending> Queue = std::exchange(FQueue, {});
    for (const TPending& Pending : Queue)
        Later(Pending.OnAnswer, Failure(AError));
}

void TOfficeHelperClient::ReadLines()
{
    if (!FProcess)
        return;
    FBuffer += FProcess->readAllStandardOutput();
    qsizetype End;
    while ((End = FBuffer.indexOf('\n')) >= 0) {
        // A line longer than MaxLineLength, or one that is not JSON, becomes an empty object. Its
        // id reads as 0, so it matches neither the probe nor the current request and is dropped.
        const QJsonObject Line =
            End <= MaxLineLength ? QJsonDocument::fromJson(FBuffer.left(End)).object() : QJsonObject();
        FBuffer.remove(0, End + 1);
        const qint64 Id = Line["id"].toInteger();
        if (Id != 0 && Id == FProbeId) {
            FProbeId = 0;
            FProbeTimer->stop();
            FResponsive = true;
            emit Recovered();
            SendNext();
        } else if (Id != 0 && Id == FCurrent.Id) {
            Answer(Line);
        }
        // A handler above may have killed the helper, which also cleared the buffer, so nothing
        // more is read.
        if (!FProcess)
            return;
    }
    // A helper that writes without end is broken; what it wrote is not kept.
    if (FBuffer.size() > MaxLineLength)
        Replace("answer too long");
}

void TOfficeHelperClient::Answer(const QJsonObject& AAnswer)
{
    FAnswerTimer->stop();
    // FCurrent is cleared and the next request sent before the callback runs, so the callback
    // already sees the next request in flight.
    const TPending Done = std::exchange(FCurrent, {});
    SendNext();
    if (Done.OnAnswer)
        Done.OnAnswer(AAnswer);
}

void TOfficeHelperClient::HelperFinished()
{
    // While a probe is out, a helper that ends only leaves the probe timer to restart it.
    Kill();
    if (FProbeId != 0)
        return; // the probe's timer starts the next one
    FAnswerTimer->stop();
    const TPending Done = std::exchange(FCurrent, {});
    SendNext();
    if (Done.OnAnswer)
        Done.OnAnswer(Failure("helper ended"));
}

void TOfficeHelperClient::Replace(const QString& AError)
{
    FAnswerTimer->stop();
    const TPending Done = std::exchange(FCurrent, {});
    // Restart sets FResponsive false before the queue is failed, so requests made from these
    // callbacks also fail at once.
    Restart();
    // Never sent: the office may be hung with the one before.
    FailQueued("unresponsive");
    Later(Done.OnAnswer, Failure(AError));
}

void TOfficeHelperClient::Restart()
{
    Kill();
    // From here on, Request answers "unresponsive" until the probe's answer sets this back in
    // ReadLines.
    FResponsive = false;
    FProbeId = 0;
    // A helper that will not start is tried again by the probe timer after FProbeTimeout.
    if (!EnsureStarted()) {
        FProbeTimer->start(FProbeTimeout);
        return;
    }
    // The answer comes through ReadLines whenever the office is back; the timer replaces a helper that
    // hangs in it too, so a hung office never holds more than one helper.
    FProbeId = FNextId++;
    Write(QJsonObject{{"id", FProbeId}, {"cmd", "state"}});
    FProbeTimer->start(FProbeTimeout);
}
