/*
 * Exercises TSharedMemory, a named block shared between processes, both within this process and
 * against SharedMemoryProbe children driven through TProbe. The suite fixture starts a
 * QCoreApplication if none exists and points VELORA_TEST_RUNTIME_DIR at a private temporary
 * folder, where the lock files go. Tests that change that variable set it back. The tests cover
 * who makes a block (ssCreated) and who opens it (ssExisted), and cleanup when the maker ends or
 * is killed. They also cover size and rights checks, how names map to flat object names under
 * /dev/shm, and how the runtime folder is chosen.
 */
#include "SharedMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A runtime folder of this test process, so that parallel test processes never share a lock file.
class TSharedMemoryTest : public testing::Test {
protected:
    // QProcess and applicationPid need a QCoreApplication; argc and argv are static because the
    // application keeps references to them for its whole life.
    static void SetUpTestSuite()
    {
        static int Argc = 1;
        static char Name[] = "SharedMemoryTest";
        static char* Argv[] = {Name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(Argc, Argv);
        // Created once per suite and deleted in TearDownTestSuite; the variable makes every block
        // in this process put its lock file there.
        RuntimeDir = new QTemporaryDir();
        qputenv("VELORA_TEST_RUNTIME_DIR", QFile::encodeName(RuntimeDir->path()));
    }

    static void TearDownTestSuite()
    {
        delete RuntimeDir;
        RuntimeDir = nullptr;
    }

    // The process id keeps names apart across test processes running at once, and the tag keeps
    // tests apart within one, e.g. "SharedMemoryTest-4711-size".
    static QString UniqueName(const char* ATag)
    {
        return QStringLiteral("SharedMemoryTest-%1-%2").arg(QCoreApplication::applicationPid()).arg(ATag);
    }

    static inline QTemporaryDir* RuntimeDir = nullptr;
};

// A SharedMemoryProbe holding a block of SIZE bytes that starts with AHex.
class TProbe {
public:
    // Starts the probe without waiting; its first "state N" line, read through ReadLine, comes
    // only after it holds the block.
    TProbe(const QString& AName, int ASize, const QByteArray& AHex = {})
    {
        QStringList Arguments{AName, QString::number(ASize)};
        if (!AHex.isEmpty())
            Arguments << QString::fromLatin1(AHex);
        FProcess.start(QStringLiteral(VELORA_PROBES "/SharedMemoryProbe"), Arguments);
    }
    // Kills a probe still running, so a failed assertion does not leave it holding the block.
    ~TProbe()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }

    QByteArray ReadLine()
    {
        // Waits up to ten seconds per chunk for a whole line; if none comes, whatever partial text
        // is there, possibly none, is returned and the caller's comparison fails.
        while (!FProcess.canReadLine() && FProcess.waitForReadyRead(10000)) {
        }
        return FProcess.readLine().trimmed();
    }
    QByteArray Dump()
    {
        // The probe answers "dump" with its whole block in hex on one line, which is decoded back
        // to bytes here.
        FProcess.write("dump\n");
        FProcess.waitForBytesWritten(10000);
        return QByteArray::fromHex(ReadLine());
    }
    // Closing its input ends the probe's read loop; -1 means it crashed, was killed or did not end
    // within ten seconds.
    int Finish()
    {
        FProcess.closeWriteChannel();
        return FProcess.waitForFinished(10000) && FProcess.exitStatus() == QProcess::NormalExit
                   ? FProcess.exitCode()
                   : -1;
    }
    void Kill()
    {
        FProcess.kill();
        FProcess.waitForFinished(10000);
    }

private:
    QProcess FProcess;
};

// Copies the mapped bytes, so a comparison sees the block as it was at this call.
QByteArray Bytes(const TSharedMemory& ABlock)
{
    return QByteArray(static_cast<const char*>(ABlock.Memory()), ABlock.Size());
}

} // namespace

