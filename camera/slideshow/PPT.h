#pragma once

#include "GPTypes.h"
#include "Presentation.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <memory>

// The program's whole knowledge of the presentation program: its windows, whether it is installed or
// running, and the running show's pointer, pen colour and pages. Class methods only. Pointer types are
// the published slide-show pointer values; colours cross this boundary as COLORREF values.
class TPPTInfo {
public:
    enum : int { pptNone, pptArrow, pptPen, pptAlwaysHidden, pptAutoArrow, pptEraser };

    TPPTInfo() = delete;

    // 0 without a running show or while the program does not answer, as its last answer says.
    static int GetPointerType();
    static void SetArrowPointer();
    static void SetPenPointer();
    static void SetEraserPointer();
    static TColorRef GetPenColor();
    static void SetPenColor(TColorRef AColor);
    // The show's first slide, next effect and previous effect, sent to the show itself.
    static void SendHomeKey();
    static void SendPageDownKey();
    static void SendPageUpKey();

    // The program's editor window; the windows are told apart by the chosen program's own rules.
    static bool IsPowerPointWindow(quint32 AWindow);
    static bool IsPowerPointProcess(quint32 AWindow);
    static bool IsSlideShowWindow(quint32 AWindow);
    // The window's kind from its facts as read before (on any thread): the display is not asked.
    static TPresentationWindowKind WindowKindOf(quint32 AWindow, const TPresentationWindowFacts& AFacts);
    // A show window taken out of full screen to fit beside the side bar stays a show until given back.
    static void SetSlideShowWindowFitted(quint32 AWindow, bool AFitted);

    // Installed, found without starting it.
    static bool CanCreatePowerPoint();
    static bool IsPowerPointRunning();
    // In front; started when it does not run.
    static bool ShowPowerPoint();
    // Read-only, in the program; it is started with what it needs to be driven from here.
    static bool OpenPresentation(const QString& AFileName);
    static bool StartSlideShow();
    // The show of the presentation just opened, started once it is ready and seen to come up
    // (TSlideShowStarter); returns at once.
    static void PlaySlideShow();
    static bool IsPlayingSlideShow();
    // A show window is in front: one not seen before is seen to come up as if it were played here, also
    // when the user started it.
    static void SlideShowInFront(quint32 AWindow);

    // The presentation program behind these methods, as the program's start chose it (tests put a
    // scripted one in). Until then, and after null, there is none: nothing is installed or recognised.
    // A show being played is left to the one it was asked of. Gives back the one it replaces, so that a
    // caller that puts one in for a while can put the earlier one back.
    static IPresentation& Presentation();
    static std::unique_ptr<IPresentation> SetPresentation(std::unique_ptr<IPresentation> APresentation);
};

class QTimer;

// Plays the show of a presentation that was just opened: starts it once the program says the document is
// loaded and shown, unless the user has started it by then, then sees that it came up (running, at a
// slide, in its own window on the screen, drawn), and starts it again from its first slide when it did
// not, a few times. A show the user started is seen to come up alike. The checks run on a timer; nothing
// waits for the program.
class TSlideShowStarter : public QObject {
public:
    // A check every CheckInterval ms: ReadyChecks of them for the document to become ready, then
    // ComeUpChecks for each show to come up, at most MaxStarts starts.
    static constexpr int CheckInterval = 250;
    static constexpr int ReadyChecks = 240;
    static constexpr int ComeUpChecks = 40;
    static constexpr int MaxStarts = 3;

    explicit TSlideShowStarter(QObject* AParent = nullptr);

    // From the beginning, also while playing.
    void Play();
    // A show that came up without a start of this starter's.
    void Watch();
    void Stop();
    bool IsPlaying() const;
    // What the timer runs.
    void Check();

private:
    enum TPhase { spReady, spComeUp };

    QTimer* FTimer;
    TPhase FPhase = spReady;
    int FChecks = 0;
    int FStarts = 0;
    bool FSeenRunning = false;

    void Start();
    void WatchFromHere();
    void CheckComeUp(IPresentation& APresentation);
};
