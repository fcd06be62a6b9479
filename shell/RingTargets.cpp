#include "RingTargets.h"

#include "X11fn.h"

quint32 TX11RingDesktop::ForegroundWindow()
{
    return TX11fn::ActiveWindow();
}

bool TX11RingDesktop::IsWindow(quint32 AWindow)
{
    return TX11fn::IsWindow(AWindow);
}

bool TX11RingDesktop::IsWindowVisible(quint32 AWindow)
{
    return TX11fn::IsWindowVisible(AWindow) || TX11fn::IsIconic(AWindow);
}

QList<quint32> TX11RingDesktop::TopLevelWindows()
{
    return TX11fn::ClientList();
}

TPresentationWindowFacts TX11RingDesktop::WindowFacts(quint32 AWindow)
{
    return PresentationWindowFacts(AWindow);
}

void TX11RingDesktop::BringWindowToTop(quint32 AWindow)
{
    TX11fn::ActivateWindow(AWindow);
}

void TX11RingDesktop::ToggleDesktop()
{
    TX11fn::SetShowingDesktop(!TX11fn::ShowingDesktop());
}
