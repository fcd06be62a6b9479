#pragma once

#include "BaseNoActivateFrm.h"
#include "QVVclUtils.h"
#include "RingGeometry.h"
#include "RingSlot.h"
#include "RingTargets.h"
#include "RingTracker.h"
#include "VeloraControls.h"
#include "WindowStack.h"

#include <QPainterPath>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QIODevice;
class QMenu;
class QTimer;
class TCallHttpThread;
class TSetupDownload;
class TFFEncoderProxy;
class TSettingsInfo;
struct TProgressInfo;
struct TTerminateInfo;

// Hints of the ring's buttons, by button index.
extern const std::vector<QString> MainButtonHints;

// Button indexes of the sectors that the ring's code names; their order is the sectors' table's.
enum TMainButtonIndex { mbiPPT, mbiBoard, mbiEraser, mbiPen1, mbiPen2, mbiMouse, mbiRecord, mbiVideoCap, mbiDesktop };
// The centre disc's index: it comes after the sectors.
extern const int mbiMainMenu;

// The main menu's items, in the menu's order.
enum TMainMenuItem { mmiSubmitQuestion, mmiQQ, mmiSideBar, mmiViewLog, mmiSettings, mmiAbout, mmiExitApp };

// The ring button: the program's main window, a translucent ring of sectors around a centre disc that
// never takes the focus. The disc opens the main menu and drags the window.
class TMainForm : public TBaseNoActivateForm {
    Q_OBJECT
    Q_PROPERTY(QString ResNewVersionFound MEMBER ResNewVersionFound)
    Q_PROPERTY(QString ResSetupNotVerified MEMBER ResSetupNotVerified)
    Q_PROPERTY(QString ResNeedInstallPowerPoint MEMBER ResNeedInstallPowerPoint)
    Q_PROPERTY(QString ResHintRecording MEMBER ResHintRecording)
    Q_PROPERTY(QString ResConfirmPlayRecordedFile MEMBER ResConfirmPlayRecordedFile)
    Q_PROPERTY(QString ResRecordSavePathInvalid MEMBER ResRecordSavePathInvalid)
    Q_PROPERTY(QString ResRecordCannotStartFmt MEMBER ResRecordCannotStartFmt)
    Q_PROPERTY(QString ResRecordNoPicture MEMBER ResRecordNoPicture)
    Q_PROPERTY(QString ResCannotOpenRecordedFileFmt MEMBER ResCannotOpenRecordedFileFmt)
    Q_PROPERTY(QString ResQuestionResovledFmt MEMBER ResQuestionResovledFmt)
    Q_PROPERTY(QString ResConfirmOpenRecoveredBoard MEMBER ResConfirmOpenRecoveredBoard)
    Q_PROPERTY(QString ResCannotOpenChatLinkFmt MEMBER ResCannotOpenChatLinkFmt)

public:
    explicit TMainForm(QObject* AOwner = nullptr);
    ~TMainForm() override;

    // The folder of the ring's pictures: "Images/Main/" in the program's folder.
    static QString ImagesFolder();

    void BuildRing();
    void PaintButtons();
    void UpdateHotButton(QPoint APoint);
    void DragTo(QPoint ACursor);
    // The centre disc is held and the cursor has moved 2 pixels or more since the press, whether or not
    // the window could follow: the release ends a drag and clicks nothing.
    bool IsDragging() const { return Pressed && Dragged; }
    void ClickButtonAt(QPoint APoint);
    void SettingsApplied(const TSettingsInfo* ASettings);
    void CheckWelcome();
    void ShowMainMenu();
    // The fade-back check that tmCheckUI runs: back to the normal opacity once the cursor is off the ring.
    void tmCheckUITimer();

    // Desktop recording (the Record sector).
    bool LoadFFmpeg();
    void ToggleRecording();
    void StartRecording();
    void StopRecording();
    QString GetAACEncoderName() const;
    // Target tracking: what the ring's sectors act on follows the window in front. Each tick of tmCheckWnd
    // asks the display off the ring's thread and takes the answer when it comes; CheckForegroundWindow
    // asks and takes it at once.
    void tmCheckWndTimer();
    void CheckForegroundWindow();
    void TakeSight(const TRingSight& ASight);
    bool IsOwnWindow(quint32 AWindow) const;
    // The stack's top that the look saw shown, the hidden ones above it dropped.
    quint32 PopVisibleWindow(const TRingSight& ASight);
    void DetectTarget(quint32 AWindow, const TPresentationWindowFacts& AFacts = {});
    void AttachPPTToolBars(quint32 AWindow);
    // Recomputes CheckedButtons from the target and its tool; repaints on change.
    void UpdateButtonStates();

