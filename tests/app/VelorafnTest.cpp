/*
 * Tests the helpers of TVelorafn: percent-encoding of UTF-8 text, the data folder and web-picture
 * library paths, the folder a file dialog opens in, the version text of a file, bringing a window
 * to the front, starting a setup program, and two text helpers. The fixture points the data,
 * config and registry locations at a temporary folder for the tests that read or write them. The
 * other tests need no fixture, or only an offscreen application.
 */
#include "Velorafn.h"

#include "FileTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A data folder, a config folder and a registry store of the test's own.
class TVelorafnTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(FDir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FDir.path()));
        qputenv("VELORA_REGISTRY_FILE", QFile::encodeName(FDir.filePath(QStringLiteral("registry.json"))));
    }
    void TearDown() override
    {
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("VELORA_REGISTRY_FILE");
    }

    QTemporaryDir FDir;
};

} // namespace

TEST(TVelorafnUrlTest, EncodesEveryByteButTheUnreservedOnes)
{
    // Only A-Z, a-z, 0-9 and -_.~ pass through; every other byte of the UTF-8 form becomes % and
    // two upper-case hex digits, so 中, three bytes long, becomes %E4%B8%AD, and U+00E9 becomes
    // %C3%A9.
    struct TCase {
        QString Text;
        QByteArray Encoded;
    } const Cases[] = {
        {QString(), ""},
        {QStringLiteral("a b"), "a%20b"},
        {QStringLiteral("中"), "%E4%B8%AD"},
        {QStringLiteral("AZaz09-_.~"), "AZaz09-_.~"},
        {QStringLiteral("C++ & more?"), "C%2B%2B%20%26%20more%3F"},
        {QStringLiteral("a=1&b=/c#d%e*<>[]"), "a%3D1%26b%3D%2Fc%23d%25e%2A%3C%3E%5B%5D"},
        {QStringLiteral("\t\r\n\x7F"), "%09%0D%0A%7F"},
        {QString(QChar(0x80)) + QChar(0xE9) + QChar(0xFF), "%C2%80%C3%A9%C3%BF"},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "a"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(qPrintable(Case.Text));
        const QByteArray Encoded = TVelorafn::UrlEncodeUtf8(Case.Text);
        EXPECT_EQ(Encoded, Case.Encoded);
        // A NUL ends the encoded text, so "a", NUL, "b" gives only "a", and that cannot decode
        // back to the whole text.
        if (!Case.Text.contains(QChar(0))) {
            EXPECT_EQ(QUrl::fromPercentEncoding(Encoded), Case.Text) << "the service decodes it back";
        }
    }
}

TEST_F(TVelorafnTest, AppDataPathIsMadeWhenMissing)
{
    const QString Expected = FDir.filePath(QStringLiteral("velora/"));
    EXPECT_FALSE(QDir(Expected).exists());
    // The path ends in a slash, and the call itself creates the folder.
    EXPECT_EQ(TVelorafn::GetAppDataPath(), Expected);
    EXPECT_TRUE(QDir(Expected).exists());
}

TEST_F(TVelorafnTest, WebPictureIsFoundAnywhereInThePath)
{
    const QString Library = FDir.filePath(QStringLiteral("velora/WebPicLib/"));
    // The match ignores case and may start anywhere in the path, but the library folder without
    // its trailing slash does not count, and neither does a folder beside it.
    struct TCase {
        QString Path;
        bool Expected;
    } const Cases[] = {
        {Library + QStringLiteral("animals/cat.png"), true},
        {Library.toUpper() + QStringLiteral("ANIMALS/CAT.PNG"), true},
        {QStringLiteral("/copy") + Library + QStringLiteral("cat.png"), true},
        {FDir.filePath(QStringLiteral("velora/WebPicLib")), false},
        {FDir.filePath(QStringLiteral("velora/Records/cat.png")), false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(qPrintable(Case.Path));
        EXPECT_EQ(TVelorafn::IsWebPicture(Case.Path), Case.Expected);
    }
}

TEST_F(TVelorafnTest, FileDialogsStartInTheirLastFolderElseInTheUsersFolderElseAtHome)
{
    const QString Pictures = FDir.filePath(QStringLiteral("Bilder"));
    const QString Kept = FDir.filePath(QStringLiteral("kept"));
    struct TCase {
        const char* Name;
        bool PicturesMade;
        const char* KeptBy; // the dialog that chose a file in Kept, if any
        bool KeptMade;
        QString Expected;
    } const Cases[] = {
        {"nothing kept", true, nullptr, false, Pictures},
        {"no pictures folder", false, nullptr, false, QDir::homePath()},
        {"last folder", true, "InsertPictures", true, Kept},
        {"last folder removed since", true, "InsertPictures", false, Pictures},
        {"another dialog's folder", true, "OpenBoard", true, Pictures},
    };
    ASSERT_TRUE(WriteUserDir("XDG_PICTURES_DIR", Pictures));
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Removing the registry file clears any folder kept by an earlier case.
        QFile::remove(FDir.filePath(QStringLiteral("registry.json")));
        ASSERT_TRUE(Case.PicturesMade ? QDir().mkpath(Pictures) : QDir(Pictures).removeRecursively());
        ASSERT_TRUE(Case.KeptMade ? QDir().mkpath(Kept) : QDir(Kept).removeRecursively());
        if (Case.KeptBy)
            TVelorafn::SetDialogFolder(QLatin1String(Case.KeptBy), Kept + QStringLiteral("/cat.png"));
        // Only InsertPictures' own folder is used, and only while it exists; otherwise the user's
        // pictures folder is used, or home when that folder is missing.
        EXPECT_EQ(
            TVelorafn::GetDialogFolder(QStringLiteral("InsertPictures"), QStandardPaths::PicturesLocation),
            Case.Expected);
    }
}

