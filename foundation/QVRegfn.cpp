/*
 * Maps special-folder ids to XDG and Qt standard locations, and reads or writes a per-executable
 * compatibility flag in the registry store. It also answers which mouse button is primary, asking
 * a replaceable pointer-mapping source first and the registry store after. That source is
 * file-scope state shared by IsLeftButtonPrimary and SetPointerMappingSource. The flag pair keys
 * its value by the full path from ExecutablePath.
 */
#include "QVRegfn.h"

#include "RegistryStore.h"
#include "X11fn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString MouseKey = QStringLiteral("Control Panel\\Mouse");
const QString LayersKey =
    QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers");
const QString DisableDWMFlag = QStringLiteral("DISABLEDWM");

// The X display's mapping is the default; SetPointerMappingSource replaces it, and a null source
// restores it.
TQVRegfn::TPointerMappingSource PointerMapping = &TX11fn::PointerLeftIsPrimary;

QString WithSlash(const QString& AFolder)
{
    // An empty location stays empty instead of becoming "/"; "/home/u/Desktop" becomes
    // "/home/u/Desktop/".
    if (AFolder.isEmpty() || AFolder.endsWith(u'/'))
        return AFolder;
    return AFolder + u'/';
}

QString ExecutablePath()
{
    // Without an application object, the process's /proc link is read; it gives an empty path when
    // it cannot be resolved.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

} // namespace

QString TQVRegfn::AppDataPath()
{
    return SpecialFolderPath(CSIDL_APPDATA);
}

QString TQVRegfn::SpecialFolderPath(int AFolderId)
{
    switch (AFolderId) {
    case CSIDL_APPDATA:
    // Both ids share one directory; an unset variable reads as empty, which is not absolute, so
    // ~/.local/share is used.
    case CSIDL_LOCAL_APPDATA: {
        const QString Data = qEnvironmentVariable("XDG_DATA_HOME");
        // The base-directory rules ignore a relative path.
        return WithSlash(QDir::isAbsolutePath(Data) ? Data
                                                    : QDir::homePath() + QStringLiteral("/.local/share"));
    }
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return WithSlash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    case CSIDL_PERSONAL:
        return WithSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    case CSIDL_MYPICTURES:
        return WithSlash(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    default:
        return QString();
    }
}

bool TQVRegfn::IsLeftButtonPrimary()
{
    bool LeftIsPrimary = true;
    // The source answers only when it returns true; otherwise the registry decides.
    if (PointerMapping(LeftIsPrimary))
        return LeftIsPrimary;
    TRegistryStore Registry;
    // A missing mouse key counts as buttons not swapped.
    if (!Registry.OpenKeyReadOnly(MouseKey))
        return true;
    return Registry.ReadString(QStringLiteral("SwapMouseButtons")) == QLatin1String("0");
}

void TQVRegfn::SetPointerMappingSource(TPointerMappingSource ASource)
{
    PointerMapping = ASource ? ASource : &TX11fn::PointerLeftIsPrimary;
}

bool TQVRegfn::IsDisableDWM()
{
    const QString Executable = ExecutablePath();
    TRegistryStore Registry;
    // Without a path there is no value name to look up, so the flag counts as unset.
    if (Executable.isEmpty() || !Registry.OpenKey(LayersKey, true))
        return false;
    return Registry.ReadString(Executable) == DisableDWMFlag;
}

bool TQVRegfn::SetDisableDWM()
{
    const QString Executable = ExecutablePath();
    TRegistryStore Registry;
    // Each step runs only after the one before it succeeded.
    return !Executable.isEmpty() && Registry.OpenKey(LayersKey, true) &&
           Registry.WriteString(Executable, DisableDWMFlag);
}
