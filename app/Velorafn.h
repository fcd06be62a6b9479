#pragma once

#include <QByteArray>
#include <QStandardPaths>
#include <QString>

class QWidget;

// The application's helpers that depend on its names: its data folder, its web picture library, its
// setup program and the text form of the web-service parameters.
class TVelorafn {
public:
    TVelorafn() = delete;

    // Shows the window when hidden, restores it when minimised, then makes it the active window.
    static void BringToFront(QWidget* AForm);
    // Starts a downloaded setup program in its own folder and carries on; the result is not looked at.
    static void RunSetup(const QString& ASetupPath);
    // The per-user data folder + "velora/", made when missing; the path is given in any case.
    static QString GetAppDataPath();
    // Where the file dialog named ADialog starts: the folder of the file last chosen in it (kept across runs
    // as the system's dialogs keep it), else the user's folder ALocation, else the home folder.
    static QString GetDialogFolder(const QString& ADialog, QStandardPaths::StandardLocation ALocation);
    static void SetDialogFolder(const QString& ADialog, const QString& AChosenFile);
    // "major.minor.release.build" of the file's version block; 0.0.0.0 without one.
    static QString GetFileVersionText(const QString& AFileName);
    // Whether the path lies in the web picture library, found anywhere in it without regard to case.
    static bool IsWebPicture(const QString& AFileName);
    // UTF-8, every byte but A-Z, a-z, 0-9, '-', '_', '.' and '~' as %XX: a query value that cannot end
    // the value or add a parameter.
    static QByteArray UrlEncodeUtf8(QStringView AText);
    // Without the characters up to the space (codes below 33) at both ends.
    static QString Trim(const QString& AText);
    // AFormat with its first "%s" replaced by AText, once: the text is never read as a format.
    static QString FormatText(const QString& AFormat, const QString& AText);
};
