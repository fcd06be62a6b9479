#include "X11fn.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "XTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

QApplication& App()
{
    return TestApplication("xcb");
}


// Starts of the real program in a private environment: its own registry store, runtime and data folders.
class VeloraStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(FDir.isValid());
        for (const char* Sub : {"run", "config", "data"})
            ASSERT_TRUE(QDir(FDir.path()).mkpath(QString::fromLatin1(Sub)));
        QFile::setPermissions(FDir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner |
                                                                        QFile::ExeOwner);
        FEnvironment = QProcessEnvironment::systemEnvironment();
        FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDir.filePath(QStringLiteral("run")));
        FEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.filePath(QStringLiteral("config")));
        FEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), FDir.filePath(QStringLiteral("data")));
        FEnvironment.remove(QStringLiteral("VELORA_REGISTRY_FILE"));
        FEnvironment.remove(QStringLiteral("VELORA_RESTARTED"));
    }

    void TearDown() override
    {
        for (qint64 Pid : FInstances)
            ::kill(pid_t(Pid), SIGKILL);
    }

    // Runs one start to its end; the output of it and of whatever it starts goes to the log.
    int Start(const QStringList& AArguments)
    {
        QProcess Process;
        Process.setProcessEnvironment(FEnvironment);
        Process.setStandardOutputFile(LogName(), QIODevice::Append);
        Process.setStandardErrorFile(LogName(), QIODevice::Append);
        Process.start(QStringLiteral(VELORA_EXECUTABLE), AArguments);
        if (!Process.waitForFinished(20000)) {
            FInstances.append(Process.processId());
            return -1;
        }
        return Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -2;
    }

    // The pid of a running program's window other than AExcept; 0 when none appears.
    qint64 WaitForInstance(qint64 AExcept = 0)
    {
        qint64 Found = 0;
        WaitFor([&] {
            for (quint32 Window : TopLevelWindows()) {
                const qint64 Pid = TX11fn::WindowPid(Window);
                if (Pid != AExcept && TX11fn::WindowExePath(Window) == QStringLiteral(VELORA_EXECUTABLE)) {
                    Found = Pid;
                    return true;
                }
            }
            return false;
        });
        if (Found)
            FInstances.append(Found);
        return Found;
    }

    QString LogName() const { return FDir.filePath(QStringLiteral("velora.log")); }

    QByteArray Log() const
    {
        QFile File(LogName());
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }

    QByteArray Environment(qint64 APid) const
    {
        QFile File(QStringLiteral("/proc/%1/environ").arg(APid));
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
    QProcessEnvironment FEnvironment;
    QList<qint64> FInstances;
};

} // namespace

TEST_F(VeloraStartTest, FirstStartRestartsOnceThenOneInstanceTakesTheHandOvers)
{
    // Without the compatibility flag the first process writes it, starts the program again and ends.
    ASSERT_EQ(Start({}), 0);
    const qint64 First = WaitForInstance();
    ASSERT_NE(First, 0) << Log().constData();
    EXPECT_TRUE(Environment(First).contains("VELORA_RESTARTED=1"));

    // Later starts hand their arguments over and end with 0.
    EXPECT_EQ(Start({QStringLiteral("a"), QStringLiteral("b")}), 0);
    EXPECT_TRUE(WaitFor([&] { return Log().contains("hand-over: 2 argument line(s): a|b"); })) << Log().constData();
    EXPECT_EQ(Start({QStringLiteral("x y")}), 0);
    EXPECT_TRUE(WaitFor([&] { return Log().contains("hand-over: 1 argument line(s): x y"); })) << Log().constData();

    // The flag is now there: a start after the first instance was killed runs at once, without a restart.
    ASSERT_EQ(::kill(pid_t(First), SIGKILL), 0);
    WaitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(First)) || Environment(First).isEmpty(); });
    QProcess Next;
    Next.setProcessEnvironment(FEnvironment);
    Next.setStandardOutputFile(LogName(), QIODevice::Append);
    Next.setStandardErrorFile(LogName(), QIODevice::Append);
    Next.start(QStringLiteral(VELORA_EXECUTABLE), QStringList());
    ASSERT_TRUE(Next.waitForStarted());
    FInstances.append(Next.processId());
    const qint64 Second = WaitForInstance(First);
    EXPECT_EQ(Second, Next.processId()) << Log().constData();
    EXPECT_FALSE(Environment(Second).contains("VELORA_RESTARTED=1"));
    Next.kill();
    Next.waitForFinished();
}
