#include "SharedMemory.h"
#include "WBFile.h"
#include "VeloraAppObj.h"
#include "X11fn.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include "XTestSupport.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/mman.h>

namespace {

QApplication& App()
{
    return TestApplication("xcb");
}


// Starts of the real program in a private environment: its own registry store, runtime and data folders.
class VeloraStartX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(FDir.isValid());
        for (const char* Sub : {"run", "config", "data"})
            ASSERT_TRUE(QDir(FDir.path()).mkpath(QString::fromLatin1(Sub)));
        QFile::setPermissions(FDir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner |
                                                                        QFile::ExeOwner);
        // The program's lock files and block, apart from the user's running program and other tests.
        qputenv("VELORA_TEST_RUNTIME_DIR", QFile::encodeName(FDir.filePath(QStringLiteral("run"))));
        FEnvironment = QProcessEnvironment::systemEnvironment();
        FEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.filePath(QStringLiteral("config")));
        FEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), FDir.filePath(QStringLiteral("data")));
        FEnvironment.remove(QStringLiteral("VELORA_REGISTRY_FILE"));
        FEnvironment.remove(QStringLiteral("VELORA_RESTARTED"));
        // The program's web service checks at start go to a loopback port where nothing listens.
        ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("config/velora")));
        QFile Registry(FDir.filePath(QStringLiteral("config/velora/registry.json")));
        ASSERT_TRUE(Registry.open(QIODevice::WriteOnly));
        Registry.write(R"({"Keys": {"Software\\velora\\Support": {"ServiceUrl": "http://127.0.0.1:9"}}})");
    }

    void TearDown() override
    {
        for (qint64 Pid : FInstances)
            ::kill(pid_t(Pid), SIGKILL);
        // A killed instance leaves its block behind; under this test's own name nobody would reuse it.
        ::shm_unlink(BlockName().constData());
    }

    // Starts the program (or a copy of it); the output of it and of whatever it starts goes to the log.
    void Launch(QProcess& AProcess, const QStringList& AArguments = {},
                const QString& AProgram = QStringLiteral(VELORA_EXECUTABLE))
    {
        AProcess.setProcessEnvironment(FEnvironment);
        AProcess.setStandardOutputFile(LogName(), QIODevice::Append);
        AProcess.setStandardErrorFile(LogName(), QIODevice::Append);
        AProcess.start(AProgram, AArguments);
    }

    // Runs one start to its end.
    int Start(const QStringList& AArguments)
    {
        QProcess Process;
        Launch(Process, AArguments);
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

    // The process's managed windows, in the order they were first mapped (_NET_CLIENT_LIST's order).
    // The shown windows of a process, the ring (which bypasses the window manager) first.
    static QList<quint32> WindowsOf(qint64 APid)
    {
        QList<quint32> Result;
        for (quint32 Window : TopLevelWindows())
            if (TX11fn::WindowPid(Window) == APid && TX11fn::IsWindowVisible(Window))
                Result.insert(TX11fn::IsOverrideRedirect(Window) ? 0 : Result.size(), Window);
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

    // The single-instance block and its lock file are there.
    static QByteArray BlockName()
    {
        return TSharedMemory::ObjectName(QString::fromLatin1(VeloraProductGuid).repeated(2));
    }

    bool BlockExists() const
    {
        const QByteArray Name = BlockName();
        const bool Lock =
            QFile::exists(FDir.filePath(QStringLiteral("run/%1.lock").arg(QLatin1String(Name.mid(1)))));
        const bool Block = QFile::exists(QStringLiteral("/dev/shm") + QLatin1String(Name));
        EXPECT_EQ(Lock, Block) << "the lock file and the block come and go together";
        return Lock && Block;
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

TEST_F(VeloraStartX11Test, FirstStartRestartsOnceThenOneInstanceTakesTheHandOvers)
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
    Launch(Next);
    ASSERT_TRUE(Next.waitForStarted());
    FInstances.append(Next.processId());
    const qint64 Second = WaitForInstance(First);
    EXPECT_EQ(Second, Next.processId()) << Log().constData();
    EXPECT_FALSE(Environment(Second).contains("VELORA_RESTARTED=1"));
    Next.kill();
    Next.waitForFinished();
}

namespace {

QString MissingDisplay()
{
    for (int Number = 4000;; ++Number) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(Number)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(Number)))
            return QStringLiteral(":%1").arg(Number);
    }
}

// A finished fragmented MP4 ends with its fragment index, closed by an mfro box of 16 bytes; one cut off
// ends inside a fragment.
bool EndsWithFragmentIndex(const QString& AFileName)
{
    QFile File(AFileName);
    if (!File.open(QIODevice::ReadOnly) || File.size() < 16 || !File.seek(File.size() - 16))
        return false;
    const QByteArray Tail = File.read(16);
    return Tail.size() == 16 && qFromBigEndian<quint32>(Tail.constData()) == 16 && Tail.mid(4, 4) == "mfro";
}

} // namespace

