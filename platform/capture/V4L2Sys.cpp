/*
 * Binds the capture system calls to the running kernel through one function-local instance that
 * SystemV4L2 hands out. Each wrapper turns a failing call into -errno, as the interface asks, and
 * the ioctl wrapper retries when a signal interrupts the call.
 */
#include "V4L2Sys.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

class TLinuxV4L2Sys : public IV4L2Sys {
public:
    QStringList ListNodes() override
    {
        const QStringList Names =
            QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
        QList<QPair<int, QString>> Numbered;
        for (const QString& Name : Names) {
            bool Ok = false;
            // "video" is five characters, so mid(5) leaves the node number; a name whose rest is
            // not a number fails toInt and is left out.
            const int Number = Name.mid(5).toInt(&Ok);
            if (Ok)
                Numbered.append({Number, QStringLiteral("/dev/") + Name});
        }
        // Pairs sort by number first, so /dev/video2 comes before /dev/video10, which a sort by
        // name would reverse.
        std::sort(Numbered.begin(), Numbered.end());
        QStringList Result;
        for (const auto& Entry : Numbered)
            Result.append(Entry.second);
        return Result;
    }

    int Open(const QString& APath) override
    {
        // With O_NONBLOCK a dequeue with no frame ready fails with EAGAIN instead of blocking;
        // waiting is done through Poll.
        const int Fd = ::open(QFile::encodeName(APath).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        return Fd < 0 ? -errno : Fd;
    }

    void Close(int AFd) override { ::close(AFd); }

    int Ioctl(int AFd, unsigned long ARequest, void* AArg) override
    {
        int Result;
        do
            Result = ::ioctl(AFd, ARequest, AArg);
        while (Result < 0 && errno == EINTR);
        return Result < 0 ? -errno : Result;
    }

    void* Map(int AFd, std::size_t ALength, long AOffset) override
    {
        void* Address = ::mmap(nullptr, ALength, PROT_READ | PROT_WRITE, MAP_SHARED, AFd, AOffset);
        return Address == MAP_FAILED ? nullptr : Address;
    }

    void Unmap(void* AAddress, std::size_t ALength) override { ::munmap(AAddress, ALength); }

    int Poll(int AFd, int ATimeoutMs) override
    {
        pollfd Entry{AFd, POLLIN, 0};
        const int Result = ::poll(&Entry, 1, ATimeoutMs);
        // An interrupted poll counts as a time-out, so the caller simply polls again.
        if (Result < 0)
            return errno == EINTR ? 0 : -errno;
        if (Result == 0)
            return 0;
        // A device that was pulled out reports an error on the descriptor; DQBUF then says ENODEV.
        return 1;
    }
};

} // namespace

IV4L2Sys& SystemV4L2()
{
    static TLinuxV4L2Sys Instance;
    return Instance;
}
