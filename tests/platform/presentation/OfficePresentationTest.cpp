#include "OfficePresentation.h"

#include "TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

const char Head[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
                    "xmlns:oor=\"http://openoffice.org/2001/registry\">\n";
const char Other[] = "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" "
                     "oor:op=\"fuse\"><value>false</value></prop></item>\n";
const char Ours[] =
    "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"ooSetupConnectionURL\" "
    "oor:op=\"fuse\"><value>pipe,name=velora;urp;StarOffice.ComponentContext</value></prop></item>\n";
const char Theirs[] =
    "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"ooSetupConnectionURL\" "
    "oor:op=\"fuse\"><value>socket,host=localhost,port=2002;urp;</value></prop></item>\n";
const char Tail[] = "</oor:items>\n";

TEST(OfficePresentationTest, AddsTheConnectionSettingToTheProfileOnce)
{
    const QString Connection = TOfficePresentation().Connection();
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
        EXPECT_EQ(TOfficePresentation::AddConnectionSetting(Settings, Connection), Case.Changed) << Case.name;
        EXPECT_EQ(Settings, Case.After) << Case.name;
    }
}

TEST(OfficePresentationTest, AMissingProfileIsLeftToTheOffice)
{
    TOfficePresentation Office;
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

} // namespace
