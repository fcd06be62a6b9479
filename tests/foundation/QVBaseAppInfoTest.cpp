/*
 * Tests how application settings are loaded from and saved to their sources. Create takes the
 * first source that applies: the settings file under the data folder, then the registry value,
 * then a file beside the program. TLoadOrderInfo holds attributes before and after a child
 * element, so a cut file shows how far loading got. The fixture points the data folder, registry
 * store and program folder into a temporary folder and collects Qt warnings, which the tests
 * count. Damaged, unwritable, non-regular and oversized files must be kept aside as ".bad" or
 * logged, while TMemoryCap and TPipeWatchdog stop a bad read from exhausting memory or hanging.
 */
#include "QVBaseAppInfo.h"
#include "FileTestSupport.h"

#include "RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class TLoadOrderPart : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TLoadOrderPart)
    Q_PROPERTY(int Value READ GetValue WRITE SetValue)

public:
    int GetValue() const { return FValue; }
    void SetValue(int AValue) { FValue = AValue; }

private:
    // -1 marks a child that no source set; the load test expects it for any element the chosen
    // source lacks.
    int FValue = -1;
};

// Settings with values before and after a child element, in a folder and a program folder of the test's.
class TLoadOrderInfo : public TBaseAppInfo {
    Q_GADGET
    QV_PERSISTENT(TLoadOrderInfo)
    Q_PROPERTY(int Count READ GetCount WRITE SetCount)
    Q_PROPERTY(QString Name READ GetName WRITE SetName)
    Q_PROPERTY(TLoadOrderPart* Head READ GetHead)
    Q_PROPERTY(TLoadOrderPart* Tail READ GetTail)

public:
    // Static so SetUp can aim every instance's ProgramPath at the temporary folder; it ends in '/'
    // because BesideFileName appends the file name directly.
    static inline QString ProgramFolder;

    QString AppFolderName() const override { return QStringLiteral("velora-test"); }
    int GetCount() const { return FCount; }
    void SetCount(int AValue) { FCount = AValue; }
    QString GetName() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    TLoadOrderPart* GetHead() const { return FHead.get(); }
    TLoadOrderPart* GetTail() const { return FTail.get(); }

protected:
    friend class TBaseAppInfo;
    TLoadOrderInfo() = default;
    QString ProgramPath() const override { return ProgramFolder; }

private:
    int FCount = 1;
    QString FName = QStringLiteral("default");
    // Both children exist from construction, so GetHead and GetTail never return null even when
    // nothing was loaded.
    std::unique_ptr<TLoadOrderPart> FHead = std::make_unique<TLoadOrderPart>();
    std::unique_ptr<TLoadOrderPart> FTail = std::make_unique<TLoadOrderPart>();
};

namespace {

const QByteArray FullFile = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                            "<TLoadOrderInfo Count=\"5\" Name=\"file\">\r\n"
                            "    <Head Value=\"7\"/>\r\n"
                            "    <Tail Value=\"9\"/>\r\n"
                            "</TLoadOrderInfo>\r\n";
// Ends just before the Tail line: the text holds the whole Head element but no Tail and no closing
// root tag, and the load test expects Count, Name and Head from it with Tail left at -1.
const QByteArray CutAfterTag = FullFile.left(FullFile.indexOf("    <Tail"));
// indexOf("<Tail") + 8 keeps the five characters of "<Tail" and three more, "<Tail Va", so the
// text stops inside a tag; the load test expects nothing from such a file, not even the values
// read before the cut.
const QByteArray CutInTag = FullFile.left(FullFile.indexOf("<Tail") + 8);



QStringList Warnings;

void CollectWarnings(QtMsgType AType, const QMessageLogContext&, const QString& AMessage)
{
    if (AType == QtWarningMsg)
        Warnings.append(AMessage);
}

// A data folder, a registry store and a program folder of the test's own.
class TQVBaseAppInfoTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // Both variables are set before any settings object is made, so loads and saves use the
        // temporary folder instead of the user's own settings.
        qputenv("XDG_DATA_HOME", QFile::encodeName(FDir.filePath(QStringLiteral("data"))));
        qputenv("VELORA_REGISTRY_FILE", QFile::encodeName(FDir.filePath(QStringLiteral("registry.json"))));
        TLoadOrderInfo::ProgramFolder = FDir.filePath(QStringLiteral("program")) + u'/';
        QDir().mkpath(TLoadOrderInfo::ProgramFolder);
        Warnings.clear();
        FOldHandler = qInstallMessageHandler(CollectWarnings);
    }
    void TearDown() override
    {
        qInstallMessageHandler(FOldHandler);
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("VELORA_REGISTRY_FILE");
    }

    QString IniFileName() const
    {
        return FDir.filePath(QStringLiteral("data/velora-test/TLoadOrderInfo.ini"));
    }
    QString BesideFileName() const
    {
        return TLoadOrderInfo::ProgramFolder + QStringLiteral("TLoadOrderInfo.ini");
    }

    static void StoreRegistryValue(const QString& AValue)
    {
        TRegistryStore Registry;
        ASSERT_TRUE(Registry.OpenKey(QStringLiteral("Softwarevelora-test"), true));
        ASSERT_TRUE(Registry.WriteString(QStringLiteral("TLoadOrderInfo"), AValue));
    }

    QTemporaryDir FDir;
    QtMessageHandler FOldHandler = nullptr;
};

} // namespace

