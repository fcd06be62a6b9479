#include "AtomicFile.h"
#include "FileTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>
#include <vector>

namespace {

int StoppedPipe = -1;

void StopAtRename(int, siginfo_t*, void*)
{
    const char Stopped = 's';
    [[maybe_unused]] const ssize_t Written = ::write(StoppedPipe, &Stopped, 1);
    for (;;)
        ::pause();
}

// Traps every rename of the calling process: SIGSYS instead of the system call.
bool TrapRenames()
{
    std::vector<sock_filter> Filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    const long Calls[] = {
#ifdef __NR_rename
        __NR_rename,
#endif
        __NR_renameat, __NR_renameat2};
    for (const long Call : Calls) {
        Filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(Call), 0, 1));
        Filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
    }
    Filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog Program{static_cast<unsigned short>(Filter.size()), Filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &Program) == 0;
}

// A TAtomicFile::Write in a child process that stops at the rename ending the save: its temporary is
// complete and named then, the moment where a kill leaves it behind.
class TStoppedWriter {
public:
    enum TState { swStopped, swNoTrap, swFailed };

    TStoppedWriter(const QString& AFileName, const QByteArray& ABytes)
    {
        int Pipe[2];
        if (::pipe(Pipe) != 0)
            return;
        FChild = ::fork();
        if (FChild == 0) {
            ::close(Pipe[0]);
            StoppedPipe = Pipe[1];
            struct sigaction Action {};
            Action.sa_sigaction = StopAtRename;
            Action.sa_flags = SA_SIGINFO;
            ::sigaction(SIGSYS, &Action, nullptr);
            if (!TrapRenames())
                ::_exit(3);
            QString Error;
            TAtomicFile::Write(AFileName, ABytes, Error);
            ::_exit(4); // reached only when no rename came
        }
        ::close(Pipe[1]);
        FStopped = Pipe[0];
    }
    TStoppedWriter(const TStoppedWriter&) = delete;
    TStoppedWriter& operator=(const TStoppedWriter&) = delete;
    ~TStoppedWriter()
    {
        Kill();
        if (FStopped >= 0)
            ::close(FStopped);
    }

    TState WaitStopped()
    {
        pollfd Poll{FStopped, POLLIN, 0};
        char Byte = 0;
        if (FChild > 0 && ::poll(&Poll, 1, 60000) == 1 && ::read(FStopped, &Byte, 1) == 1 && Byte == 's')
            return swStopped;
        int Status = 0;
        if (FChild > 0 && ::waitpid(FChild, &Status, WNOHANG) == FChild) {
            FChild = -1;
            if (WIFEXITED(Status) && WEXITSTATUS(Status) == 3)
                return swNoTrap;
        }
        return swFailed;
    }

    // As kill -9 does it: the writer gets no chance to clean up.
    void Kill()
    {
        if (FChild <= 0)
            return;
        ::kill(FChild, SIGKILL);
        int Status = 0;
        while (::waitpid(FChild, &Status, 0) < 0 && errno == EINTR) {
        }
        FChild = -1;
    }

private:
    pid_t FChild = -1;
    int FStopped = -1;
};

QStringList FilesIn(const QString& AFolder)
{
    return QDir(AFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(AtomicFileTest, WritesMakesFoldersAndReplaces)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("a/b/file.xml"));
    QString Error;
    ASSERT_TRUE(TAtomicFile::Write(Name, "first", Error)) << Error.toStdString();
    ASSERT_TRUE(TAtomicFile::Write(Name, "second", Error, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ReadFile(Name), QByteArray("second"));
    const QFileDevice::Permissions Others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFile::permissions(Name) & Others);
    EXPECT_TRUE(QFile::permissions(Name) & QFileDevice::WriteOwner);
    EXPECT_TRUE(TAtomicFile::Write(Name, "", Error));
    EXPECT_EQ(QFileInfo(Name).size(), 0);
}

