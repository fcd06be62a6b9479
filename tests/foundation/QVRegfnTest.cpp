/*
 * Tests TQVRegfn against a JSON store that each test owns: the fixture points VELORA_REGISTRY_FILE
 * into a fresh temporary directory and replaces the display's pointer mapping with TestMapping,
 * which answers from the global Mapping. Cases cover the paths derived from XDG variables and
 * user-dirs.dirs, which mouse button is primary with and without a known mapping, and the
 * per-executable DISABLEDWM flag under the Layers key, including a store that cannot be created.
 */
#include "QVRegfn.h"

#include "RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const QString LayersKey =
    QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers");

// The pointer mapping a test sets: none (the mouse buttons then come from the store), or swapped or not.
enum class TMapping { None, Plain, Swapped };
// Reset to None in SetUp so one test's setting does not leak into the next.
TMapping Mapping = TMapping::None;

// Returning false for None tells the caller no mapping is known; otherwise ALeftIsPrimary is true
// only for Plain.
bool TestMapping(bool& ALeftIsPrimary)
{
    ALeftIsPrimary = Mapping == TMapping::Plain;
    return Mapping != TMapping::None;
}

// A store file of the test's own, and a pointer mapping of its own instead of the display's.
class TQVRegfnTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        qputenv("VELORA_REGISTRY_FILE", QFile::encodeName(FDir.filePath(QStringLiteral("registry.json"))));
        Mapping = TMapping::None;
        TQVRegfn::SetPointerMappingSource(&TestMapping);
    }
    void TearDown() override
    {
        TQVRegfn::SetPointerMappingSource(nullptr);
        qunsetenv("VELORA_REGISTRY_FILE");
    }

    // Opens or creates AKey; a null AName stops there, leaving a key with no values, as the
    // key-without-value case needs. A failing ASSERT here ends only this helper, not the calling
    // test.
    static void Store(const QString& AKey, const QString& AName, const QString& AValue)
    {
        TRegistryStore Registry;
        ASSERT_TRUE(Registry.OpenKey(AKey, true));
        if (AName.isNull())
            return;
        ASSERT_TRUE(Registry.WriteString(AName, AValue));
    }

    QTemporaryDir FDir;
};

QString ExecutablePath()
{
    return QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
}

} // namespace

