#pragma once

#include "Presentation.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <span>

// The facts about a window that its kind is decided on.
struct TPresentationWindowFacts {
    QString WMClass; // the class part of WM_CLASS
    QString ExePath; // the owning process's executable; empty when unknown
    bool FullScreen = false;
};

enum TPresentationClassMatch : quint8 { pcmEquals, pcmNotPrefix };

// One recognition rule: a window whose owning executable has the file name ExeName and whose class
// matches Class in the Match way (and that is full-screen when FullScreen) is of the kind Kind.
struct TPresentationWindowRule {
    TPresentationWindowKind Kind;
    const char* ExeName;
    const char* Class;
    TPresentationClassMatch Match;
    bool FullScreen;
};

// A presentation program's rules, in the order they are tried.
using TPresentationWindowRules = std::span<const TPresentationWindowRule>;

// The first rule that matches decides; pwkNone when none does.
TPresentationWindowKind ClassifyPresentationWindow(TPresentationWindowRules ARules,
                                                   const TPresentationWindowFacts& AFacts);
// Whether the executable is one that the rules name (its file name).
bool IsPresentationExecutable(TPresentationWindowRules ARules, const QString& AExePath);

// The facts of a top-level X11 window: WM_CLASS, _NET_WM_PID with /proc/PID/exe, _NET_WM_STATE.
TPresentationWindowFacts PresentationWindowFacts(quint32 AWindow);

// The top-level windows of one presentation program, told apart by its rules; what an IPresentation
// answers of windows. A fitted show counts as full screen.
class TPresentationWindows {
public:
    explicit TPresentationWindows(TPresentationWindowRules ARules) : FRules(ARules) {}

    TPresentationWindowKind Kind(quint32 AWindow) const;
    // From facts read before.
    TPresentationWindowKind KindOf(quint32 AWindow, TPresentationWindowFacts AFacts) const;
    bool IsProgramWindow(quint32 AWindow) const;
    void SetFitted(quint32 AWindow, bool AFitted);

private:
    TPresentationWindowRules FRules;
    QSet<quint32> FFitted;
};
