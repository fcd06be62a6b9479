/*
 * Tests TQVMemIniFile, an INI image held in memory. It checks reading by section and key from text
 * given to SetText, and writing, deleting keys and erasing sections. It also checks loading files
 * in several encodings, and that a missing or oversized file leaves the image empty. Each test
 * builds its own instance, so no state passes between tests.
 */
#include "QVMemIniFile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Lets gtest print QString values in failure messages as quoted UTF-8.
void PrintTo(const QString& AText, std::ostream* AStream)
{
    *AStream << '"' << AText.toStdString() << '"';
}

namespace {

// Mixes a comment line, a key before any section, padding, an empty line, a key without '=', a
// value with '=', a repeat of Path in other case, a non-Latin section, and a second [main] that
// continues [Main].
const QString Sample = QStringLiteral("; a comment\r\n"
                                      "orphan=before any section\r\n"
                                      "[Main]\r\n"
                                      "  Path = C:\\Temp\\a,b/c  \r\n"
                                      "\r\n"
                                      "Flag\r\n"
                                      "Url=http://x/?a=b\r\n"
                                      "path=second wins not\r\n"
                                      "[中文]\r\n"
                                      "名字=白板\r\n"
                                      "[main]\r\n"
                                      "Extra=1\r\n");

struct TReadCase {
    const char* Section;
    const char* Key;
    const char* Expected; // null: missing
};

TEST(QVMemIniFileTest, ReadsByTheIniRules)
{
    TQVMemIniFile Ini;
    Ini.SetText(Sample);
    const TReadCase Cases[] = {
        {"Main", "Path", "C:\\Temp\\a,b/c"}, // trimmed, commas and slashes kept
        {"MAIN", "path", "C:\\Temp\\a,b/c"}, // names without regard to case; the first key wins
        {"Main", "Flag", ""},                // a key without '='
        {"Main", "Url", "http://x/?a=b"},    // split at the first '='
        {"Main", "Extra", "1"},              // a repeated section continues the first
        {"中文", "名字", "白板"},
        {"Main", "orphan", nullptr},
        {"Main", "; a comment", nullptr},
        {"Other", "Path", nullptr},
    };
    for (const TReadCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Section) + "/" + Case.Key);
        const QString Section = QString::fromUtf8(Case.Section), Key = QString::fromUtf8(Case.Key);
        // ValueExists and ReadString must agree: a found key, even with an empty value, returns
        // that value instead of the default.
        EXPECT_EQ(Ini.ValueExists(Section, Key), Case.Expected != nullptr);
        EXPECT_EQ(Ini.ReadString(Section, Key, QStringLiteral("<none>")),
                  Case.Expected ? QString::fromUtf8(Case.Expected) : QStringLiteral("<none>"));
    }
    // Each section is listed once, in order of first appearance and with its first spelling.
    EXPECT_EQ(Ini.Sections(), (QStringList{"Main", "中文"}));
    // Four pairs: Path, Flag and Url, plus Extra from the repeated section; the lower-case path is
    // not kept, as the first key wins.
    EXPECT_EQ(Ini.SectionValues("main").size(), 4);
}

TEST(QVMemIniFileTest, WritesDeletesAndErases)
{
    TQVMemIniFile Ini;
    Ini.SetText(Sample);
    // Writes match names without regard to case, so this replaces Path in place, keeping its
    // spelling and first position; a new section is appended at the end.
    Ini.WriteString("MAIN", "PATH", "new");
    Ini.WriteString("Fresh", "Key", "v");
    EXPECT_EQ(Ini.ReadString("Main", "Path", ""), "new");
    EXPECT_EQ(Ini.SectionValues("Main").first(), (TQVMemIniFile::TKeyValue{"Path", "new"}));
    EXPECT_EQ(Ini.Sections(), (QStringList{"Main", "中文", "Fresh"}));

    // Deleting one key leaves the rest of the section in place.
    Ini.DeleteKey("Main", "flag");
    EXPECT_FALSE(Ini.ValueExists("Main", "Flag"));
    EXPECT_EQ(Ini.ReadString("Main", "Url", ""), "http://x/?a=b");

    Ini.EraseSection("中文");
    EXPECT_FALSE(Ini.SectionExists("中文"));
    EXPECT_EQ(Ini.ReadString("Fresh", "Key", ""), "v");
    EXPECT_EQ(Ini.Sections(), (QStringList{"Main", "Fresh"}));
}

struct TEncodingCase {
    const char* Name;
    QByteArray Bytes;
};

// Encodes AText in AEncoding, with a byte-order mark only when ABom is set.
QByteArray Encoded(QStringConverter::Encoding AEncoding, bool ABom, const QString& AText)
{
    QStringEncoder Encoder(AEncoding,
                           ABom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return Encoder(AText);
}

TEST(QVMemIniFileTest, LoadsFilesInEachEncoding)
{
    const QString Text = QStringLiteral("[Language]\r\nName=简体中文\r\n");
    // The last case has no mark, so loading must still recognise UTF-16LE from the bytes alone.
    const TEncodingCase Cases[] = {
        {"UTF-16LE with mark", Encoded(QStringConverter::Utf16LE, true, Text)},
        {"UTF-16BE with mark", Encoded(QStringConverter::Utf16BE, true, Text)},
        {"UTF-8 with mark", Encoded(QStringConverter::Utf8, true, Text)},
        {"UTF-8", Encoded(QStringConverter::Utf8, false, Text)},
        {"UTF-16LE without mark", Encoded(QStringConverter::Utf16LE, false, Text)},
    };
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    for (const TEncodingCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The same path is reused for every case; Truncate drops bytes left from a longer earlier
        // case.
        const QString Path = Dir.filePath("lang.ini");
        QFile File(Path);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(Case.Bytes);
        File.close();
        TQVMemIniFile Ini;
        Ini.LoadFromFile(Path);
        EXPECT_EQ(Ini.ReadString("Language", "Name", ""), "简体中文");
    }
}

TEST(QVMemIniFileTest, MissingOrOversizedFileIsEmpty)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    TQVMemIniFile Ini;
    Ini.SetText(Sample);
    // Loading a missing file clears what SetText had put in rather than keeping it.
    Ini.LoadFromFile(Dir.filePath("missing.ini"));
    EXPECT_TRUE(Ini.Sections().isEmpty());

    QFile Big(Dir.filePath("big.ini"));
    ASSERT_TRUE(Big.open(QIODevice::WriteOnly));
    Big.write("[A]\nK=V\n");
    // The eight bytes of content plus MaxFileSize blanks put the file just past the bound, so
    // nothing is loaded, not even the section at its start.
    Big.write(QByteArray(TQVMemIniFile::MaxFileSize, ' '));
    Big.close();
    Ini.LoadFromFile(Big.fileName());
    EXPECT_FALSE(Ini.SectionExists("A"));
}

} // namespace
