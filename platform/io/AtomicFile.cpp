#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// QSaveFile names the temporary of "name" "name." and six letters (QTemporaryFile's pattern for a
// name without "XXXXXX").
bool IsTemporaryOf(const char* AEntry, const QByteArray& ABase)
{
    const size_t Length = std::strlen(AEntry);
    const size_t Base = size_t(ABase.size());
    if (Length != Base + 7 || std::memcmp(AEntry, ABase.constData(), Base) != 0 || AEntry[Base] != '.')
        return false;
    return std::all_of(AEntry + Base + 1, AEntry + Length,
                       [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); });
}

// Removes the temporary unless a writer still holds it: only a regular file of ours that nobody
// holds locked, and still the same file under that name.
void RemoveIfStale(int AFolder, const char* AName)
{
    const int Handle = ::openat(AFolder, AName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Handle < 0)
        return;
    struct stat Opened {}, Named {};
    if (::fstat(Handle, &Opened) == 0 && S_ISREG(Opened.st_mode) && Opened.st_uid == ::geteuid() &&
        ::flock(Handle, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(AFolder, AName, &Named, AT_SYMLINK_NOFOLLOW) == 0 && Named.st_dev == Opened.st_dev &&
        Named.st_ino == Opened.st_ino)
        ::unlinkat(AFolder, AName, 0);
    ::close(Handle);
}

// A save killed between naming its temporary and the rename leaves a full-size copy beside the file
// (on Linux QSaveFile writes nameless and names the file only for that moment; on file systems
// without nameless files, for the whole write). Every writer holds an flock on its temporary, which
// the kernel drops when the writer dies, so the ones nobody holds are leftovers.
void RemoveStaleTemporaries(const QString& AFileName)
{
    const QFileInfo Info(AFileName);
    DIR* Folder = ::opendir(QFile::encodeName(Info.absolutePath()).constData());
    if (!Folder)
        return;
    const QByteArray Base = QFile::encodeName(Info.fileName());
    while (const dirent* Entry = ::readdir(Folder))
        if (IsTemporaryOf(Entry->d_name, Base))
            RemoveIfStale(::dirfd(Folder), Entry->d_name);
    ::closedir(Folder);
}

// Marks the temporary as being written until the save ends, for the clean-up above; the kernel drops
// the lock when the writer dies. It is held through a descriptor of its own, because QSaveFile closes
// its descriptor before the rename. Where flock does not work nothing is removed, so it is a courtesy.
class TWriteLock {
public:
    explicit TWriteLock(int AHandle) : FHandle(::fcntl(AHandle, F_DUPFD_CLOEXEC, 0))
    {
        if (FHandle >= 0)
            while (::flock(FHandle, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;
    ~TWriteLock()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }

private:
    int FHandle;
};

} // namespace

bool TAtomicFile::Write(const QString& AFileName, QByteArrayView ABytes, QString& AError,
                        QFileDevice::Permissions APermissions, int* ASystemError)
{
    TAtomicFileStream File;
    const bool Result =
        File.Open(AFileName, AError, APermissions) && File.Write(ABytes, AError) && File.Commit(AError);
    if (ASystemError)
        *ASystemError = Result ? 0 : File.SystemError();
    return Result;
}

class TAtomicFileStream::TLock : public TWriteLock {
public:
    using TWriteLock::TWriteLock;
};

TAtomicFileStream::TAtomicFileStream() = default;

TAtomicFileStream::~TAtomicFileStream()
{
    Cancel();
}

bool TAtomicFileStream::Open(const QString& AFileName, QString& AError, QFileDevice::Permissions APermissions)
{
    Cancel();
    FFileName = AFileName;
    FSystemError = 0;
    if (!QDir().mkpath(QFileInfo(AFileName).absolutePath())) {
        AError = QStringLiteral("the folder of %1 cannot be made").arg(AFileName);
        return false;
    }
    // The rename would replace a device or a pipe that the name leads to, or follow a link to one.
    struct stat Target {};
    if (::stat(QFile::encodeName(AFileName).constData(), &Target) == 0 && !S_ISREG(Target.st_mode)) {
        AError = QStringLiteral("%1 is not a regular file").arg(AFileName);
        return false;
    }
    RemoveStaleTemporaries(AFileName);
    FFile = std::make_unique<QSaveFile>(AFileName);
    if (!FFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int Code = errno;
        return Failed(AError, Code,
                      QStringLiteral("cannot create %1: %2").arg(AFileName, FFile->errorString()));
    }
    FLock = std::make_unique<TLock>(FFile->handle());
    if (APermissions && !FFile->setPermissions(APermissions)) {
        AError = QStringLiteral("cannot protect %1: %2").arg(AFileName, FFile->errorString());
        Cancel();
        return false;
    }
    return true;
}

bool TAtomicFileStream::Write(QByteArrayView ABytes, QString& AError)
{
    if (!FFile) {
        AError = QStringLiteral("%1 is not open for writing").arg(FFileName);
        return false;
    }
    for (qint64 Done = 0; Done < ABytes.size();) {
        const qint64 Written = FFile->write(ABytes.data() + Done, ABytes.size() - Done);
        if (Written <= 0) {
            const int Code = errno;
            return Failed(AError, Code,
                          QStringLiteral("cannot write %1 (%2 of %3 bytes written): %4")
                              .arg(FFileName)
                              .arg(Done)
                              .arg(ABytes.size())
                              .arg(FFile->errorString()));
        }
        Done += Written;
    }
    return true;
}

bool TAtomicFileStream::Commit(QString& AError)
{
    if (!FFile) {
        AError = QStringLiteral("%1 is not open for writing").arg(FFileName);
        return false;
    }
    if (!FFile->commit()) {
        const int Code = errno;
        return Failed(AError, Code,
                      QStringLiteral("cannot save %1: %2").arg(FFileName, FFile->errorString()));
    }
    FLock.reset();
    FFile.reset();
    return true;
}

bool TAtomicFileStream::Failed(QString& AError, int ACode, const QString& AMessage)
{
    // Qt tells a full disk apart even where the error number is lost.
    FSystemError = ACode == 0 && FFile && FFile->error() == QFileDevice::ResourceError ? ENOSPC : ACode;
    AError = AMessage;
    Cancel();
    return false;
}

void TAtomicFileStream::Cancel()
{
    if (FFile)
        FFile->cancelWriting();
    FLock.reset();
    FFile.reset();
}
