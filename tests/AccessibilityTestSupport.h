#pragma once

#include <QProcess>
#include <QRect>
#include <QStringList>

#include <gtest/gtest.h>

// A session bus of the test's own, so the desktop's accessibility service can be started on it. Register it
// before the application's environment: Qt looks at the session bus once.
class TSessionBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        FDaemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!FDaemon.waitForStarted() || !FDaemon.waitForReadyRead(10000))
            return;
        qputenv("DBUS_SESSION_BUS_ADDRESS", FDaemon.readLine().trimmed());
        // The service runs as on a desktop: its bus, and its registry, which programs join as they start.
        QProcess Ask;
        Ask.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                QStringLiteral("org.a11y.Bus.GetAddress")});
        Ask.waitForFinished(10000);
        const QList<QByteArray> Reply = Ask.readAllStandardOutput().split('"');
        if (Reply.size() < 2)
            return;
        Ask.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--bus=") + QString::fromUtf8(Reply[1]), QStringLiteral("--print-reply"),
                   QStringLiteral("--dest=org.a11y.atspi.Registry"),
                   QStringLiteral("/org/a11y/atspi/accessible/root"),
                   QStringLiteral("org.a11y.atspi.Accessible.GetChildren")});
        Ask.waitForFinished(10000);
    }
    void TearDown() override
    {
        FDaemon.kill();
        FDaemon.waitForFinished();
    }

private:
    QProcess FDaemon;
};

// Another process's window with a scroll bar beside a button, published to the accessibility service as
// Qt does when accessibility is on. Scroll bar and button in root coordinates.
class TAccessibleWindowProbe {
public:
    bool Start()
    {
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        FProcess.setProcessEnvironment(Environment);
        FProcess.start(QStringLiteral(VELORA_PROBES "/ScrollBarWindowProbe"), QStringList());
        while (FProcess.waitForReadyRead(15000)) {
            while (FProcess.canReadLine()) {
                const QList<QByteArray> Words = FProcess.readLine().trimmed().split(' ');
                if (Words.value(0) == "ready" && Words.size() == 9) {
                    ScrollBar = QRect(Words[1].toInt(), Words[2].toInt(), Words[3].toInt(), Words[4].toInt());
                    Button = QRect(Words[5].toInt(), Words[6].toInt(), Words[7].toInt(), Words[8].toInt());
                    return true;
                }
            }
        }
        return false;
    }
    ~TAccessibleWindowProbe()
    {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    qint64 Pid() const { return FProcess.processId(); }

    QRect ScrollBar;
    QRect Button;

private:
    QProcess FProcess;
};
