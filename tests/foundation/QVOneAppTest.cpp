/*
 * Tests the single-instance guard. TOneAppBlock lays out a shared block as a window value in the
 * first four bytes, low byte first, followed by zero-terminated UTF-16LE parameter text. It also
 * converts between argument lists and CRLF text. TQVOneApp is tested across processes: this
 * process claims the guard once, and OneAppProbe children print "first" or "second". As later
 * instances, the children hand their arguments over through the block, which this process reads
 * with GetParams. A temporary runtime folder passed through the environment keeps the tests' lock
 * files apart from the user's, except in the last test.
 */
#include "QVOneApp.h"

#include "QVClasses.h"
#include "SharedMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// A block with guard bytes on both sides, to see that nothing is written outside it.
struct TGuardedBlock {
    // Sixty-four filler bytes on each side of the block.
    static constexpr int GuardSize = 64;
    static constexpr uchar Filler = 0xA5;

    // Everything, the block included, starts as 0xA5, so untouched bytes are told apart from
    // written ones; LongTextIsCutInsideTheBlock uses this to see that the window field is left
    // alone.
    TGuardedBlock() { Bytes.fill(Filler); }
    uchar* Block() { return Bytes.data() + GuardSize; }
    bool GuardsIntact() const
    {
        for (int I = 0; I < GuardSize; ++I)
            if (Bytes[I] != Filler || Bytes[GuardSize + TOneAppBlock::Size + I] != Filler)
                return false;
        return true;
    }

    std::array<uchar, TOneAppBlock::Size + 2 * GuardSize> Bytes;
};

// Widens ASCII to UTF-16LE by adding a zero high byte after each character, with no byte-order
// mark, as in the block's text field.
QByteArray Utf16Le(const char* AAscii)
{
    QByteArray Result;
    for (const char* C = AAscii; *C; ++C)
        Result.append(*C).append('\0');
    return Result;
}

} // namespace

TEST(TOneAppBlockTest, FieldsSitAtTheirOffsets)
{
    TGuardedBlock Guarded;
    TOneAppBlock::SetMainWindow(Guarded.Block(), 0x04A00007);
    TOneAppBlock::SetParamText(Guarded.Block(), u"a\r\nb");
    // The window value low byte first, then the text in UTF-16LE, then a two-byte zero terminator.
    const QByteArray Expected = QByteArray("\x07\x00\xA0\x04", 4) + Utf16Le("a\r\nb") + QByteArray(2, '\0');
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Guarded.Block()), Expected.size()), Expected);
    EXPECT_EQ(TOneAppBlock::MainWindow(Guarded.Block()), 0x04A00007u);
    EXPECT_EQ(TOneAppBlock::ParamText(Guarded.Block()), QStringLiteral("a\r\nb"));
    EXPECT_TRUE(Guarded.GuardsIntact());
}

TEST(TOneAppBlockTest, LongTextIsCutInsideTheBlock)
{
    // The text keeps at most 4095 code units before its terminator. 5000 are cut to 4095. 4094
    // units plus an emoji, which takes two units, are cut to 4094, so no lone surrogate is left.
    struct TCase {
        QString Text;
        QString Expected;
    } const Cases[] = {
        {QString(5000, u'x'), QString(4095, u'x')},
        {QString(4095, u'y'), QString(4095, u'y')},
        // Cutting between the halves of a surrogate pair would leave a broken character.
        {QString(4094, u'z') + QStringLiteral("\U0001F600"), QString(4094, u'z')},
    };
    for (const TCase& Case : Cases) {
        TGuardedBlock Guarded;
        TOneAppBlock::SetParamText(Guarded.Block(), Case.Text);
        EXPECT_EQ(TOneAppBlock::ParamText(Guarded.Block()), Case.Expected) << Case.Text.size();
        EXPECT_TRUE(Guarded.GuardsIntact()) << Case.Text.size();
        // The filler four times over: setting the text never touches the window field.
        EXPECT_EQ(TOneAppBlock::MainWindow(Guarded.Block()), 0xA5A5A5A5u) << "the window stays as it was";
    }
    // Read from a block that another process filled without a zero, reading stops at the block's end.
    TGuardedBlock Full;
    // With no zero anywhere, ParamText stops at the block's end; the bytes after the four-byte
    // window field make 4096 code units.
    std::memset(Full.Block(), 'q', TOneAppBlock::Size);
    EXPECT_EQ(TOneAppBlock::ParamText(Full.Block()).size(), 4096);
}

