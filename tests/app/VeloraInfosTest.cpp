/*
 * Tests how the TAppInfo settings tree is created, loaded from and saved to TAppInfo.ini in the
 * velora data folder. The fixture points the data, config and registry locations at a temporary
 * folder, so each test sees only the files it writes. LoadFrom writes a given XML text and creates
 * a fresh tree from it. The tests cover the defaults and their saved form, the choice of recording
 * folder, the toolbar alpha range, colour parsing, partial files, copying settings, the shared
 * AppInfo() tree, and the setup date read from UIConfig.ini.
 */
#include "VeloraInfos.h"
#include "FileTestSupport.h"

#include "QVXmlPersistent.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A data folder, user folders and a registry store of the test's own; the program folder holds no
// settings. The videos folder is named but not made.
class TVeloraInfosTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The data and config locations both point at the temporary folder; the velora subfolder
        // and its ini file are expected under it.
        qputenv("XDG_DATA_HOME", QFile::encodeName(FDir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FDir.path()));
        qputenv("VELORA_REGISTRY_FILE", QFile::encodeName(FDir.filePath(QStringLiteral("registry.json"))));
        ASSERT_TRUE(WriteUserDir("XDG_VIDEOS_DIR", VideosFolder()));
    }
    void TearDown() override
    {
        // Unsetting the variables after each test leaves no path to the removed temporary folder
        // in the environment.
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("VELORA_REGISTRY_FILE");
    }

    QString VideosFolder() const { return FDir.filePath(QStringLiteral("Videos")); }

    QString IniFileName() const { return FDir.filePath(QStringLiteral("velora/TAppInfo.ini")); }

    std::unique_ptr<TAppInfo> LoadFrom(const QByteArray& AXml)
    {
        EXPECT_TRUE(WriteFile(IniFileName(), AXml));
        // The returned tree is expected to reflect the text just written.
        return TBaseAppInfo::Create<TAppInfo>();
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(TVeloraInfosTest, FirstSaveOfAFreshTreeWritesEveryDefaultInOrder)
{
    const auto Info = TBaseAppInfo::Create<TAppInfo>();
    // Saving a tree not loaded from a file writes the defaults, with elements and attributes
    // sorted by name, four-space indents, CRLF line ends, booleans as False and enumerations by
    // name; the record folder is velora/Records/ because the videos folder does not exist.
    Info->Save();
    const QByteArray Records = QFile::encodeName(FDir.filePath(QStringLiteral("velora/Records/")));
    EXPECT_EQ(
        ReadFile(IniFileName()),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<TAppInfo SetupDate=\"\">\r\n"
        "    <FileSystemFrameInfo Filter=\"fsfeOnlyPicFiles\"/>\r\n"
        "    <SettingsInfo>\r\n"
        "        <GeneralSettings ToolBarAlphaValue=\"30\"/>\r\n"
        "        <MouseSettings Delay=\"600\" Mode=\"smmeDoublClick\"/>\r\n"
        "        <RecordSettings SavePath=\"" +
            Records +
            "\"/>\r\n"
            "    </SettingsInfo>\r\n"
            "    <VideoCapInfo DeviceIndex=\"0\" FlipHorz=\"False\" FlipVert=\"False\" FormatIndex=\"0\" "
            "RotateAngle=\"0\" ZoomRate=\"1\"/>\r\n"
            "    <WBCanvasInfo AlphaPenColor=\"-2130706688\" AlphaPenWidth=\"16\" EraserRadius=\"50\" "
            "NormalPenColor=\"-1\" NormalPenWidth=\"2\" PageColor=\"-16760768\" PaiPenColor=\"-1\" "
            "PaiPenWidth=\"3\" PenStyle=\"wpsPaiPen\" WebPictureColor=\"-1\"/>\r\n"
            "</TAppInfo>\r\n");
}

TEST_F(TVeloraInfosTest, RecordingsGoToAVeloraFolderInTheVideosFolderUnlessAnotherIsStored)
{
    const QString Records = FDir.filePath(QStringLiteral("velora/Records/"));
    struct TCase {
        const char* Name;
        QString VideosDir;
        bool Made;
        QByteArray Stored;
        QString Expected;
    } const Cases[] = {
        {"videos folder", VideosFolder(), true, "", VideosFolder() + "/velora/"},
        {"no videos folder", VideosFolder(), false, "", Records},
        // As xdg-user-dirs marks a folder the user does without.
        {"videos folder is the home folder", "$HOME/", false, "", Records},
        {"stored folder", VideosFolder(), true, "/srv/records/", "/srv/records/"},
    };
    // Made false removes the videos folder, so the $HOME/ case has no folder either; in the stored
    // case a Videos folder exists, but the stored path still wins.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ASSERT_TRUE(WriteUserDir("XDG_VIDEOS_DIR", Case.VideosDir));
        ASSERT_TRUE(Case.Made ? QDir().mkpath(VideosFolder()) : QDir(VideosFolder()).removeRecursively());
        // An empty Stored leaves the SettingsInfo element out, so the default path is worked out.
        const QByteArray Stored = Case.Stored.isEmpty() ? QByteArray()
                                                        : "<SettingsInfo><RecordSettings SavePath=\"" +
                                                              Case.Stored + "\"/></SettingsInfo>";
        const auto Info = LoadFrom("<TAppInfo>" + Stored + "</TAppInfo>");
        EXPECT_EQ(Info->GetSettingsInfo()->GetRecordSettings()->GetSavePath(), Case.Expected);
    }
}

