/*
 * Starts a pulseaudio process whose state lives in a temporary folder and points PULSE_SERVER at
 * it while the object lives. A script written there loads a null source as the default source and
 * a unix socket with anonymous access. The constructor waits up to 15 s for that socket to appear;
 * on any failure Error holds a message and PULSE_SERVER is left unset. The destructor unsets the
 * variable and kills the process if it still runs.
 */
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

// A private PulseAudio server whose default source is a null source, reached through PULSE_SERVER while
// the object lives.
class TSoundServer {
public:
    TSoundServer()
    {
        // The socket's appearance in the folder is taken as the sign that the server accepts
        // clients.
        const QString Socket = FFolder.filePath(QStringLiteral("native"));
        QFile Script(FFolder.filePath(QStringLiteral("default.pa")));
        if (!Script.open(QIODevice::WriteOnly)) {
            FError = QStringLiteral("cannot write the server's script");
            return;
        }
        Script.write(QStringLiteral("load-module module-null-source source_name=velora_test\n"
                                    "load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                                    "set-default-source velora_test\n")
                         .arg(Socket)
                         .toUtf8());
        Script.close();
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        // The home and runtime paths point into the temporary folder, so the server keeps its
        // files there.
        for (const char* Name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH"})
            Environment.insert(QString::fromLatin1(Name), FFolder.path());
        FServer.setProcessEnvironment(Environment);
        // The server goes with the process that started it, also when that one crashes.
        FServer.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // -n skips the default script and -F runs this one instead; --daemonize=no keeps it as
        // this QProcess's child so it can be killed, and --exit-idle-time=-1 keeps it running
        // while no client is connected.
        FServer.start(QStringLiteral("pulseaudio"),
                      {QStringLiteral("-n"), QStringLiteral("-F"), Script.fileName(),
                       QStringLiteral("--daemonize=no"), QStringLiteral("--use-pid-file=no"),
                       QStringLiteral("--exit-idle-time=-1")});
        QElapsedTimer Timer;
        Timer.start();
        const bool Started = FServer.waitForStarted();
        // Polls every 20 ms until the socket exists, the process has ended, or 15 s have passed.
        while (Started && !QFile::exists(Socket) && FServer.state() != QProcess::NotRunning &&
               Timer.elapsed() < 15000)
            FServer.waitForFinished(20);
        // The socket decides success; a process that started but never made its socket still
        // counts as a failure.
        if (!QFile::exists(Socket)) {
            FError = QStringLiteral("pulseaudio did not start: ") + FServer.errorString() + u' ' +
                     QString::fromLocal8Bit(FServer.readAllStandardError());
            return;
        }
        qputenv("PULSE_SERVER", QStringLiteral("unix:%1").arg(Socket).toLocal8Bit());
    }
    ~TSoundServer()
    {
        // Unset first, so that nothing started afterwards reaches a server that is going away.
        qunsetenv("PULSE_SERVER");
        if (FServer.state() != QProcess::NotRunning) {
            FServer.kill();
            FServer.waitForFinished();
        }
    }

    // Empty when the server runs.
    const QString& Error() const { return FError; }

private:
    QTemporaryDir FFolder;
    QProcess FServer;
    QString FError;
};
