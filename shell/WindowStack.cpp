/*
 * Keeps window handles, most recent last, each at most once. Pushing moves a handle to the top and
 * drops closed windows.
 */
#include "WindowStack.h"

quint32 TWindowStack::Peek() const
{
    return FItems.isEmpty() ? 0 : FItems.last();
}

quint32 TWindowStack::Pop()
{
    return FItems.isEmpty() ? 0 : FItems.takeLast();
}

void TWindowStack::Push(quint32 AHandle)
{
    if (Peek() == AHandle)
        return;
    FItems.removeIf([&](quint32 AItem) { return AItem == AHandle || (FIsWindow && !FIsWindow(AItem)); });
    FItems.append(AHandle);
}
