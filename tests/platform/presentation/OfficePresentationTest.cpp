/*
 * Checks how TOfficePresentation handles the office profile without a running office. It adds the
 * connection setting to a settings file's text, leaves a missing profile alone, finds the
 * installed program folder, and tells which profile folder a running process uses. The
 * table-driven tests pass each case through one call and tag any failure with the case's name. The
 * process test reads Linux /proc for a shell that blocks on stdin while it is inspected.
 */
#include "OfficePresentation.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

const char Head[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
                    "xmlns:oor=\"http://openoffice.org/2001/registry\">\n";
const char Other[] = "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" "
                     "oor:op=\"fuse\"><value>false</value></prop></item>\n";
// The item AddConnectionSetting is expected to insert for the default Connection(); the first case
// compares bytes, so the two must match exactly.
const char Ours[] =
    "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"ooSetupConnectionURL\" "
    "oor:op=\"fuse\"><value>pipe,name=velora;urp;StarOffice.ComponentContext</value></prop></item>\n";
// The same property with another value: any existing ooSetupConnectionURL counts as already set,
// so the file is expected unchanged.
const char Theirs[] =
    "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"ooSetupConnectionURL\" "
    "oor:op=\"fuse\"><value>socket,host=localhost,port=2002;urp;</value></prop></item>\n";
const char Tail[] = "</oor:items>\n";

TEST(OfficePresentationTest, AddsTheConnectionSettingToTheProfileOnce)
{
    const QString Connection = TOfficePresentation().Connection();
    // The new item goes just before the closing tag, after the items already there.
    const QByteArray Plain = QByteArray(Head) + Other + Tail;
    const struct {
        const char* name;
        QByteArray Before;
        bool Changed;
        QByteArray After;
    } Cases[] = {
        {"added before the end", Plain, true, QByteArray(Head) + Other + Ours + Tail},
        {"already there", QByteArray(Head) + Ours + Tail, false, QByteArray(Head) + Ours + Tail},
        {"the user's own setting is kept", QByteArray(Head) + Theirs + Tail, false,
         QByteArray(Head) + Theirs + Tail},
        {"not a settings file", "garbage", false, "garbage"},
    };
    for (const auto& Case : Cases) {
        QByteArray Settings = Case.Before;
        // The return value says whether Settings was rewritten; it is false whenever the text is
        // unchanged, including input with no items element.
        EXPECT_EQ(TOfficePresentation::AddConnectionSetting(Settings, Connection), Case.Changed) << Case.name;
        EXPECT_EQ(Settings, Case.After) << Case.name;
    }
}

TEST(OfficePresentationTest, AMissingProfileIsLeftToTheOffice)
{
    TOfficePresentation Office;
    // With no settings file, it reports false and must not create one.
    EXPECT_FALSE(Office.EnsureProfileListens());
    EXPECT_FALSE(QFileInfo::exists(TOfficePresentation::ProfileSettingsFile()));
}

TEST(OfficePresentationTest, FindsTheInstalledOfficeWithoutStartingIt)
{
    // The install script installs it.
    const QString Folder = TOfficePresentation::ProgramFolder();
    ASSERT_FALSE(Folder.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(Folder + "/soffice.bin"));
    EXPECT_TRUE(TOfficePresentation().IsInstalled());
}

// Which office profile a process uses: the office's own rule, read from the process's command line and
// environment.
TEST(OfficePresentationTest, TellsTheProfileOfAProcessFromItsArgumentsAndEnvironment)
{
    const struct {
        const char* name;
        QStringList Arguments;
        QStringList Environment;
        QString Profile;
    } Cases[] = {
        {"the config home", {}, {"HOME=/home/a", "XDG_CONFIG_HOME=/cfg/b"}, "/cfg/b/libreoffice/4"},
        {"the home without a config home", {}, {"HOME=/home/a"}, "/home/a/.config/libreoffice/4"},
        {"an installation of its own", {"-env:UserInstallation=file:///tmp/own%20profile"}, {"HOME=/home/a"},
         "/tmp/own profile"},
        {"the default installation spelt out",
         {"-env:UserInstallation=$SYSUSERCONFIG/libreoffice/4"},
         {"HOME=/home/a", "XDG_CONFIG_HOME=/cfg/c"},
         "/cfg/c/libreoffice/4"},
    };
    for (const auto& Case : Cases) {
        QProcess Process;
        Process.setProgram("/bin/sh");
        // "sh" becomes $0, so the case's arguments land on the shell's command line; "read line"
        // keeps it waiting until stdin closes.
        Process.setArguments(QStringList{"-c", "read line", "sh"} + Case.Arguments);
        // The environment is replaced wholly, so only the case's HOME and XDG_CONFIG_HOME count.
        Process.setEnvironment(Case.Environment);
        Process.start();
        ASSERT_TRUE(Process.waitForStarted()) << Case.name;
        // Started is forked: the shell's own command line and environment come with its exec.
        ASSERT_TRUE(WaitFor([&] {
            QFile CommandLine(QStringLiteral("/proc/%1/cmdline").arg(Process.processId()));
            // Until the exec, /proc shows the test binary's command line, so the wait is for the
            // shell's own text.
            return CommandLine.open(QIODevice::ReadOnly) && CommandLine.readAll().contains("read line");
        })) << Case.name;
        EXPECT_EQ(TOfficePresentation::ProcessProfileFolder(Process.processId()), Case.Profile) << Case.name;
        // Closing stdin ends the read, and the shell exits.
        Process.closeWriteChannel();
        Process.waitForFinished();
    }
    // Pid 0 names no process and gives an empty folder.
    EXPECT_EQ(TOfficePresentation::ProcessProfileFolder(0), QString());
}

} // namespace
