#include "PPT.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

// No presentation program chosen: nothing installed, running or recognised, and no show.
class TNoPresentation : public IPresentation {
public:
    bool IsInstalled() override { return false; }
    bool IsRunning() override { return false; }
    bool BringToFront() override { return false; }
    bool Open(const QString&) override { return false; }
    bool IsDocumentReady() override { return false; }
    bool StartShow() override { return false; }
    bool RestartShow() override { return false; }
    bool GetShow(TPresentationShow&) override { return false; }
    bool IsShowDrawn() override { return false; }
    bool IsShowWindowShown() override { return false; }
    bool SetPointer(TPresentationPointer) override { return false; }
    bool SetPenColor(quint32) override { return false; }
    bool GotoFirst() override { return false; }
    bool NextEffect() override { return false; }
    bool PreviousEffect() override { return false; }
    TPresentationWindowKind WindowKind(quint32) override { return pwkNone; }
    TPresentationWindowKind WindowKindOf(quint32, const TPresentationWindowFacts&) override { return pwkNone; }
    bool IsProgramWindow(quint32) override { return false; }
    void SetShowWindowFitted(quint32, bool) override {}
};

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

// The show window last seen in front.
quint32& SeenShowWindow()
{
    static quint32 Window = 0;
    return Window;
}

TSlideShowStarter& Starter()
{
    if (!StarterInstance())
        StarterInstance() = new TSlideShowStarter(QCoreApplication::instance());
    return *StarterInstance();
}

// The published pointer types and colours against the program's own: the one translation between them.
// A type that the program has no pointer for (none among them) is its arrow.
constexpr struct {
    int Type;
    TPresentationPointer Pointer;
} Pointers[] = {
    {TPPTInfo::pptAutoArrow, ppArrow}, {TPPTInfo::pptPen, ppPen}, {TPPTInfo::pptEraser, ppEraser}};

int TypeOfPointer(TPresentationPointer APointer)
{
    for (const auto& Pointer : Pointers)
        if (Pointer.Pointer == APointer)
            return Pointer.Type;
    return TPPTInfo::pptNone;
}

TPresentationPointer PointerOfType(int AType)
{
    for (const auto& Pointer : Pointers)
        if (Pointer.Type == AType)
            return Pointer.Pointer;
    return ppArrow;
}

// The program's colours are RGB values without alpha.
TColorRef ColorRefOfRGB(quint32 ARGB)
{
    return ARGBToColorRef(ARGB);
}

quint32 RGBOfColorRef(TColorRef AColor)
{
    return ColorRefToARGB(AColor) & 0xFFFFFF;
}

void SetPointerType(int AType)
{
    TPPTInfo::Presentation().SetPointer(PointerOfType(AType));
}

// The pen and the eraser are set by way of type 0, and only in a running show.
void SetPointerTypeAnew(int AType)
{
    TPresentationShow Show;
    if (!TPPTInfo::Presentation().GetShow(Show))
        return;
    SetPointerType(TPPTInfo::pptNone);
    SetPointerType(AType);
}

} // namespace

IPresentation& TPPTInfo::Presentation()
{
    static TNoPresentation None;
    return Current() ? *Current() : None;
}

std::unique_ptr<IPresentation> TPPTInfo::SetPresentation(std::unique_ptr<IPresentation> APresentation)
{
    if (StarterInstance())
        StarterInstance()->Stop();
    SeenShowWindow() = 0;
    std::swap(Current(), APresentation);
    return APresentation;
}

int TPPTInfo::GetPointerType()
{
    TPresentationShow Show;
    if (!Presentation().GetShow(Show))
        return pptNone;
    return TypeOfPointer(Show.Pointer);
}

void TPPTInfo::SetArrowPointer()
{
    TPresentationShow Show;
    if (Presentation().GetShow(Show))
        SetPointerType(pptAutoArrow);
}

void TPPTInfo::SetPenPointer()
{
    SetPointerTypeAnew(pptPen);
}

void TPPTInfo::SetEraserPointer()
{
    SetPointerTypeAnew(pptEraser);
}

