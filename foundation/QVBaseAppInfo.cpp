#include "QVBaseAppInfo.h"

#include "AtomicFile.h"
#include "BoundedFile.h"

#include "QVExceptions.h"
#include "QVFilefn.h"
#include "QVRegfn.h"
#include "QVXmlUtils.h"
#include "RegistryStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Settings take a few kilobytes; a file far beyond that is not ours and is not read.
constexpr qint64 MaxSettingsSize = 16 * 1024 * 1024;

bool IsFile(const QString& AFileName)
{
    const QFileInfo Info(AFileName);
    return Info.exists() && !Info.isDir();
}

// The file's bytes; EFOpenError when it cannot be read now (locked, no permission), EReadError when
// it is no file of ours at all (a pipe, a device, far too big).
QByteArray ReadSettingsFile(const QString& AFileName)
{
    QByteArray Bytes;
    QString Error;
    switch (TBoundedFile::Read(AFileName, MaxSettingsSize, Bytes, Error)) {
    case TBoundedRead::brRead:
        return Bytes;
    case TBoundedRead::brMissing:
        throw EFOpenError(QStringLiteral("%1 is gone").arg(AFileName));
    case TBoundedRead::brUnreadable:
        throw EFOpenError(Error);
    case TBoundedRead::brNotRegular:
    case TBoundedRead::brTooLarge:
        break;
    }
    throw EReadError(Error);
}

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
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
            LoadSettingsFile(FileName);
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
        LoadFromUtf8(ReadSettingsFile(Beside));
    } catch (const std::exception& E) {
        qWarning("settings: %s does not load: %s", qUtf8Printable(Beside), E.what());
    }
}

void TBaseAppInfo::LoadSettingsFile(const QString& AFileName)
{
    TXmlDocument Document;
    Document.LoadFromUtf8(ReadSettingsFile(AFileName));
    // Without the root a save writes (an empty file, a picture, some other text) this is no settings
    // file, and a save must not replace it unseen.
    const TXmlNode* Root = Document.Root();
    if (!Root || Root->GetName().compare(ClassName(), Qt::CaseInsensitive) != 0)
        throw EReadError(QStringLiteral("%1 holds no %2 element").arg(AFileName, ClassName()));
    LoadFromNode(Root);
}

void TBaseAppInfo::Save()
{
    // Settings are saved after every change, from many places; none of them expects an error.
    QString FileName;
    QString Error;
    try {
        FileName = IniFileName();
        if (FFileDamaged) {
            // Without the copy the damaged file would be lost unseen, so the save waits for the next change.
            if (!KeepDamagedFile(FileName))
                return;
            FFileDamaged = false;
        }
        QBuffer Buffer;
        Buffer.open(QIODevice::WriteOnly);
        SaveToStream(&Buffer);
        if (TAtomicFile::Write(FileName, Buffer.data(), Error))
            return;
    } catch (const std::exception& E) {
        Error = QString::fromUtf8(E.what());
    } catch (...) {
        Error = QStringLiteral("unknown error");
    }
    qWarning("settings: %s not saved, the previous file stays: %s", qUtf8Printable(FileName),
             qUtf8Printable(Error));
}

bool TBaseAppInfo::KeepDamagedFile(const QString& AFileName) const
{
    // Never read: the file may be huge, a pipe or a link to a device.
    const QByteArray Path = QFile::encodeName(AFileName);
    const QByteArray CopyPath = QFile::encodeName(AFileName + QStringLiteral(".bad"));
    struct stat Info {};
    if (::lstat(Path.constData(), &Info) != 0) {
        if (errno == ENOENT)
            return true;
    } else if (S_ISREG(Info.st_mode) && LinkAside(Path, CopyPath)) {
        // A second name: the file stays in place until the save replaces it.
        return true;
    } else if (::rename(Path.constData(), CopyPath.constData()) == 0) {
        // Anything else moves aside, so the save puts a file of its own in its place.
        return true;
    }
    const QString Error = SystemError();
    qWarning("settings: the damaged %s cannot be kept as %s.bad, not saved: %s", qUtf8Printable(AFileName),
             qUtf8Printable(AFileName), qUtf8Printable(Error));
    return false;
}

bool TBaseAppInfo::LinkAside(const QByteArray& APath, const QByteArray& ACopyPath)
{
    // Through a name of its own, so an older copy is replaced in one step.
    const QByteArray Linking = ACopyPath + ".new";
    ::unlink(Linking.constData());
    if (::link(APath.constData(), Linking.constData()) != 0)
        return false;
    if (::rename(Linking.constData(), ACopyPath.constData()) == 0)
        return true;
    ::unlink(Linking.constData());
    return false;
}
