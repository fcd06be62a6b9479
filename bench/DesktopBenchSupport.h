#pragma once

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

// What the benches of the program's windows share: the main thread's stalls, its loop run for a while, and a
// private desktop with settings of its own.

// The longest gap between the ticks of a 5 ms timer of the main thread while it lives.
class TTickGaps {
public:
    TTickGaps()
    {
        FTicks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTicks, &QTimer::timeout, [this] {
            const qint64 Now = FClock.nsecsElapsed();
            FLongest = std::max(FLongest, Now - FLast);
            FLast = Now;
        });
        FClock.start();
        FTicks.start(5);
    }
    double LongestMs() const { return double(std::max(FLongest, FClock.nsecsElapsed() - FLast)) / 1e6; }

private:
    QTimer FTicks;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    qint64 FLongest = 0;
};

inline void Settle(int AMilliseconds)
{
    QElapsedTimer Timer;
    Timer.start();
    while (Timer.elapsed() < AMilliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Outside the private desktop (scripts/x11-test-env, AScript), starts it with the program again inside it,
// given AArgument, and does not come back; inside it (AMarker set), returns.
inline void EnterPrivateDesktop(const char* AMarker, const char* AScript, char* AProgram,
                                const QByteArray& AArgument)
{
    if (qEnvironmentVariableIsSet(AMarker))
        return;
    qputenv(AMarker, "1");
    char* Arguments[] = {const_cast<char*>("sh"), const_cast<char*>(AScript), AProgram,
                         const_cast<char*>(AArgument.constData()), nullptr};
    execvp("sh", Arguments);
    std::perror("sh");
    std::_Exit(1);
}

// Settings and instance block of the folder's own, so that the user's are neither read nor changed.
inline void UsePrivateSettings(const QTemporaryDir& AFolder)
{
    qputenv("XDG_CONFIG_HOME", AFolder.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", AFolder.filePath(QStringLiteral("data")).toUtf8());
    qputenv("VELORA_REGISTRY_FILE", AFolder.filePath(QStringLiteral("registry.json")).toUtf8());
    qputenv("VELORA_TEST_RUNTIME_DIR", AFolder.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
}
