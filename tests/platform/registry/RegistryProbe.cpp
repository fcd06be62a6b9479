#include "RegistryStore.h"

#include <cstdio>
#include <cstdlib>

// A second writer for the registry store tests: RegistryProbe KEY PREFIX COUNT writes the integers
// PREFIX0 .. PREFIX<COUNT-1>, each through its own store object, into the file that VELORA_REGISTRY_FILE
// names. Prints "ready" before the first write; exit code 1 when a write fails.
int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const QString Key = QString::fromLocal8Bit(argv[1]);
    const QString Prefix = QString::fromLocal8Bit(argv[2]);
    const int Count = std::atoi(argv[3]);
    std::printf("ready\n");
    std::fflush(stdout);
    for (int I = 0; I < Count; ++I) {
        TRegistryStore Registry;
        if (!Registry.OpenKey(Key, true) || !Registry.WriteInteger(Prefix + QString::number(I), I))
            return 1;
    }
    return 0;
}
