#include "MainFrm.h"

#include "PPT.h"
#include "QVVclUtils.h"
#include "QVWinfn.h"
#include "VeloraAppObj.h"
#include "Velorafn.h"

#include <QTimer>

namespace {

// The checks for an opened presentation stop at this tag (nine checks).
constexpr int PlayPPTChecks = 10;
// The open dialog starts where a presentation was last opened.
const QString PPTDialogName = QStringLiteral("OpenPresentation");

QString PPTDialogFolder()
{
    return TVelorafn::GetDialogFolder(PPTDialogName, QStandardPaths::DocumentsLocation);
}

} // namespace

void TMainForm::SetRingParts(TRingParts AParts)
{
    FParts = std::move(AParts);
    if (!FParts.Desktop)
        FParts.Desktop = std::make_shared<TX11RingDesktop>();
}

void TMainForm::CreateTargetSlots()
{
    using TMaker = std::function<std::unique_ptr<IRingToolWindow>(QWidget*)> TRingParts::*;
    // The parts may be replaced later: the maker is looked up when the sector is clicked.
    auto MakeWith = [this](TMaker AMaker) {
        return [this, AMaker](QWidget* AOwner) -> std::unique_ptr<IRingToolWindow> {
            const auto& New = FParts.*AMaker;
            return New ? New(AOwner) : nullptr;
        };
    };
    auto IsSlideShowBar = [this](quint32 AWindow) {
        for (const auto& Bar : PPTToolBars)
            if (Bar && Bar->WindowId() == AWindow)
                return true;
        return false;
    };
    // The slide show takes its tool through the left bar only; the presentation's window shows it.
    auto LeftBar = [this]() -> IRingToolTarget* { return PPTToolBars[0].get(); };
    auto Add = [this](TTargetKind AKind) -> TRingSlot& {
        TRingSlot& Slot = TargetSlots.emplace_back();
        Slot.Kind = AKind;
        return Slot;
    };
    // A presentation's windows belong to its program; the ring's slide-show bars serve both kinds.
    auto AddPresentation = [&](TTargetKind AKind, TPresentationWindowKind AWindowKind, bool ATakesTool) {
        TRingSlot& Slot = Add(AKind);
        Slot.Find = [AWindowKind](quint32 AWindow, const TPresentationWindowFacts& AFacts) {
            return TPPTInfo::WindowKindOf(AWindow, AFacts) == AWindowKind;
        };
        Slot.IsOwnBar = IsSlideShowBar;
        Slot.ToolBar = LeftBar;
        Slot.TakesTool = ATakesTool;
    };
    Add(tkBoard).Make = MakeWith(&TRingParts::NewBoardForm);
    Add(tkVideoCap).Make = MakeWith(&TRingParts::NewVideoCapForm);
    AddPresentation(tkSlideShow, pwkShow, true);
    AddPresentation(tkPPTWindow, pwkEditor, false);
}

TRingSlot* TMainForm::TargetSlot(TTargetKind AKind)
{
    for (TRingSlot& Slot : TargetSlots)
        if (Slot.Kind == AKind)
            return &Slot;
    return nullptr;
}

IRingToolWindow* TMainForm::ExistingWindow(TTargetKind AKind)
{
    TRingSlot* Slot = TargetSlot(AKind);
    return Slot ? Slot->Existing() : nullptr;
}

QList<IRingToolWindow*> TMainForm::ToolWindows()
{
    QList<IRingToolWindow*> Result;
    for (TRingSlot& Slot : TargetSlots)
        if (IRingToolWindow* Form = Slot.Existing())
            Result.append(Form);
    return Result;
}

void TMainForm::tmCheckWndTimer()
{
    // The display is asked on the tracker's thread; a look still under way makes this tick none.
    FTracker->Look(FParts.Desktop, WindowStack.Items(), [this](const TRingSight& ASight) { TakeSight(ASight); });
}

void TMainForm::CheckForegroundWindow()
{
    TakeSight(LookAtDesktop(*FParts.Desktop, WindowStack.Items()));
}

void TMainForm::TakeSight(const TRingSight& ASight)
{
    quint32 Target = ASight.Foreground;
    TPresentationWindowFacts Facts = ASight.ForegroundFacts;
    if (IsOwnWindow(Target)) {
        Target = PopVisibleWindow(ASight);
        Facts = Target == ASight.Behind ? ASight.BehindFacts : TPresentationWindowFacts();
    }
    if (Target != 0) {
        // The windows the push drops are those the look found closed.
        FClosedWindows = ASight.Closed;
        WindowStack.Push(Target);
        FClosedWindows.clear();
    }
    DetectTarget(Target, Facts);
    AttachPPTToolBars(Target);
    UpdateButtonStates();
}

bool TMainForm::IsOwnWindow(quint32 AWindow) const
{
    if (AWindow == 0)
        return false;
    if (AWindow == FWindowId)
        return true;
    for (const TRingSlot& Slot : TargetSlots)
        if (Slot.Serves(AWindow))
            return true;
    return SideBar && quint32(SideBar->winId()) == AWindow;
}

quint32 TMainForm::PopVisibleWindow(const TRingSight& ASight)
{
    while (const quint32 Top = WindowStack.Peek()) {
        if (!ASight.Hidden.contains(Top))
            return Top;
        WindowStack.Pop();
    }
    return 0;
}

