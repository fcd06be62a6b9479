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
    bool GetShow(TPresentationShow&) override { return false; }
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
