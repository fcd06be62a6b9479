#pragma once

#include <QString>
#include <QtGlobal>

// The running show's pointer.
enum TPresentationPointer : quint8 { ppArrow, ppPen, ppEraser };

// What the running show tells of itself.
struct TPresentationShow {
    TPresentationPointer Pointer = ppArrow;
    quint32 PenColor = 0; // 0x00RRGGBB
    int SlideIndex = -1;  // from 0
};

// The presentation program as the slide-show control needs it. Every call answers false (or does
// nothing) when the program is missing, not running, has no show or does not answer in time; none of them
// blocks the caller for longer than a short time-out.
class IPresentation {
public:
    virtual ~IPresentation() = default;

    // Without starting it.
    virtual bool IsInstalled() = 0;
    // Running and reachable.
    virtual bool IsRunning() = 0;
    // Shows the program in front, starting it when it does not run.
    virtual bool BringToFront() = 0;
    // Opens a presentation read-only, starting the program when it does not run; does not wait for it.
    virtual bool Open(const QString& AFileName) = 0;
    // Starts the show of the presentation in front.
    virtual bool StartShow() = 0;
    // False without a running show.
    virtual bool GetShow(TPresentationShow& AShow) = 0;
    virtual bool SetPointer(TPresentationPointer APointer) = 0;
    virtual bool SetPenColor(quint32 ARGB) = 0;
    virtual bool GotoFirst() = 0;
    virtual bool NextEffect() = 0;
    virtual bool PreviousEffect() = 0;
};