TEST_F(VeloraStartX11Test, WithoutADisplayItSaysSoInOneLineAndFails)
{
    const struct {
        const char* Name;
        QString Display;
    } Cases[] = {{"DISPLAY not set", QString()}, {"a display that does not exist", MissingDisplay()}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QProcessEnvironment Environment = FEnvironment;
        if (Case.Display.isNull())
            Environment.remove(QStringLiteral("DISPLAY"));
        else
            Environment.insert(QStringLiteral("DISPLAY"), Case.Display);
        QProcess Process;
        Process.setProcessEnvironment(Environment);
        Process.start(QStringLiteral(VELORA_EXECUTABLE), QStringList());
        ASSERT_TRUE(Process.waitForFinished(20000));
        EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit) << "it ends, it does not abort";
        EXPECT_NE(Process.exitCode(), 0);
        const QByteArray Error = Process.readAllStandardError();
        EXPECT_EQ(Error.count('\n'), 1) << Error.constData();
        EXPECT_TRUE(Error.endsWith('\n')) << Error.constData();
        EXPECT_TRUE(Error.contains("needs an X11 display")) << Error.constData();
        EXPECT_TRUE(Case.Display.isNull() || Error.contains(Case.Display.toLatin1())) << Error.constData();
        EXPECT_FALSE(BlockExists());
    }
}

TEST_F(VeloraStartX11Test, TerminationSignalsEndItInOrderAndTakeTheBlockAlong)
{
    // Marked as restarted, the program writes the flag and runs at once, as this test's own child.
    FEnvironment.insert(QStringLiteral("VELORA_RESTARTED"), QStringLiteral("1"));
    qint64 Previous = 0;
    for (const int Signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(Signal);
        QProcess Process;
        Launch(Process);
        ASSERT_TRUE(Process.waitForStarted());
        const qint64 Instance = WaitForInstance(Previous);
        ASSERT_EQ(Instance, Process.processId()) << Log().constData();
        EXPECT_TRUE(BlockExists());

        ASSERT_EQ(::kill(pid_t(Instance), Signal), 0);
        ASSERT_TRUE(Process.waitForFinished(30000)) << Log().constData();
        EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit) << Log().constData();
        EXPECT_EQ(Process.exitCode(), 0);
        EXPECT_FALSE(BlockExists());
        Previous = Instance;
    }
}

TEST_F(VeloraStartX11Test, EveryWayOutFinishesTheRecordingAndTakesTheBlockAlong)
{
    const struct {
        const char* Name;
        bool Record;
        bool MenuExit;
        int Signal;
    } Cases[] = {
        {"main menu's exit", false, true, 0},
        {"main menu's exit while recording", true, true, 0},
        {"SIGTERM while recording", true, false, SIGTERM},
    };
    int Run = 0;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const QString Records = FDir.filePath(QStringLiteral("records-%1").arg(++Run));
        QProcessEnvironment Environment = FEnvironment;
        Environment.insert(QStringLiteral("VELORA_RESTARTED"), QStringLiteral("1"));
        if (Case.Record)
            Environment.insert(QStringLiteral("VELORA_PROBE_RECORD"), Records);
        if (Case.MenuExit)
            Environment.insert(QStringLiteral("VELORA_PROBE_EXIT"), QStringLiteral("1"));
        QProcess Probe;
        Probe.setProcessEnvironment(Environment);
        Probe.setStandardErrorFile(LogName(), QIODevice::Append);
        Probe.start(QStringLiteral(VELORA_PROBES "/VeloraMainProbe"), QStringList());
        ASSERT_TRUE(Probe.waitForStarted());
        if (Case.Record) {
            ASSERT_TRUE(
                WaitFor([&] { return Probe.canReadLine() || Probe.state() == QProcess::NotRunning; }, 60000));
            ASSERT_EQ(Probe.readLine(), "recording\n") << Log().constData();
        }
        if (Case.Signal) {
            EXPECT_TRUE(BlockExists());
            ASSERT_EQ(::kill(pid_t(Probe.processId()), Case.Signal), 0);
        }
        ASSERT_TRUE(Probe.waitForFinished(60000)) << Log().constData();
        EXPECT_EQ(Probe.exitStatus(), QProcess::NormalExit) << Log().constData();
        EXPECT_EQ(Probe.exitCode(), 0);
        EXPECT_FALSE(BlockExists());
        if (Case.Record) {
            const QFileInfoList Files = QDir(Records).entryInfoList({QStringLiteral("*.mp4")}, QDir::Files);
            ASSERT_EQ(Files.size(), 1);
            EXPECT_TRUE(EndsWithFragmentIndex(Files[0].filePath())) << "the recording was cut off";
        }
    }
}

