#pragma once

#include "PPT.h"
#include "Presentation.h"

#include <QSet>
#include <QStringList>

#include <memory>

// A presentation program played by a script: tests set its state and read the calls it was given.
// The calls to the program itself are logged in order as "Name" or "Name Argument" (pointers as arrow,
// pen, eraser; colours in hex), whether or not they succeed; the questions about windows are not.
class TScriptedPresentation : public IPresentation {
public:
    bool Installed = true;
    bool Running = true;
    bool ShowRunning = true;
    bool DocumentReady = true;
    bool ShowWindowShown = true;
    // Whether the running show has drawn its slide; a start that brings the show up draws it.
    bool ShowDrawn = true;
    // How many of the next starts are handed over but never bring the show up.
    int LostStarts = 0;
    // Every call fails, as with a program that does not answer.
    bool Failing = false;
    TPresentationShow Show;
    int SlideCount = 3;
    QStringList Calls;
    // The program's show windows and its editor windows.
    QSet<quint32> SlideShows;
    QSet<quint32> Documents;
    QSet<quint32> Fitted;

    bool IsInstalled() override
    {
        Calls << "IsInstalled";
        return !Failing && Installed;
    }
    bool IsRunning() override
    {
        Calls << "IsRunning";
        return !Failing && Running;
    }
    bool BringToFront() override
    {
        Calls << "BringToFront";
        return Launch();
    }
    bool Open(const QString& AFileName) override
    {
        Calls << "Open " + AFileName;
        return Launch();
    }
    bool IsDocumentReady() override
    {
        Calls << "IsDocumentReady";
        return !Failing && Running && DocumentReady;
    }
    bool StartShow() override
    {
        Calls << "StartShow";
        // A running show is left as it is.
        return InShow() || BringUp();
    }
    bool RestartShow() override
    {
        Calls << "RestartShow";
        return BringUp();
    }
    bool GetShow(TPresentationShow& AShow) override
    {
        Calls << "GetShow";
        if (!InShow())
            return false;
        AShow = Show;
        return true;
    }
    bool IsShowWindowShown() override
    {
        Calls << "IsShowWindowShown";
        return InShow() && ShowWindowShown;
    }
    bool IsShowDrawn() override
    {
        Calls << "IsShowDrawn";
        return InShow() && ShowDrawn;
    }
    bool SetPointer(TPresentationPointer APointer) override
    {
        static const char* const Names[] = {"arrow", "pen", "eraser"};
        Calls << QStringLiteral("SetPointer %1").arg(Names[APointer]);
        if (!InShow())
            return false;
        Show.Pointer = APointer;
        return true;
    }
    bool SetPenColor(quint32 ARGB) override
    {
        Calls << QStringLiteral("SetPenColor %1").arg(ARGB, 6, 16, QLatin1Char('0'));
        if (!InShow())
            return false;
        Show.PenColor = ARGB & 0xFFFFFF;
        return true;
    }
    bool GotoFirst() override { return Goto("GotoFirst", 0); }
    bool NextEffect() override { return Goto("NextEffect", qMin(Show.SlideIndex + 1, SlideCount - 1)); }
    bool PreviousEffect() override { return Goto("PreviousEffect", qMax(Show.SlideIndex - 1, 0)); }
    TPresentationWindowKind WindowKind(quint32 AWindow) override
    {
        return SlideShows.contains(AWindow) ? pwkShow : Documents.contains(AWindow) ? pwkEditor : pwkNone;
    }
    // Its windows are known by their ids alone.
    TPresentationWindowKind WindowKindOf(quint32 AWindow, const TPresentationWindowFacts&) override
    {
        return WindowKind(AWindow);
    }
    bool IsProgramWindow(quint32 AWindow) override { return WindowKind(AWindow) != pwkNone; }
    void SetShowWindowFitted(quint32 AWindow, bool AFitted) override
    {
        if (AFitted)
            Fitted.insert(AWindow);
        else
            Fitted.remove(AWindow);
    }

private:
    bool InShow() const { return !Failing && Running && ShowRunning; }
    bool BringUp()
    {
        if (Failing || !Running)
            return false;
        if (LostStarts > 0) {
            --LostStarts;
            return true;
        }
        ShowRunning = true;
        ShowDrawn = true;
        Show.SlideIndex = 0;
        return true;
    }
    bool Launch()
    {
        if (Failing || !Installed)
            return false;
        Running = true;
        return true;
    }
    bool Goto(const char* ACall, int ASlide)
    {
        Calls << ACall;
        if (!InShow())
            return false;
        Show.SlideIndex = ASlide;
        return true;
    }
};

// Puts a scripted presentation program (a TScriptedPresentation or one made from it) behind TPPTInfo for
// the life of the test; there is none after it.
template <typename TScript> class TScriptedPPTOf {
public:
    TScriptedPPTOf()
    {
        auto Owned = std::make_unique<TScript>();
        Script = Owned.get();
        FEarlier = TPPTInfo::SetPresentation(std::move(Owned));
    }
    // The one it stood in for comes back, so that scripted programs nest.
    ~TScriptedPPTOf() { TPPTInfo::SetPresentation(std::move(FEarlier)); }
    TScriptedPPTOf(const TScriptedPPTOf&) = delete;
    TScriptedPPTOf& operator=(const TScriptedPPTOf&) = delete;

    TScript* operator->() const { return Script; }

    TScript* Script;

private:
    std::unique_ptr<IPresentation> FEarlier;
};

using TScriptedPPT = TScriptedPPTOf<TScriptedPresentation>;
