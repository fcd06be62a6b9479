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

class THandle {
public:
    explicit THandle(int AHandle) : FHandle(AHandle) {}
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    ~THandle()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }
    int Get() const { return FHandle; }

private:
    int FHandle;
};

} // namespace

TBoundedRead TBoundedFile::Read(const QString& AFileName, qint64 AMaxSize, QByteArray& ABytes, QString& AError)
{
    ABytes.clear();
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
    const THandle File(::open(Path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (File.Get() < 0)
        return Failed(errno);
    // The path may lead elsewhere by now.
    if (::fstat(File.Get(), &Info) != 0)
        return Failed(errno);
    if (const TBoundedRead Result = Check(Info); Result != TBoundedRead::brRead)
        return Result;

    // One byte more than allowed tells a file that grew meanwhile.
    QByteArray Bytes(qsizetype(Info.st_size) + 1, Qt::Uninitialized);
    qsizetype Done = 0;
    for (;;) {
        if (Done == Bytes.size()) {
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
            return Failed(errno);
        }
        if (Count == 0)
            break;
        Done += Count;
    }
    Bytes.truncate(Done);
    ABytes = std::move(Bytes);
    return TBoundedRead::brRead;
}