void TMainForm::DetectTarget(quint32 AWindow, const TPresentationWindowFacts& AFacts)
{
    TTargetKind Kind = tkNone;
    for (TRingSlot& Slot : TargetSlots)
        if (Slot.Finds(AWindow, AFacts)) {
            Kind = Slot.Kind;
            break;
        }
    VeloraApp().TargetKind = Kind;
}

void TMainForm::AttachPPTToolBars(quint32 AWindow)
{
    const TTargetKind Kind = VeloraApp().TargetKind;
    // Whoever started the show, it is seen to come up with its first slide drawn.
    if (Kind == tkSlideShow)
        TPPTInfo::SlideShowInFront(AWindow);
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
    // Nothing in front: the desktop with its own mouse.
    TRingSlot* Slot = TargetSlot(VeloraApp().TargetKind);
    int Tool = rtSelect;
    quint32 PenColor = 0;
    if (Slot) {
        const IRingToolTarget* Target = Slot->ToolTarget();
        Tool = Target ? Target->GetTool() : -1;
        PenColor = Target ? Target->GetPenColor() : 0;
    }
    const quint16 Checked = (CheckedButtons & ~StateSectors()) |
                            LitSectors(Slot ? Slot->Kind : tkNone, Tool, PenColor, Recording);
    if (Checked != CheckedButtons) {
        CheckedButtons = Checked;
        PaintButtons();
    }
}

void TMainForm::SelectTool(int ATool, quint32 APenColor)
{
    TRingSlot* Slot = TargetSlot(VeloraApp().TargetKind);
    if (IRingToolTarget* Target = Slot && Slot->TakesTool ? Slot->ToolTarget() : nullptr) {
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

void TMainForm::ShowToolWindow(TRingSlot& ASlot)
{
    if (!ASlot.Existing())
        ASlot.Window = ASlot.Make(this);
    if (!ASlot.Window)
        return;
    TQVWinfn::SetTopMost(FWindowId, true);
    // The next tracking tick sees it in front and makes it the target.
    ASlot.Window->BringToFront();
}

QWidget* TMainForm::BoardWindow()
{
    IRingToolWindow* Form = ExistingWindow(tkBoard);
    return Form ? Form->Widget() : nullptr;
}

QWidget* TMainForm::VideoCapWindow()
{
    IRingToolWindow* Form = ExistingWindow(tkVideoCap);
    return Form ? Form->Widget() : nullptr;
}

void TMainForm::ShowBoard()
{
    ShowToolWindow(*TargetSlot(tkBoard));
}

void TMainForm::ShowVideoCap()
{
    ShowToolWindow(*TargetSlot(tkVideoCap));
}

void TMainForm::HideToolWindows()
{
    for (IRingToolWindow* Form : ToolWindows())
        Form->Hide();
}

void TMainForm::ShowDesktop()
{
    // The second click gives back the windows that the first one hid, as the desktop toggle gives back
    // the other programs' windows; a window shown again meanwhile makes the click a first one.
    const QList<IRingToolWindow*> Forms = ToolWindows();
    QList<IRingToolWindow*> Restore;
    for (IRingToolWindow* Form : Forms)
        if (Form->Widget() && FHiddenByDesktop.contains(Form->Widget()) && !Form->Widget()->isVisible())
            Restore.append(Form);
    FHiddenByDesktop.clear();
    if (Restore.isEmpty()) {
        for (IRingToolWindow* Form : Forms)
            if (Form->Widget() && Form->Widget()->isVisible())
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
        if (TPPTInfo::IsSlideShowWindow(Window))
            return Window;
    return 0;
}

void TMainForm::OpenPPT()
{
    if (!TPPTInfo::CanCreatePowerPoint()) {
        TQVVclfn::ShowInfo(this, ResNeedInstallPowerPoint);
        return;
    }
    HideToolWindows();
    if (!TPPTInfo::IsPowerPointRunning()) {
        OpenPPTDialog.InitialDir = PPTDialogFolder();
        if (OpenPPTDialog.Execute(this)) {
            TVelorafn::SetDialogFolder(PPTDialogName, OpenPPTDialog.FileName);
            TPPTInfo::OpenPresentation(OpenPPTDialog.FileName);
            tmCheckAndPlayPPTTag = 0;
            tmCheckAndPlayPPT->start();
        } else {
            TPPTInfo::ShowPowerPoint();
        }
        return;
    }
    const quint32 SlideShow = FindSlideShow();
    TQVWinfn::SetTopMost(FWindowId, true);
    if (SlideShow != 0 && FParts.Desktop->IsWindowVisible(SlideShow))
        FParts.Desktop->BringWindowToTop(SlideShow);
    else
        TPPTInfo::ShowPowerPoint();
}

void TMainForm::BuildPPTDialog()
{
    OpenPPTDialog.InitialDir = PPTDialogFolder();
    OpenPPTDialog.Build(this);
}

void TMainForm::tmCheckAndPlayPPTTimer()
{
    if (++tmCheckAndPlayPPTTag >= PlayPPTChecks) {
        tmCheckAndPlayPPT->stop();
        return;
    }
    // The presentation is in front but shows no slide show yet. A key pressed into the editor this early
    // started a show that never drew its first slide; the program starts it once the document is ready.
    if (VeloraApp().TargetKind == tkPPTWindow) {
        tmCheckAndPlayPPT->stop();
        TPPTInfo::PlaySlideShow();
    } else if (VeloraApp().TargetKind == tkSlideShow) {
        // The user started it; a later check would start it again once the user has ended it.
        tmCheckAndPlayPPT->stop();
    }
}
