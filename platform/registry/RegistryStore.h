#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

// The current user's registry: keys are backslash-separated paths from the root, values are strings or
// 32-bit integers; key paths and value names compare without regard to case, as the registry does.
// Everything lives in one JSON file that is rewritten whole through a temporary file and a rename. A
// write re-reads the file under an flock on a lock file beside it, so writers in several processes keep
// each other's changes. A key that another key lies below exists even when nothing was stored in it.
class TRegistryStore {
public:
    TRegistryStore();

    // $VELORA_REGISTRY_FILE when set, else $XDG_CONFIG_HOME/velora/registry.json (~/.config when unset).
    static QString Location();

    // Reads the file again and opens the key; with ACanCreate a missing key is created and saved.
    bool OpenKey(const QString& AKey, bool ACanCreate);
    // Writes through a key opened this way fail.
    bool OpenKeyReadOnly(const QString& AKey);
    void CloseKey();
    // The open key as stored (the spelling it was created with); empty when none is open.
    QString CurrentPath() const { return FCurrentPath; }
    bool KeyExists(const QString& AKey) const;

    bool ValueExists(const QString& AName) const;
    // A missing value, or one of the other type, reads as the empty text or ADefault.
    QString ReadString(const QString& AName) const;
    int ReadInteger(const QString& AName, int ADefault = 0) const;
    // False, with LastError set and a warning logged, when no key is open for writing or the file
    // cannot be saved; the old file then stays as it was.
    bool WriteString(const QString& AName, const QString& AValue);
    bool WriteInteger(const QString& AName, int AValue);

    QString LastError() const { return FLastError; }

private:
    using TChange = std::function<void(QJsonObject& AKeys)>;

    void Reload();
    bool WriteValue(const QString& AName, const QJsonValue& AValue);
    bool Update(const TChange& AChange);
    bool Fail(const QString& AError);
    QJsonValue FindValue(const QString& AName) const;

    QString FFileName;
    QJsonObject FKeys; // key path -> object of values, as last read or written
    QString FCurrentPath;
    bool FOpen = false;
    bool FReadOnly = false;
    QString FLastError;
};
