#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class QProcess;
class QTimer;

// Talks to the office helper, a process of ours that speaks one JSON object per line. Nothing waits for
// the office: a request is queued and its answer comes later through the event loop, one request at a
// time, each with a time-out that holds whatever the helper writes. A request that times out is never sent
// again (the office may still carry it out later); instead the helper is killed and a new one started,
// and until that one has shown that the office answers again (a state request in the background),
// requests fail at once, so a hung office costs one time-out and no more.
class TOfficeHelperClient : public QObject {
    Q_OBJECT

public:
    using TAnswerFn = std::function<void(const QJsonObject&)>;

    // The longest line either side accepts; a request or answer is a few hundred bytes.
    static constexpr qsizetype MaxLineLength = 64 * 1024;

    TOfficeHelperClient(QString AProgram, QStringList AArguments, QObject* AParent = nullptr);
    ~TOfficeHelperClient() override;

    // AOnAnswer gets the answer, or {"ok": false, "error": ...} on a time-out, a dead helper, an answer
    // too long or while the office is unresponsive; always later, never inside this call. ARequest gets an
    // "id" of the client's.
    void Request(QJsonObject ARequest, int ATimeout, TAnswerFn AOnAnswer = {});
    // Whether requests go out now (no restart is waiting for the office).
    bool IsResponsive() const { return FResponsive; }
    // Requests sent or waiting to be sent.
    qsizetype PendingCount() const { return FQueue.size() + (FCurrent.Id != 0 ? 1 : 0); }
    // The helper's process id; 0 when none runs.
    qint64 ProcessId() const;
    // How long the background state request may take before the helper is replaced again.
    void SetProbeTimeout(int ATimeout) { FProbeTimeout = ATimeout; }

signals:
    // A restarted helper has reached the office again.
    void Recovered();

private:
    struct TPending {
        qint64 Id = 0;
        QJsonObject Request;
        int Timeout = 0;
        TAnswerFn OnAnswer;
    };

    QString FProgram;
    QStringList FArguments;
    QProcess* FProcess = nullptr;
    QTimer* FProbeTimer = nullptr;
    QTimer* FAnswerTimer = nullptr;
    QByteArray FBuffer;
    QList<TPending> FQueue;
    TPending FCurrent;
    qint64 FNextId = 1;
    qint64 FProbeId = 0;
    int FProbeTimeout = 10000;
    bool FResponsive = true;

    bool EnsureStarted();
    void Kill();
    void Write(const QJsonObject& ARequest);
    void SendNext();
    void ReadLines();
    void Answer(const QJsonObject& AAnswer);
    void HelperFinished();
    void Replace(const QString& AError);
    void Restart();
    void FailQueued(const QString& AError);
    void Later(TAnswerFn AOnAnswer, const QJsonObject& AAnswer);
    static QJsonObject Failure(const QString& AError);
};