TEST(TOneAppBlockTest, ParamsBecomeTrimmedLines)
{
    // Each argument is trimmed and the arguments are joined with CRLF. Empty arguments at the ends
    // are dropped, while those between others stay as empty lines.
    struct TCase {
        QStringList Params;
        QString Text;
    } const Cases[] = {
        {{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a\r\nb")},
        {{QStringLiteral("x y")}, QStringLiteral("x y")},
        {{}, QString()},
        {{QStringLiteral("  a"), QStringLiteral("b\t")}, QStringLiteral("a\r\nb")},
        {{QString(), QStringLiteral("a"), QString()}, QStringLiteral("a")},
        {{QStringLiteral("a"), QString(), QStringLiteral("b")}, QStringLiteral("a\r\n\r\nb")},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(TOneAppBlock::ParamsToText(Case.Params), Case.Text) << qPrintable(Case.Params.join(u'|'));
}

TEST(TOneAppBlockTest, TextBreaksIntoLines)
{
    // Splits at CRLF, a lone LF or a lone CR. A final break adds no empty line, but each break
    // between two others adds one, so "\n\r" gives two empty strings.
    struct TCase {
        QString Text;
        QStringList Lines;
    } const Cases[] = {
        {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("x y"), {QStringLiteral("x y")}},
        {QString(), {}},
        {QStringLiteral("a\r\n"), {QStringLiteral("a")}},
        {QStringLiteral("a\nb\rc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a\r\n\r\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\n\r"), {QString(), QString()}},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(TOneAppBlock::TextToParams(Case.Text), Case.Lines) << qPrintable(Case.Text);
}

namespace {

// This test process is the first instance; OneAppProbe processes are the later ones.
class TQVOneAppTest : public testing::Test {
protected:
    // Creates an application object only if none exists, points the runtime-folder variable at a
    // fresh temporary folder, and claims the guard; CheckInstance returning false means this
    // process is the first instance.
    static void SetUpTestSuite()
    {
        // Static because QCoreApplication needs argc and argv to stay valid for its whole life.
        static int Argc = 1;
        static char Name[] = "QVOneAppTest";
        static char* Argv[] = {Name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(Argc, Argv);
        RuntimeDir = new QTemporaryDir();
        qputenv("VELORA_TEST_RUNTIME_DIR", QFile::encodeName(RuntimeDir->path()));
        // The guard is claimed only once per process, even if the suite is set up again.
        if (!CheckedIn) {
            ASSERT_FALSE(TQVOneApp::CheckInstance(GuardName()));
            CheckedIn = true;
        }
    }

    static void TearDownTestSuite()
    {
        delete RuntimeDir;
        RuntimeDir = nullptr;
    }

    // Includes this process's id, so separate test runs use separate guards.
    static QString GuardName()
    {
        return QStringLiteral("{QVOneAppTest\\%1}").arg(QCoreApplication::applicationPid());
    }

    struct TRun {
        int ExitCode = -1;
        QByteArray Output;
    };

    // A later instance started under AName with AParams; returns when it has ended.
    static TRun RunLater(const QString& AName, const QStringList& AParams, bool AWithApp = true)
    {
        // Closing standard input at once lets the probe end as soon as it has done its work. A
        // timeout or crash returns the default TRun, with exit code -1 and no output.
        QProcess Probe;
        QProcessEnvironment Environment = ProbeEnvironment(AName);
        // Makes the probe take the guard before creating its application object.
        if (!AWithApp)
            Environment.insert(QStringLiteral("VELORA_ONEAPP_NO_APP"), QStringLiteral("1"));
        Probe.setProcessEnvironment(Environment);
        Probe.start(QStringLiteral(VELORA_PROBES "/OneAppProbe"), AParams);
        Probe.closeWriteChannel();
        if (!Probe.waitForFinished(30000) || Probe.exitStatus() != QProcess::NormalExit)
            return {};
        return {Probe.exitCode(), Probe.readAllStandardOutput()};
    }

    static QProcessEnvironment ProbeEnvironment(const QString& AName)
    {
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        // The probe reads the guard name from this variable; the offscreen platform spares it a
        // display.
        Environment.insert(QStringLiteral("VELORA_ONEAPP_NAME"), AName);
        Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return Environment;
    }

    // Leaves AParams in the block, as a hand-over of this process would.
    static void PutParams(const QStringList& AParams)
    {
        // A nonzero main window is needed for SendParams to write the block;
        // NoMainWindowNoHandOver shows that with 0 nothing is written.
        TQVOneApp::SetMainWindow(0x00400001);
        TQVOneApp::SendParams(AParams);
    }

    static QStringList Params()
    {
        // Starting from a marker shows whether GetParams replaced the list at all.
        QStringList Result{QStringLiteral("unchanged")};
        TQVOneApp::GetParams(Result);
        return Result;
    }

    static inline QTemporaryDir* RuntimeDir = nullptr;
    static inline bool CheckedIn = false;
};

} // namespace

TEST_F(TQVOneAppTest, LaterInstanceHandsItsArgumentsOver)
{
    struct TCase {
        QStringList Params;
        QStringList Expected;
    } const Cases[] = {
        {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("a"), QStringLiteral("b")}},
        {{QStringLiteral("x y")}, {QStringLiteral("x y")}},
        {{}, {}},
        {{QStringLiteral("/home/t/\u6f22\u5b57 board.vboard"), QString(), QStringLiteral("z")},
         {QStringLiteral("/home/t/\u6f22\u5b57 board.vboard"), QString(), QStringLiteral("z")}},
    };
    // The program guards before it has an application object; the arguments must arrive either way.
    for (const bool WithApp : {true, false}) {
        for (const TCase& Case : Cases) {
            // Stale text is left in the block first, so each passing check proves the later
            // instance overwrote it.
            PutParams({QStringLiteral("stale")});
            const TRun Run = RunLater(GuardName(), Case.Params, WithApp);
            EXPECT_EQ(Run.ExitCode, 0);
            EXPECT_EQ(Run.Output, "second\n");
            EXPECT_EQ(Params(), Case.Expected) << qPrintable(Case.Params.join(u'|')) << " app: " << WithApp;
        }
    }
}

TEST_F(TQVOneAppTest, BlockHoldsWindowAndTextForEveryInstance)
{
    TQVOneApp::SetMainWindow(0x04A00007);
    ASSERT_EQ(RunLater(GuardName(), {QStringLiteral("a"), QStringLiteral("b")}).ExitCode, 0);

    // The block's shared-memory name is the guard name without backslashes, written twice.
    QString BlockName = GuardName();
    BlockName.remove(u'\\');
    // Opened with the block's size, the memory must show the window set above and the probe's
    // arguments as text.
    const TQVShareMem Block(BlockName + BlockName, false, TOneAppBlock::Size);
    ASSERT_EQ(Block.State(), 1);
    const QByteArray Expected = QByteArray("\x07\x00\xA0\x04", 4) + Utf16Le("a\r\nb") + QByteArray(2, '\0');
    EXPECT_EQ(QByteArray(static_cast<const char*>(Block.Memory()), Expected.size()), Expected);
}

TEST_F(TQVOneAppTest, NoMainWindowNoHandOver)
{
    // The text is written while a window is set, then the window is cleared, so neither this
    // process's own SendParams nor the probe may replace it.
    PutParams({QStringLiteral("before")});
    TQVOneApp::SetMainWindow(0);
    TQVOneApp::SendParams({QStringLiteral("own")});
    const TRun Run = RunLater(GuardName(), {QStringLiteral("after")});
    EXPECT_EQ(Run.ExitCode, 0) << "the later instance still ends";
    EXPECT_EQ(Run.Output, "second\n");
    EXPECT_EQ(Params(), QStringList{QStringLiteral("before")});
}

TEST_F(TQVOneAppTest, BackslashesDoNotChangeTheGuard)
{
    QString Plain = GuardName();
    Plain.remove(u'\\');
    for (const QString& Name : {Plain, QStringLiteral("\\") + GuardName() + QStringLiteral("\\\\")}) {
        const TRun Run = RunLater(Name, {});
        EXPECT_EQ(Run.Output, "second\n") << qPrintable(Name);
    }
}

TEST_F(TQVOneAppTest, BlockThatCannotBeHadEndsTheProcessSilently)
{
    // Another holder takes the block's name first with a size of 100, so the probe cannot use the
    // block; it must still exit with 0 and print nothing.
    const QString Name = QStringLiteral("QVOneAppTest-%1-squatted").arg(QCoreApplication::applicationPid());
    const TQVShareMem Squatter(Name + Name, false, 100);
    ASSERT_EQ(Squatter.State(), 0);
    const TRun Run = RunLater(Name, {QStringLiteral("a")});
    EXPECT_EQ(Run.ExitCode, 0);
    EXPECT_EQ(Run.Output, QByteArray());
}

TEST_F(TQVOneAppTest, NextStartAfterTheFirstDiedIsFirst)
{
    // A killed first instance cannot clean up, yet the next start must still find itself first.
    const QString Name = QStringLiteral("QVOneAppTest-%1-killed").arg(QCoreApplication::applicationPid());
    QProcess First;
    First.setProcessEnvironment(ProbeEnvironment(Name));
    First.start(QStringLiteral(VELORA_PROBES "/OneAppProbe"));
    ASSERT_TRUE(First.waitForReadyRead(30000));
    ASSERT_EQ(First.readLine(), "first\n");
    EXPECT_EQ(RunLater(Name, {}).Output, "second\n");

    First.kill();
    ASSERT_TRUE(First.waitForFinished(30000));
    EXPECT_EQ(RunLater(Name, {}).Output, "first\n");
}

TEST_F(TQVOneAppTest, ShellsWithDifferentRuntimeFoldersMeetOneGuard)
{
    // The user's real folders this time (under a name of this test alone): one shell has its own
    // $XDG_RUNTIME_DIR, the other none, as after su or in a cron job.
    const QString Name = QStringLiteral("QVOneAppTest-%1-shells").arg(QCoreApplication::applicationPid());
    QTemporaryDir OwnRuntime;
    // Builds a probe environment without the test's runtime folder, and with its own
    // XDG_RUNTIME_DIR only when ARuntime is given.
    const auto Shell = [&Name](const QString& ARuntime) {
        QProcessEnvironment Environment = ProbeEnvironment(Name);
        Environment.remove(QStringLiteral("VELORA_TEST_RUNTIME_DIR"));
        Environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (!ARuntime.isEmpty())
            Environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), ARuntime);
        return Environment;
    };
    // The override is removed only while Base is computed, so Base is the path probes use without
    // it; the override is restored right after.
    qunsetenv("VELORA_TEST_RUNTIME_DIR");
    const QString Base = TSharedMemory::RuntimeDir() + u'/' +
                         QString::fromLatin1(TSharedMemory::ObjectName(Name + Name).mid(1));
    qputenv("VELORA_TEST_RUNTIME_DIR", QFile::encodeName(RuntimeDir->path()));

    QProcess First;
    First.setProcessEnvironment(Shell(OwnRuntime.path()));
    First.start(QStringLiteral(VELORA_PROBES "/OneAppProbe"));
    ASSERT_TRUE(First.waitForReadyRead(30000));
    ASSERT_EQ(First.readLine(), "first\n");
    // The lock file lies under Base although this shell has a runtime folder of its own.
    EXPECT_TRUE(QFile::exists(Base + QStringLiteral(".lock")));

    QProcess Later;
    Later.setProcessEnvironment(Shell(QString()));
    Later.start(QStringLiteral(VELORA_PROBES "/OneAppProbe"), {QStringLiteral("a")});
    Later.closeWriteChannel();
    ASSERT_TRUE(Later.waitForFinished(30000));
    EXPECT_EQ(Later.exitCode(), 0);
    EXPECT_EQ(Later.readAllStandardOutput(), "second\n");

    // Closing its input lets the first instance end normally, which must take its lock file with
    // it; the guard file is removed by hand afterwards.
    First.closeWriteChannel();
    ASSERT_TRUE(First.waitForFinished(30000));
    EXPECT_EQ(First.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(Base + QStringLiteral(".lock")))
        << "the first instance took its lock file along";
    QFile::remove(Base + QStringLiteral(".guard"));
}
