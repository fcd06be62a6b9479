#pragma once

#include "RingTargets.h"
#include "VeloraAppObj.h"

#include <functional>
#include <memory>

// One kind of target in the ring's list: the kind, and how the ring finds and makes its window. The board
// and the camera are windows the ring makes (Make) and knows by their ids; a presentation's windows belong
// to its program and are recognised (Find), with the ring's slide-show bars beside them.
struct TRingSlot {
    TTargetKind Kind = tkNone;
    // Makes the window; empty for another program's windows.
    std::function<std::unique_ptr<IRingToolWindow>(QWidget* AOwner)> Make;
    // Recognises another program's window by the facts read of it.
    std::function<bool(quint32 AWindow, const TPresentationWindowFacts& AFacts)> Find;
    // The ring's own windows beside another program's: with one of them in front the target stays.
    std::function<bool(quint32 AWindow)> IsOwnBar;
    // Where the sectors' tool lives beside another program's window; null for none.
    std::function<IRingToolTarget*()> ToolBar;
    // False where the sectors show the tool but leave it as it is.
    bool TakesTool = true;
    // What Make made, while the ring holds it.
    std::unique_ptr<IRingToolWindow> Window;

    // The window made for the kind; one the user closed is dropped here.
    IRingToolWindow* Existing();
    // AWindow, the window in front with those facts, is of the kind.
    bool Finds(quint32 AWindow, const TPresentationWindowFacts& AFacts);
    // AWindow is one of the ring's own windows serving the kind: a tool bar of its window, or a bar.
    bool Serves(quint32 AWindow) const;
    // The target whose tool the sectors show.
    IRingToolTarget* ToolTarget();
};
