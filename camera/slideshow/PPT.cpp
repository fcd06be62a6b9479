#include "PPT.h"

#include "OfficePresentation.h"
#include "PresentationRules.h"
#include "X11fn.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

std::unique_ptr<IPresentation>& Current()
{
    static std::unique_ptr<IPresentation> Instance;
    return Instance;
}

QPointer<TSlideShowStarter>& StarterInstance()
{
    static QPointer<TSlideShowStarter> Instance;
    return Instance;
}

TSlideShowStarter& Starter()
{
    if (!StarterInstance())
        StarterInstance() = new TSlideShowStarter(QCoreApplication::instance());
    return *StarterInstance();
}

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
    if (!Current())
        Current() = std::make_unique<TOfficePresentation>();
    return *Current();
}

void TPPTInfo::SetPresentation(std::unique_ptr<IPresentation> APresentation)
{
    if (StarterInstance())
        StarterInstance()->Stop();
    Current() = std::move(APresentation);
}

int TPPTInfo::GetPointerType()
{
    TPresentationShow Show;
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

void TPPTInfo::PlaySlideShow()
{
    Starter().Play();
}

bool TPPTInfo::IsPlayingSlideShow()
{
    return StarterInstance() && StarterInstance()->IsPlaying();
}

TSlideShowStarter::TSlideShowStarter(QObject* AParent) : QObject(AParent), FTimer(new QTimer(this))
{
    FTimer->setInterval(CheckInterval);
    connect(FTimer, &QTimer::timeout, this, &TSlideShowStarter::Check);
}

void TSlideShowStarter::Play()
{
    FChecks = 0;
    FStarts = 0;
    FTimer->start();
}

void TSlideShowStarter::Stop()
{
    FTimer->stop();
}

bool TSlideShowStarter::IsPlaying() const
{
    return FTimer->isActive();
}

void TSlideShowStarter::Start()
{
    TPPTInfo::StartSlideShow();
    ++FStarts;
    FChecks = 0;
}

void TSlideShowStarter::Check()
{
    IPresentation& Presentation = TPPTInfo::Presentation();
    ++FChecks;
    if (FStarts == 0) {
        // Not while the office still loads the document or builds its window: the show needs both.
        if (Presentation.IsDocumentReady())
            Start();
        else if (FChecks >= ReadyChecks)
            Stop();
        return;
    }
    TPresentationShow Show;
    if (Presentation.GetShow(Show) && Show.SlideIndex >= 0 && Presentation.IsShowWindowShown())
        Stop();
    else if (FChecks >= ComeUpChecks) {
        if (FStarts < MaxStarts)
            Start();
        else
            Stop();
    }
}
