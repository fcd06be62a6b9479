/*
 * Writes each fuzz input to a shared-memory file named by the process id, reads one value back
 * through the INI reader, and traps if a found value holds a line break.
 */
#include "QVIniReader.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    static const QString FileName = QStringLiteral("/dev/shm/IniReaderFuzz-%1").arg(getpid());
    QFile File(FileName);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    File.write(reinterpret_cast<const char*>(AData), qsizetype(ASize));
    File.close();
    const TQVIniReader Reader(FileName);
    // A trimmed single-line value can never equal "\n", so getting this default back means the key
    // was not found.
    const QString Value = Reader.ReadString(u"Settings", u"SetupDate", QStringLiteral("\n"));
    // Values are trimmed single lines, so a found value never holds a line break.
    if (Value != QStringLiteral("\n") && Value.contains(u'\n'))
        __builtin_trap();
    return 0;
}