    // The sectors that act on the target.
    void OpenPPT();
    // Makes the PPT sector's open dialog ahead of the first click, which then only shows it.
    void BuildPPTDialog();
    void ShowBoard();
    void ShowVideoCap();
    // The session ends. With ACanAsk the board asks about unsaved changes as the menu's exit does, and
    // false means the user keeps the program running; without, the unsaved board is kept in
    // RecoveredBoardFileName for the next start.
    bool EndSession(bool ACanAsk);
    // At start: offers the board kept at the end of the last session; the file goes either way.
    void OfferRecoveredBoard();
    static QString RecoveredBoardFileName();
    // Hides the board and camera windows and shows the desktop; the next click gives back what it hid.
    void ShowDesktop();
    void SelectPen1();
    void SelectPen2();
    void SelectEraser();
    void SelectMouse();
    void tmCheckAndPlayPPTTimer();
    // The windows and services the sectors act on; the default has none of the windows.
    void SetRingParts(TRingParts AParts);
    const TRingParts& RingParts() const { return FParts; }
    // The board and camera windows while they exist.
    QWidget* BoardWindow();
    QWidget* VideoCapWindow();
    // The slot of a kind of target; null for tkNone.
    TRingSlot* TargetSlot(TTargetKind AKind);

    // Replaces what a sector does.
    void SetButtonAction(int AIndex, std::function<void()> AAction);
    // The welcome dialog: true when the user confirmed it. Without one the check does nothing.
    void SetWelcomeDialog(std::function<bool()> ADialog) { FWelcomeDialog = std::move(ADialog); }
    // The web service's checks at start and the setup they offer (MainFrmUpdate.cpp).
    void CheckQuestion();
    void CheckUpdate();
    void HandleServerReply(bool AAskQuestion, QIODevice* AResponse);
    // Starts a setup that passed its signature check; tests put their own in.
    void SetSetupRunner(std::function<void(const QString&)> ARunner) { FSetupRunner = std::move(ARunner); }
    // The recording state shown by the Record sector.
    void SetRecording(bool AValue);
    void SetCheckedButtons(quint16 AValue);

    // What the ring shows: its opacity, picture and outline, the sectors (mbiMainMenu: the centre disc)
    // with the one under the cursor and the lit ones, and whether it records.
    quint8 Opacity() const { return Alpha; }
    const QImage& BackgroundPicture() const { return Background; }
    const QPainterPath& Outline() const { return OuterRegion; }
    const TMainButtonObject& Sector(int AIndex) const { return Buttons[size_t(AIndex)]; }
    int HotSector() const { return HotIndex; }
    quint16 CheckedSectors() const { return CheckedButtons; }
    bool IsRecording() const { return Recording; }
    // The file of the running recording, or of the last one.
    const QString& RecordingFileName() const { return RecordFileName; }
    QMenu* MainMenu() const { return ppMain; }
    QAction* MenuAction(TMainMenuItem AItem) const;
    // The windows that came in front, the latest on top; never one of the ring's own.
    const TWindowStack& FrontWindows() const { return WindowStack; }
    // The slide-show bar of a side (0 left, 1 right) once it is made.
    IRingSlideShowBar* SlideShowBar(int ASide) const { return PPTToolBars[size_t(ASide)].get(); }

signals:
    // A later start handed over its arguments (they are read and dropped).
    void ParamsReceived(const QStringList& AParams);
    // The hint text changed (shown at the cursor at once).
    void HintChanged(const QString& AHint);
    // The opacity of the tool bars changed, also while the settings dialog previews it: every translucent
    // tool bar connects here and takes it on at once.
    void ToolBarAlphaApplied(quint8 AAlpha);

protected:
    void Create() override;
    void Translate() override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    // Tests reach the timers and the few states they set up through it.
    friend struct TMainFormTestAccess;

