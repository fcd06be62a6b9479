/*
 * Helpers tied to the application: bringing a window forward, starting a setup quietly, the data
 * folder, file-dialog folders remembered under a registry key, file version text, and the string
 * helpers used to build service requests.
 */
#include "Velorafn.h"

#include "QVPEVersion.h"
#include "QVRegfn.h"
#include "QVSystem.h"
#include "QVWinfn.h"
#include "RegistryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>

namespace {

const QString DialogsKey = QStringLiteral("Software\\velora\\Dialogs");

} // namespace

void TVelorafn::BringToFront(QWidget* AForm)
{
    // The window is shown before it is restored. Only the minimised flag is cleared, so a
    // maximised or full-screen state survives.
    if (!AForm->isVisible())
        AForm->show();
    if (AForm->isMinimized())
        AForm->setWindowState(AForm->windowState() & ~Qt::WindowMinimized);
    AForm->raise();
    AForm->activateWindow();
}

void TVelorafn::RunSetup(const QString& ASetupPath)
{
    // The setup's own quiet switches, each its own argument; no shell sees them.
    const QStringList Arguments = {QStringLiteral("setup.exe"), QStringLiteral("/sp-"),
                                   QStringLiteral("/silent"), QStringLiteral("/norestart")};
    // Keeps everything up to and including the last '/': "/a/b/setup.exe" gives "/a/b/", and a
    // path with no slash gives an empty folder.
    const QString Folder = ASetupPath.left(ASetupPath.lastIndexOf(u'/') + 1);
    TQVWinfn::ShellExecute(0, QString(), ASetupPath, Arguments, Folder, 5);
}

QString TVelorafn::GetAppDataPath()
{
    const QString Path = TQVRegfn::AppDataPath() + QStringLiteral("velora/");
    QDir().mkpath(Path);
    return Path;
}

QString TVelorafn::GetDialogFolder(const QString& ADialog, QStandardPaths::StandardLocation ALocation)
{
    TRegistryStore Store;
    if (Store.OpenKeyReadOnly(DialogsKey)) {
        const QString Last = Store.ReadString(ADialog);
        // The remembered folder is used only if it still exists as a directory; otherwise the
        // user's standard folder is tried.
        if (!Last.isEmpty() && QFileInfo(Last).isDir())
            return Last;
    }
    const QString Folder = TQVWinfn::UserFolderPath(ALocation);
    return Folder.isEmpty() ? QDir::homePath() : QDir::cleanPath(Folder);
}

void TVelorafn::SetDialogFolder(const QString& ADialog, const QString& AChosenFile)
{
    TRegistryStore Store;
    // Opens the key with creation allowed and stores the chosen file's folder, not the file
    // itself.
    if (Store.OpenKey(DialogsKey, true))
        Store.WriteString(ADialog, QFileInfo(AChosenFile).absolutePath());
}

QString TVelorafn::GetFileVersionText(const QString& AFileName)
{
    const TQVPEVersion Version(AFileName);
    return QString::asprintf("%d.%d.%d.%d", Version.Major(), Version.Minor(), Version.Release(),
                             Version.Build());
}

bool TVelorafn::IsWebPicture(const QString& AFileName)
{
    const QString Library = GetAppDataPath() + QStringLiteral("WebPicLib/");
    // Both strings are lower-cased, so a match anywhere in the path counts, in any letter case.
    return AFileName.toLower().contains(Library.toLower());
}

QByteArray TVelorafn::UrlEncodeUtf8(QStringView AText)
{
    static const char Hex[] = "0123456789ABCDEF";
    const QByteArray Bytes = WideToUtf8(AText);
    QByteArray Result;
    Result.reserve(Bytes.size() * 3);
    // Works on UTF-8 bytes: "a b" gives "a%20b", and "é" (bytes C3 A9) gives "%C3%A9". Because '&'
    // and '=' are encoded, a value cannot end its parameter.
    for (const char Char : Bytes) {
        const uchar Byte = uchar(Char);
        if ((Byte >= 'A' && Byte <= 'Z') || (Byte >= 'a' && Byte <= 'z') || (Byte >= '0' && Byte <= '9') ||
            Byte == '-' || Byte == '_' || Byte == '.' || Byte == '~') {
            Result.append(Char);
        } else {
            Result.append('%');
            Result.append(Hex[Byte >> 4]);
            Result.append(Hex[Byte & 15]);
        }
    }
    return Result;
}

QString TVelorafn::FormatText(const QString& AFormat, const QString& AText)
{
    QString Result = AFormat;
    // Only the first "%s" is replaced: "%s of %s" with "x" gives "x of %s".
    const qsizetype At = Result.indexOf(QLatin1String("%s"));
    return At < 0 ? Result : Result.replace(At, 2, AText);
}

QString TVelorafn::Trim(const QString& AText)
{
    qsizetype First = 0, Last = AText.size();
    // Every code unit up to and including the space counts as blank, control characters included,
    // so "\t a \n" gives "a".
    while (First < Last && AText[First].unicode() <= u' ')
        ++First;
    while (Last > First && AText[Last - 1].unicode() <= u' ')
        --Last;
    return AText.mid(First, Last - First);
}
