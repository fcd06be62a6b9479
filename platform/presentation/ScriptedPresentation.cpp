/*
 * Plays the presentation program for tests from public fields. Each call is logged to Calls first,
 * then answers from Failing, Installed, Running and ShowRunning. Commands change Show as the real
 * program would, and show commands need InShow().
 */
#include "ScriptedPresentation.h"

namespace {

// Indexed by TPresentationPointer, whose order it follows.
const char* const PointerNames[] = {"arrow", "pen", "eraser"};

} // namespace

bool TScriptedPresentation::IsInstalled()
{
    Calls << "IsInstalled";
    return !Failing && Installed;
}

bool TScriptedPresentation::IsRunning()
{
    Calls << "IsRunning";
    return !Failing && Running;
}

bool TScriptedPresentation::BringToFront()
{
    Calls << "BringToFront";
    // Needs only an installed, answering program, and leaves it running.
    if (Failing || !Installed)
        return false;
    Running = true;
    return true;
}

bool TScriptedPresentation::Open(const QString& AFileName)
{
    Calls << "Open " + AFileName;
    if (Failing || !Installed)
        return false;
    Running = true;
    return true;
}

bool TScriptedPresentation::IsDocumentReady()
{
    Calls << "IsDocumentReady";
    return !Failing && Running && DocumentReady;
}

bool TScriptedPresentation::StartShow()
{
    Calls << "StartShow";
    if (Failing || !Running)
        return false;
    // A lost start still answers true but leaves the show as it was. With LostStarts 2, the first
    // two starts are lost and the third runs the show.
    if (LostStarts > 0) {
        --LostStarts;
        return true;
    }
    ShowRunning = true;
    Show.SlideIndex = 0;
    return true;
}

bool TScriptedPresentation::GetShow(TPresentationShow& AShow)
{
    Calls << "GetShow";
    if (!InShow())
        return false;
    AShow = Show;
    return true;
}

bool TScriptedPresentation::IsShowWindowShown()
{
    Calls << "IsShowWindowShown";
    return InShow() && ShowWindowShown;
}

bool TScriptedPresentation::SetPointer(TPresentationPointer APointer)
{
    Calls << QStringLiteral("SetPointer %1").arg(PointerNames[APointer]);
    if (!InShow())
        return false;
    Show.Pointer = APointer;
    return true;
}

bool TScriptedPresentation::SetPenColor(quint32 ARGB)
{
    // Logged before masking as six lowercase hex digits, for example 0xFF00 as "00ff00".
    Calls << QStringLiteral("SetPenColor %1").arg(ARGB, 6, 16, QLatin1Char('0'));
    if (!InShow())
        return false;
    // Keeps only 0x00RRGGBB.
    Show.PenColor = ARGB & 0xFFFFFF;
    return true;
}

bool TScriptedPresentation::GotoFirst()
{
    Calls << "GotoFirst";
    if (!InShow())
        return false;
    Show.SlideIndex = 0;
    return true;
}

bool TScriptedPresentation::NextEffect()
{
    Calls << "NextEffect";
    if (!InShow())
        return false;
    // Stops at the last slide: with SlideCount 3, index 2 stays 2.
    Show.SlideIndex = qMin(Show.SlideIndex + 1, SlideCount - 1);
    return true;
}

bool TScriptedPresentation::PreviousEffect()
{
    Calls << "PreviousEffect";
    if (!InShow())
        return false;
    Show.SlideIndex = qMax(Show.SlideIndex - 1, 0);
    return true;
}