TEST_F(TQVRegfnTest, AppDataFollowsXdgDataHome)
{
    // The result always ends in exactly one slash; an unset or relative XDG_DATA_HOME falls back
    // to ~/.local/share/.
    struct TCase {
        QByteArray DataHome;
        QString Expected;
    } const Cases[] = {
        {"/srv/data", QStringLiteral("/srv/data/")},
        {"/srv/data/", QStringLiteral("/srv/data/")},
        {QByteArray(), QDir::homePath() + QStringLiteral("/.local/share/")},
        {"relative/data", QDir::homePath() + QStringLiteral("/.local/share/")},
    };
    for (const TCase& Case : Cases) {
        if (Case.DataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", Case.DataHome);
        EXPECT_EQ(TQVRegfn::AppDataPath(), Case.Expected) << Case.DataHome.constData();
    }
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(TQVRegfnTest, SpecialFoldersByCsidl)
{
    const QString Config = FDir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(Config));
    QFile UserDirs(Config + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(UserDirs.open(QIODevice::WriteOnly));
    UserDirs.write(
        "XDG_DESKTOP_DIR=\"/srv/desk\"\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\nXDG_PICTURES_DIR=\"/srv/pics\"\n");
    UserDirs.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config));
    qputenv("XDG_DATA_HOME", "/srv/data");

    // Ids 26 and 28 give the data home, 16 and 0 the desktop from user-dirs.dirs, 5 documents and
    // 39 pictures; 2, -1 and 9999 give an empty string.
    struct TCase {
        int Id;
        QString Expected;
    } const Cases[] = {
        {26, QStringLiteral("/srv/data/")},
        {28, QStringLiteral("/srv/data/")},
        {16, QStringLiteral("/srv/desk/")},
        {0, QStringLiteral("/srv/desk/")},
        {5, QStringLiteral("/srv/docs/")},
        {39, QStringLiteral("/srv/pics/")},
        {2, QString()},
        {-1, QString()},
        {9999, QString()},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(TQVRegfn::SpecialFolderPath(Case.Id), Case.Expected) << Case.Id;
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(TQVRegfnTest, LeftButtonPrimaryFromTheStore)
{
    // With no mapping known the store decides: no key means left is primary, but once the key
    // exists, of the values tried only "0" keeps it primary, and a missing or blank value counts
    // as swapped.
    struct TCase {
        const char* Title;
        bool KeyExists;
        QString Swap; // null: no value
        bool Expected;
    } const Cases[] = {
        {"no key", false, QString(), true},
        {"key without value", true, QString(), false},
        {"not swapped", true, QStringLiteral("0"), true},
        {"swapped", true, QStringLiteral("1"), false},
        {"blank", true, QStringLiteral(""), false},
    };
    for (const TCase& Case : Cases) {
        // Deleting the file empties the store, so each case starts from no key.
        QFile::remove(FDir.filePath(QStringLiteral("registry.json")));
        if (Case.KeyExists)
            Store(QStringLiteral("Control Panel\\Mouse"),
                  Case.Swap.isNull() ? QString() : QStringLiteral("SwapMouseButtons"), Case.Swap);
        EXPECT_EQ(TQVRegfn::IsLeftButtonPrimary(), Case.Expected) << Case.Title;
    }
}

TEST_F(TQVRegfnTest, PointerMappingComesBeforeTheStore)
{
    // Each stored value contradicts the mapping set next, so the results show the mapping wins.
    Store(QStringLiteral("Control Panel\\Mouse"), QStringLiteral("SwapMouseButtons"), QStringLiteral("0"));
    Mapping = TMapping::Swapped;
    EXPECT_FALSE(TQVRegfn::IsLeftButtonPrimary());
    Store(QStringLiteral("Control Panel\\Mouse"), QStringLiteral("SwapMouseButtons"), QStringLiteral("1"));
    Mapping = TMapping::Plain;
    EXPECT_TRUE(TQVRegfn::IsLeftButtonPrimary());
}

TEST_F(TQVRegfnTest, DisableDWMFlagIsExactAndKeyedByTheExecutable)
{
    EXPECT_FALSE(TQVRegfn::IsDisableDWM());

    // The match is exact and case-sensitive: lower case, a trailing space, or the word under
    // another executable's path all read as unset.
    Store(LayersKey, ExecutablePath(), QStringLiteral("disabledwm"));
    EXPECT_FALSE(TQVRegfn::IsDisableDWM()) << "the word in lower case counts as missing";

    // SetDisableDWM writes the upper-case word under this executable's path, which the store
    // read-back below checks directly.
    ASSERT_TRUE(TQVRegfn::SetDisableDWM());
    EXPECT_TRUE(TQVRegfn::IsDisableDWM());
    TRegistryStore Registry;
    ASSERT_TRUE(Registry.OpenKeyReadOnly(LayersKey));
    EXPECT_EQ(Registry.ReadString(ExecutablePath()), QStringLiteral("DISABLEDWM"));

    Store(LayersKey, ExecutablePath() + QStringLiteral(".other"), QStringLiteral("DISABLEDWM"));
    Store(LayersKey, ExecutablePath(), QStringLiteral("DISABLEDWM "));
    EXPECT_FALSE(TQVRegfn::IsDisableDWM()) << "another executable's flag or a near miss does not count";
}

TEST_F(TQVRegfnTest, UnwritableStoreGivesNoFlag)
{
    QFile Blocker(FDir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    // The store path runs through a plain file as if it were a directory, so the store cannot be
    // created: setting reports failure and reading finds no flag.
    qputenv("VELORA_REGISTRY_FILE", QFile::encodeName(Blocker.fileName() + QStringLiteral("/registry.json")));
    EXPECT_FALSE(TQVRegfn::SetDisableDWM());
    EXPECT_FALSE(TQVRegfn::IsDisableDWM());
}
