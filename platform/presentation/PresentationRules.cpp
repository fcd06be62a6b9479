#include "PresentationRules.h"

#include "X11fn.h"

#include <QFileInfo>
#include <QSet>

namespace {

QSet<quint32>& FittedShows()
{
    static QSet<quint32> Windows;
    return Windows;
}

bool ClassMatches(const TPresentationWindowRule& ARule, const QString& AClass)
{
    const QString RuleClass = QString::fromLatin1(ARule.Class);
    switch (ARule.Match) {
    case pcmEquals:
        return AClass == RuleClass;
    case pcmNotPrefix:
        return !AClass.isEmpty() && !AClass.startsWith(RuleClass);
    }
    return false;
}

bool ExeMatches(const TPresentationWindowRule& ARule, const QString& AExePath)
{
    return !AExePath.isEmpty() && QFileInfo(AExePath).fileName() == QLatin1String(ARule.ExeName);
}

} // namespace

TPresentationWindowKind ClassifyPresentationWindow(const TPresentationWindowFacts& AFacts)
{
    for (const TPresentationWindowRule& Rule : PresentationWindowRules) {
        if (ExeMatches(Rule, AFacts.ExePath) && ClassMatches(Rule, AFacts.WMClass) &&
            (!Rule.FullScreen || AFacts.FullScreen))
            return Rule.Kind;
    }
    return pwkNone;
}

bool IsPresentationExecutable(const QString& AExePath)
{
    for (const TPresentationWindowRule& Rule : PresentationWindowRules) {
        if (ExeMatches(Rule, AExePath))
            return true;
    }
    return false;
}

void SetFittedShowWindow(quint32 AWindow, bool AFitted)
{
    if (AFitted)
        FittedShows().insert(AWindow);
    else
        FittedShows().remove(AWindow);
}

TPresentationWindowFacts PresentationWindowFacts(quint32 AWindow)
{
    TPresentationWindowFacts Facts;
    if (AWindow == 0)
        return Facts;
    Facts.WMClass = TX11fn::WindowClassName(AWindow);
    Facts.ExePath = TX11fn::WindowExePath(AWindow);
    Facts.FullScreen =
        TX11fn::HasWmState(AWindow, "_NET_WM_STATE_FULLSCREEN") || FittedShows().contains(AWindow);
    return Facts;
}

TPresentationWindowKind ClassifyPresentationWindow(quint32 AWindow)
{
    return ClassifyPresentationWindow(PresentationWindowFacts(AWindow));
}
