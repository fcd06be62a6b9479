/*
 * Tests a store that keeps string and integer values under backslash-separated key paths in a JSON
 * file. The fixture points VELORA_REGISTRY_FILE at a file in its own temporary folder, and store
 * objects made after that use it. The tests usually write through one store object and read
 * through a new one, so values must reach the file. The cases cover round trips, keys and names
 * that ignore case, missing and mistyped values, a second process writing at the same time,
 * corrupt files, failed saves and the default location.
 */
#include "RegistryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <variant>

namespace {

// Every test has a store file of its own.
class TRegistryStoreTest : public testing::Test {
protected:
    // QCoreApplication keeps references to argc and argv, so they are static. The application is
    // made once for the whole process and left alive.
    void SetUp() override
    {
        static int Argc = 1;
        static char Name[] = "RegistryStoreTest";
        static char* Argv[] = {Name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(Argc, Argv);
        ASSERT_TRUE(FDir.isValid());
        // The config/velora folders do not exist yet under the temporary folder, so the store must
        // create them on its first save.
        FFileName = FDir.filePath(QStringLiteral("config/velora/registry.json"));
        qputenv("VELORA_REGISTRY_FILE", QFile::encodeName(FFileName));
    }
    // Unsetting the variable keeps a later test from using a path whose temporary folder is
    // already gone.
    void TearDown() override { qunsetenv("VELORA_REGISTRY_FILE"); }

    QByteArray FileBytes() const
    {
        QFile File(FFileName);
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }
    void PutFile(const QByteArray& ABytes) const
    {
        QDir().mkpath(QFileInfo(FFileName).absolutePath());
        QFile File(FFileName);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(ABytes);
    }

    QTemporaryDir FDir;
    QString FFileName;
};

using TValue = std::variant<QString, int>;

struct TEntry {
    QString Key;
    QString Name;
    TValue Value;
};

// Each call uses a new store and opens the key with creation, so every entry is a separate save.
// The variant picks WriteString or WriteInteger.
bool Write(const TEntry& AEntry)
{
    TRegistryStore Registry;
    if (!Registry.OpenKey(AEntry.Key, true))
        return false;
    if (const QString* Text = std::get_if<QString>(&AEntry.Value))
        return Registry.WriteString(AEntry.Name, *Text);
    return Registry.WriteInteger(AEntry.Name, std::get<int>(AEntry.Value));
}

} // namespace

TEST_F(TRegistryStoreTest, ValuesSurviveTheFile)
{
    // Value names contain slashes, a colon and spaces, and one value contains non-Latin text,
    // quotes, CR LF and a backslash. There are also an empty value, the empty default name, both
    // int limits and a path with stray leading and trailing backslashes, which is read back
    // through the same path. The lowest int is written as -2147483647 - 1 because the literal
    // 2147483648 does not fit an int.
    const TEntry Entries[] = {
        {QStringLiteral("Control Panel\\Mouse"), QStringLiteral("SwapMouseButtons"), QStringLiteral("0")},
        {QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers"),
         QStringLiteral("/opt/My Apps/velora:2/bin/velora"), QStringLiteral("DISABLEDWM")},
        {QStringLiteral("Software\\Velora"), QStringLiteral("C:\\Program Files\\Velora\\velora.exe"),
         QStringLiteral("\u00fcn\u00efc\u00f6d\u00e9 \u6f22\u5b57 \"quoted\"\r\n\\")},
        {QStringLiteral("Software\\Velora"), QStringLiteral("Empty"), QString()},
        {QStringLiteral("Software\\Velora"), QString(), QStringLiteral("the default value")},
        {QStringLiteral("Software\\Velora"), QStringLiteral("Lowest"), int(-2147483647 - 1)},
        {QStringLiteral("Software\\Velora"), QStringLiteral("Highest"), 2147483647},
        {QStringLiteral("\\Software\\Velora\\Sub\\"), QStringLiteral("Zero"), 0},
    };
    for (const TEntry& Entry : Entries)
        ASSERT_TRUE(Write(Entry)) << qPrintable(Entry.Name);

    for (const TEntry& Entry : Entries) {
        TRegistryStore Registry;
        // A fresh read-only store per entry, so whatever is read comes from the file.
        ASSERT_TRUE(Registry.OpenKeyReadOnly(Entry.Key)) << qPrintable(Entry.Key);
        EXPECT_TRUE(Registry.ValueExists(Entry.Name)) << qPrintable(Entry.Name);
        // The default 12345 is held by no entry, so a missing integer cannot pass as stored.
        if (const QString* Text = std::get_if<QString>(&Entry.Value))
            EXPECT_EQ(Registry.ReadString(Entry.Name), *Text) << qPrintable(Entry.Name);
        else
            EXPECT_EQ(Registry.ReadInteger(Entry.Name, 12345), std::get<int>(Entry.Value))
                << qPrintable(Entry.Name);
    }
    // Masking out the current user's bits and expecting exactly the owner's read and write bits
    // means the file grants nothing to group or others.
    EXPECT_EQ(QFile::permissions(FFileName) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(TRegistryStoreTest, KeysAndValueNamesIgnoreCase)
{
    ASSERT_TRUE(
        Write({QStringLiteral("Software\\Velora\\Test"), QStringLiteral("Name"), QStringLiteral("x")}));
    // The same key and name in another case: the second write must replace the first value, not
    // add a second key.
    ASSERT_TRUE(
        Write({QStringLiteral("SOFTWARE\\velora\\TEST"), QStringLiteral("NAME"), QStringLiteral("y")}));

    TRegistryStore Registry;
    ASSERT_TRUE(Registry.OpenKey(QStringLiteral("software\\VELORA\\test"), false));
    // The stored path keeps the spelling it was created with, whatever case later opens use.
    EXPECT_EQ(Registry.CurrentPath(), QStringLiteral("Software\\Velora\\Test"));
    EXPECT_EQ(Registry.ReadString(QStringLiteral("name")), QStringLiteral("y"));
    // JSON escapes each backslash, hence the doubled ones. A count of one shows that no second key
    // or name was added.
    EXPECT_EQ(FileBytes().count("\"Software\\\\Velora\\\\Test\""), 1) << FileBytes().constData();
    EXPECT_EQ(FileBytes().count("\"Name\""), 1) << FileBytes().constData();

    // Whole segments from the root exist and a trailing backslash is ignored. A partial segment, a
    // deeper path and the empty path do not exist.
    struct TCase {
        QString Key;
        bool Exists;
    } const Cases[] = {
        {QStringLiteral("SOFTWARE"), true},
        {QStringLiteral("software\\velora"), true},
        {QStringLiteral("Software\\Velora\\Test\\"), true},
        {QStringLiteral("Software\\Vel"), false},
        {QStringLiteral("Software\\Velora\\Test\\Deeper"), false},
        {QString(), false},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(Registry.KeyExists(Case.Key), Case.Exists) << qPrintable(Case.Key);
}

TEST_F(TRegistryStoreTest, MissingKeysAndValues)
{
    TRegistryStore Registry;
    EXPECT_FALSE(Registry.OpenKey(QStringLiteral("Control Panel\\Mouse"), false));
    EXPECT_FALSE(Registry.OpenKeyReadOnly(QStringLiteral("Control Panel\\Mouse")));
    EXPECT_FALSE(QFile::exists(FFileName)) << "opening without creating writes nothing";
    EXPECT_FALSE(Registry.WriteString(QStringLiteral("A"), QStringLiteral("no key is open")));

    ASSERT_TRUE(Registry.OpenKey(QStringLiteral("Control Panel\\Mouse"), true));
    // A new store sees the key before any value is written, so creating a key saves the file.
    EXPECT_TRUE(TRegistryStore().KeyExists(QStringLiteral("Control Panel\\Mouse")))
        << "a created key is saved";
    ASSERT_TRUE(Registry.WriteString(QStringLiteral("Text"), QStringLiteral("12")));
    ASSERT_TRUE(Registry.WriteInteger(QStringLiteral("Number"), 12));

    EXPECT_FALSE(Registry.ValueExists(QStringLiteral("Missing")));
    EXPECT_EQ(Registry.ReadString(QStringLiteral("Missing")), QString());
    EXPECT_EQ(Registry.ReadInteger(QStringLiteral("Missing"), 7), 7);
    // Values keep their type: the text "12" gives the default, not 12, and an integer reads as an
    // empty string.
    EXPECT_EQ(Registry.ReadInteger(QStringLiteral("Text"), 7), 7) << "a string is no integer";
    EXPECT_EQ(Registry.ReadString(QStringLiteral("Number")), QString()) << "an integer is no string";

    // Reopening read-only refuses writes and leaves the earlier value in place.
    ASSERT_TRUE(Registry.OpenKeyReadOnly(QStringLiteral("Control Panel\\Mouse")));
    EXPECT_FALSE(Registry.WriteString(QStringLiteral("Text"), QStringLiteral("changed")));
    EXPECT_EQ(Registry.ReadString(QStringLiteral("Text")), QStringLiteral("12"));
}

// RegistryProbe writes Probe0..Probe149 while this process writes Test0..Test149 under the same
// key, each value a separate save. A save built from a stale reading of the file would drop the
// other side's values, and the final count would find that.
TEST_F(TRegistryStoreTest, ConcurrentWriterKeepsBothProcessesValues)
{
    constexpr int Count = 150;
    const QString Key = QStringLiteral("Software\\Velora\\Shared");
    QProcess Probe;
    // VELORA_PROBES comes from the build. The probe inherits this process's environment, so it
    // writes the same file.
    Probe.start(QStringLiteral(VELORA_PROBES "/RegistryProbe"),
                {Key, QStringLiteral("Probe"), QString::number(Count)});
    // Writing starts only after the probe prints ready, so the two processes' saves overlap.
    ASSERT_TRUE(Probe.waitForReadyRead(10000));
    ASSERT_EQ(Probe.readLine().trimmed(), "ready");
    for (int I = 0; I < Count; ++I)
        ASSERT_TRUE(Write({Key, QStringLiteral("Test%1").arg(I), I}));
    ASSERT_TRUE(Probe.waitForFinished(60000));
    ASSERT_EQ(Probe.exitCode(), 0);

    TRegistryStore Registry;
    ASSERT_TRUE(Registry.OpenKeyReadOnly(Key));
    int Missing = 0;
    for (int I = 0; I < Count; ++I)
        for (const char* Prefix : {"Probe", "Test"})
            Missing += Registry.ReadInteger(QString::fromLatin1(Prefix) + QString::number(I), -1) != I;
    EXPECT_EQ(Missing, 0);
}

TEST_F(TRegistryStoreTest, CorruptFileReadsEmptyAndIsKeptAside)
{
    // Text that is not JSON, a top-level array, Keys that is not an object, an empty file and a
    // cut-off object.
    const QByteArray Cases[] = {"not json at all", "[1, 2, 3]", "{\"Keys\": 5}", "", "{\"Keys\": {\"A\": "};
    for (const QByteArray& Corrupt : Cases) {
        PutFile(Corrupt);
        TRegistryStore Registry;
        EXPECT_FALSE(Registry.KeyExists(QStringLiteral("A"))) << Corrupt.constData();
        ASSERT_TRUE(Registry.OpenKey(QStringLiteral("A"), true)) << qPrintable(Registry.LastError());
        ASSERT_TRUE(Registry.WriteString(QStringLiteral("V"), QStringLiteral("fresh")));

        // The store keeps the unreadable bytes in a .corrupt file beside it. Each case replaces
        // the previous one, so the file holds this case's bytes.
        QFile Aside(FFileName + QStringLiteral(".corrupt"));
        ASSERT_TRUE(Aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(Aside.readAll(), Corrupt);
        EXPECT_EQ(TRegistryStore().KeyExists(QStringLiteral("A")), true);
    }
}

TEST_F(TRegistryStoreTest, FailedSaveLeavesTheOldFile)
{
    // This first save also leaves a lock file next to the store, which the removal below relies
    // on.
    ASSERT_TRUE(Write({QStringLiteral("A"), QStringLiteral("V"), QStringLiteral("old")}));
    const QByteArray Before = FileBytes();
    // A folder where the lock file belongs makes every write fail, even for root.
    ASSERT_TRUE(QFile::remove(FFileName + QStringLiteral(".lock")));
    ASSERT_TRUE(QDir().mkpath(FFileName + QStringLiteral(".lock")));

    TRegistryStore Registry;
    ASSERT_TRUE(Registry.OpenKey(QStringLiteral("A"), true));
    EXPECT_FALSE(Registry.WriteString(QStringLiteral("V"), QStringLiteral("new")));
    EXPECT_FALSE(Registry.LastError().isEmpty());
    // Creating a new key needs a save, so it fails as well, and the file keeps its old bytes.
    EXPECT_FALSE(Registry.OpenKey(QStringLiteral("B"), true));
    EXPECT_EQ(FileBytes(), Before);

    // A store whose folder cannot be made at all reads as empty and refuses writes.
    QFile Blocker(FDir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    // A path beneath an ordinary file. The new value applies only to stores made afterwards, and
    // TearDown clears it.
    qputenv("VELORA_REGISTRY_FILE", QFile::encodeName(Blocker.fileName() + QStringLiteral("/registry.json")));
    TRegistryStore Unusable;
    EXPECT_FALSE(Unusable.OpenKey(QStringLiteral("A"), true));
}

TEST_F(TRegistryStoreTest, LocationFollowsTheConfigFolder)
{
    // Without the override, the location comes from XDG_CONFIG_HOME. A relative value is ignored,
    // as the XDG base directory rules require, and the store falls back to ~/.config.
    qunsetenv("VELORA_REGISTRY_FILE");
    struct TCase {
        QByteArray ConfigHome;
        QString Expected;
    } const Cases[] = {
        {"/srv/config", QStringLiteral("/srv/config/velora/registry.json")},
        {QByteArray(), QDir::homePath() + QStringLiteral("/.config/velora/registry.json")},
        {"relative", QDir::homePath() + QStringLiteral("/.config/velora/registry.json")},
    };
    for (const TCase& Case : Cases) {
        if (Case.ConfigHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", Case.ConfigHome);
        EXPECT_EQ(TRegistryStore::Location(), Case.Expected) << Case.ConfigHome.constData();
    }
}
