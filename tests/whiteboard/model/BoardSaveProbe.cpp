// Saves a large board over the file named by the first argument with file growth limited to the second
// argument's bytes; the limit's signal kills the process in the middle of the write.

#include "WBFile.h"

#include <QCoreApplication>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    if (argc < 3)
        return 2;
    TWBFile Board;
    auto* Page = new TWBPage;
    Board.GetPages()->Add(Page);
    quint32 State = 1;
    for (int Stroke = 0; Stroke < 2000; ++Stroke) {
        auto* Meta = new TNormalPenMeta;
        for (int Point = 0; Point < 20; ++Point) {
            State = State * 1664525u + 1013904223u;
            Meta->GetPoints()->AddPoint(float(State >> 20), float(State & 0xFFFF) / 7.0f);
        }
        Page->GetMetas()->Add(Meta);
    }
    const QString Name = QString::fromLocal8Bit(argv[1]);
    const rlimit NoCore{0, 0};
    setrlimit(RLIMIT_CORE, &NoCore);
    rlimit Limit{};
    getrlimit(RLIMIT_FSIZE, &Limit);
    Limit.rlim_cur = rlim_t(QByteArray(argv[2]).toLongLong());
    setrlimit(RLIMIT_FSIZE, &Limit);
    Board.WriteBoardFile(Name);
    std::fprintf(stderr, "the save was not stopped\n");
    return 0;
}