TEST_F(TSharedMemoryTest, SecondProcessSeesTheSameBytes)
{
    const QString Name = UniqueName("same-bytes");
    const QByteArray Pattern = QByteArray::fromHex("0102030405060708");
    // The probe makes the block and writes the pattern first, so this process must find it and
    // open it.
    TProbe Maker(Name, 64, Pattern.toHex());
    ASSERT_EQ(Maker.ReadLine(), "state 0");

    TSharedMemory Block(Name, 64);
    ASSERT_EQ(Block.State(), ssExisted) << qPrintable(Block.ErrorString());
    EXPECT_EQ(Bytes(Block).left(8), Pattern);
    // The rest of a freshly made block is expected to be zero-filled.
    EXPECT_EQ(Bytes(Block).mid(8), QByteArray(56, '\0'));

    // Written here and read back through the probe, so sharing is checked in both directions.
    std::memcpy(static_cast<char*>(Block.Memory()) + 60, "\xAA\xBB\xCC\xDD", 4);
    EXPECT_EQ(Maker.Dump().right(4), QByteArray("\xAA\xBB\xCC\xDD"));
    EXPECT_EQ(Maker.Finish(), 0);
}

TEST_F(TSharedMemoryTest, MakerKilledLeavesNoLiveBlock)
{
    const QString Name = UniqueName("killed");
    // 128 hex digits set all 64 bytes to 0xff, so zeros afterwards show a fresh block rather than
    // the killed maker's.
    TProbe Maker(Name, 64, QByteArray(128, 'f'));
    ASSERT_EQ(Maker.ReadLine(), "state 0");
    Maker.Kill();
    // The killed maker could not remove its object: the next maker must not take it over.
    ASSERT_TRUE(
        QFile::exists(QStringLiteral("/dev/shm") + QString::fromLatin1(TSharedMemory::ObjectName(Name))));

    // The object left in /dev/shm must be made afresh, not opened: ssCreated with zeroed bytes.
    TSharedMemory Block(Name, 64);
    ASSERT_EQ(Block.State(), ssCreated) << qPrintable(Block.ErrorString());
    EXPECT_EQ(Bytes(Block), QByteArray(64, '\0'));
}

TEST_F(TSharedMemoryTest, BlockFollowsItsMaker)
{
    const QString Name = UniqueName("lifecycle");
    auto Maker = std::make_unique<TSharedMemory>(Name, 16);
    ASSERT_EQ(Maker->State(), ssCreated) << qPrintable(Maker->ErrorString());
    static_cast<char*>(Maker->Memory())[0] = 'M';
    {
        TSharedMemory Opener(Name, 16);
        ASSERT_EQ(Opener.State(), ssExisted);
    }
    TSharedMemory Later(Name, 16);
    EXPECT_EQ(Later.State(), ssExisted) << "an opener that ends takes nothing with it";
    EXPECT_EQ(static_cast<char*>(Later.Memory())[0], 'M');

    // Ending the maker removes the name, while Later keeps its own mapping of the old block, as
    // the last check shows.
    Maker.reset();
    TSharedMemory Next(Name, 16);
    EXPECT_EQ(Next.State(), ssCreated) << "after the maker ends, the next one makes the block afresh";
    EXPECT_EQ(static_cast<char*>(Next.Memory())[0], '\0');
    EXPECT_EQ(static_cast<char*>(Later.Memory())[0], 'M') << "a process still holding the old block keeps it";
}

TEST_F(TSharedMemoryTest, MakerTakesItsLockFileAlong)
{
    const QString Name = UniqueName("lock-file");
    // The lock file is the object name without its leading slash plus ".lock", inside the runtime
    // folder.
    const QString LockFile = RuntimeDir->path() + u'/' +
                             QString::fromLatin1(TSharedMemory::ObjectName(Name).mid(1)) +
                             QStringLiteral(".lock");
    const QString ShmFile = QStringLiteral("/dev/shm") + QString::fromLatin1(TSharedMemory::ObjectName(Name));
    auto Maker = std::make_unique<TSharedMemory>(Name, 16);
    ASSERT_EQ(Maker->State(), ssCreated) << qPrintable(Maker->ErrorString());
    ASSERT_TRUE(QFile::exists(LockFile));
    {
        TSharedMemory Opener(Name, 16);
        ASSERT_EQ(Opener.State(), ssExisted);
    }
    EXPECT_TRUE(QFile::exists(LockFile)) << "an opener leaves the maker's lock file alone";
    Maker.reset();
    // Only the maker's end removes both the lock file and the object.
    EXPECT_FALSE(QFile::exists(LockFile));
    EXPECT_FALSE(QFile::exists(ShmFile));

    TSharedMemory Next(Name, 16);
    EXPECT_EQ(Next.State(), ssCreated) << qPrintable(Next.ErrorString());
    EXPECT_TRUE(QFile::exists(LockFile));
}

