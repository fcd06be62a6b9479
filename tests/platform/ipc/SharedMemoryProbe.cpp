#include "SharedMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Holds a named block for the shared-memory tests: SharedMemoryProbe NAME SIZE [HEX]. Writes HEX at the
// block's start, then prints "state N"; answers each "dump" line on its input with the block in hex,
// and ends when its input ends.
int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    TSharedMemory Block(QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]));
    if (argc > 3 && Block.Memory()) {
        const QByteArray Bytes = QByteArray::fromHex(argv[3]);
        std::memcpy(Block.Memory(), Bytes.constData(), size_t(qMin(Bytes.size(), Block.Size())));
    }
    std::printf("state %d\n", int(Block.State()));
    std::fflush(stdout);
    char Line[64];
    while (std::fgets(Line, sizeof Line, stdin)) {
        if (std::strncmp(Line, "dump", 4) != 0 || !Block.Memory())
            continue;
        const QByteArray Bytes(static_cast<const char*>(Block.Memory()), Block.Size());
        std::printf("%s\n", Bytes.toHex().constData());
        std::fflush(stdout);
    }
    return 0;
}
