#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

class QProcess;
class QTimer;

// Talks to the office helper, a process of ours that speaks one JSON object per line. One request at a
// time, each with a time-out. A request that times out is never sent again (the office may still carry it
// out later); instead the helper is killed and a new one started, and until that one has shown that the
// office answers again (a state request in the background), requests fail at once, so a hung office
// costs the caller one time-out and no more.
class TOfficeHelperClient : public QObject {
    Q_OBJECT

public:
    TOfficeHelperClient(QString AProgram, QStringList AArguments, QObject* AParent = nullptr);
    ~TOfficeHelperClient() override;

    // The answer, or {"ok": false, "error": ...} on a time-out, a dead helper or while the office is
    // unresponsive. ARequest gets an "id" of the client's.
    QJsonObject Request(QJsonObject ARequest, int ATimeout);
    // Whether requests go out now (no restart is waiting for the office).
    bool IsResponsive() const { return FResponsive; }
    // The helper's process id; 0 when none runs.
    qint64 ProcessId() const;
    // How long the background state request may take before the helper is replaced again.
    void SetProbeTimeout(int ATimeout) { FProbeTimeout = ATimeout; }

signals:
    // A restarted helper has reached the office again.
    void Recovered();

private:
    QString FProgram;
    QStringList FArguments;
    QProcess* FProcess = nullptr;
    QTimer* FProbeTimer = nullptr;
    QByteArray FBuffer;
    QHash<qint64, QJsonObject> FAnswers;
    qint64 FNextId = 1;
    qint64 FProbeId = 0;
    int FProbeTimeout = 10000;
    bool FResponsive = true;

    bool EnsureStarted();
    void Kill();
    void Send(const QJsonObject& ARequest);
    void ReadLines();
    void Restart();
    static QJsonObject Failure(const QString& AError);
};
