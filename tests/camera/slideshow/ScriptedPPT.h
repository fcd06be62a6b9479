#pragma once

#include "PPT.h"
#include "ScriptedPresentation.h"

// Puts a scripted presentation program behind TPPTInfo for the life of the test.
class TScriptedPPT {
public:
    TScriptedPPT()
    {
        auto Owned = std::make_unique<TScriptedPresentation>();
        Script = Owned.get();
        TPPTInfo::SetPresentation(std::move(Owned));
    }
    ~TScriptedPPT() { TPPTInfo::SetPresentation(nullptr); }
    TScriptedPPT(const TScriptedPPT&) = delete;
    TScriptedPPT& operator=(const TScriptedPPT&) = delete;

    TScriptedPresentation* operator->() const { return Script; }

    TScriptedPresentation* Script;
};
