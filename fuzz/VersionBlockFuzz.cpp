#include "QVPEVersion.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <elf.h>
#include <unistd.h>

namespace {

// The input is the one note section of a minimal ELF file, so every run reaches the note walk and the
// version block rather than dying in the file header.
QByteArray ElfWithNotes(const uint8_t* AData, size_t ASize)
{
    QByteArray File(sizeof(Elf64_Ehdr) + sizeof(Elf64_Shdr), '\0');
    char* Header = File.data();
    memcpy(Header, ELFMAG, SELFMAG);
    Header[EI_CLASS] = ELFCLASS64;
    Header[EI_DATA] = ELFDATA2LSB;
    Header[EI_VERSION] = EV_CURRENT;
    qToLittleEndian<quint64>(sizeof(Elf64_Ehdr), Header + offsetof(Elf64_Ehdr, e_shoff));
    qToLittleEndian<quint16>(sizeof(Elf64_Shdr), Header + offsetof(Elf64_Ehdr, e_shentsize));
    qToLittleEndian<quint16>(1, Header + offsetof(Elf64_Ehdr, e_shnum));
    char* Section = Header + sizeof(Elf64_Ehdr);
    qToLittleEndian<quint32>(SHT_NOTE, Section + offsetof(Elf64_Shdr, sh_type));
    qToLittleEndian<quint64>(File.size(), Section + offsetof(Elf64_Shdr, sh_offset));
    qToLittleEndian<quint64>(ASize, Section + offsetof(Elf64_Shdr, sh_size));
    qToLittleEndian<quint64>(4, Section + offsetof(Elf64_Shdr, sh_addralign));
    File.append(reinterpret_cast<const char*>(AData), qsizetype(ASize));
    return File;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    static const QString FileName = QStringLiteral("/dev/shm/VersionBlockFuzz-%1").arg(getpid());
    QFile File(FileName);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    File.write(ElfWithNotes(AData, ASize));
    File.close();
    const TQVPEVersion Version(FileName);
    // A table without its translation stays unread.
    if (Version.Translation().isEmpty() && !Version.FileVersion().isEmpty())
        __builtin_trap();
    return 0;
}