TEST(AtomicFileTest, FailuresKeepTheOldFileAndLeaveNoTemporary)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("file.xml"));
    QString Error;
    ASSERT_TRUE(TAtomicFile::Write(Name, "old contents", Error));
    {
        // A write that the disk cuts short must not be renamed over the old file.
        const TFileSizeLimit Limit(64);
        EXPECT_FALSE(TAtomicFile::Write(Name, QByteArray(200, 'x'), Error));
    }
    EXPECT_FALSE(Error.isEmpty());
    EXPECT_EQ(ReadFile(Name), QByteArray("old contents"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file.xml"});

    EXPECT_FALSE(TAtomicFile::Write(Name + QStringLiteral("/below-a-file"), "x", Error));
    EXPECT_EQ(ReadFile(Name), QByteArray("old contents"));
}

TEST(AtomicFileTest, SaveClearsWhatKilledSavesLeftButNotALiveOne)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("board.xml"));
    QString Error;
    ASSERT_TRUE(TAtomicFile::Write(Name, "first", Error));
    const QByteArray Big(1 << 20, 'b');

    TStoppedWriter Live(Name, Big);
    const TStoppedWriter::TState State = Live.WaitStopped();
    if (State == TStoppedWriter::swNoTrap)
        GTEST_SKIP() << "this kernel lets no process trap its own renames";
    ASSERT_EQ(State, TStoppedWriter::swStopped);
    const QStringList WhileLive = FilesIn(Dir.path());
    ASSERT_EQ(WhileLive.size(), 2) << WhileLive.join(u' ').toStdString();
    const QString Temporary = WhileLive.filter(QStringLiteral("board.xml.")).value(0);
    ASSERT_EQ(QFileInfo(Dir.filePath(Temporary)).size(), Big.size()) << "a full-size temporary";

    // A save while the other one still runs leaves its temporary alone.
    ASSERT_TRUE(TAtomicFile::Write(Name, "second", Error)) << Error.toStdString();
    EXPECT_EQ(FilesIn(Dir.path()), WhileLive);
    EXPECT_EQ(ReadFile(Name), QByteArray("second"));

    // Killed there, each writer leaves its temporary, and the next save clears it: they never pile up.
    Live.Kill();
    for (int I = 0; I < 3; ++I) {
        TStoppedWriter Killed(Name, Big);
        ASSERT_EQ(Killed.WaitStopped(), TStoppedWriter::swStopped);
        Killed.Kill();
        EXPECT_EQ(FilesIn(Dir.path()).size(), 2);
    }
    ASSERT_TRUE(TAtomicFile::Write(Name, "third", Error)) << Error.toStdString();
    EXPECT_EQ(FilesIn(Dir.path()), QStringList{QStringLiteral("board.xml")});
    EXPECT_EQ(ReadFile(Name), QByteArray("third"));
}

TEST(AtomicFileTest, CleanUpTakesOnlyTemporariesOfTheSameFile)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("board.xml"));
    QString Error;
    ASSERT_TRUE(TAtomicFile::Write(Name, "first", Error));
    const QString Target = Dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(WriteFile(Target, "not a temporary"));
    struct {
        const char* Name;
        const char* File;
        bool Removed;
    } const Cases[] = {
        {"left by a killed save", "board.xml.QwErTy", true},
        {"five letters", "board.xml.QwErT", false},
        {"seven letters", "board.xml.QwErTyU", false},
        {"a digit", "board.xml.QwEr7y", false},
        {"another file's temporary", "board.xm.QwErTyU", false},
        {"another file's temporary with the same letters", "other.xml.QwErTy", false},
        {"a kept copy", "board.xml.bad", false},
        {"a folder of that name", "board.xml.FoLdEr", false},
        {"a link of that name", "board.xml.LiNkEd", false},
    };
    for (const auto& Case : Cases) {
        const QString Path = Dir.filePath(QString::fromLatin1(Case.File));
        if (QByteArray(Case.Name).startsWith("a folder"))
            ASSERT_TRUE(QDir().mkpath(Path));
        else if (QByteArray(Case.Name).startsWith("a link"))
            ASSERT_TRUE(QFile::link(Target, Path));
        else
            ASSERT_TRUE(WriteFile(Path, "contents"));
    }
    ASSERT_TRUE(TAtomicFile::Write(Name, "second", Error)) << Error.toStdString();
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_NE(QFileInfo::exists(Dir.filePath(QString::fromLatin1(Case.File))) ||
                      QFileInfo(Dir.filePath(QString::fromLatin1(Case.File))).isSymLink(),
                  Case.Removed);
    }
    EXPECT_EQ(ReadFile(Target), QByteArray("not a temporary"));
}

TEST(AtomicFileTest, RefusesToReplaceWhatIsNoRegularFile)
{
    QTemporaryDir Dir;
    const QString Pipe = Dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Pipe).constData(), 0600), 0);
    // A link to a pipe stands for a link to a device: nothing outside the test's folder is at risk.
    const QString Link = Dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(Pipe, Link));
    for (const QString& Name : {Pipe, Link}) {
        SCOPED_TRACE(Name.toStdString());
        QString Error;
        EXPECT_FALSE(TAtomicFile::Write(Name, "text", Error));
        EXPECT_TRUE(Error.contains(QStringLiteral("not a regular file"))) << Error.toStdString();
    }
    EXPECT_TRUE(QFileInfo(Link).isSymLink());
    struct stat Info {};
    EXPECT_TRUE(::stat(QFile::encodeName(Pipe).constData(), &Info) == 0 && S_ISFIFO(Info.st_mode));
    EXPECT_EQ(FilesIn(Dir.path()), (QStringList{QStringLiteral("link"), QStringLiteral("pipe")}));
}
