/*
 * Keeps the current user's registry as one JSON object whose "Keys" member maps key paths to
 * objects of values. Reads use FKeys, the copy in memory, which the constructor and every OpenKey
 * refresh through LoadKeys; a file that is corrupt or cannot be read gives no keys and a warning.
 * Every write goes through Update, which locks a file beside the store, reads the store afresh,
 * applies the change, saves the whole document and only then replaces FKeys. Value reads and
 * writes act on the key that OpenKey left in FCurrentPath, so a key must be opened first.
 */
#include "RegistryStore.h"

#include "AtomicFile.h"
#include "BoundedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A bigger file, or anything but a regular file, is not ours: it reads as empty and is never overwritten.
constexpr qint64 MaxStoreSize = 16 * 1024 * 1024;
// The top-level member that holds the key map; a valid file without it loads as an empty store.
const QString KeysField = QStringLiteral("Keys");

// lrCorrupt means the bytes were read but are not the expected JSON shape; lrUnusable means they
// could not be read at all, or not within MaxStoreSize. Update refuses to write over an unusable
// file but sets a corrupt one aside and overwrites it.
enum class TLoadResult { lrLoaded, lrMissing, lrCorrupt, lrUnusable };

// Holds an exclusive flock on a lock file for its life; the kernel drops it if the process dies.
class TLockFile {
public:
    // Opens or creates the lock file with owner-only permissions and refuses a symbolic link. It
    // then blocks until the exclusive lock is granted, retrying when a signal interrupts the wait.
    explicit TLockFile(const QString& AFileName)
    {
        FHandle =
            ::open(QFile::encodeName(AFileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (FHandle < 0)
            return;
        int Result;
        do
            Result = ::flock(FHandle, LOCK_EX);
        while (Result != 0 && errno == EINTR);
        // errno is saved before close and restored after it, so the caller's strerror(errno)
        // reports why flock failed.
        if (Result != 0) {
            const int Error = errno;
            ::close(FHandle);
            FHandle = -1;
            errno = Error;
        }
    }
    TLockFile(const TLockFile&) = delete;
    TLockFile& operator=(const TLockFile&) = delete;
    ~TLockFile()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }

    bool IsLocked() const { return FHandle >= 0; }

private:
    int FHandle = -1;
};

// Strips only leading and trailing backslashes and keeps inner ones: "\Software\App\" becomes
// "Software\App", and a key made only of backslashes becomes empty, which OpenKey refuses.
QString NormalKey(const QString& AKey)
{
    qsizetype First = 0;
    qsizetype Last = AKey.size();
    while (First < Last && AKey[First] == u'\\')
        ++First;
    while (Last > First && AKey[Last - 1] == u'\\')
        --Last;
    return AKey.mid(First, Last - First);
}

// The spelling under which a name is stored, found without regard to case.
std::optional<QString> StoredName(const QJsonObject& AObject, const QString& AName)
{
    // An exact match is tried first. Otherwise the first case-insensitive match in the object's
    // order wins.
    if (AObject.contains(AName))
        return AName;
    for (auto It = AObject.begin(); It != AObject.end(); ++It)
        if (It.key().compare(AName, Qt::CaseInsensitive) == 0)
            return It.key();
    return std::nullopt;
}

// True when APath is a stored key, or lies above one up to a backslash, with case ignored. With
// only "A\B\C" stored, "a\b" exists but "A\BC" does not, because the prefix needs the separator.
bool HasKey(const QJsonObject& AKeys, const QString& APath)
{
    if (APath.isEmpty())
        return false;
    const QString Prefix = APath + u'\\';
    for (auto It = AKeys.begin(); It != AKeys.end(); ++It)
        if (It.key().compare(APath, Qt::CaseInsensitive) == 0 ||
            It.key().startsWith(Prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

// AKeys is emptied first, so every outcome except lrLoaded with a "Keys" object leaves it empty.
// ARaw keeps the bytes read, so Update can copy a corrupt file aside.
TLoadResult LoadKeys(const QString& AFileName, QJsonObject& AKeys, QByteArray& ARaw, QString& AError)
{
    AKeys = QJsonObject();
    switch (TBoundedFile::Read(AFileName, MaxStoreSize, ARaw, AError)) {
    case TBoundedRead::brRead:
        break;
    case TBoundedRead::brMissing:
        return TLoadResult::lrMissing;
    default:
        return TLoadResult::lrUnusable;
    }
    QJsonParseError Error;
    const QJsonDocument Document = QJsonDocument::fromJson(ARaw, &Error);
    if (Error.error != QJsonParseError::NoError) {
        AError = QStringLiteral("%1 is no registry store: %2").arg(AFileName, Error.errorString());
        return TLoadResult::lrCorrupt;
    }
    if (!Document.isObject()) {
        AError = QStringLiteral("%1 is no registry store: no JSON object").arg(AFileName);
        return TLoadResult::lrCorrupt;
    }
    const QJsonValue Keys = Document.object().value(KeysField);
    if (Keys.isUndefined())
        return TLoadResult::lrLoaded;
    if (!Keys.isObject()) {
        AError = QStringLiteral("%1 is no registry store: \"Keys\" is no object").arg(AFileName);
        return TLoadResult::lrCorrupt;
    }
    AKeys = Keys.toObject();
    return TLoadResult::lrLoaded;
}

bool SaveBytes(const QString& AFileName, const QByteArray& ABytes, QString& AError)
{
    // The registry is the user's own business, as the current-user hive is.
    if (!TAtomicFile::Write(AFileName, ABytes, AError, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    return true;
}

} // namespace

// The location is fixed at construction, so later changes to the environment do not move this
// store.
TRegistryStore::TRegistryStore() : FFileName(Location())
{
    Reload();
}

QString TRegistryStore::Location()
{
    const QString Override = qEnvironmentVariable("VELORA_REGISTRY_FILE");
    if (!Override.isEmpty())
        return Override;
    QString Config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base-directory rules ignore a relative path.
    if (!QDir::isAbsolutePath(Config))
        Config = QDir::homePath() + QStringLiteral("/.config");
    return Config + QStringLiteral("/velora/registry.json");
}

bool TRegistryStore::OpenKey(const QString& AKey, bool ACanCreate)
{
    // Closing first means a failed open leaves no key open. Reloading first lets the check see
    // keys that other processes wrote.
    CloseKey();
    Reload();
    const QString Path = NormalKey(AKey);
    if (Path.isEmpty())
        return false;
    if (HasKey(FKeys, Path)) {
        // A path that exists only above deeper keys has no stored spelling, so the normalized path
        // is kept as given.
        FCurrentPath = StoredName(FKeys, Path).value_or(Path);
        FOpen = true;
        return true;
    }
    if (!ACanCreate)
        return false;
    // Update re-reads under the lock, so the lambda checks again and leaves alone a key that
    // another process created meanwhile.
    const bool Created = Update([&Path](QJsonObject& AKeys) {
        if (!StoredName(AKeys, Path))
            AKeys.insert(Path, QJsonObject());
    });
    if (!Created)
        return false;
    FCurrentPath = StoredName(FKeys, Path).value_or(Path);
    FOpen = true;
    return true;
}

bool TRegistryStore::OpenKeyReadOnly(const QString& AKey)
{
    // OpenKey's CloseKey has already cleared FReadOnly, so the flag is set only after a successful
    // open.
    if (!OpenKey(AKey, false))
        return false;
    FReadOnly = true;
    return true;
}

void TRegistryStore::CloseKey()
{
    FCurrentPath.clear();
    FOpen = false;
    FReadOnly = false;
}

// Uses FKeys as last loaded, without reading the file again.
bool TRegistryStore::KeyExists(const QString& AKey) const
{
    return HasKey(FKeys, NormalKey(AKey));
}

bool TRegistryStore::ValueExists(const QString& AName) const
{
    return !FindValue(AName).isUndefined();
}

QString TRegistryStore::ReadString(const QString& AName) const
{
    const QJsonValue Value = FindValue(AName);
    return Value.isString() ? Value.toString() : QString();
}

// JSON numbers are doubles, so a value counts only when it is whole and fits in int: 3.0 gives 3,
// while 3.5 or 3e10 gives ADefault.
int TRegistryStore::ReadInteger(const QString& AName, int ADefault) const
{
    const QJsonValue Value = FindValue(AName);
    if (!Value.isDouble())
        return ADefault;
    const double Number = Value.toDouble();
    if (Number != std::trunc(Number) || Number < std::numeric_limits<int>::min() ||
        Number > std::numeric_limits<int>::max())
        return ADefault;
    return int(Number);
}

bool TRegistryStore::WriteString(const QString& AName, const QString& AValue)
{
    return WriteValue(AName, AValue);
}

bool TRegistryStore::WriteInteger(const QString& AName, int AValue)
{
    return WriteValue(AName, AValue);
}

// Failures are only logged. LoadKeys has already emptied FKeys, so reads see no keys.
void TRegistryStore::Reload()
{
    QByteArray Raw;
    QString Error;
    const TLoadResult Result = LoadKeys(FFileName, FKeys, Raw, Error);
    if (Result == TLoadResult::lrCorrupt || Result == TLoadResult::lrUnusable)
        qWarning("registry store: %s", qUtf8Printable(Error));
}

QJsonValue TRegistryStore::FindValue(const QString& AName) const
{
    if (!FOpen)
        return QJsonValue(QJsonValue::Undefined);
    // A key that exists only above deeper keys has no entry of its own, so every name in it reads
    // as undefined.
    const std::optional<QString> Key = StoredName(FKeys, FCurrentPath);
    if (!Key)
        return QJsonValue(QJsonValue::Undefined);
    const QJsonObject Values = FKeys.value(*Key).toObject();
    const std::optional<QString> Name = StoredName(Values, AName);
    return Name ? Values.value(*Name) : QJsonValue(QJsonValue::Undefined);
}

bool TRegistryStore::WriteValue(const QString& AName, const QJsonValue& AValue)
{
    if (!FOpen || FReadOnly)
        return Fail(QStringLiteral("no key is open for writing"));
    const QString Path = FCurrentPath;
    return Update([&](QJsonObject& AKeys) {
        // Key and name are matched case-insensitively against the map just read, so an existing
        // spelling is reused rather than duplicated. Writing "Size" over a stored "size" replaces
        // it under "size". A key that existed only as a prefix gains its own entry.
        const QString Key = StoredName(AKeys, Path).value_or(Path);
        QJsonObject Values = AKeys.value(Key).toObject();
        Values.insert(StoredName(Values, AName).value_or(AName), AValue);
        AKeys.insert(Key, Values);
    });
}

bool TRegistryStore::Update(const TChange& AChange)
{
    // The folder must exist before the lock file can be created in it. The lock is held across the
    // load, the change and the save.
    if (!QDir().mkpath(QFileInfo(FFileName).absolutePath()))
        return Fail(QStringLiteral("cannot make the folder of %1").arg(FFileName));
    // Re-reading under the lock keeps what other processes wrote since this object last read.
    const TLockFile Lock(FFileName + QStringLiteral(".lock"));
    if (!Lock.IsLocked())
        return Fail(QStringLiteral("cannot lock %1: %2")
                        .arg(FFileName, QString::fromLocal8Bit(std::strerror(errno))));
    QJsonObject Keys;
    QByteArray Raw;
    QString Error;
    // An unreadable file aborts the write and is left untouched; a missing one starts from an
    // empty map.
    switch (LoadKeys(FFileName, Keys, Raw, Error)) {
    case TLoadResult::lrUnusable:
        return Fail(Error);
    case TLoadResult::lrCorrupt:
        // Starting afresh must not lose what a person may still want to repair.
        if (!SaveBytes(FFileName + QStringLiteral(".corrupt"), Raw, Error))
            return Fail(Error);
        qWarning("registry store: %s; kept as %s.corrupt, starting empty", qUtf8Printable(Error),
                 qUtf8Printable(FFileName));
        break;
    case TLoadResult::lrLoaded:
    case TLoadResult::lrMissing:
        break;
    }
    AChange(Keys);
    // The document is rebuilt whole: any top-level member other than "Keys" is not carried over,
    // and "Version" is written as 1.
    const QJsonObject Root{{QStringLiteral("Version"), 1}, {KeysField, Keys}};
    if (!SaveBytes(FFileName, QJsonDocument(Root).toJson(QJsonDocument::Indented), Error))
        return Fail(Error);
    // FKeys is replaced only after the save succeeds, so after a failure it still matches the
    // previous file.
    FKeys = Keys;
    return true;
}

bool TRegistryStore::Fail(const QString& AError)
{
    FLastError = AError;
    qWarning("registry store: %s", qUtf8Printable(AError));
    return false;
}
