#include "MouseHookFrm.h"

#include "AccessibleAt.h"
#include "MainFrm.h"
#include "MyVideoRenderer.h"
#include "QVRegfn.h"
#include "VideoCapFrm.h"
#include "WBCanvas.h"
#include "X11WindowAt.h"
#include "X11fn.h"

#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {

// Farther than this on either axis, the press has become a drag.
const int MoveTolerance = 10;
const int LeftButton = 1;
const int RightButton = 3;

const TMouseSettings* MouseSettings()
{
    return AppInfo().GetSettingsInfo()->GetMouseSettings();
}

// The program's own widget under a screen point; null over other programs' windows.
QWidget* OwnWidgetAt(const TX11WindowAt& AAt, QPoint APoint)
{
    QWidget* Window = QWidget::find(WId(AAt.Client ? AAt.Client : AAt.TopLevel));
    if (!Window)
        return nullptr;
    QWidget* Child = Window->childAt(Window->mapFromGlobal(APoint));
    return Child ? Child : Window;
}

// A pen resting before its stroke is no long press: the clicks would release the button and lose the
// stroke.
bool IsDrawingSurface(QWidget* AWidget)
{
    for (QWidget* W = AWidget; W; W = W->parentWidget()) {
        if (auto* Canvas = qobject_cast<TWBCanvas*>(W))
            return Canvas->Controller()->GetTool() != wtSelect;
        if (auto* Camera = qobject_cast<TVideoCapForm*>(W))
            return Camera->GetRenderer() && Camera->GetRenderer()->IsMarking();
    }
    return false;
}

// The ring dragged by its centre disc, also where an edge holds it still: the clicks would land on the disc
// once the drag has been released, open the menu and click its first item.
bool IsDraggedRing(QWidget* AWidget)
{
    const auto* Ring = AWidget ? qobject_cast<const TMainForm*>(AWidget->window()) : nullptr;
    return Ring && Ring->IsDragging();
}

bool IsScrollBar(QWidget* AWidget)
{
    for (QWidget* W = AWidget; W; W = W->parentWidget())
        if (qobject_cast<QScrollBar*>(W))
            return true;
    return false;
}

} // namespace

TMouseHookForm::TMouseHookForm(QObject* AParent) : QObject(AParent)
{
    tmMon = new QTimer(this);
    tmMon->setInterval(10);
    tmMon->setSingleShot(true);
    connect(tmMon, &QTimer::timeout, this, &TMouseHookForm::tmMonTimer);
    // Each process watches for itself: a second start of the program cannot take the first one's helper.
    FMouse = new TX11RawMouse(this);
    connect(FMouse, &TX11RawMouse::ButtonChanged, this, &TMouseHookForm::HandleButton);
    Active = true;
}

int TMouseHookForm::ButtonOfMessage(int AButton)
{
    switch (AButton) {
    case 1:
        return 0;
    case 3:
        return 1;
    case 2:
        return 2;
    default:
        return -1;
    }
}

QList<TX11ButtonEvent> TMouseHookForm::LongPressEvents(TMouseSettings::TSwitchMouseModeEnum AMode,
                                                       bool ALeftIsPrimary)
{
    const int Primary = ALeftIsPrimary ? LeftButton : RightButton;
    const int Secondary = ALeftIsPrimary ? RightButton : LeftButton;
    int Button = Primary;
    int Clicks = 0;
    switch (AMode) {
    case TMouseSettings::smmeDoublClick:
        Clicks = 2;
        break;
    case TMouseSettings::smmeThreeClick:
        Clicks = 3;
        break;
    case TMouseSettings::smmeRightClick:
        Button = Secondary;
        Clicks = 1;
        break;
    default:
        return {};
    }
    QList<TX11ButtonEvent> Events = {{Button, false}};
    for (int I = 0; I < Clicks; ++I)
        Events += {{Button, true}, {Button, false}};
    return Events;
}

void TMouseHookForm::HandleButton(const TX11ButtonEvent& AEvent)
{
    // The helper acts on the buttons as the user has them: with swapped buttons the right one is the left.
    const int Button = ButtonOfMessage(FMouse->LogicalButton(AEvent.Button));
    if (Button < 0)
        return;
    if (!AEvent.Press) {
        MouseButtonUp();
        return;
    }
    // Raw events carry no position: the pointer is where the press happened, give or take the time the
    // event took to arrive.
    QPoint Point;
    if (FMouse->QueryPointer(Point))
        MouseButtonDown(Button, Point);
}

void TMouseHookForm::MouseButtonDown(int AButton, QPoint APoint)
{
    if (!Active)
        return;
    PressPoint = APoint;
    PressButton = AButton;
    Pressed = true;
    if (AButton == 0)
        RestartLongPressTimer();
}

void TMouseHookForm::MouseButtonUp()
{
    Pressed = false;
}

void TMouseHookForm::RestartLongPressTimer()
{
    const TMouseSettings* Settings = MouseSettings();
    if (Settings->GetMode() == TMouseSettings::smmeSystemDefault)
        return;
    tmMon->stop();
    // A timer of no time would fire at once and turn every click into a long press.
    if (Settings->GetDelay() <= 0)
        return;
    tmMon->setInterval(Settings->GetDelay());
    tmMon->start();
}

void TMouseHookForm::tmMonTimer()
{
    tmMon->stop();
    if (!Active || !Pressed)
        return;
    QPoint Cursor;
    if (!FMouse->QueryPointer(Cursor))
        return;
    if (std::abs(PressPoint.x() - Cursor.x()) < MoveTolerance &&
        std::abs(PressPoint.y() - Cursor.y()) < MoveTolerance) {
        Active = false;
        LongPressAction(PressPoint);
        Active = true;
    }
}

bool TMouseHookForm::LongPressAction(QPoint APoint)
{
    const TMouseSettings::TSwitchMouseModeEnum Mode = MouseSettings()->GetMode();
    if (Mode == TMouseSettings::smmeSystemDefault)
        return false;
    const TX11WindowAt At = TX11WindowAt::Find(APoint);
    if (At.OnFrame)
        return false;
    QWidget* Own = OwnWidgetAt(At, APoint);
    if (IsDrawingSurface(Own) || IsDraggedRing(Own))
        return false;
    // Other programs' scroll bars are known where their toolkit tells the desktop's accessibility service.
    if (Mode != TMouseSettings::smmeRightClick &&
        (Own ? IsScrollBar(Own)
             : TAccessibleAt::IsScrollBarAt(APoint, TX11fn::WindowPid(At.Client ? At.Client : At.TopLevel))))
        return false;
    FMouse->Synthesize(LongPressEvents(Mode, TQVRegfn::IsLeftButtonPrimary()));
    return true;
}
