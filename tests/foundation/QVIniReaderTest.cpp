/*
 * Tests TQVIniReader on files written to a temporary folder. The first test reads one CRLF file
 * and checks how sections, keys, quotes, repeated keys and stray lines are treated. The second
 * checks that UTF-8 with or without a byte-order mark and little-endian UTF-16 with a mark all
 * yield the same value. It also checks that a file larger than MaxFileSize, or a missing file,
 * gives an empty result. Each case writes the bytes, builds a reader on the file name and calls
 * ReadString.
 */
#include "QVIniReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds little-endian UTF-16 by hand: the FF FE mark, then each QString code unit low byte first,
// so characters outside the BMP come out as the surrogate pairs QString already holds.
QByteArray Utf16Le(const QString& AText)
{
    QByteArray Bytes("\xFF\xFE", 2);
    for (const QChar Char : AText) {
        Bytes.append(char(Char.unicode() & 0xFF));
        Bytes.append(char(Char.unicode() >> 8));
    }
    return Bytes;
}

} // namespace

TEST(TQVIniReaderTest, ReadsValuesAsTheyStand)
{
    // Each line probes one rule. The cases below show what is kept as it stands: text inside and
    // around quotes, commas, backslashes, a second '='. They show what is never found: lines
    // before any section, ';' lines, lines without '=', and keys in a later section of the same
    // name. Section and key names match without regard to case, and the first of two equal keys
    // wins.
    const QByteArray Settings = "; written by the installer\r\n"
                                "Orphan=before any section\r\n"
                                "[Settings]\r\n"
                                "  SetupDate  =  2024-05-01 08:30  \r\n"
                                "Folder=C:\\Program Files\\velora\\,backup\\\r\n"
                                "List=a,b,,c\r\n"
                                "Pair=x=y\r\n"
                                "Quoted=\"  padded, quoted  \"\r\n"
                                "Half=\"open\r\n"
                                "Empty=\r\n"
                                "Twice=first\r\n"
                                "Twice=second\r\n"
                                ";Comment=hidden\r\n"
                                "no equals sign\r\n"
                                "[Other]\r\n"
                                "SetupDate=other section\r\n"
                                "[settings]\r\n"
                                "Late=in a second section of the same name\r\n";
    struct TCase {
        const char* Section;
        const char* Key;
        QString Expected;
    } const Cases[] = {
        {"Settings", "SetupDate", QStringLiteral("2024-05-01 08:30")},
        {"SETTINGS", "setupdate", QStringLiteral("2024-05-01 08:30")},
        {"Settings", "Folder", QStringLiteral("C:\\Program Files\\velora\\,backup\\")},
        {"Settings", "List", QStringLiteral("a,b,,c")},
        {"Settings", "Pair", QStringLiteral("x=y")},
        {"Settings", "Quoted", QStringLiteral("  padded, quoted  ")},
        {"Settings", "Half", QStringLiteral("\"open")},
        {"Settings", "Empty", QString()},
        {"Settings", "Twice", QStringLiteral("first")},
        {"Settings", ";Comment", QStringLiteral("<default>")},
        {"Settings", "Orphan", QStringLiteral("<default>")},
        {"Settings", "Late", QStringLiteral("<default>")},
        {"Other", "SetupDate", QStringLiteral("other section")},
        {"Missing", "SetupDate", QStringLiteral("<default>")},
    };
    // The file is closed before the reader is built so all bytes are on disk when it reads.
    QTemporaryDir Dir;
    const QString FileName = Dir.filePath(QStringLiteral("UIConfig.ini"));
    QFile File(FileName);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Settings);
    File.close();
    const TQVIniReader Reader(FileName);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Key);
        // ReadString returns its third argument for an absent key, so "<default>" marks a key that
        // was not found, while an empty QString marks a key that is present with no value.
        EXPECT_EQ(Reader.ReadString(QString::fromLatin1(Case.Section), QString::fromLatin1(Case.Key),
                                    QStringLiteral("<default>")),
                  Case.Expected);
    }
}

TEST(TQVIniReaderTest, ReadsEachEncodingAndBoundsTheFile)
{
    // The value is non-Latin, so a wrong decoding would change it and fail the comparison.
    const QString Text = QStringLiteral("[Settings]\nSetupDate=二〇二四年\n");
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        // An empty Expected means the key was not found. The last case pads the file past
        // MaxFileSize, so the whole file is refused, not just read in part.
        QString Expected;
    } const Cases[] = {
        {"UTF-8", Text.toUtf8(), QStringLiteral("二〇二四年")},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + Text.toUtf8(), QStringLiteral("二〇二四年")},
        {"UTF-16 with a byte-order mark", Utf16Le(Text), QStringLiteral("二〇二四年")},
        {"larger than the bound", Text.toUtf8() + QByteArray(TQVIniReader::MaxFileSize, ' '), QString()},
    };
    QTemporaryDir Dir;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const QString FileName = Dir.filePath(QString::fromLatin1(Case.Name));
        QFile File(FileName);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Case.Bytes);
        File.close();
        // ReadString with two arguments falls back to an empty QString, which the oversized case
        // and the missing file below rely on.
        EXPECT_EQ(TQVIniReader(FileName).ReadString(u"Settings", u"SetupDate"), Case.Expected);
    }
    EXPECT_EQ(TQVIniReader(Dir.filePath(QStringLiteral("missing.ini"))).ReadString(u"Settings", u"SetupDate"),
              QString());
}