TEST_F(TSharedMemoryTest, ExistingBlockOfAnotherSizeFails)
{
    const QString Name = UniqueName("size");
    TSharedMemory Maker(Name, 64);
    ASSERT_EQ(Maker.State(), ssCreated);
    // Both smaller and larger sizes must fail; 65 still fits in the same page as 64, so only an
    // exact size comparison refuses it.
    for (const qsizetype Size : {32, 65, 4096}) {
        TSharedMemory Block(Name, Size);
        EXPECT_EQ(Block.State(), ssFailed) << Size;
        EXPECT_EQ(Block.Memory(), nullptr);
        EXPECT_EQ(Block.Handle(), -1);
        EXPECT_FALSE(Block.ErrorString().isEmpty());
    }
    // A zero-byte block is refused even under a fresh name.
    TSharedMemory Empty(UniqueName("empty"), 0);
    EXPECT_EQ(Empty.State(), ssFailed);
}

TEST_F(TSharedMemoryTest, BlockIsPrivateToTheUser)
{
    const QString Name = UniqueName("private");
    TSharedMemory Maker(Name, 64);
    ASSERT_EQ(Maker.State(), ssCreated);
    struct stat Info;
    ASSERT_EQ(::fstat(Maker.Handle(), &Info), 0);
    // Only the owner's read and write bits may be set, on the object and on its lock file alike.
    EXPECT_EQ(Info.st_mode & 0777, 0600u);
    const QString LockFile = RuntimeDir->path() + u'/' +
                             QString::fromLatin1(TSharedMemory::ObjectName(Name).mid(1)) +
                             QStringLiteral(".lock");
    ASSERT_EQ(::stat(QFile::encodeName(LockFile).constData(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0600u);

    // Another user's process could read or change an object that others may open: refuse it.
    ASSERT_EQ(::fchmod(Maker.Handle(), 0644), 0);
    TSharedMemory Opener(Name, 64);
    EXPECT_EQ(Opener.State(), ssFailed);
}

TEST_F(TSharedMemoryTest, ObjectNamesStayOneFlatName)
{
    // Every object name must start with "/velora-<euid>-", so different users' objects never share
    // a name.
    const QByteArray Prefix = "/velora-" + QByteArray::number(::geteuid()) + '-';
    // A braced GUID, path escapes, a slash, a backslash prefix, an overlong non-ASCII name and the
    // empty name; 300 é characters are 600 bytes in UTF-8, so that name must be shortened to 255
    // bytes yet stay distinct.
    const QString Names[] = {QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662DA}"),
                             QStringLiteral("../../etc/passwd"),
                             QStringLiteral("a/b"),
                             QStringLiteral("Global\\x"),
                             QString(300, u'\u00e9'),
                             QString()};
    QList<QByteArray> Seen;
    for (const QString& Name : Names) {
        const QByteArray Object = TSharedMemory::ObjectName(Name);
        EXPECT_TRUE(Object.startsWith(Prefix)) << Object.constData();
        // Exactly one slash, the leading one, so no name reaches into another folder.
        EXPECT_EQ(Object.count('/'), 1) << Object.constData();
        EXPECT_FALSE(Object.contains("..")) << Object.constData();
        EXPECT_LE(Object.size(), 255);
        EXPECT_FALSE(Seen.contains(Object)) << Object.constData();
        Seen << Object;
    }
    // The mapping must give the same result each time, or two processes would not meet at one
    // object.
    EXPECT_EQ(TSharedMemory::ObjectName(QStringLiteral("ab")),
              TSharedMemory::ObjectName(QStringLiteral("ab")));
}

TEST_F(TSharedMemoryTest, RuntimeFolderComesFromTheUserIdAlone)
{
    // Shells of one user differ in $XDG_RUNTIME_DIR; the guard must not.
    const QByteArray Uid = QByteArray::number(::geteuid());
    struct stat Session;
    // The expected folder is /run/user/<euid> when it is a real directory owned by this user and
    // not writable by group or others, else /tmp/velora-<euid>.
    const bool HasSession = ::lstat("/run/user/" + Uid, &Session) == 0 && S_ISDIR(Session.st_mode) &&
                            Session.st_uid == ::geteuid() && (Session.st_mode & 022) == 0;
    const QString Expected = QString::fromLatin1(HasSession ? "/run/user/" + Uid : "/tmp/velora-" + Uid);
    QTemporaryDir Private;
    QTemporaryDir Open;
    ::chmod(QFile::encodeName(Open.path()).constData(), 0777);
    struct TCase {
        const char* Name;
        QByteArray Xdg;
    } const Cases[] = {
        {"a private folder", QFile::encodeName(Private.path())},
        {"unset", QByteArray()},
        {"relative", "relative/run"},
        {"open to all", QFile::encodeName(Open.path())},
    };
    // The test variable would override every case, so it is cleared here and set back after the
    // loop.
    qunsetenv("VELORA_TEST_RUNTIME_DIR");
    for (const TCase& Case : Cases) {
        if (Case.Xdg.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", Case.Xdg);
        // Each $XDG_RUNTIME_DIR value, whether private, unset, relative or open to all, must give
        // the same folder.
        EXPECT_EQ(TSharedMemory::RuntimeDir(), Expected) << Case.Name;
    }
    qputenv("VELORA_TEST_RUNTIME_DIR", QFile::encodeName(RuntimeDir->path()));
    struct stat Info;
    // After the calls the chosen folder must exist as a directory owned by this user and not
    // writable by others; lstat also rules out a link standing in for it.
    ASSERT_EQ(::lstat(QFile::encodeName(Expected).constData(), &Info), 0);
    EXPECT_TRUE(S_ISDIR(Info.st_mode));
    EXPECT_EQ(Info.st_uid, ::geteuid());
    EXPECT_EQ(Info.st_mode & 022, 0u);
}

TEST_F(TSharedMemoryTest, TestsRuntimeFolderMustBeOurs)
{
    QTemporaryDir Open;
    ::chmod(QFile::encodeName(Open.path()).constData(), 0777);
    struct TCase {
        const char* Name;
        QByteArray Value;
        QString Expected;
    } const Cases[] = {
        {"private", QFile::encodeName(RuntimeDir->path()), RuntimeDir->path()},
        {"relative", "relative/run", QString()},
        {"open to all", QFile::encodeName(Open.path()), QString()},
        {"missing", QFile::encodeName(RuntimeDir->path()) + "/missing", QString()},
    };
    // Only an existing, absolute folder that is not open to all is accepted; otherwise the result
    // is empty instead of a fallback.
    for (const TCase& Case : Cases) {
        qputenv("VELORA_TEST_RUNTIME_DIR", Case.Value);
        EXPECT_EQ(TSharedMemory::RuntimeDir(), Case.Expected) << Case.Name;
    }
    // A test's block never falls back to the user's folder: it fails instead.
    qputenv("VELORA_TEST_RUNTIME_DIR", QFile::encodeName(Open.path()));
    TSharedMemory Block(UniqueName("open-folder"), 16);
    // Set back right after the block is made, since only its construction needs the open folder.
    qputenv("VELORA_TEST_RUNTIME_DIR", QFile::encodeName(RuntimeDir->path()));
    EXPECT_EQ(Block.State(), ssFailed);
}
