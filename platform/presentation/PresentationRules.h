#pragma once

#include <QString>
#include <QtGlobal>

// What a top-level window of the presentation program is.
enum TPresentationWindowKind : quint8 { pwkNone, pwkEditor, pwkShow };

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

// The editor's class is the same under every toolkit plug-in; the show window's class changes with the
// plug-in ("Soffice", "LibreOffice 7.4", "soffice.bin"), but it is never one of the office's own
// application classes and the show always asks for full screen.
inline constexpr TPresentationWindowRule PresentationWindowRules[] = {
    {pwkEditor, "soffice.bin", "libreoffice-impress", pcmEquals, false},
    {pwkShow, "soffice.bin", "libreoffice-", pcmNotPrefix, true},
};

// The first rule that matches decides; pwkNone when none does.
TPresentationWindowKind ClassifyPresentationWindow(const TPresentationWindowFacts& AFacts);
// Whether the executable is the presentation program's process (its file name).
bool IsPresentationExecutable(const QString& AExePath);

// A show window that the program itself took out of full screen (to fit it beside a bar of its own) is
// still a show until it is given back.
void SetFittedShowWindow(quint32 AWindow, bool AFitted);

// The facts of a top-level X11 window: WM_CLASS, _NET_WM_PID with /proc/PID/exe, _NET_WM_STATE (a fitted
// show counts as full screen).
TPresentationWindowFacts PresentationWindowFacts(quint32 AWindow);
TPresentationWindowKind ClassifyPresentationWindow(quint32 AWindow);
