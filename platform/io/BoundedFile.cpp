/*
 * Reads a file under a size bound, either whole into memory or as an open QFile. OpenChecked looks
 * at the path, opens it without blocking and checks it again through the descriptor. The
 * descriptor sits in a THandle that closes it unless it is released. Open gives the descriptor to
 * the QFile, and Read reads to the end of the file while enforcing the limit again, because the
 * file may grow after the check.
 */
#include "BoundedFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError(int AError)
{
    return QString::fromLocal8Bit(std::strerror(AError));
}

// Owns one descriptor, where -1 means none. Reset closes the old descriptor before it takes the
// new one.
class THandle {
public:
    explicit THandle(int AHandle) : FHandle(AHandle) {}
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    ~THandle() { Reset(-1); }
    int Get() const { return FHandle; }
    void Reset(int AHandle)
    {
        if (FHandle >= 0)
            ::close(FHandle);
        FHandle = AHandle;
    }
    // The handle is someone else's to close now.
    void Release() { FHandle = -1; }

private:
    int FHandle;
};

// The checks that both ways of reading share; on brRead AHandle is open and ASize is the file's size.
TBoundedRead OpenChecked(const QString& AFileName, qint64 AMaxSize, THandle& AHandle, qint64& ASize,
                         QString& AError)
{
    const QByteArray Path = QFile::encodeName(AFileName);
    auto Check = [&](const struct stat& AInfo) {
        if (!S_ISREG(AInfo.st_mode)) {
            AError = QStringLiteral("%1 is not a regular file").arg(AFileName);
            return TBoundedRead::brNotRegular;
        }
        if (AInfo.st_size > AMaxSize) {
            AError = QStringLiteral("%1 is larger than %2 bytes").arg(AFileName).arg(AMaxSize);
            return TBoundedRead::brTooLarge;
        }
        return TBoundedRead::brRead;
    };
    auto Failed = [&](int ACode) {
        // A missing file returns brMissing without setting AError, so a caller can treat absence
        // as an ordinary case.
        if (ACode == ENOENT || ACode == ENOTDIR)
            return TBoundedRead::brMissing;
        AError = QStringLiteral("cannot read %1: %2").arg(AFileName, SystemError(ACode));
        return TBoundedRead::brUnreadable;
    };

    // Looked at before it is opened: opening a device or a pipe can block or act by itself.
    struct stat Info {};
    if (::stat(Path.constData(), &Info) != 0)
        return Failed(errno);
    if (const TBoundedRead Result = Check(Info); Result != TBoundedRead::brRead)
        return Result;
    // O_NONBLOCK keeps the open from waiting on a pipe put under the name after the stat.
    AHandle.Reset(::open(Path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (AHandle.Get() < 0)
        return Failed(errno);
    // The path may lead elsewhere by now.
    if (::fstat(AHandle.Get(), &Info) != 0)
        return Failed(errno);
    // The size is taken from the open descriptor, not from the earlier look at the path.
    ASize = Info.st_size;
    return Check(Info);
}

} // namespace

TBoundedRead TBoundedFile::Open(const QString& AFileName, qint64 AMaxSize, QFile& AFile, QString& AError)
{
    THandle File(-1);
    qint64 Size = 0;
    const TBoundedRead Result = OpenChecked(AFileName, AMaxSize, File, Size, AError);
    if (Result != TBoundedRead::brRead)
        return Result;
    if (!AFile.open(File.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        AError = QStringLiteral("cannot read %1: %2").arg(AFileName, AFile.errorString());
        return TBoundedRead::brUnreadable;
    }
    // The QFile closes the descriptor now, so THandle must not close it too.
    File.Release();
    return TBoundedRead::brRead;
}

TBoundedRead TBoundedFile::Read(const QString& AFileName, qint64 AMaxSize, QByteArray& ABytes,
                                QString& AError)
{
    ABytes.clear();
    THandle File(-1);
    qint64 Size = 0;
    if (const TBoundedRead Result = OpenChecked(AFileName, AMaxSize, File, Size, AError);
        Result != TBoundedRead::brRead)
        return Result;

    // One byte more than allowed tells a file that grew meanwhile.
    QByteArray Bytes(qsizetype(Size) + 1, Qt::Uninitialized);
    qsizetype Done = 0;
    // With a 100-byte file and a limit of 1000, the buffer holds 101 bytes and the read ends at
    // 100. If the file grew past 101, the buffer grows to min(4298, 1001) = 1001, and filling
    // those 1001 bytes means brTooLarge.
    for (;;) {
        if (Done == Bytes.size()) {
            // This holds only once the buffer has filled to AMaxSize + 1.
            if (Done > AMaxSize) {
                AError = QStringLiteral("%1 is larger than %2 bytes").arg(AFileName).arg(AMaxSize);
                return TBoundedRead::brTooLarge;
            }
            Bytes.resize(std::min<qsizetype>(Done * 2 + 4096, AMaxSize + 1));
        }
        const ssize_t Count = ::read(File.Get(), Bytes.data() + Done, size_t(Bytes.size() - Done));
        if (Count < 0) {
            if (errno == EINTR)
                continue;
            AError = QStringLiteral("cannot read %1: %2").arg(AFileName, SystemError(errno));
            return TBoundedRead::brUnreadable;
        }
        if (Count == 0)
            break;
        Done += Count;
    }
    // Drops the spare byte and any unused space.
    Bytes.truncate(Done);
    ABytes = std::move(Bytes);
    return TBoundedRead::brRead;
}
