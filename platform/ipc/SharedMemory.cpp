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

// Tests only: a private folder that stands in for the user's runtime folder, so that a test's program
// never meets the user's running one (its block names change with it too).
QByteArray TestRuntimeDir()
{
    return qgetenv("VELORA_TEST_RUNTIME_DIR");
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
    FBase = QFile::encodeName(Dir) + '/' + FObjectName.mid(1);
    // Deciding who makes the block and making it are one step under the guard, so that nobody opens a
    // block that is only half made.
    const int Guard = LockGuard();
    if (Guard < 0) {
        Fail(QStringLiteral("cannot lock %1.guard").arg(QFile::decodeName(FBase)));
        return;
    }
    bool Done;
    FLockHandle = OpenLockFile(FBase + ".lock");
    if (FLockHandle < 0) {
        Done = Fail(QStringLiteral("cannot open %1.lock").arg(QFile::decodeName(FBase)));
    } else if (Flock(FLockHandle, LOCK_EX | LOCK_NB) == 0) {
        FState = ssCreated;
        Done = Make();
    } else if (errno == EWOULDBLOCK) {
        ::close(FLockHandle);
        FLockHandle = -1;
        FState = ssExisted;
        Done = Open();
    } else {
        Done = Fail(QStringLiteral("cannot lock %1.lock").arg(QFile::decodeName(FBase)));
    }
    if (!Done) {
        Release(true);
        FState = ssFailed;
    }
    ::close(Guard);
}

TSharedMemory::~TSharedMemory()
{
    // The maker's names go under the guard, so that nobody opens a block or a lock file on its way out.
    const int Guard = FState == ssCreated ? LockGuard() : -1;
    Release(Guard >= 0);
    if (Guard >= 0)
        ::close(Guard);
}

QString TSharedMemory::RuntimeDir()
{
    const QByteArray Test = TestRuntimeDir();
    if (!Test.isEmpty())
        return Test.startsWith('/') && IsPrivateDir(Test, true) ? QFile::decodeName(Test) : QString();
    // From the user id alone: $XDG_RUNTIME_DIR differs between shells of one user (or is missing), and
    // two folders would make two first instances.
    const QByteArray Uid = QByteArray::number(::geteuid());
    const QByteArray Session = "/run/user/" + Uid;
    if (IsPrivateDir(Session, false))
        return QFile::decodeName(Session);
    // Anyone may make a folder in /tmp: only one of ours, not a link, that nobody else may enter will do.
    const QByteArray Fallback = "/tmp/velora-" + Uid;
    if (::mkdir(Fallback.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat Info;
    if (::lstat(Fallback.constData(), &Info) != 0 || !S_ISDIR(Info.st_mode) || Info.st_uid != ::geteuid() ||
        (Info.st_mode & 07777) != 0700)
        return QString();
    return QFile::decodeName(Fallback);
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
    QCryptographicHash Hash(QCryptographicHash::Sha256);
    Hash.addData(Utf8);
    const QByteArray Test = TestRuntimeDir();
    if (!Test.isEmpty())
        Hash.addData(QByteArray(1, '\0') + Test);
    const QByteArray Digest = Hash.result().toHex().left(32);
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

int TSharedMemory::LockGuard() const
{
    const int Guard = OpenLockFile(FBase + ".guard");
    if (Guard >= 0 && Flock(Guard, LOCK_EX) != 0) {
        ::close(Guard);
        return -1;
    }
    return Guard;
}

void TSharedMemory::Release(bool AGuarded)
{
    if (FMemory)
        ::munmap(FMemory, size_t(FSize));
    FMemory = nullptr;
    if (FHandle >= 0)
        ::close(FHandle);
    // The names go while the lock is still held, so they are never a successor's. Unguarded, a newcomer
    // may have the lock file open already: it stays then, empty and harmless.
    if (FHandle >= 0 && FState == ssCreated)
        ::shm_unlink(FObjectName.constData());
    if (FLockHandle >= 0 && FState == ssCreated && AGuarded)
        ::unlink((FBase + ".lock").constData());
    FHandle = -1;
    if (FLockHandle >= 0)
        ::close(FLockHandle);
    FLockHandle = -1;
}
