#include "X11fn.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "TestSupport.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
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
            for (quint32 Window : TX11fn::ClientList()) {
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

    // Starts the program without waiting for it; its output goes to the log.
    void Launch(QProcess& AProcess, const QString& AProgram)
    {
        AProcess.setProcessEnvironment(FEnvironment);
        AProcess.setStandardOutputFile(LogName(), QIODevice::Append);
        AProcess.setStandardErrorFile(LogName(), QIODevice::Append);
        AProcess.start(AProgram, QStringList());
        ASSERT_TRUE(AProcess.waitForStarted());
        FInstances.append(AProcess.processId());
    }

    // The process's managed windows, in the order they were first mapped (_NET_CLIENT_LIST's order).
    static QList<quint32> WindowsOf(qint64 APid)
    {
        QList<quint32> Result;
        for (quint32 Window : TX11fn::ClientList())
            if (TX11fn::WindowPid(Window) == APid)
                Result << Window;
        return Result;
    }

    static QSize WindowSize(quint32 AWindow)
    {
        xcb_connection_t* C = TX11fn::Connection();
        xcb_get_geometry_reply_t* Reply = xcb_get_geometry_reply(C, xcb_get_geometry(C, AWindow), nullptr);
        const QSize Result = Reply ? QSize(Reply->width, Reply->height) : QSize();
        std::free(Reply);
        return Result;
    }

    // Asks the window manager to close the window, as its close button does.
    static void CloseWindow(quint32 AWindow)
    {
        xcb_connection_t* C = TX11fn::Connection();
        xcb_intern_atom_reply_t* Atom =
            xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, 17, "_NET_CLOSE_WINDOW"), nullptr);
        ASSERT_TRUE(Atom);
        xcb_client_message_event_t Event{};
        Event.response_type = XCB_CLIENT_MESSAGE;
        Event.format = 32;
        Event.window = AWindow;
        Event.type = Atom->atom;
        Event.data.data32[1] = 2; // from a pager: the user's own request
        std::free(Atom);
        xcb_send_event(C, 0, TX11fn::RootWindow(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&Event));
        xcb_flush(C);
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

TEST_F(VeloraStartTest, TheProgramLoadsItsEncoderModuleFromBesideItself)
{
    // Without the compatibility flag, but as the restarted process: no second start.
    FEnvironment.insert(QStringLiteral("VELORA_RESTARTED"), QStringLiteral("1"));
    QProcess Program;
    ASSERT_NO_FATAL_FAILURE(Launch(Program, QStringLiteral(VELORA_EXECUTABLE)));
    ASSERT_EQ(WaitForInstance(), Program.processId()) << Log().constData();
    const QByteArray Module = QFile::encodeName(
        QFileInfo(QStringLiteral(VELORA_EXECUTABLE)).dir().filePath(QStringLiteral("libvelora-encoder.so")));
    // The module is mapped before the libraries it needs.
    EXPECT_TRUE(WaitFor([&] {
        const QByteArray Maps = MappedFiles(Program.processId());
        return Maps.contains(Module) && Maps.contains("libavcodec");
    })) << Log().constData();
    Program.kill();
    Program.waitForFinished();
}

TEST_F(VeloraStartTest, WithoutItsEncoderModuleTheRingShowsThenTheLoadersMessageEndsTheProgram)
{
    // A copy of the program with its pictures and nothing where the module belongs.
    const QDir Folder(FDir.filePath(QStringLiteral("program")));
    ASSERT_TRUE(Folder.mkpath(QStringLiteral("Images/Main")));
    const QString Copy = Folder.filePath(QStringLiteral("velora"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELORA_EXECUTABLE), Copy));
    const QDir Images(
        QFileInfo(QStringLiteral(VELORA_EXECUTABLE)).dir().filePath(QStringLiteral("Images/Main")));
    for (const QString& Name : Images.entryList(QDir::Files))
        ASSERT_TRUE(
            QFile::copy(Images.filePath(Name), Folder.filePath(QStringLiteral("Images/Main/") + Name)));

    FEnvironment.insert(QStringLiteral("VELORA_RESTARTED"), QStringLiteral("1"));
    QProcess Program;
    ASSERT_NO_FATAL_FAILURE(Launch(Program, Copy));

    // The ring is mapped first, the message box with the loader's text after it.
    QList<quint32> Windows;
    ASSERT_TRUE(WaitFor([&] { return (Windows = WindowsOf(Program.processId())).size() == 2; }))
        << Log().constData();
    EXPECT_EQ(WindowSize(Windows[0]), QSize(204, 204));
    EXPECT_NE(WindowSize(Windows[1]), QSize(204, 204));
    EXPECT_EQ(Program.state(), QProcess::Running);
    // Nothing of FFmpeg comes with the program itself.
    EXPECT_FALSE(MappedFiles(Program.processId()).contains("libav"));
    // Closing the box ends the program at once, with exit code 0.
    CloseWindow(Windows[1]);
    ASSERT_TRUE(Program.waitForFinished(20000)) << Log().constData();
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.exitCode(), 0);
}
