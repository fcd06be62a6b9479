#include "QVBaseAppInfo.h"

#include "AtomicFile.h"

#include "QVExceptions.h"
#include "QVFilefn.h"
#include "QVRegfn.h"
#include "RegistryStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

bool IsFile(const QString& AFileName)
{
    const QFileInfo Info(AFileName);
    return Info.exists() && !Info.isDir();
}

} // namespace

QString TBaseAppInfo::IniFileName() const
{
    QString Folder = TQVRegfn::AppDataPath() + AppFolderName();
    if (!Folder.endsWith(u'/'))
        Folder += u'/';
    return Folder + ClassName() + QStringLiteral(".ini");
}

QString TBaseAppInfo::ProgramPath() const
{
    return TQVFilefn::AppPath();
}

void TBaseAppInfo::Load()
{
    const QString FileName = IniFileName();
    if (IsFile(FileName)) {
        FFileDamaged = false;
        try {
            LoadFromFile(FileName);
        } catch (const EFOpenError& E) {
            qWarning("settings: %s", E.what());
        } catch (const std::exception& E) {
            FFileDamaged = true;
            qWarning("settings: %s does not load, defaults stay: %s", qUtf8Printable(FileName), E.what());
        }
        return;
    }

    // The old location: "Software" and the folder name run together, a key of its own at the root.
    TRegistryStore Registry;
    if (Registry.OpenKeyReadOnly(QStringLiteral("Software") + AppFolderName())) {
        const QString Xml = Registry.ReadString(ClassName());
        if (!Xml.isEmpty()) {
            try {
                LoadFromXml(Xml);
            } catch (const std::exception& E) {
                qWarning("settings: the registry value %s does not load: %s", qUtf8Printable(ClassName()),
                         E.what());
            }
            return;
        }
    }

    const QString Folder = ProgramPath();
    const QString Beside = Folder + ClassName() + QStringLiteral(".ini");
    if (Folder.isEmpty() || !IsFile(Beside))
        return;
    try {
        LoadFromFile(Beside);
    } catch (const std::exception& E) {
        qWarning("settings: %s does not load: %s", qUtf8Printable(Beside), E.what());
    }
}

void TBaseAppInfo::Save()
{
    const QString FileName = IniFileName();
    if (FFileDamaged) {
        // Without the copy the damaged file would be lost unseen, so the save waits for the next change.
        if (!KeepDamagedFile(FileName))
            return;
        FFileDamaged = false;
    }
    QString Error;
    try {
        QBuffer Buffer;
        Buffer.open(QIODevice::WriteOnly);
        SaveToStream(&Buffer);
        if (TAtomicFile::Write(FileName, Buffer.data(), Error))
            return;
    } catch (const std::exception& E) {
        Error = QString::fromUtf8(E.what());
    }
    qWarning("settings: %s not saved, the previous file stays: %s", qUtf8Printable(FileName),
             qUtf8Printable(Error));
}

bool TBaseAppInfo::KeepDamagedFile(const QString& AFileName) const
{
    QFile Damaged(AFileName);
    if (!Damaged.exists())
        return true;
    const QString CopyName = AFileName + QStringLiteral(".bad");
    QString Error;
    if (!Damaged.open(QIODevice::ReadOnly))
        Error = Damaged.errorString();
    else if (TAtomicFile::Write(CopyName, Damaged.readAll(), Error))
        return true;
    qWarning("settings: the damaged %s cannot be kept as %s, not saved: %s", qUtf8Printable(AFileName),
             qUtf8Printable(CopyName), qUtf8Printable(Error));
    return false;
}