TEST_F(TQVBaseAppInfoTest, LoadTakesTheFirstSourceThatApplies)
{
    const QString Registry = QStringLiteral("<TLoadOrderInfo Count=\"6\" Name=\"registry\"/>");
    const QString Damaged = QStringLiteral("<TLoadOrderInfo Count=\"6\"");
    const QByteArray Beside =
        "<TLoadOrderInfo Count=\"8\" Name=\"beside\"><Tail Value=\"3\"/></TLoadOrderInfo>";
    // Each row states which of the three sources exist, a null field meaning absent, and the
    // values expected after the load; an empty but non-null registry string is still stored, and
    // the rows expect it to fall through to the program folder, while a damaged value stops the
    // search at the defaults.
    struct TCase {
        const char* Name;
        QByteArray File;   // null: no settings file
        QString Registry;  // null: no registry value
        QByteArray Beside; // null: no file beside the program
        int Count;
        QString LoadedName;
        int Head;
        int Tail;
    } const Cases[] = {
        {"nothing present", {}, {}, {}, 1, QStringLiteral("default"), -1, -1},
        {"settings file first", FullFile, Registry, Beside, 5, QStringLiteral("file"), 7, 9},
        {"file cut after a tag", CutAfterTag, Registry, Beside, 5, QStringLiteral("file"), 7, -1},
        {"file cut inside a tag", CutInTag, Registry, Beside, 1, QStringLiteral("default"), -1, -1},
        {"registry before the program folder", {}, Registry, Beside, 6, QStringLiteral("registry"), -1, -1},
        {"empty registry value", {}, QStringLiteral(""), Beside, 8, QStringLiteral("beside"), -1, 3},
        {"damaged registry value ends the load", {}, Damaged, Beside, 1, QStringLiteral("default"), -1, -1},
        {"program folder alone", {}, {}, Beside, 8, QStringLiteral("beside"), -1, 3},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Rows share one folder, so all three sources are removed before each row writes its own.
        QFile::remove(IniFileName());
        QFile::remove(BesideFileName());
        QFile::remove(TRegistryStore::Location());
        if (!Case.File.isNull()) {
            ASSERT_TRUE(WriteFile(IniFileName(), Case.File));
        }
        if (!Case.Registry.isNull())
            StoreRegistryValue(Case.Registry);
        if (!Case.Beside.isNull()) {
            ASSERT_TRUE(WriteFile(BesideFileName(), Case.Beside));
        }

        const auto Info = TBaseAppInfo::Create<TLoadOrderInfo>();
        EXPECT_EQ(Info->GetCount(), Case.Count);
        EXPECT_EQ(Info->GetName(), Case.LoadedName);
        EXPECT_EQ(Info->GetHead()->GetValue(), Case.Head);
        EXPECT_EQ(Info->GetTail()->GetValue(), Case.Tail);
        EXPECT_EQ(QFile::exists(IniFileName()), !Case.File.isNull()) << "loading writes nothing";
    }
}

