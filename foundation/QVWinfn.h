#pragma once

#include "X11fn.h"

#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QObject;

// Window and shell helpers. Window handles are X11 window ids; 0 is "no window".
class TQVWinfn {
public:
    using TWndMethod = TX11MessageHub::THandler;

    // The shell's results: greater than 32 is success.
    enum : int {
        seSuccess = 42,
        seFileNotFound = 2,
        sePathNotFound = 3,
        seAccessDenied = 5,
        seNoAssociation = 31,
    };
    // MessageBox flags and results, with their platform values.
    enum : quint32 {
        mbOk = 0x0,
        mbOkCancel = 0x1,
        mbAbortRetryIgnore = 0x2,
        mbYesNoCancel = 0x3,
        mbYesNo = 0x4,
        mbRetryCancel = 0x5,
        mbCancelTryContinue = 0x6,
        mbIconError = 0x10,
        mbIconQuestion = 0x20,
        mbIconWarning = 0x30,
        mbIconInformation = 0x40,
        mbDefButton2 = 0x100,
        mbDefButton3 = 0x200,
        mbTopMost = 0x40000,
    };
    enum : int {
        idOk = 1,
        idCancel = 2,
        idAbort = 3,
        idRetry = 4,
        idIgnore = 5,
        idYes = 6,
        idNo = 7,
        idTryAgain = 10,
        idContinue = 11,
    };

    TQVWinfn() = delete;

    // A window that is not shown yet and asks for neither the focus nor a frame stays above every other
    // window, full-screen ones included (TX11TopMost); any other gets the window manager's "above" state.
    static void SetTopMost(quint32 AWnd, bool ATopMost);

    // The text form splits AParameters into arguments (QProcess::splitCommand); neither uses a shell.
    static int ShellExecute(quint32 AWindow, const QString& AVerb, const QString& AFileName,
                            const QString& AParameters, const QString& AFolder, int AShowCmd);
    static int ShellExecute(quint32 AWindow, const QString& AVerb, const QString& AFileName,
                            const QStringList& AArguments, const QString& AFolder, int AShowCmd);
    static int ShellOpen(const QString& AFileName);
    // As ShellOpen, which gives the failures known at once. When the desktop's opener ends later with a
    // failure (nothing opened the file or link), AOnFailed runs from the event loop unless AContext is gone
    // by then; nothing waits for the opener meanwhile.
    static int ShellOpen(const QString& AFileName, QObject* AContext, std::function<void()> AOnFailed);
    // http and https links only.
    static int OpenURL(const QString& AURL);

    // 0 when the flags name no known button set or no widget application runs.
    static int MessageBox(quint32 AWindow, const QString& AText, const QString& ACaption, quint32 AFlags);
    static int ShowInfo(quint32 AWindow, const QString& AText, const QString& ACaption);
    static bool Confirm(quint32 AWindow, const QString& AText, const QString& ACaption);

    // A hidden message window whose posted messages (TX11fn::PostMessage) reach AMethod.
    static quint32 CreateUtilWindow(quint32 AParent, const QString& AClassName, TWndMethod AMethod);
    static void DestroyUtilWindow(quint32 AWnd);
    static void RegisterTouchWindow(quint32 AWnd);

    // With a trailing '/'; empty when the folder does not exist.
    static QString DesktopPath();
    // The user's folder of the kind (the XDG user folders) with a trailing '/'; empty when it does not exist
    // or is the home folder itself, which is how xdg-user-dirs marks a folder the user does without.
    static QString UserFolderPath(QStandardPaths::StandardLocation ALocation);
    static QString GetWindowClassName(quint32 AWnd);
    static QString WindowExeName(quint32 AWnd);

    // Starts the running executable again with the same arguments in the same working folder;
    // false when it could not be started, so the caller can carry on.
    static bool RestartApp();
    // Whether this process was started by RestartApp.
    static bool WasRestarted();
};
