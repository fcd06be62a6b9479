/*
 * Reads a version-information block that is stored as a note in an ELF file. The file header
 * decides between 32 and 64 bits. The note areas come from the section headers, or from the
 * program headers when there are none, and the first note whose type and owner name match
 * QVVersionNote becomes the block. ReadBlock walks the block as a tree of nodes. The root's fixed
 * part gives the version numbers, flags, OS, type and date, and VarFileInfo's Translation child
 * names the StringFileInfo table whose texts fill the string fields. Every read stays within the
 * bytes in hand, and any mismatch leaves the remaining fields untouched.
 */
#include "QVPEVersion.h"

#include "QVVersionNote.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <elf.h>

namespace {

// Bounds for a file that is not ours: header tables and note areas beyond these are not read.
const quint64 MaxHeaderTable = 256 * 1024;
const quint64 MaxNoteArea = 1024 * 1024;

// Reads without a bounds check, so callers must make sure that AOffset plus the size of T lies
// within AData.
template <typename T> T Field(QByteArrayView AData, std::size_t AOffset)
{
    return qFromLittleEndian<T>(AData.data() + AOffset);
}

quint16 Word(QByteArrayView AData, qsizetype AOffset)
{
    return Field<quint16>(AData, std::size_t(AOffset));
}

quint32 DWord(QByteArrayView AData, qsizetype AOffset)
{
    return Field<quint32>(AData, std::size_t(AOffset));
}

// Rounds up to a multiple of 4: 7 becomes 8, and 8 stays 8.
qsizetype Align4(qsizetype AValue)
{
    return (AValue + 3) & ~qsizetype(3);
}

struct TNoteArea {
    quint64 Offset = 0;
    quint64 Size = 0;
    quint64 Align = 0;
};

// Returns empty when the range passes the end of the file, the seek fails or the read comes up
// short. The size is compared with the remaining length so that AOffset + ASize cannot overflow.
QByteArray ReadAt(QFile& AFile, quint64 AOffset, quint64 ASize)
{
    if (AOffset > quint64(AFile.size()) || ASize > quint64(AFile.size()) - AOffset ||
        !AFile.seek(qint64(AOffset)))
        return {};
    const QByteArray Bytes = AFile.read(qint64(ASize));
    return quint64(Bytes.size()) == ASize ? Bytes : QByteArray();
}

struct TElf32 {
    using Ehdr = Elf32_Ehdr;
    using Shdr = Elf32_Shdr;
    using Phdr = Elf32_Phdr;
};

struct TElf64 {
    using Ehdr = Elf64_Ehdr;
    using Shdr = Elf64_Shdr;
    using Phdr = Elf64_Phdr;
};

// Reads one member of an ELF header struct at its offsetof, with the member's own width, so a
// single template serves both classes.
#define QV_FIELD(AData, AStruct, AMember) Field<decltype(AStruct::AMember)>(AData, offsetof(AStruct, AMember))

// The note sections; a file stripped of its section headers still has its note segments.
template <typename E> QList<TNoteArea> NoteAreas(QFile& AFile, QByteArrayView AHeader)
{
    using Ehdr = typename E::Ehdr;
    using Shdr = typename E::Shdr;
    using Phdr = typename E::Phdr;
    QList<TNoteArea> Areas;
    const quint64 SectionSize = QV_FIELD(AHeader, Ehdr, e_shentsize);
    const quint64 SectionCount = QV_FIELD(AHeader, Ehdr, e_shnum);
    // The entry size and count are 16-bit fields, so their product cannot overflow. Entries may be
    // larger than Shdr, and the loop steps by the declared size.
    if (SectionSize >= sizeof(Shdr) && SectionSize * SectionCount <= MaxHeaderTable) {
        const QByteArray Table = ReadAt(AFile, QV_FIELD(AHeader, Ehdr, e_shoff), SectionSize * SectionCount);
        // Only whole entries are read, and a failed ReadAt gives an empty table and no entries.
        for (qsizetype At = 0; At + qsizetype(SectionSize) <= Table.size(); At += qsizetype(SectionSize)) {
            const QByteArrayView Entry = QByteArrayView(Table).sliced(At);
            if (QV_FIELD(Entry, Shdr, sh_type) == SHT_NOTE)
                Areas.append({QV_FIELD(Entry, Shdr, sh_offset), QV_FIELD(Entry, Shdr, sh_size),
                              QV_FIELD(Entry, Shdr, sh_addralign)});
        }
    }
    // Section notes win, and program headers are read only when no note section was found.
    if (!Areas.isEmpty())
        return Areas;
    const quint64 ProgramSize = QV_FIELD(AHeader, Ehdr, e_phentsize);
    const quint64 ProgramCount = QV_FIELD(AHeader, Ehdr, e_phnum);
    if (ProgramSize < sizeof(Phdr) || ProgramSize * ProgramCount > MaxHeaderTable)
        return Areas;
    const QByteArray Table = ReadAt(AFile, QV_FIELD(AHeader, Ehdr, e_phoff), ProgramSize * ProgramCount);
    for (qsizetype At = 0; At + qsizetype(ProgramSize) <= Table.size(); At += qsizetype(ProgramSize)) {
        const QByteArrayView Entry = QByteArrayView(Table).sliced(At);
        if (QV_FIELD(Entry, Phdr, p_type) == PT_NOTE)
            Areas.append({QV_FIELD(Entry, Phdr, p_offset), QV_FIELD(Entry, Phdr, p_filesz),
                          QV_FIELD(Entry, Phdr, p_align)});
    }
    return Areas;
}

// Our note's descriptor in one note area; notes in an 8-aligned area are padded to 8.
QByteArray FindNote(QByteArrayView AArea, quint64 AAlign)
{
    // Only an alignment of exactly 8 pads to 8. Any other value, 0 and 1 included, pads to 4.
    const quint64 Pad = AAlign == 8 ? 8 : 4;
    // With Pad 4, a size of 5 rounds to 8.
    const auto Padded = [Pad](quint64 AValue) { return (AValue + Pad - 1) / Pad * Pad; };
    const quint64 Size = quint64(AArea.size());
    quint64 At = 0;
    // Each note starts with three 32-bit words: name size, descriptor size and type.
    while (At + 12 <= Size) {
        const quint64 NameSize = DWord(AArea, qsizetype(At));
        const quint64 DescSize = DWord(AArea, qsizetype(At + 4));
        const quint32 Type = DWord(AArea, qsizetype(At + 8));
        const quint64 NameAt = At + 12;
        const quint64 DescAt = NameAt + Padded(NameSize);
        // A note that does not fit in the area ends the scan. The check is written as a
        // subtraction so that large sizes cannot wrap.
        if (DescAt > Size || DescSize > Size - DescAt)
            break;
        // The name size must equal the full size of OwnerName, and the bytes must match it.
        if (Type == QVVersionNote::NoteType && NameSize == sizeof QVVersionNote::OwnerName &&
            std::memcmp(AArea.data() + NameAt, QVVersionNote::OwnerName, NameSize) == 0)
            return AArea.sliced(qsizetype(DescAt), qsizetype(DescSize)).toByteArray();
        // The next note starts after the padded descriptor.
        At = DescAt + Padded(DescSize);
    }
    return {};
}

QByteArray FindVersionBlock(const QString& AFileName)
{
    QFile File(AFileName);
    if (!File.open(QIODevice::ReadOnly))
        return {};
    // Up to a 64-bit header is read, and at least a 32-bit header is needed. Only little-endian
    // files are accepted.
    const QByteArray Header = File.read(sizeof(Elf64_Ehdr));
    if (Header.size() < qsizetype(sizeof(Elf32_Ehdr)) || !Header.startsWith(ELFMAG) ||
        Header[EI_DATA] != ELFDATA2LSB)
        return {};
    QList<TNoteArea> Areas;
    // A 64-bit class needs the full 64-bit header. Any other class yields no areas and so an empty
    // block.
    if (Header[EI_CLASS] == ELFCLASS64 && Header.size() == qsizetype(sizeof(Elf64_Ehdr)))
        Areas = NoteAreas<TElf64>(File, Header);
    else if (Header[EI_CLASS] == ELFCLASS32)
        Areas = NoteAreas<TElf32>(File, Header);
    for (const TNoteArea& Area : Areas) {
        // Oversized areas are skipped, not truncated.
        if (Area.Size > MaxNoteArea)
            continue;
        const QByteArray Block = FindNote(ReadAt(File, Area.Offset, Area.Size), Area.Align);
        if (!Block.isEmpty())
            return Block;
    }
    return {};
}

// One node of the block: length, value length (characters for text, bytes otherwise), type, key,
// value, children, each part starting on a 4-byte boundary.
struct TVersionNode {
    // Value and Children are views into the block bytes and stay valid only while those bytes
    // live.
    QString Key;
    QByteArrayView Value;
    quint16 Type = 0;
    QByteArrayView Children;
};

bool ReadNode(QByteArrayView AData, qsizetype AAt, TVersionNode& ANode, qsizetype& ANext)
{
    if (AAt + 6 > AData.size())
        return false;
    const qsizetype Length = Word(AData, AAt);
    // A length below 6 or one past the data's end makes the node unreadable.
    if (Length < 6 || Length > AData.size() - AAt)
        return false;
    const QByteArrayView Node = AData.sliced(AAt, Length);
    const quint16 ValueLength = Word(Node, 2);
    ANode.Type = Word(Node, 4);
    ANode.Key.clear();
    qsizetype At = 6;
    // The key is zero-terminated UTF-16, and a key without its zero inside the node fails.
    for (;;) {
        if (At + 2 > Length)
            return false;
        const quint16 Char = Word(Node, At);
        At += 2;
        if (!Char)
            break;
        ANode.Key.append(QChar(Char));
    }
    // Positions are clamped to Length, so a malformed node gets an empty value or empty children
    // rather than a read past its end.
    At = std::min(Length, Align4(At));
    const qsizetype ValueEnd =
        std::min(Length, At + (ANode.Type == 1 ? 2 * qsizetype(ValueLength) : ValueLength));
    ANode.Value = Node.sliced(At, ValueEnd - At);
    ANode.Children = Node.sliced(std::min(Length, Align4(ValueEnd)));
    // The next sibling starts at Length rounded up to 4, so 22 gives 24.
    ANext = AAt + Align4(Length);
    return true;
}

bool FindChild(QByteArrayView AChildren, QStringView AKey, TVersionNode& AResult)
{
    qsizetype Next = 0;
    // Stops at the first node that fails to parse. On a miss, AResult holds whatever was last
    // parsed.
    for (qsizetype At = 0; ReadNode(AChildren, At, AResult, Next); At = Next) {
        if (AResult.Key.compare(AKey, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString TextValue(QByteArrayView AValue)
{
    QString Text;
    // The text ends at the first zero character or at the value's end, and an odd trailing byte is
    // ignored.
    for (qsizetype At = 0; At + 2 <= AValue.size(); At += 2) {
        const quint16 Char = Word(AValue, At);
        if (!Char)
            break;
        Text.append(QChar(Char));
    }
    return Text;
}

// FILETIME: 100-nanosecond steps since 1601-01-01 UTC.
QDateTime FileTimeToDateTime(quint64 AFileTime)
{
    if (!AFileTime)
        return {};
    // Dividing by 10000 gives milliseconds and drops the rest: 10,000,000 steps is one second
    // after the epoch. A zero value gives an invalid QDateTime.
    return QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(qint64(AFileTime / 10000));
}

} // namespace

TQVPEVersion::TQVPEVersion(const QString& AFileName)
{
    ReadBlock(FindVersionBlock(AFileName));
}

void TQVPEVersion::ReadBlock(QByteArrayView ABlock)
{
    TVersionNode Root;
    qsizetype Next = 0;
    // The root's value must hold the whole fixed part and start with FixedSignature. Otherwise no
    // field is set.
    if (!ReadNode(ABlock, 0, Root, Next) || Root.Value.size() < qsizetype(QVVersionNote::FixedInfoSize) ||
        DWord(Root.Value, 0) != QVVersionNote::FixedSignature)
        return;
    // The words at offsets 8 and 12 each hold two 16-bit parts: 0x00020003 gives major 2 and minor
    // 3.
    const quint32 VersionMS = DWord(Root.Value, 8);
    const quint32 VersionLS = DWord(Root.Value, 12);
    FMajor = int(VersionMS >> 16);
    FMinor = int(VersionMS & 0xFFFF);
    FRelease = int(VersionLS >> 16);
    FBuild = int(VersionLS & 0xFFFF);
    // The word at 28 is and-ed with the word at 24, so only the bits set in both remain.
    FFileFlags = int(DWord(Root.Value, 28) & DWord(Root.Value, 24));
    FFileOS = int(DWord(Root.Value, 32));
    FFileType = int(DWord(Root.Value, 36));
    // The date's high 32 bits are at offset 44 and its low bits at 48.
    FFileDate = FileTimeToDateTime(quint64(DWord(Root.Value, 44)) << 32 | DWord(Root.Value, 48));

    TVersionNode Info;
    TVersionNode Translation;
    if (FindChild(Root.Children, u"VarFileInfo", Info) &&
        FindChild(Info.Children, u"Translation", Translation) && Translation.Value.size() >= 4)
        FTranslation = QString::asprintf("%04X%04X", Word(Translation.Value, 0), Word(Translation.Value, 2));

    TVersionNode Table;
    // Without a translation no string table is looked up. The table's key must match that text,
    // ignoring case.
    if (FTranslation.isEmpty() || !FindChild(Root.Children, u"StringFileInfo", Info) ||
        !FindChild(Info.Children, FTranslation, Table))
        return;
    // A missing string gives an empty text.
    const auto Text = [&Table](QStringView AName) {
        TVersionNode Value;
        return FindChild(Table.Children, AName, Value) ? TextValue(Value.Value) : QString();
    };
    FComments = Text(u"Comments");
    FCompanyName = Text(u"CompanyName");
    FFileDescription = Text(u"FileDescription");
    FFileVersion = Text(u"FileVersion");
    FInternalName = Text(u"InternalName");
    FLegalCopyright = Text(u"LegalCopyright");
    FLegalTradeMarks = Text(u"LegalTradeMarks");
    FOriginalFileName = Text(u"OriginalFileName");
    FProductName = Text(u"ProductName");
    FProductVersion = Text(u"ProductVersion");
}