TEST_F(TQVBaseAppInfoTest, SaveWritesTheSettingsFileOnly)
{
    auto Info = TBaseAppInfo::Create<TLoadOrderInfo>();
    Info->SetCount(42);
    Info->GetTail()->SetValue(12);
    // The expected text shows every property written, unchanged ones included: Name keeps
    // "default" and Head keeps -1.
    Info->Save();
    EXPECT_EQ(ReadFile(IniFileName()), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                       "<TLoadOrderInfo Count=\"42\" Name=\"default\">\r\n"
                                       "    <Head Value=\"-1\"/>\r\n"
                                       "    <Tail Value=\"12\"/>\r\n"
                                       "</TLoadOrderInfo>\r\n");
    EXPECT_FALSE(QFile::exists(BesideFileName()));
    EXPECT_FALSE(QFile::exists(TRegistryStore::Location()));
    EXPECT_TRUE(Warnings.isEmpty());

    const auto Again = TBaseAppInfo::Create<TLoadOrderInfo>();
    EXPECT_EQ(Again->GetCount(), 42);
    EXPECT_EQ(Again->GetTail()->GetValue(), 12);
}

TEST_F(TQVBaseAppInfoTest, FailedSaveKeepsTheOldFileAndIsLogged)
{
    const QString Folder = QFileInfo(IniFileName()).absolutePath();
    // Held in an optional so the second row's Block can create a TFileSizeLimit of 64 and Unblock
    // can destroy it, keeping the limit around the Save call only.
    std::optional<TFileSizeLimit> Limit;
    struct TCase {
        const char* Name;
        bool Applies;
        std::function<void()> Block;
        std::function<void()> Unblock;
    } const Cases[] = {
        // The owner's rights do not bind the superuser.
        {"folder without write permission", geteuid() != 0,
         [&] { QFile::setPermissions(Folder, QFile::ReadOwner | QFile::ExeOwner); },
         [&] { QFile::setPermissions(Folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }},
        {"disk takes no more than 64 bytes", true, [&] { Limit.emplace(64); }, [&] { Limit.reset(); }},
    };
    for (const TCase& Case : Cases) {
        if (!Case.Applies)
            continue;
        SCOPED_TRACE(Case.Name);
        ASSERT_TRUE(WriteFile(IniFileName(), FullFile));
        auto Info = TBaseAppInfo::Create<TLoadOrderInfo>();
        // Makes the new text longer than the 64-byte limit, so that row's write cannot succeed.
        Info->SetName(QStringLiteral("a name long enough to pass the limit"));
        Warnings.clear();
        Case.Block();
        Info->Save();
        // Rights come back before the checks so the file can be read and the temporary folder
        // removed afterwards.
        Case.Unblock();
        EXPECT_EQ(ReadFile(IniFileName()), FullFile);
        EXPECT_EQ(QDir(Folder).entryList(QDir::Files), QStringList{QStringLiteral("TLoadOrderInfo.ini")})
            << "no temporary file is left behind";
        EXPECT_EQ(Warnings.size(), 1);
    }
}

TEST_F(TQVBaseAppInfoTest, DamagedFileIsKeptBeforeTheFirstSave)
{
    const QString BadFileName = IniFileName() + QStringLiteral(".bad");
    struct TCase {
        const char* Name;
        QByteArray File;
        // Kept is false for text that loads: a file cut after a tag, and a root element named in
        // another case, are read rather than treated as damaged.
        bool Kept;
    } const Cases[] = {
        {"cut inside a tag", CutInTag, true},
        {"unknown reference", "<TLoadOrderInfo Name=\"&#xZZ;\"/>", true},
        {"cut after a tag loads and is not kept", CutAfterTag, false},
        {"empty", "", true},
        {"plain text", "Count=5\r\nName=text\r\n", true},
        {"a picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0<\x9a\x01\x7f>\xff\xd8", 23), true},
        {"another program's XML", "<html><body Count=\"5\"/></html>", true},
        {"root in other case loads and is not kept", "<tloadorderinfo Count=\"5\"/>", false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A copy left by an earlier row would satisfy the checks, so it is removed first.
        QFile::remove(BadFileName);
        ASSERT_TRUE(WriteFile(IniFileName(), Case.File));
        auto Info = TBaseAppInfo::Create<TLoadOrderInfo>();
        Info->SetCount(11);
        Info->Save();
        EXPECT_EQ(QFile::exists(BadFileName), Case.Kept);
        if (Case.Kept) {
            EXPECT_EQ(ReadFile(BadFileName), Case.File);
        }
        // After keeping the copy the save still wrote the settings, so a new load reads Count 11.
        EXPECT_EQ(TBaseAppInfo::Create<TLoadOrderInfo>()->GetCount(), 11);

        Info->SetCount(12);
        Info->Save();
        if (Case.Kept) {
            EXPECT_EQ(ReadFile(BadFileName), Case.File) << "a later save leaves the kept copy";
        }
    }
}

namespace {

// Lets a read that never ends fail instead of filling the machine (only without the bounded reader):
// the address space may grow by at most 1 GiB while it lives.
class TMemoryCap {
public:
    // Sets the soft address-space limit to the current size plus 1 GiB: the first field of
    // /proc/self/statm counts pages, so it is multiplied by the page size, e.g. 50000 pages of
    // 4096 bytes give about 205 MB in use and a limit near 1.28 GB. When statm cannot be read the
    // limit stays as it was.
    TMemoryCap()
    {
        // The old limits are read first so the destructor restores them whether or not a new limit
        // was set.
        getrlimit(RLIMIT_AS, &FOld);
        QFile Statm(QStringLiteral("/proc/self/statm"));
        if (!Statm.open(QIODevice::ReadOnly))
            return;
        const rlim_t Used = Statm.readAll().split(' ').value(0).toULongLong() * rlim_t(sysconf(_SC_PAGESIZE));
        rlimit Limit = FOld;
        // Capped at the hard limit, which the soft limit may not exceed; with an infinite hard
        // limit the sum is taken.
        Limit.rlim_cur = std::min<rlim_t>(FOld.rlim_max, Used + (rlim_t(1) << 30));
        setrlimit(RLIMIT_AS, &Limit);
    }
    ~TMemoryCap() { setrlimit(RLIMIT_AS, &FOld); }

private:
    rlimit FOld{};
};

// Gives a pipe a writer when a load still waits in its open after a generous deadline, so that a
// blocking open fails the test instead of hanging it.
class TPipeWatchdog {
public:
    // The thread waits up to 60 seconds for the destructor; only if the wait times out does it
    // open the pipe for writing, which lets a reader stuck in open go on, and closing at once
    // gives that reader an immediate end of file.
    explicit TPipeWatchdog(const QString& APipe)
        : FThread([this, Path = QFile::encodeName(APipe)] {
              std::unique_lock Lock(FMutex);
              if (FWake.wait_for(Lock, std::chrono::seconds(60), [this] { return FDone; }))
                  return;
              const int Writer = ::open(Path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (Writer >= 0)
                  ::close(Writer);
          })
    {
    }
    ~TPipeWatchdog()
    {
        {
            std::lock_guard Lock(FMutex);
            // FDone is set under the mutex so the waiting thread cannot test it between its check
            // and its sleep and miss the wake-up.
            FDone = true;
        }
        FWake.notify_all();
        // Joined before the members go, since the thread uses the mutex, condition and flag.
        FThread.join();
    }

private:
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FDone = false;
    // Declared last: members are built in declaration order, so the mutex, condition and flag
    // exist before the thread starts using them.
    std::thread FThread;
};

} // namespace

// A pipe, a link to a device that never ends and a sparse 200 MB file must each load as defaults
// with one warning, without blocking or running out of memory, and the next Save must move the
// thing aside as ".bad" as it was and write a regular settings file.
TEST_F(TQVBaseAppInfoTest, NoRegularFileOrFarTooBigIsDamagedAndMovedAside)
{
    const QByteArray Path = QFile::encodeName(IniFileName());
    const QByteArray BadPath = Path + ".bad";
    struct TCase {
        const char* Name;
        std::function<bool()> Make;
        std::function<bool(const struct stat&)> IsKept; // the ".bad" name, not followed
    } const Cases[] = {
        {"named pipe", [&] { return ::mkfifo(Path.constData(), 0600) == 0; },
         [](const struct stat& AInfo) { return S_ISFIFO(AInfo.st_mode); }},
        {"link to /dev/zero", [&] { return ::symlink("/dev/zero", Path.constData()) == 0; },
         [&](const struct stat& AInfo) {
             // The link itself must have moved, still naming the device, rather than a copy of
             // what it points to.
             return S_ISLNK(AInfo.st_mode) && QFile::symLinkTarget(QFile::decodeName(BadPath)) == "/dev/zero";
         }},
        // Valid text grown to 200 MB, sparse so that the test writes next to nothing.
        {"valid file of 200 MB",
         [&] {
             QFile File(IniFileName());
             // resize past the written text leaves a hole, so the file reads as 200 MB while
             // taking almost no disk space.
             return File.open(QIODevice::WriteOnly) && File.write(FullFile) == FullFile.size() &&
                    File.resize(200 * 1024 * 1024);
         },
         [](const struct stat& AInfo) { return S_ISREG(AInfo.st_mode) && AInfo.st_size == 200 * 1024 * 1024; }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QFile::remove(IniFileName());
        QFile::remove(IniFileName() + QStringLiteral(".bad"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(IniFileName()).absolutePath()));
        ASSERT_TRUE(Case.Make());
        Warnings.clear();

        // The memory cap covers both the load and the save, the watchdog only the load: its block
        // ends before Save, and its destructor wakes and joins its thread at once.
        const TMemoryCap Cap;
        std::unique_ptr<TLoadOrderInfo> Info;
        {
            const TPipeWatchdog Watchdog(IniFileName());
            Info = TBaseAppInfo::Create<TLoadOrderInfo>();
        }
        EXPECT_EQ(Info->GetCount(), 1);
        EXPECT_EQ(Info->GetName(), QStringLiteral("default"));
        EXPECT_EQ(Warnings.size(), 1);

        Info->SetCount(11);
        EXPECT_NO_THROW(Info->Save());
        struct stat Kept {};
        EXPECT_TRUE(::lstat(BadPath.constData(), &Kept) == 0 && Case.IsKept(Kept)) << "kept as .bad";
        struct stat Saved {};
        // The reload runs only on a regular file, since reading a pipe left in place could block
        // the test.
        if (::lstat(Path.constData(), &Saved) == 0 && S_ISREG(Saved.st_mode)) {
            EXPECT_EQ(TBaseAppInfo::Create<TLoadOrderInfo>()->GetCount(), 11);
        } else {
            ADD_FAILURE() << "the save left no regular file";
        }
    }
    struct stat Zero {};
    // /dev/zero must still be a character device, showing the save moved the link rather than
    // writing through it.
    EXPECT_TRUE(::stat("/dev/zero", &Zero) == 0 && S_ISCHR(Zero.st_mode));
}

TEST_F(TQVBaseAppInfoTest, DamagedFileThatCannotBeKeptStaysAndSkipsTheSave)
{
    ASSERT_TRUE(WriteFile(IniFileName(), CutInTag));
    // A folder with something in it where the copy belongs: no rename or link can replace it.
    ASSERT_TRUE(WriteFile(IniFileName() + QStringLiteral(".bad/inside"), "x"));
    auto Info = TBaseAppInfo::Create<TLoadOrderInfo>();
    Info->SetCount(11);
    Warnings.clear();
    // The save must neither throw nor overwrite the damaged file it could not keep, and it logs
    // one warning.
    EXPECT_NO_THROW(Info->Save());
    EXPECT_EQ(ReadFile(IniFileName()), CutInTag);
    EXPECT_EQ(Warnings.size(), 1);
    EXPECT_EQ(QDir(QFileInfo(IniFileName()).absolutePath()).entryList(QDir::Files),
              QStringList{QStringLiteral("TLoadOrderInfo.ini")});

    // Once the copy can be made, the next save makes it and writes the settings.
    ASSERT_TRUE(QDir(IniFileName() + QStringLiteral(".bad")).removeRecursively());
    Info->Save();
    EXPECT_EQ(ReadFile(IniFileName() + QStringLiteral(".bad")), CutInTag);
    EXPECT_EQ(TBaseAppInfo::Create<TLoadOrderInfo>()->GetCount(), 11);
}

#include "QVBaseAppInfoTest.moc"
