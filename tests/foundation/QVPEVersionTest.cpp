/*
 * Tests reading a version block out of ELF files: a probe built with a known block, the program
 * itself, a probe copy whose section-header count is zeroed, and damaged or foreign files. Each
 * damaged case copies the probe bytes, patches them at offsets relative to where BlockOffset finds
 * the block's key, and writes the result to a temporary file. Every such file must read back with
 * all fields empty or zero rather than failing; ExpectEmpty checks that set of fields.
 */
#include "QVPEVersion.h"
#include "FileTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <elf.h>
#include <functional>

namespace {

const QString Probe = QStringLiteral(VELORA_PROBES "/VersionNoteProbe");


// True only if the file opens and every byte is written, so a short write stops the case.
bool WriteAll(const QString& AFileName, const QByteArray& ABytes)
{
    QFile File(AFileName);
    return File.open(QIODevice::WriteOnly) && File.write(ABytes) == ABytes.size();
}

void ExpectEmpty(const TQVPEVersion& AVersion)
{
    EXPECT_EQ(AVersion.Major(), 0);
    EXPECT_EQ(AVersion.Minor(), 0);
    EXPECT_EQ(AVersion.Release(), 0);
    EXPECT_EQ(AVersion.Build(), 0);
    EXPECT_EQ(AVersion.FileType(), 0);
    EXPECT_TRUE(AVersion.FileVersion().isEmpty());
    EXPECT_TRUE(AVersion.ProductName().isEmpty());
    EXPECT_TRUE(AVersion.Translation().isEmpty());
    EXPECT_TRUE(AVersion.FileDate().isNull());
}

// The root node of the block starts 6 bytes before its UTF-16 key.
qsizetype BlockOffset(const QByteArray& AFile)
{
    const QString Key = QStringLiteral("VS_VERSION_INFO");
    const QByteArray Pattern(reinterpret_cast<const char*>(Key.utf16()), Key.size() * 2);
    const qsizetype At = AFile.indexOf(Pattern);
    // The returned offset is where the root's length field sits, which the patches below
    // overwrite; -1 when the key is absent, which ASSERT_GT then rejects.
    return At < 0 ? -1 : At - 6;
}

} // namespace

TEST(TQVPEVersionTest, ReadsTheBlockOfAnExecutable)
{
    const TQVPEVersion Version(Probe);
    EXPECT_EQ(Version.Major(), 2);
    EXPECT_EQ(Version.Minor(), 3);
    EXPECT_EQ(Version.Release(), 4);
    EXPECT_EQ(Version.Build(), 12);
    EXPECT_EQ(Version.Translation(), QStringLiteral("080404B0"));
    EXPECT_EQ(Version.FileVersion(), QStringLiteral("2.3.4.12"));
    EXPECT_EQ(Version.ProductVersion(), QStringLiteral("2.3.4.12"));
    EXPECT_EQ(Version.ProductName(), QStringLiteral("velora"));
    EXPECT_EQ(Version.InternalName(), QStringLiteral("VersionNoteProbe"));
    EXPECT_EQ(Version.OriginalFileName(), QStringLiteral("VersionNoteProbe"));
    EXPECT_EQ(Version.FileType(), 1);
    EXPECT_EQ(Version.FileFlags(), 0);
    EXPECT_TRUE(Version.Comments().isEmpty()) << "a value the table lacks";
    EXPECT_TRUE(Version.CompanyName().isEmpty());
    EXPECT_TRUE(Version.FileDate().isNull());
}

TEST(TQVPEVersionTest, ProgramCarriesItsVersion)
{
    const TQVPEVersion Version(QStringLiteral(VELORA_EXECUTABLE));
    EXPECT_EQ(Version.ProductName(), QStringLiteral("velora"));
    // Ties the string form to the numeric fields without fixing any version numbers.
    EXPECT_EQ(Version.FileVersion(), QString::asprintf("%d.%d.%d.%d", Version.Major(), Version.Minor(),
                                                       Version.Release(), Version.Build()));
}

TEST(TQVPEVersionTest, FileWithoutSectionHeadersIsReadFromItsSegments)
{
    QTemporaryDir Dir;
    QByteArray Bytes = ReadFile(Probe);
    ASSERT_GT(Bytes.size(), qsizetype(sizeof(Elf64_Ehdr)));
    // With e_shnum zeroed no section headers are found, so the note must be located through the
    // program headers; nothing else in the file changes.
    qToLittleEndian<quint16>(0, Bytes.data() + offsetof(Elf64_Ehdr, e_shnum));
    const QString Stripped = Dir.filePath(QStringLiteral("stripped"));
    ASSERT_TRUE(WriteAll(Stripped, Bytes));
    EXPECT_EQ(TQVPEVersion(Stripped).Build(), 12);
}

TEST(TQVPEVersionTest, FileWithoutUsableBlockGivesEmptyFields)
{
    QTemporaryDir Dir;
    const QByteArray ProbeBytes = ReadFile(Probe);
    const qsizetype Block = BlockOffset(ProbeBytes);
    ASSERT_GT(Block, 0);
    const auto Patched = [&](const std::function<void(QByteArray&)>& APatch) {
        QByteArray Bytes = ProbeBytes;
        APatch(Bytes);
        return Bytes;
    };
    // Patches act on copies of the probe: 0xFFFF and 4 as root length overrun the note or undercut
    // the root's head, and clearing byte Block+40 breaks the signature. Each case name is also its
    // file name in Dir.
    struct TCase {
        const char* Name;
        QByteArray Bytes;
    } const Cases[] = {
        {"an executable without a block", ReadFile(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")))},
        {"empty", QByteArray()},
        {"text", QByteArray("[Settings]\r\nSetupDate=2024-01-01\r\n")},
        {"header only", ProbeBytes.left(64)},
        {"root longer than the note",
         Patched([&](QByteArray& ABytes) { qToLittleEndian<quint16>(0xFFFF, ABytes.data() + Block); })},
        {"root shorter than its head",
         Patched([&](QByteArray& ABytes) { qToLittleEndian<quint16>(4, ABytes.data() + Block); })},
        {"wrong signature", Patched([&](QByteArray& ABytes) { ABytes[Block + 40] = 0; })},
        {"note descriptor past its section", Patched([&](QByteArray& ABytes) {
             // Per the case name, this word 16 bytes ahead of the block is the note's descriptor
             // size; a huge value must not let the reader run past the section.
             qToLittleEndian<quint32>(0x7FFFFFFF, ABytes.data() + Block - 16);
         })},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const QString FileName = Dir.filePath(QString::fromLatin1(Case.Name));
        ASSERT_TRUE(WriteAll(FileName, Case.Bytes));
        ExpectEmpty(TQVPEVersion(FileName));
    }
    // A missing file reads like the broken ones: empty fields, no exception.
    ExpectEmpty(TQVPEVersion(Dir.filePath(QStringLiteral("missing"))));
}
