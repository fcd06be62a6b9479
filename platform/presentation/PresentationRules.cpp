/*
 * Decides what a top-level window is to a presentation program. Its X11 facts (class, owning
 * executable and full-screen state) are tried against the program's rules in order, and the first
 * match gives the kind. TPresentationWindows also keeps a set of fitted windows that count as full
 * screen.
 */
#include "PresentationRules.h"

#include "X11fn.h"

#include <QFileInfo>

namespace {

bool ClassMatches(const TPresentationWindowRule& ARule, const QString& AClass)
{
    const QString RuleClass = QString::fromLatin1(ARule.Class);
    switch (ARule.Match) {
    case pcmEquals:
        return AClass == RuleClass;
    case pcmNotPrefix:
        // An empty class never matches, so a window whose class could not be read is not taken for
        // a show.
        return !AClass.isEmpty() && !AClass.startsWith(RuleClass);
    }
    return false;
}

bool ExeMatches(const TPresentationWindowRule& ARule, const QString& AExePath)
{
    // Only the file name is compared, so any install folder matches, and an empty (unknown) path
    // never does.
    return !AExePath.isEmpty() && QFileInfo(AExePath).fileName() == QLatin1String(ARule.ExeName);
}

} // namespace

TPresentationWindowKind ClassifyPresentationWindow(TPresentationWindowRules ARules,
                                                   const TPresentationWindowFacts& AFacts)
{
    for (const TPresentationWindowRule& Rule : ARules) {
        // A rule without FullScreen accepts either state. For example, a window of class "Soffice"
        // that is neither full screen nor fitted gives pwkNone under the office rules.
        if (ExeMatches(Rule, AFacts.ExePath) && ClassMatches(Rule, AFacts.WMClass) &&
            (!Rule.FullScreen || AFacts.FullScreen))
            return Rule.Kind;
    }
    return pwkNone;
}

bool IsPresentationExecutable(TPresentationWindowRules ARules, const QString& AExePath)
{
    for (const TPresentationWindowRule& Rule : ARules) {
        if (ExeMatches(Rule, AExePath))
            return true;
    }
    return false;
}

TPresentationWindowFacts PresentationWindowFacts(quint32 AWindow)
{
    TPresentationWindowFacts Facts;
    // Window 0 gets empty facts, which no rule can match.
    if (AWindow == 0)
        return Facts;
    Facts.WMClass = TX11fn::WindowClassName(AWindow);
    Facts.ExePath = TX11fn::WindowExePath(AWindow);
    Facts.FullScreen = TX11fn::HasWmState(AWindow, "_NET_WM_STATE_FULLSCREEN");
    return Facts;
}

TPresentationWindowKind TPresentationWindows::Kind(quint32 AWindow) const
{
    return KindOf(AWindow, PresentationWindowFacts(AWindow));
}

TPresentationWindowKind TPresentationWindows::KindOf(quint32 AWindow, TPresentationWindowFacts AFacts) const
{
    // The facts are taken by value, so the fitted flag is added without changing the caller's
    // copy.
    AFacts.FullScreen = AFacts.FullScreen || FFitted.contains(AWindow);
    return ClassifyPresentationWindow(FRules, AFacts);
}

bool TPresentationWindows::IsProgramWindow(quint32 AWindow) const
{
    return AWindow != 0 && IsPresentationExecutable(FRules, TX11fn::WindowExePath(AWindow));
}

void TPresentationWindows::SetFitted(quint32 AWindow, bool AFitted)
{
    if (AFitted)
        FFitted.insert(AWindow);
    else
        FFitted.remove(AWindow);
}