TEST_F(TVeloraInfosTest, AlphaValueNeverFallsBelowThirty)
{
    // The table expects the stored number to wrap to a byte, so 300 gives 44 and 256 gives 0, and
    // anything below 30, unparsable text included, becomes 30. The active value is the loaded
    // value plus 100, capped at 255, so 155 gives 255.
    struct TCase {
        const char* Stored;
        int Loaded;
        int Active;
    } const Cases[] = {
        {"10", 30, 130},   {"29", 30, 130},   {"30", 30, 130},  {"31", 31, 131},  {"154", 154, 254},
        {"155", 155, 255}, {"255", 255, 255}, {"300", 44, 144}, {"256", 30, 130}, {"x", 30, 130},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Stored);
        const auto Info =
            LoadFrom(QByteArray("<TAppInfo><SettingsInfo><GeneralSettings ToolBarAlphaValue=\"") +
                     Case.Stored + "\"/></SettingsInfo></TAppInfo>");
        const TGeneralSettings* General = Info->GetSettingsInfo()->GetGeneralSettings();
        EXPECT_EQ(General->GetToolBarAlphaValue(), Case.Loaded);
        EXPECT_EQ(General->GetActiveAlphaValue(), Case.Active);
    }
}

TEST_F(TVeloraInfosTest, ColoursAreReadAsSignedDecimals)
{
    // -1 is all bits set, and a $ prefix reads the rest as hexadecimal, so $FF0000 equals
    // 16711680.
    struct TCase {
        const char* Stored;
        quint32 Loaded;
    } const Cases[] = {
        // 0xFFFF0000 written unsigned does not parse, so the default 0xFF004040 stays.
        {"4294901760", 0xFF004040}, {"-16760768", 0xFF004040}, {"-1", 0xFFFFFFFF},
        {"16711680", 0x00FF0000},   {"$FF0000", 0x00FF0000},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Stored);
        const auto Info = LoadFrom(QByteArray("<TAppInfo><WBCanvasInfo PageColor=\"") + Case.Stored +
                                   "\" PenStyle=\"wpsNormalPen\"/></TAppInfo>");
        EXPECT_EQ(Info->GetWBCanvasInfo()->GetPageColor(), Case.Loaded);
        EXPECT_EQ(Info->GetWBCanvasInfo()->GetPenStyle(), TWBCanvasInfo::wpsNormalPen);
    }
}

