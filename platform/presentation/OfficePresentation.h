#pragma once

#include "Presentation.h"
#include "PresentationRules.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TOfficeHelperClient;

// LibreOffice Impress as the presentation program, driven through the office helper (velora-office).
// Nothing here waits for the office: commands are handed to the helper's client, which carries them out
// in turn, and what the show is comes from the helper's last answer (every answer tells it).
// The office listens for the helper on a named pipe of the user's: the program passes the accept argument
// when it starts the office itself, and it writes the same setting into the user's office profile while
// the office is not running, so that an office the user starts later listens too.
class TOfficePresentation : public IPresentation {
public:
    // An empty helper path means "velora-office" beside the program.
    explicit TOfficePresentation(QString AHelperPath = {}, QString APipeName = QStringLiteral("velora"));
    ~TOfficePresentation() override;

    bool IsInstalled() override;
    bool IsRunning() override;
    bool BringToFront() override;
    bool Open(const QString& AFileName) override;
    bool IsDocumentReady() override;
    bool StartShow() override;
    bool RestartShow() override;
    bool GetShow(TPresentationShow& AShow) override;
    bool IsShowDrawn() override;
    bool IsShowWindowShown() override;
    bool SetPointer(TPresentationPointer APointer) override;
    bool SetPenColor(quint32 ARGB) override;
    bool GotoFirst() override;
    bool NextEffect() override;
    bool PreviousEffect() override;
    TPresentationWindowKind WindowKind(quint32 AWindow) override { return FWindows.Kind(AWindow); }
    TPresentationWindowKind WindowKindOf(quint32 AWindow, const TPresentationWindowFacts& AFacts) override
    {
        return FWindows.KindOf(AWindow, AFacts);
    }
    bool IsProgramWindow(quint32 AWindow) override { return FWindows.IsProgramWindow(AWindow); }
    void SetShowWindowFitted(quint32 AWindow, bool AFitted) override { FWindows.SetFitted(AWindow, AFitted); }

    // The editor's class is the same under every toolkit plug-in; the show window's class changes with the
    // plug-in ("Soffice", "LibreOffice 7.4", "soffice.bin"), but it is never one of the office's own
    // application classes and the show always asks for full screen.
    static constexpr TPresentationWindowRule WindowRules[] = {
        {pwkEditor, "soffice.bin", "libreoffice-impress", pcmEquals, false},
        {pwkShow, "soffice.bin", "libreoffice-", pcmNotPrefix, true},
    };

    // The time-out of every request; the show's start waits for the office to build its window and draw
    // the first slide, which a slow machine may not do in time (the show then still comes up, reported as
    // not started).
    void SetTimeout(int ATimeout) { FTimeout = ATimeout; }
    TOfficeHelperClient& Helper();
    // "pipe,name=...;urp;StarOffice.ComponentContext": the accept argument and the profile's setting.
    QString Connection() const;

    // The installed office's program folder (soffice.bin and the slide-show library); empty when none.
    static QString ProgramFolder();
    // The office processes of this user that use this user's office profile (an office with a profile of
    // its own, as a test or another session starts, is not the one this program drives).
    static QList<qint64> OfficeProcesses();
    // The profile folder of an office process: its -env:UserInstallation, else the one its environment
    // makes; empty when the process cannot be read.
    static QString ProcessProfileFolder(qint64 APid);
    static QString ProfileFolder();
    // The user's office settings file (registrymodifications.xcu).
    static QString ProfileSettingsFile();
    // Adds the connection setting to an existing profile that lacks one; only while no office runs,
    // because the office rewrites the file when it ends. True when the profile has the setting.
    bool EnsureProfileListens();
    // Adds the setting to the text of a settings file; false when it has one already (the user's own is
    // kept) or is no settings file.
    static bool AddConnectionSetting(QByteArray& ASettings, const QString& AConnection);

private:
    QString FHelperPath;
    QString FPipeName;
    int FTimeout = 3000;
    std::unique_ptr<TOfficeHelperClient> FHelper;
    TPresentationShow FShow;
    bool FHasShow = false;
    bool FStateAsked = false;
    bool FShowDrawn = false;
    bool FDrawnAsked = false;
    bool FDocumentReady = false;
    bool FDocumentAsked = false;
    TPresentationWindows FWindows{WindowRules};

    using TAnswerFn = std::function<void(const QJsonObject&)>;

    // A command with the request time-out, or ATimeout when given.
    bool Command(QJsonObject ARequest, int ATimeout = 0);
    // A question whose answer comes later (to AOnAnswer, then to the show's state); one at a time for each
    // flag.
    void Ask(const QString& ACommand, bool& AAsked, TAnswerFn AOnAnswer = {});
    void TakeState(const QJsonObject& AAnswer);
    // The presentation window (the show before the editor) of an office of this profile; 0 without one.
    quint32 PresentationWindow() const;
    bool StartOffice(const QStringList& AArguments);
};
