#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <vector>

// What the benchmarks that drive the program's windows share: the main thread's answering and waiting as the
// program's own event loop waits.

// The main thread's beat: a 5 ms timer; the longest gap between two beats since it was made or restarted is
// the longest the main thread stopped answering.
class TStallMeter {
public:
    TStallMeter()
    {
        FBeat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FBeat, &QTimer::timeout, [this] {
            const qint64 Now = FClock.nsecsElapsed();
            FLongest = std::max(FLongest, Now - FLast);
            FLast = Now;
        });
        FClock.start();
        FBeat.start(5);
    }
    void Restart()
    {
        FLast = FClock.nsecsElapsed();
        FLongest = 0;
    }
    double LongestMs() const { return double(std::max(FLongest, FClock.nsecsElapsed() - FLast)) / 1e6; }

private:
    QTimer FBeat;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    qint64 FLongest = 0;
};

// Events handled, asleep between them, until ACondition holds (looked at every 10 ms at least: it may change
// on another thread) or the time is up; false then.
inline bool RunUntil(const std::function<bool()>& ACondition, int AMilliseconds = 30000)
{
    QElapsedTimer Clock;
    Clock.start();
    QTimer Look;
    Look.start(10);
    while (!ACondition()) {
        if (Clock.elapsed() > AMilliseconds)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline void RunFor(int AMilliseconds)
{
    RunUntil([] { return false; }, AMilliseconds);
}

// Outside a private desktop, starts one with the desktop script ADesktopScript and runs the program again in
// it with AArguments (the program first), never to come back; inside it (AMarker set), returns.
inline void EnterPrivateDesktop(const char* AMarker, const char* ADesktopScript, std::vector<const char*> AArguments)
{
    if (qEnvironmentVariableIsSet(AMarker))
        return;
    qputenv(AMarker, "1");
    std::vector<char*> Arguments{const_cast<char*>("sh"), const_cast<char*>(ADesktopScript)};
    for (const char* Argument : AArguments)
        Arguments.push_back(const_cast<char*>(Argument));
    Arguments.push_back(nullptr);
    execvp("sh", Arguments.data());
    std::perror("sh");
    std::exit(1);
}

// Settings, instance block and data of its own in AFolder, so that the user's are neither read nor changed,
// the synthetic 1280 x 720 camera, and the desktop's display.
inline void UsePrivateProgramFolders(const QTemporaryDir& AFolder)
{
    qputenv("XDG_CONFIG_HOME", AFolder.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", AFolder.filePath(QStringLiteral("data")).toUtf8());
    qputenv("VELORA_REGISTRY_FILE", AFolder.filePath(QStringLiteral("registry.json")).toUtf8());
    qputenv("VELORA_TEST_RUNTIME_DIR", AFolder.path().toUtf8());
    qputenv("VELORA_SYNTHETIC_CAMERA", "1280x720");
    qputenv("QT_QPA_PLATFORM", "xcb");
}
