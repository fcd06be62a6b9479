#pragma once

#include "QVXmlPersistent.h"

#include <memory>

// Settings that load themselves: a descendant sets its defaults in its constructor and is made through
// Create, which reads the stored values over them. Save writes the object back after each change.
// Neither raises: failures go to the log only, so a damaged or locked file just means defaults.
class TBaseAppInfo : public TXmlPersistent {
    Q_GADGET

public:
    // Construction and load in one step, so that no descendant is seen before it is loaded. A descendant
    // keeps its constructor protected and befriends TBaseAppInfo.
    template <typename T> static std::unique_ptr<T> Create()
    {
        std::unique_ptr<T> Info(new T());
        Info->AfterConstruction();
        return Info;
    }
    // Runs when every constructor is done, so that Load sees the most derived class and its defaults.
    virtual void AfterConstruction() { Load(); }

    // The settings folder under the per-user data folder; also names the old registry key.
    virtual QString AppFolderName() const = 0;
    // The first source that applies ends the load: the settings file, the old registry value, the file
    // beside the program; without any, the defaults stay.
    virtual void Load();
    // Always to IniFileName, through a temporary file and a rename, so a failed save keeps the old file.
    // A settings file that did not load (not XML, not ours, not a regular file, far too big) is kept
    // as "<name>.bad" first; without that copy the save is skipped.
    void Save();
    // The per-user data folder, AppFolderName and the class name with ".ini"; the text is XML.
    QString IniFileName() const;

protected:
    TBaseAppInfo() = default;
    // The program's own folder, with a trailing '/'.
    virtual QString ProgramPath() const;

private:
    // Raises when the file cannot be read or is no settings file of this class.
    void LoadSettingsFile(const QString& AFileName);
    bool KeepDamagedFile(const QString& AFileName) const;
    static bool LinkAside(const QByteArray& APath, const QByteArray& ACopyPath);

    // The settings file did not load; it is kept as a ".bad" copy before a save replaces it.
    bool FFileDamaged = false;
};
