// Opens the board file named by the first argument with a text cap of the second argument's bytes, of which
// the first third argument's bytes may be held before the rest is counted, while the process may take no
// more than the fourth argument's bytes of address space beyond what it has: a refusal within that bound
// prints "refused" and exits with 0; running out of room exits with 1, anything else with 2.

#include "WBFile.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <new>
#include <sys/resource.h>

namespace {

qint64 AddressSpace()
{
    QFile Status(QStringLiteral("/proc/self/status"));
    if (!Status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& Line : Status.readAll().split('\n'))
        if (Line.startsWith("VmSize:"))
            return Line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    if (argc < 5)
        return 2;
    TInflateLimits Limits;
    Limits.MaxSize = QByteArray(argv[2]).toLongLong();
    Limits.HeldAtOnce = QByteArray(argv[3]).toLongLong();
    const QString Name = QString::fromLocal8Bit(argv[1]);
    const qint64 Now = AddressSpace();
    if (Now < 0)
        return 2;
    const rlimit Limit{rlim_t(Now + QByteArray(argv[4]).toLongLong()), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &Limit) != 0)
        return 2;
    try {
        TWBFile::ReadBoardFile(Name, Limits);
    } catch (const EZLimitError&) {
        std::printf("refused");
        return 0;
    } catch (const std::bad_alloc&) {
        std::printf("out of room");
        return 1;
    } catch (const std::exception& E) {
        std::printf("%s", E.what());
        return 2;
    }
    std::printf("opened");
    return 2;
}
