#include "MainFrm.h"

#include "QVVclUtils.h"
#include "QVWinfn.h"
#include "VeloraAppObj.h"

#include <QTimer>

namespace {

constexpr quint16 Bit(int AButton)
{
    return quint16(1u << AButton);
}

constexpr quint16 KindBits = Bit(mbiPPT) | Bit(mbiBoard) | Bit(mbiVideoCap) | Bit(mbiDesktop);
constexpr quint16 ToolBits = Bit(mbiEraser) | Bit(mbiPen1) | Bit(mbiPen2) | Bit(mbiMouse);
// The checks for an opened presentation stop at this tag (nine checks).
constexpr int PlayPPTChecks = 10;

// The sector that shows a tool; none for a tool or colour that no sector gives.
quint16 ToolBit(int ATool, quint32 APenColor)
{
    switch (ATool) {
    case rtSelect:
        return Bit(mbiMouse);
    case rtBrush:
        return APenColor == RingPen1Color ? Bit(mbiPen1) : APenColor == RingPen2Color ? Bit(mbiPen2) : 0;
    case rtEraser:
        return Bit(mbiEraser);
    default:
        return 0;
    }
}

quint16 ToolBit(const IRingToolTarget* ATarget)
{
    return ATarget ? ToolBit(ATarget->GetTool(), ATarget->GetPenColor()) : 0;
}

} // namespace

void TMainForm::SetRingParts(TRingParts AParts)
{
    FParts = std::move(AParts);
    if (!FParts.PPTInfo)
        FParts.PPTInfo = std::make_shared<TNoRingPresentation>();
    if (!FParts.Desktop)
        FParts.Desktop = std::make_shared<TX11RingDesktop>();
}

IRingToolWindow* TMainForm::Existing(std::unique_ptr<IRingToolWindow>& AForm)
{
    if (AForm && !AForm->Exists())
        AForm.reset();
    return AForm.get();
}

void TMainForm::CheckForegroundWindow()
{
    const quint32 Foreground = FParts.Desktop->ForegroundWindow();
    const quint32 Target = IsOwnWindow(Foreground) ? PopVisibleWindow() : Foreground;
    if (Target != 0)
        WindowStack.Push(Target);
    DetectTarget(Target);
    AttachPPTToolBars(Target);
    UpdateButtonStates();
}

bool TMainForm::IsOwnWindow(quint32 AWindow) const
{
    if (AWindow == 0)
        return false;
    if (AWindow == FWindowId)
        return true;
    for (const auto* Form : {BoardForm.get(), VideoCapForm.get()})
        if (Form && Form->Exists() && Form->IsToolBar(AWindow))
            return true;
    for (const auto& Bar : PPTToolBars)
        if (Bar && Bar->WindowId() == AWindow)
            return true;
    return SideBar && quint32(SideBar->winId()) == AWindow;
}

quint32 TMainForm::PopVisibleWindow()
{
    while (const quint32 Top = WindowStack.Peek()) {
        if (FParts.Desktop->IsWindowVisible(Top))
            return Top;
        WindowStack.Pop();
    }
    return 0;
}

void TMainForm::DetectTarget(quint32 AWindow)
{
    TTargetKind Kind = tkNone;
    if (IRingToolWindow* Board = Existing(BoardForm); Board && Board->WindowId() == AWindow)
        Kind = tkBoard;
    else if (IRingToolWindow* Camera = Existing(VideoCapForm); Camera && Camera->WindowId() == AWindow)
        Kind = tkVideoCap;
    else if (FParts.PPTInfo->IsSlideShowWindow(AWindow))
        Kind = tkSlideShow;
    else if (FParts.PPTInfo->IsPowerPointWindow(AWindow))
        Kind = tkPPTWindow;
    VeloraApp().TargetKind = Kind;
}

void TMainForm::AttachPPTToolBars(quint32 AWindow)
{
    const TTargetKind Kind = VeloraApp().TargetKind;
    if (Kind == tkPPTWindow || Kind == tkSlideShow) {
        for (int Side = 0; Side < 2; ++Side) {
            auto& Bar = PPTToolBars[size_t(Side)];
            if (!Bar && FParts.NewPPTToolBar)
                Bar = FParts.NewPPTToolBar(this, Side);
            if (Bar)
                Bar->SetOwnerWindow(AWindow);
        }
        return;
    }
    for (const auto& Bar : PPTToolBars)
        if (Bar)
            Bar->SetOwnerWindow(0);
}

void TMainForm::UpdateButtonStates()
{
    quint16 Checked = CheckedButtons & ~(KindBits | ToolBits);
    switch (VeloraApp().TargetKind) {
    case tkBoard:
        Checked |= Bit(mbiBoard) | ToolBit(Existing(BoardForm));
        break;
    case tkVideoCap:
        Checked |= Bit(mbiVideoCap) | ToolBit(Existing(VideoCapForm));
        break;
    case tkPPTWindow:
    case tkSlideShow:
        Checked |= Bit(mbiPPT) | ToolBit(PPTToolBars[0].get());
        break;
    case tkNone:
        Checked |= Bit(mbiDesktop) | Bit(mbiMouse);
        break;
    }
    Checked = Recording ? Checked | Bit(mbiRecord) : Checked & ~Bit(mbiRecord);
    if (Checked != CheckedButtons) {
        CheckedButtons = Checked;
        PaintButtons();
    }
}