TEST_F(TVeloraInfosTest, MissingPartKeepsItsDefaultsAndTheRestLoads)
{
    // VideoCapInfo is left out entirely and WBCanvasInfo gives only EraserRadius, so the camera
    // keeps all its defaults and AlphaPenWidth keeps 16.
    const auto Info = LoadFrom("<TAppInfo SetupDate=\"2024-05-01\">"
                               "<FileSystemFrameInfo Filter=\"fsfeAllFiles\"/>"
                               "<SettingsInfo><MouseSettings Delay=\"900\" Mode=\"smmeRightClick\"/>"
                               "<RecordSettings SavePath=\"/srv/records/\"/></SettingsInfo>"
                               "<WBCanvasInfo EraserRadius=\"20\"/></TAppInfo>");
    EXPECT_EQ(Info->GetSetupDate(), QStringLiteral("2024-05-01"));
    EXPECT_EQ(Info->GetFileSystemFrameInfo()->GetFilter(), TFileSystemFrameInfo::fsfeAllFiles);
    EXPECT_EQ(Info->GetSettingsInfo()->GetMouseSettings()->GetDelay(), 900);
    EXPECT_EQ(Info->GetSettingsInfo()->GetMouseSettings()->GetMode(), TMouseSettings::smmeRightClick);
    EXPECT_EQ(Info->GetSettingsInfo()->GetRecordSettings()->GetSavePath(), QStringLiteral("/srv/records/"));
    EXPECT_EQ(Info->GetWBCanvasInfo()->GetEraserRadius(), 20);
    EXPECT_EQ(Info->GetWBCanvasInfo()->GetAlphaPenWidth(), 16);

    const TVideoCapInfo* Camera = Info->GetVideoCapInfo();
    EXPECT_EQ(Camera->GetDeviceIndex(), 0);
    EXPECT_FALSE(Camera->GetFlipHorz());
    EXPECT_FALSE(Camera->GetFlipVert());
    EXPECT_EQ(Camera->GetFormatIndex(), 0);
    EXPECT_EQ(Camera->GetRotateAngle(), 0);
    EXPECT_EQ(Camera->GetZoomRate(), 1.0f);
}

TEST_F(TVeloraInfosTest, SettingsDialogCopyGoesBothWays)
{
    const auto Info = TBaseAppInfo::Create<TAppInfo>();
    // Copy is a separate tree; Assign copies values, so changes to Copy leave Info untouched until
    // they are assigned back.
    TSettingsInfo Copy;
    Copy.Assign(Info->GetSettingsInfo());
    Copy.GetGeneralSettings()->SetToolBarAlphaValue(200);
    Copy.GetMouseSettings()->SetMode(TMouseSettings::smmeThreeClick);
    EXPECT_EQ(Info->GetSettingsInfo()->GetGeneralSettings()->GetToolBarAlphaValue(), 30);
    Info->GetSettingsInfo()->Assign(&Copy);
    EXPECT_EQ(Info->GetSettingsInfo()->GetGeneralSettings()->GetToolBarAlphaValue(), 200);
    EXPECT_EQ(Info->GetSettingsInfo()->GetMouseSettings()->GetMode(), TMouseSettings::smmeThreeClick);
    EXPECT_TRUE(Info->GetSettingsInfo()->IsEqual(&Copy));
}

TEST_F(TVeloraInfosTest, AppInfoIsOneLoadedTree)
{
    // AppInfo() is expected to load this file and hand back the same tree on every call.
    WriteFile(IniFileName(), "<TAppInfo SetupDate=\"stored\"/>");
    TAppInfo& Info = AppInfo();
    EXPECT_EQ(Info.GetSetupDate(), QStringLiteral("stored"));
    EXPECT_EQ(&AppInfo(), &Info);
}

TEST_F(TVeloraInfosTest, SetupDateComesFromUIConfigBesideTheProgram)
{
    // Only the SetupDate key of the [Settings] section counts, and its value is returned as
    // written, with the comma, space and backslashes kept.
    struct TCase {
        const char* Name;
        QByteArray File; // null: no file
        QString Expected;
    } const Cases[] = {
        {"no file", {}, QString()},
        {"no key", "[Settings]\r\nOther=1\r\n", QString()},
        {"key in another section", "[Setup]\r\nSetupDate=2024-05-01\r\n", QString()},
        {"value as it stands", "[Settings]\r\nSetupDate=2024-05-01 08:30, C:\\velora\\\r\n",
         QStringLiteral("2024-05-01 08:30, C:\\velora\\")},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each case gets its own folder, named after the case and ending in a slash, so no case
        // sees another's file.
        const QString Folder = FDir.filePath(QString::fromLatin1(Case.Name)) + u'/';
        QDir().mkpath(Folder);
        if (!Case.File.isNull()) {
            ASSERT_TRUE(WriteFile(Folder + QStringLiteral("UIConfig.ini"), Case.File));
        }
        EXPECT_EQ(ReadSetupDate(Folder), Case.Expected);
    }
}

TEST(MouseSettingsTest, SavedTextIsOneEmptyElementInPropertyOrder)
{
    TMouseSettings Settings;
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    // SaveToStream writes the XML declaration and one empty element named after the class, with
    // Delay before Mode.
    Settings.SaveToStream(&Buffer);
    EXPECT_EQ(Buffer.data(), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                        "<TMouseSettings Delay=\"600\" Mode=\"smmeDoublClick\"/>\r\n"));
}
