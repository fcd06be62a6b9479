// Saves a small board to the file named by the first argument while every write to a file fails with the
// error number of the second argument, as a full disk or a used-up quota makes it fail, and prints what
// the save raised. Exit code 0 when it raised, 1 when it saved, 3 when writes could not be made to fail, 4
// under the address sanitizer, whose own checks write through descriptors that the filter would fail too.

#include "WBFile.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdio>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace {

// Writes to any descriptor past standard error fail with AError; everything else goes through.
bool FailFileWrites(int AError)
{
    const auto Call = [](long ANumber, unsigned char AToCheck) {
        return sock_filter BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(ANumber), AToCheck, 0);
    };
    sock_filter Filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        Call(__NR_write, 4),
        Call(__NR_pwrite64, 3),
        Call(__NR_writev, 2),
        Call(__NR_pwritev, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, 2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (__u32(AError) & SECCOMP_RET_DATA)),
    };
    const sock_fprog Program{static_cast<unsigned short>(sizeof(Filter) / sizeof(Filter[0])), Filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &Program) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    if (argc < 3)
        return 2;
#if defined(__SANITIZE_ADDRESS__)
    return 4;
#endif
    TWBFile Board;
    Board.GetPages()->Add(new TWBPage);
    if (!FailFileWrites(QByteArray(argv[2]).toInt()))
        return 3;
    try {
        Board.WriteBoardFile(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& E) {
        std::printf("%s", E.what());
        return 0;
    }
    return 1;
}