    void CreateMenu();
    void LoadButtonImages();
    // The sectors lit by the kind of target in front, its tool (-1 for none; with a pen also the pen's
    // colour) and a running recording.
    static quint16 LitSectors(TTargetKind AKind, int ATool, quint32 APenColor, bool ARecording);
    // Every sector that the target, a tool or the recording may light.
    static quint16 StateSectors();
    void PlaceInWorkArea();
    void WMSecondInstance();
    void acQQExecute();
    void acSideBarExecute();
    void acExitAppExecute();
    void LoadFFmpegWhenPainted();
    void FFEncoderProgress(const TProgressInfo& AInfo);
    void FFEncoderTerminate(const TTerminateInfo& AInfo);
    void FFLoggerLog(int ATaskIndex, int ALogLevel, const QString& ALogMsg);
    QRect MonitorBounds() const;
    void CreateTargetSlots();
    // The window made for the kind while it exists.
    IRingToolWindow* ExistingWindow(TTargetKind AKind);
    // The board and camera windows that exist, in the slots' order.
    QList<IRingToolWindow*> ToolWindows();
    void ShowToolWindow(TRingSlot& ASlot);
    void SelectTool(int ATool, quint32 APenColor);
    void HideToolWindows();
    quint32 FindSlideShow();
    void QuestionCheckComplete(TCallHttpThread* ASender, QIODevice* AResponse);
    void QuestionCheckError(TCallHttpThread* ASender, const QString& AErrorText);
    void UpdateCheckComplete(TCallHttpThread* ASender, QIODevice* AResponse);
    void UpdateCheckError(TCallHttpThread* ASender, const QString& AErrorText);
    void SendCheck(const QString& APath, void (TMainForm::*AOnComplete)(TCallHttpThread*, QIODevice*),
                   void (TMainForm::*AOnError)(TCallHttpThread*, const QString&));
    void DownloadSetup(const QString& ANewVersion, const QString& ADownloadUrl, bool AAsked);
    void DownloadComplete(const QString& ANewVersion, const QString& ADownloadUrl, bool AAsked,
                          const std::shared_ptr<TSetupDownload>& ADownload);
    void SignatureComplete(const QString& ANewVersion, bool AAsked, TSetupDownload& ADownload,
                           QIODevice* AResponse);
    void DownloadError(TCallHttpThread* ASender, const QString& AErrorText);
    void DownloadWorkBegin(TCallHttpThread* ASender, qint32 ACountMax);
    void DownloadWork(TCallHttpThread* ASender, qint32 ACount);
    void DownloadWorkEnd(TCallHttpThread* ASender);
    // Runs the setup on disk when its signature holds and names AVersion.
    void RunSetup(const QString& AVersion);

    quint8 Alpha = 255;
    QImage Background;
    QPainterPath OuterRegion;
    std::vector<TMainButtonObject> Buttons;
    quint8 HotIndex = mbiMouse;
    quint16 CheckedButtons = 0;
    bool Recording = false;
    bool Pressed = false;
    bool Dragged = false;
    QPoint DownCursor;
    QPoint DownFormPos;
    QTimer* tmCheckUI = nullptr;
    QTimer* tmCheckWnd = nullptr;
    // Its tag counts the checks for the opened presentation.
    QTimer* tmCheckAndPlayPPT = nullptr;
    int tmCheckAndPlayPPTTag = 0;
    TWindowStack WindowStack;
    // The windows that the look being taken found closed, which a push drops from the stack.
    QSet<quint32> FClosedWindows;
    std::unique_ptr<TRingTracker> FTracker;
    // The kinds of target in the order the window in front is matched against them; the board's and the
    // camera's slots hold their windows.
    std::vector<TRingSlot> TargetSlots;
    // 0 left, 1 right; once made they live as long as the ring.
    std::array<std::unique_ptr<IRingSlideShowBar>, 2> PPTToolBars;
    QPointer<QWidget> SideBar;
    TQVOpenDialog OpenPPTDialog;
    // With the encoder's logger; its libraries load once the ring is painted (LoadFFmpeg).
    TFFEncoderProxy* FFEncoder = nullptr;
    QString RecordFileName;
    qint32 PauseFlag = 0;
    QMenu* ppMain = nullptr;
    QAction* acSubmitQuestion = nullptr;
    QAction* acQQ = nullptr;
    QAction* acSideBar = nullptr;
    QAction* acViewLog = nullptr;
    QAction* acSettings = nullptr;
    QAction* acAbout = nullptr;
    QAction* acExitApp = nullptr;

    QString ResNewVersionFound;
    QString ResSetupNotVerified;
    QString ResNeedInstallPowerPoint;
    QString ResHintRecording;
    QString ResConfirmPlayRecordedFile;
    QString ResRecordSavePathInvalid;
    QString ResRecordCannotStartFmt;
    QString ResRecordNoPicture;
    QString ResCannotOpenRecordedFileFmt;
    QString ResQuestionResovledFmt;
    QString ResConfirmOpenRecoveredBoard;
    QString ResCannotOpenChatLinkFmt;

    std::vector<std::function<void()>> FActions;
    std::function<bool()> FWelcomeDialog;
    TRingParts FParts;
    std::function<void(const QString&)> FSetupRunner;
    qint32 FDownloadCountMax = 0;
    quint32 FWindowId = 0;
    // The sectors' shapes and the lines between them, from the background's size.
    TRingGeometry FGeometry;
    // The board and camera windows that the Desktop sector hid, for its next click.
    QList<QPointer<QWidget>> FHiddenByDesktop;
};