TEST_F(VeloraStartX11Test, TheProgramLoadsItsEncoderModuleFromBesideItself)
{
    // Without the compatibility flag, but as the restarted process: no second start.
    FEnvironment.insert(QStringLiteral("VELORA_RESTARTED"), QStringLiteral("1"));
    QProcess Program;
    Launch(Program);
    ASSERT_TRUE(Program.waitForStarted());
    FInstances.append(Program.processId());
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

TEST_F(VeloraStartX11Test, WithoutItsEncoderModuleTheRingShowsThenTheLoadersMessageEndsTheProgram)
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
    Launch(Program, {}, Copy);
    ASSERT_TRUE(Program.waitForStarted());
    FInstances.append(Program.processId());

    // The ring is mapped first, the message box with the loader's text after it.
    QList<quint32> Windows;
    ASSERT_TRUE(WaitFor([&] { return (Windows = WindowsOf(Program.processId())).size() == 2; }))
        << Log().constData();
    EXPECT_EQ(WindowSize(Windows[0]), QSize(204, 204));
    EXPECT_NE(WindowSize(Windows[1]), QSize(204, 204));
    EXPECT_EQ(Program.state(), QProcess::Running);
    // Nothing of FFmpeg comes with the program itself.
    EXPECT_FALSE(MappedFiles(Program.processId()).contains("libav"));
    EXPECT_TRUE(BlockExists());
    // Closing the box ends the program with exit code 0 and takes its instance block along.
    CloseWindow(Windows[1]);
    ASSERT_TRUE(Program.waitForFinished(20000)) << Log().constData();
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.exitCode(), 0);
    EXPECT_FALSE(BlockExists());
}

TEST_F(VeloraStartX11Test, ASignalKeepsAnUnsavedBoardThatTheNextStartOffersToOpen)
{
    const QString Kept = FDir.filePath(QStringLiteral("data/velora/RecoveredBoard.bod"));
    // Starts the probe with its setting; its lines go to ALines until it ends or ALineCount came.
    const auto RunProbe = [&](const char* AName, const QString& AValue, int ALineCount, bool ATerminate) {
        QProcessEnvironment Environment = FEnvironment;
        Environment.insert(QStringLiteral("VELORA_RESTARTED"), QStringLiteral("1"));
        Environment.insert(QString::fromLatin1(AName), AValue);
        QProcess Probe;
        Probe.setProcessEnvironment(Environment);
        Probe.setStandardErrorFile(LogName(), QIODevice::Append);
        Probe.start(QStringLiteral(VELORA_PROBES "/VeloraMainProbe"), QStringList());
        EXPECT_TRUE(Probe.waitForStarted());
        QStringList Lines;
        WaitFor(
            [&] {
                while (Probe.canReadLine())
                    Lines << QString::fromUtf8(Probe.readLine()).trimmed();
                return Lines.size() >= ALineCount || Probe.state() == QProcess::NotRunning;
            },
            60000);
        if (ATerminate) {
            ::kill(pid_t(Probe.processId()), SIGTERM);
            EXPECT_TRUE(Probe.waitForFinished(30000)) << Log().constData();
            EXPECT_EQ(Probe.exitStatus(), QProcess::NormalExit) << Log().constData();
            EXPECT_EQ(Probe.exitCode(), 0);
        } else {
            Probe.kill();
            Probe.waitForFinished();
        }
        return Lines;
    };

    // A board without changes leaves nothing behind.
    EXPECT_EQ(RunProbe("VELORA_PROBE_BOARD", QStringLiteral("open"), 1, true), QStringList{"board open"});
    EXPECT_FALSE(QFile::exists(Kept));

    const QString Question = QStringLiteral(u"asked: 上次退出时白板内容尚未保存，已为您保留。现在打开吗？");
    const struct {
        const char* Name;
        const char* Answer;
        const char* Board;
    } Cases[] = {
        {"no drops the kept board", "no", "no board"},
        {"yes shows it, still unsaved", "yes", "board pages 2, unsaved"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ASSERT_EQ(RunProbe("VELORA_PROBE_BOARD", QStringLiteral("change"), 1, true), QStringList{"board open"});
        ASSERT_TRUE(QFile::exists(Kept)) << Log().constData();
        EXPECT_EQ(TWBFile::ReadBoardFile(Kept)->GetPages()->Count(), 2) << "an ordinary board file";
        const QStringList Lines = RunProbe("VELORA_PROBE_ANSWER", QString::fromLatin1(Case.Answer), 2, false);
        EXPECT_EQ(Lines, QStringList({Question, QString::fromUtf8(Case.Board)})) << Log().constData();
        EXPECT_FALSE(QFile::exists(Kept)) << "offered once";
    }
}
