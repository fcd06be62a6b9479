#include "RingSlot.h"

IRingToolWindow* TRingSlot::Existing()
{
    if (Window && !Window->Exists())
        Window.reset();
    return Window.get();
}

bool TRingSlot::Finds(quint32 AWindow, const TPresentationWindowFacts& AFacts)
{
    if (Find)
        return Find(AWindow, AFacts);
    const IRingToolWindow* Made = Existing();
    return Made && Made->WindowId() == AWindow;
}

bool TRingSlot::Serves(quint32 AWindow) const
{
    if (IsOwnBar)
        return IsOwnBar(AWindow);
    return Window && Window->Exists() && Window->IsToolBar(AWindow);
}

IRingToolTarget* TRingSlot::ToolTarget()
{
    return ToolBar ? ToolBar() : Existing();
}