TEST(TVelorafnVersionTest, VersionTextOfTheFile)
{
    EXPECT_EQ(TVelorafn::GetFileVersionText(QStringLiteral(VELORA_PROBES "/VersionNoteProbe")),
              QStringLiteral("2.3.4.12"));
    EXPECT_EQ(TVelorafn::GetFileVersionText(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))),
              QStringLiteral("0.0.0.0"));
    EXPECT_EQ(TVelorafn::GetFileVersionText(QStringLiteral("/nonexistent/velora")),
              QStringLiteral("0.0.0.0"));
}

TEST(TVelorafnWindowTest, BringToFrontShowsAndRestores)
{
    TestApplication("offscreen");
    // A minimised window returns to the state it had before, normal or maximised, and a hidden one
    // is shown.
    struct TCase {
        const char* Name;
        bool Visible;
        Qt::WindowStates State;
        Qt::WindowStates Expected;
    } const Cases[] = {
        {"hidden", false, Qt::WindowNoState, Qt::WindowNoState},
        {"minimised", true, Qt::WindowMinimized, Qt::WindowNoState},
        {"minimised from maximised", true, Qt::WindowMinimized | Qt::WindowMaximized, Qt::WindowMaximized},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QWidget Form;
        Form.setWindowState(Case.State);
        Form.setVisible(Case.Visible);
        TVelorafn::BringToFront(&Form);
        EXPECT_TRUE(Form.isVisible());
        EXPECT_EQ(Form.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Case.Expected);
    }
}

TEST(TVelorafnSetupTest, SetupRunsInItsFolderWithItsSwitches)
{
    TestApplication("offscreen");
    QTemporaryDir Dir;
    // The folder name holds a space, a semicolon and shell words; the expected working folder
    // checks that the path reaches the script unchanged.
    const QString Folder = Dir.filePath(QStringLiteral("download dir; rm -rf x/"));
    ASSERT_TRUE(QDir().mkpath(Folder));
    const QString Setup = Folder + QStringLiteral("setup.sh");
    QFile Script(Setup);
    ASSERT_TRUE(Script.open(QIODevice::WriteOnly));
    // The script writes its working folder and then each argument, one per line, to a .tmp file
    // and renames it, so the .out file appears only once it is complete.
    Script.write("#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; } > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
    Script.close();
    Script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TVelorafn::RunSetup(Setup);
    const QString Output = Setup + QStringLiteral(".out");
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(Output); }));
    QFile Result(Output);
    ASSERT_TRUE(Result.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(Result.readAll()),
              QDir(Folder).canonicalPath() + QStringLiteral("\nsetup.exe\n/sp-\n/silent\n/norestart\n"));
}

TEST(TVelorafnTextTest, FormatTextPutsTheTextInOnce)
{
    // Only the first %s is replaced, and the text goes in literally without being read as a
    // format; a format without %s stays as it is, and an empty text just removes the placeholder.
    const struct {
        const char* Name;
        QString Format, Text, Result;
    } Cases[] = {
        {"the first place only", QStringLiteral("a %s b %s"), QStringLiteral("x"), QStringLiteral("a x b %s")},
        {"a text that looks like a format", QStringLiteral("[%s]"), QStringLiteral("%s%d%n"),
         QStringLiteral("[%s%d%n]")},
        {"no place", QStringLiteral("plain"), QStringLiteral("x"), QStringLiteral("plain")},
        {"an empty text", QStringLiteral(u"问题 %s 已经处理"), QString(), QStringLiteral(u"问题  已经处理")},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(TVelorafn::FormatText(Case.Format, Case.Text), Case.Result) << Case.Name;
}

TEST(TVelorafnTextTest, TrimDropsControlsAndSpacesAtBothEnds)
{
    // Tabs, line ends, other control characters such as 0x01 and 0x1F, and spaces go from both
    // ends; the ideographic space U+3000 is kept.
    const struct {
        const char* Name;
        QString Text, Result;
    } Cases[] = {
        {"spaces and controls", QStringLiteral(" \t\r\n\x01" "a b\x1f "), QStringLiteral("a b")},
        {"only blanks", QStringLiteral(" \t\n "), QString()},
        {"an ideographic space is text", QStringLiteral(u"\u3000学校\u3000"), QStringLiteral(u"\u3000学校\u3000")},
        {"nothing to trim", QStringLiteral(u"浙江"), QStringLiteral(u"浙江")},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(TVelorafn::Trim(Case.Text), Case.Result) << Case.Name;
}
