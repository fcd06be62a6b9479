/*
 * Keeps one presentation object for the whole program and passes the slide show's pointer, pen
 * colour, slide steps and start-up calls through it. The object is made as a TOfficePresentation
 * on first use unless SetPresentation gave one. Calls that change the pointer or the pen colour do
 * nothing while GetShow finds no running show. Window checks classify a window or look up its
 * executable, without the presentation object.
 */
#include "PPT.h"

#include "OfficePresentation.h"
#include "PresentationRules.h"
#include "X11fn.h"

namespace {

// One slot, shared by all TPPTInfo calls; it stays empty until Presentation or SetPresentation
// fills it.
std::unique_ptr<IPresentation>& Current()
{
    static std::unique_ptr<IPresentation> Instance;
    return Instance;
}

// Any type other than pen or eraser, pptNone included, maps to the arrow.
TPresentationPointer PointerOfType(int AType)
{
    switch (AType) {
    case TPPTInfo::pptPen:
        return ppPen;
    case TPPTInfo::pptEraser:
        return ppEraser;
    default:
        return ppArrow;
    }
}

} // namespace

IPresentation& TPPTInfo::Presentation()
{
    // Also refilled when SetPresentation was given null.
    if (!Current())
        Current() = std::make_unique<TOfficePresentation>();
    return *Current();
}

void TPPTInfo::SetPresentation(std::unique_ptr<IPresentation> APresentation)
{
    // Replaces the object that later calls use; the old one is destroyed here.
    Current() = std::move(APresentation);
}

int TPPTInfo::GetPointerType()
{
    TPresentationShow Show;
    // With no show running, the answer is pptNone.
    if (!Presentation().GetShow(Show))
        return pptNone;
    static const int Types[] = {pptAutoArrow, pptPen, pptEraser};
    return Types[Show.Pointer];
}

void TPPTInfo::SetPointerType(int AType)
{
    Presentation().SetPointer(PointerOfType(AType));
}

void TPPTInfo::SetArrowPointer()
{
    TPresentationShow Show;
    if (Presentation().GetShow(Show))
        SetPointerType(pptAutoArrow);
}

void TPPTInfo::SetPenPointer()
{
    TPresentationShow Show;
    if (!Presentation().GetShow(Show))
        return;
    // pptNone maps to the arrow, so the pointer passes through the arrow before it becomes the
    // pen.
    SetPointerType(pptNone);
    SetPointerType(pptPen);
}

void TPPTInfo::SetEraserPointer()
{
    TPresentationShow Show;
    if (!Presentation().GetShow(Show))
        return;
    SetPointerType(pptNone);
    SetPointerType(pptEraser);
}

TColorRef TPPTInfo::GetPenColor()
{
    TPresentationShow Show;
    // The office's colours are ARGB values without alpha.
    return Presentation().GetShow(Show) ? ARGBToColorRef(Show.PenColor) : 0;
}

void TPPTInfo::SetPenColor(TColorRef AColor)
{
    TPresentationShow Show;
    if (!Presentation().GetShow(Show))
        return;
    // The colour is set to 0 first, then to the wanted one; the mask keeps the low three bytes, so
    // 0xFF123456 is sent as 0x123456.
    Presentation().SetPenColor(0);
    Presentation().SetPenColor(ColorRefToARGB(AColor) & 0xFFFFFF);
}

void TPPTInfo::SendHomeKey()
{
    Presentation().GotoFirst();
}

void TPPTInfo::SendPageDownKey()
{
    Presentation().NextEffect();
}

void TPPTInfo::SendPageUpKey()
{
    Presentation().PreviousEffect();
}

bool TPPTInfo::IsPowerPointWindow(quint32 AWindow)
{
    return ClassifyPresentationWindow(AWindow) == pwkEditor;
}

bool TPPTInfo::IsPowerPointProcess(quint32 AWindow)
{
    // A window of 0 is false without looking up any path.
    return AWindow != 0 && IsPresentationExecutable(TX11fn::WindowExePath(AWindow));
}

bool TPPTInfo::IsSlideShowWindow(quint32 AWindow)
{
    return ClassifyPresentationWindow(AWindow) == pwkShow;
}

bool TPPTInfo::CanCreatePowerPoint()
{
    return Presentation().IsInstalled();
}

bool TPPTInfo::IsPowerPointRunning()
{
    return Presentation().IsRunning();
}

bool TPPTInfo::ShowPowerPoint()
{
    return Presentation().BringToFront();
}

bool TPPTInfo::OpenPresentation(const QString& AFileName)
{
    return Presentation().Open(AFileName);
}

bool TPPTInfo::StartSlideShow()
{
    return Presentation().StartShow();
}