void TMainForm::SelectTool(int ATool, quint32 APenColor)
{
    IRingToolTarget* Target = nullptr;
    switch (VeloraApp().TargetKind) {
    case tkBoard:
        Target = Existing(BoardForm);
        break;
    case tkVideoCap:
        Target = Existing(VideoCapForm);
        break;
    case tkSlideShow:
        // The slide show takes its tool through the left bar only.
        Target = PPTToolBars[0].get();
        break;
    case tkPPTWindow:
    case tkNone:
        break;
    }
    if (Target) {
        Target->SetTool(ATool);
        if (ATool == rtBrush)
            Target->SetPenColor(APenColor);
    }
    UpdateButtonStates();
}

void TMainForm::SelectPen1()
{
    SelectTool(rtBrush, RingPen1Color);
}

void TMainForm::SelectPen2()
{
    SelectTool(rtBrush, RingPen2Color);
}

void TMainForm::SelectEraser()
{
    SelectTool(rtEraser, 0);
}

void TMainForm::SelectMouse()
{
    SelectTool(rtSelect, 0);
}

void TMainForm::ShowToolWindow(std::unique_ptr<IRingToolWindow>& AForm,
                               const std::function<std::unique_ptr<IRingToolWindow>(QWidget*)>& ANew)
{
    if (!Existing(AForm) && ANew)
        AForm = ANew(this);
    if (!AForm)
        return;
    TQVWinfn::SetTopMost(FWindowId, true);
    // The next tracking tick sees it in front and makes it the target.
    AForm->BringToFront();
}

QWidget* TMainForm::BoardWindow()
{
    IRingToolWindow* Form = Existing(BoardForm);
    return Form ? Form->Widget() : nullptr;
}

QWidget* TMainForm::VideoCapWindow()
{
    IRingToolWindow* Form = Existing(VideoCapForm);
    return Form ? Form->Widget() : nullptr;
}

void TMainForm::ShowBoard()
{
    ShowToolWindow(BoardForm, FParts.NewBoardForm);
}

void TMainForm::ShowVideoCap()
{
    ShowToolWindow(VideoCapForm, FParts.NewVideoCapForm);
}

void TMainForm::HideToolWindows()
{
    for (auto* Form : {Existing(BoardForm), Existing(VideoCapForm)})
        if (Form)
            Form->Hide();
}

void TMainForm::ShowDesktop()
{
    // The second click gives back the windows that the first one hid, as the desktop toggle gives back
    // the other programs' windows; a window shown again meanwhile makes the click a first one.
    QList<IRingToolWindow*> Restore;
    for (IRingToolWindow* Form : {Existing(BoardForm), Existing(VideoCapForm)})
        if (Form && Form->Widget() && FHiddenByDesktop.contains(Form->Widget()) && !Form->Widget()->isVisible())
            Restore.append(Form);
    FHiddenByDesktop.clear();
    if (Restore.isEmpty()) {
        for (IRingToolWindow* Form : {Existing(BoardForm), Existing(VideoCapForm)})
            if (Form && Form->Widget() && Form->Widget()->isVisible())
                FHiddenByDesktop.append(Form->Widget());
        HideToolWindows();
    }
    FParts.Desktop->ToggleDesktop();
    for (IRingToolWindow* Form : Restore)
        Form->BringToFront();
    VeloraApp().TargetKind = tkNone;
    UpdateButtonStates();
    PaintButtons();
}

quint32 TMainForm::FindSlideShow()
{
    for (const quint32 Window : FParts.Desktop->TopLevelWindows())
        if (FParts.PPTInfo->IsSlideShowWindow(Window))
            return Window;
    return 0;
}

void TMainForm::OpenPPT()
{
    IRingPresentation& PPT = *FParts.PPTInfo;
    if (!PPT.CanCreatePowerPoint()) {
        TQVVclfn::ShowInfo(this, ResNeedInstallPowerPoint);
        return;
    }
    HideToolWindows();
    if (!PPT.IsPowerPointRunning()) {
        if (OpenPPTDialog.Execute(this)) {
            PPT.OpenPresentation(OpenPPTDialog.FileName);
            tmCheckAndPlayPPTTag = 0;
            tmCheckAndPlayPPT->start();
        } else {
            PPT.ShowPowerPoint();
        }
        return;
    }
    const quint32 SlideShow = FindSlideShow();
    TQVWinfn::SetTopMost(FWindowId, true);
    if (SlideShow != 0 && FParts.Desktop->IsWindowVisible(SlideShow))
        FParts.Desktop->BringWindowToTop(SlideShow);
    else
        PPT.ShowPowerPoint();
}

void TMainForm::tmCheckAndPlayPPTTimer()
{
    if (++tmCheckAndPlayPPTTag >= PlayPPTChecks) {
        tmCheckAndPlayPPT->stop();
        return;
    }
    // The presentation is in front but shows no slide show yet: F5 starts it.
    if (VeloraApp().TargetKind == tkPPTWindow) {
        tmCheckAndPlayPPT->stop();
        FParts.Desktop->PressF5();
    }
}