TColorRef TPPTInfo::GetPenColor()
{
    TPresentationShow Show;
    return Presentation().GetShow(Show) ? ColorRefOfRGB(Show.PenColor) : 0;
}

void TPPTInfo::SetPenColor(TColorRef AColor)
{
    TPresentationShow Show;
    if (!Presentation().GetShow(Show))
        return;
    Presentation().SetPenColor(RGBOfColorRef(0));
    Presentation().SetPenColor(RGBOfColorRef(AColor));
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
    return Presentation().WindowKind(AWindow) == pwkEditor;
}

bool TPPTInfo::IsPowerPointProcess(quint32 AWindow)
{
    return Presentation().IsProgramWindow(AWindow);
}

bool TPPTInfo::IsSlideShowWindow(quint32 AWindow)
{
    return Presentation().WindowKind(AWindow) == pwkShow;
}

TPresentationWindowKind TPPTInfo::WindowKindOf(quint32 AWindow, const TPresentationWindowFacts& AFacts)
{
    return Presentation().WindowKindOf(AWindow, AFacts);
}

void TPPTInfo::SetSlideShowWindowFitted(quint32 AWindow, bool AFitted)
{
    Presentation().SetShowWindowFitted(AWindow, AFitted);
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

void TPPTInfo::SlideShowInFront(quint32 AWindow)
{
    if (AWindow == 0 || AWindow == SeenShowWindow())
        return;
    SeenShowWindow() = AWindow;
    // A show being played is seen to come up already.
    if (!IsPlayingSlideShow())
        Starter().Watch();
}

TSlideShowStarter::TSlideShowStarter(QObject* AParent) : QObject(AParent), FTimer(new QTimer(this))
{
    FTimer->setInterval(CheckInterval);
    connect(FTimer, &QTimer::timeout, this, &TSlideShowStarter::Check);
}

void TSlideShowStarter::Play()
{
    FPhase = spReady;
    FChecks = 0;
    FStarts = 0;
    FTimer->start();
}

void TSlideShowStarter::Watch()
{
    // The user's start counts among the starts.
    FStarts = 1;
    WatchFromHere();
    FTimer->start();
}

void TSlideShowStarter::WatchFromHere()
{
    FPhase = spComeUp;
    FChecks = 0;
    FSeenRunning = false;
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
    IPresentation& Presentation = TPPTInfo::Presentation();
    TPresentationShow Show;
    // A show that runs without coming up is started over; one that never ran is started.
    if (Presentation.GetShow(Show))
        Presentation.RestartShow();
    else
        Presentation.StartShow();
    ++FStarts;
    WatchFromHere();
}

void TSlideShowStarter::Check()
{
    IPresentation& Presentation = TPPTInfo::Presentation();
    ++FChecks;
    if (FPhase == spComeUp) {
        CheckComeUp(Presentation);
        return;
    }
    // Not while the office still loads the document or builds its window: the show needs both. A show
    // that runs by then was started by the user (F5 in the editor): it is never started a second time.
    const bool Ready = Presentation.IsDocumentReady();
    TPresentationShow Show;
    if (Ready && Presentation.GetShow(Show)) {
        FStarts = 1;
        WatchFromHere();
    } else if (Ready)
        Start();
    else if (FChecks >= ReadyChecks)
        Stop();
}

void TSlideShowStarter::CheckComeUp(IPresentation& APresentation)
{
    TPresentationShow Show;
    const bool Running = APresentation.GetShow(Show);
    // Asked at every check; the first answers may still tell of the time before.
    const bool Drawn = APresentation.IsShowDrawn();
    if (FChecks < 2)
        return;
    if (Running && Show.SlideIndex >= 0 && Drawn && APresentation.IsShowWindowShown()) {
        Stop();
        return;
    }
    // A show that ran and runs no more was ended by the user.
    if (FSeenRunning && !Running) {
        Stop();
        return;
    }
    FSeenRunning = FSeenRunning || Running;
    if (FChecks >= ComeUpChecks) {
        if (FStarts < MaxStarts)
            Start();
        else
            Stop();
    }
}
