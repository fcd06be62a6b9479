#pragma once

#include <QString>
#include <QtGlobal>

struct TPresentationWindowFacts;

// What a top-level window is to the presentation program.
enum TPresentationWindowKind : quint8 { pwkNone, pwkEditor, pwkShow };

// The running show's pointer.
enum TPresentationPointer : quint8 { ppArrow, ppPen, ppEraser };

// What the running show tells of itself.
struct TPresentationShow {
    TPresentationPointer Pointer = ppArrow;
    quint32 PenColor = 0; // 0x00RRGGBB
    int SlideIndex = -1;  // from 0
};

// The presentation program as the slide-show control needs it, one implementation for each program that
// can be driven. No call waits for the program: commands are handed over and carried out later, in turn;
// they answer false when they cannot be handed over (the program missing or not answering). What is read
// of the show is what the program last told. Its windows are told apart by the program's own rules.
class IPresentation {
public:
    virtual ~IPresentation() = default;

    // Without starting it.
    virtual bool IsInstalled() = 0;
    // Holding a presentation window (an editor or a show).
    virtual bool IsRunning() = 0;
    // Shows the program in front, starting it with an empty presentation when it holds none.
    virtual bool BringToFront() = 0;
    // Opens a presentation read-only, starting the program when it does not run; does not wait for it.
    virtual bool Open(const QString& AFileName) = 0;
    // The presentation in front is loaded and shown in its window, so that its show can start; as last told.
    virtual bool IsDocumentReady() = 0;
    // Starts the show of the presentation in front from its first slide; a show that runs already (the
    // user's own, started a moment before) is left as it is.
    virtual bool StartShow() = 0;
    // The running show ends and starts again from its first slide.
    virtual bool RestartShow() = 0;
    // False without a running show, as last told.
    virtual bool GetShow(TPresentationShow& AShow) = 0;
    // The running show has drawn what it shows: nothing it should have drawn by now was still waiting, as
    // last told. Asking lets the program catch up with what it had left waiting.
    virtual bool IsShowDrawn() = 0;
    // The running show's own window is on the screen.
    virtual bool IsShowWindowShown() = 0;
    virtual bool SetPointer(TPresentationPointer APointer) = 0;
    virtual bool SetPenColor(quint32 ARGB) = 0;
    virtual bool GotoFirst() = 0;
    virtual bool NextEffect() = 0;
    virtual bool PreviousEffect() = 0;

    // pwkNone for any window that is not the program's editor or show, and for 0.
    virtual TPresentationWindowKind WindowKind(quint32 AWindow) = 0;
    // The same, told from the window's facts as read before (on any thread): the display is not asked.
    virtual TPresentationWindowKind WindowKindOf(quint32 AWindow, const TPresentationWindowFacts& AFacts) = 0;
    // The window belongs to a process of the program.
    virtual bool IsProgramWindow(quint32 AWindow) = 0;
    // A show window that this program took out of full screen (to fit it beside a bar of its own) is still
    // a show until it is given back.
    virtual void SetShowWindowFitted(quint32 AWindow, bool AFitted) = 0;
};
