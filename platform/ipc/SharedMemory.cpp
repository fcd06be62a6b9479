#include "SharedMemory.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Plain characters of the name kept in the object's name, for whoever looks into /dev/shm.
constexpr qsizetype MaxPlainChars = 40;

// Ours, and nobody else may add or replace files in it.
bool IsPrivateDir(const QByteArray& APath, bool AFollowLink)
{
    struct stat Info;
    const int Result = AFollowLink ? ::stat(APath.constData(), &Info) : ::lstat(APath.constData(), &Info);
    return Result == 0 && S_ISDIR(Info.st_mode) && Info.st_uid == ::geteuid() && (Info.st_mode & 022) == 0;
}

// A lock file of this user, made when missing; -1 when it cannot be had or is not a plain file of ours.
int OpenLockFile(const QByteArray& APath)
{
    const int Handle = ::open(APath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Handle < 0)
        return -1;
    struct stat Info;
    if (::fstat(Handle, &Info) != 0 || !S_ISREG(Info.st_mode) || Info.st_uid != ::geteuid()) {
        ::close(Handle);
        errno = EPERM;
        return -1;
    }
    return Handle;
}

int Flock(int AHandle, int AOperation)
{
    int Result;
    do
        Result = ::flock(AHandle, AOperation);
    while (Result != 0 && errno == EINTR);
    return Result;
}

} // namespace

TSharedMemory::TSharedMemory(const QString& AName, qsizetype ASize)
    : FObjectName(ObjectName(AName)), FSize(ASize)
{
    if (ASize <= 0) {
        Fail(QStringLiteral("a block needs a size"), 0);
        return;
    }
    const QString Dir = RuntimeDir();
    if (Dir.isEmpty()) {
        Fail(QStringLiteral("there is no private runtime folder"));
        return;
    }
    const QByteArray Base = QFile::encodeName(Dir) + '/' + FObjectName.mid(1);
    // Deciding who makes the block and making it are one step under the guard, so that nobody opens a
    // block that is only half made.
    const int Guard = OpenLockFile(Base + ".guard");
    if (Guard < 0 || Flock(Guard, LOCK_EX) != 0) {
        Fail(QStringLiteral("cannot lock %1.guard").arg(QFile::decodeName(Base)));
        if (Guard >= 0)
            ::close(Guard);
        return;
    }
    bool Done;
    FLockHandle = OpenLockFile(Base + ".lock");
    if (FLockHandle < 0) {
        Done = Fail(QStringLiteral("cannot open %1.lock").arg(QFile::decodeName(Base)));
    } else if (Flock(FLockHandle, LOCK_EX | LOCK_NB) == 0) {
        FState = ssCreated;
        Done = Make();
    } else if (errno == EWOULDBLOCK) {
        ::close(FLockHandle);
        FLockHandle = -1;
        FState = ssExisted;
        Done = Open();
    } else {
        Done = Fail(QStringLiteral("cannot lock %1.lock").arg(QFile::decodeName(Base)));
    }
    ::close(Guard);
    if (!Done) {
        Release();
        FState = ssFailed;
    }
}

TSharedMemory::~TSharedMemory()
{
    Release();
}

QString TSharedMemory::RuntimeDir()
{
    const QByteArray Xdg = qgetenv("XDG_RUNTIME_DIR");
    if (Xdg.startsWith('/') && IsPrivateDir(Xdg, true))
        return QFile::decodeName(Xdg);
    // Anyone may make a folder in /tmp: only one of ours, not a link, is good enough.
    const QByteArray Fallback = "/tmp/velora-" + QByteArray::number(::geteuid());
    if (::mkdir(Fallback.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return IsPrivateDir(Fallback, false) ? QFile::decodeName(Fallback) : QString();
}

QByteArray TSharedMemory::ObjectName(const QString& AName)
{
    const QByteArray Utf8 = AName.toUtf8();
    QByteArray Plain;
    for (const char C : Utf8) {
        if (Plain.size() == MaxPlainChars)
            break;
        if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' ||
            C == '_')
            Plain += C;
    }
    const QByteArray Digest = QCryptographicHash::hash(Utf8, QCryptographicHash::Sha256).toHex().left(32);
    return "/velora-" + QByteArray::number(::geteuid()) + '-' + Plain + '-' + Digest;
}

bool TSharedMemory::Make()
{
    // What a dead maker left under the name is not to be trusted; processes that still map it keep it.
    ::shm_unlink(FObjectName.constData());
    FHandle = ::shm_open(FObjectName.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (FHandle < 0)
        return Fail(QStringLiteral("cannot create the block"));
    // A new object reads as zeros once it has its size.
    if (::ftruncate(FHandle, off_t(FSize)) != 0)
        return Fail(QStringLiteral("cannot size the block"));
    return Map();
}

bool TSharedMemory::Open()
{
    FHandle = ::shm_open(FObjectName.constData(), O_RDWR, 0);
    if (FHandle < 0)
        return Fail(QStringLiteral("cannot open the block"));
    struct stat Info;
    if (::fstat(FHandle, &Info) != 0)
        return Fail(QStringLiteral("cannot examine the block"));
    if (Info.st_uid != ::geteuid() || (Info.st_mode & 077) != 0)
        return Fail(QStringLiteral("the block is open to other users"), 0);
    if (Info.st_size != off_t(FSize))
        return Fail(QStringLiteral("the block has %1 bytes, not %2").arg(Info.st_size).arg(FSize), 0);
    return Map();
}

bool TSharedMemory::Map()
{
    void* Memory = ::mmap(nullptr, size_t(FSize), PROT_READ | PROT_WRITE, MAP_SHARED, FHandle, 0);
    if (Memory == MAP_FAILED)
        return Fail(QStringLiteral("cannot map the block"));
    FMemory = Memory;
    return true;
}

bool TSharedMemory::Fail(const QString& AWhat, int AError)
{
    FErrorString =
        AError == 0 ? AWhat : AWhat + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(AError));
    return false;
}

void TSharedMemory::Release()
{
    if (FMemory)
        ::munmap(FMemory, size_t(FSize));
    FMemory = nullptr;
    if (FHandle >= 0)
        ::close(FHandle);
    // The name goes while the lock is still held, so it never removes a successor's block.
    if (FHandle >= 0 && FState == ssCreated)
        ::shm_unlink(FObjectName.constData());
    FHandle = -1;
    if (FLockHandle >= 0)
        ::close(FLockHandle);
    FLockHandle = -1;
}
