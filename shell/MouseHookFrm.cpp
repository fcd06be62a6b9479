#include "MouseHookFrm.h"

#include "QVRegfn.h"
#include "QVWinfn.h"
#include "X11WindowAt.h"

#include <QTimer>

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

bool IsScrollBarClass(const QString& AClassName)
{
    return AClassName.compare(QLatin1String("TTntScrollBar"), Qt::CaseInsensitive) == 0 ||
           AClassName.compare(QLatin1String("ScrollBar"), Qt::CaseInsensitive) == 0;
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
    if (Mode != TMouseSettings::smmeRightClick &&
        IsScrollBarClass(TQVWinfn::GetWindowClassName(At.Client ? At.Client : At.TopLevel)))
        return false;
    FMouse->Synthesize(LongPressEvents(Mode, TQVRegfn::IsLeftButtonPrimary()));
    return true;
}
