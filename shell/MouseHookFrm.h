#pragma once

#include "VeloraInfos.h"
#include "X11RawMouse.h"

#include <QList>
#include <QObject>
#include <QPoint>

class QTimer;

// The long-press helper: the left button held still for the set time becomes a double click, a triple click
// or a right click at that place, as the mouse settings say; "系统默认" switches it off. It watches the
// buttons of the whole desktop and never keeps an event from anyone. One per process.
class TMouseHookForm : public QObject {
    Q_OBJECT

public:
    explicit TMouseHookForm(QObject* AParent = nullptr);

    // 0 left, 1 right, 2 middle for the logical buttons 1, 3 and 2; -1 for the wheel and extra buttons,
    // which the helper leaves alone.
    static int ButtonOfMessage(int AButton);
    // The physical buttons that a long press makes (1 left, 3 right): a release of the button the clicks
    // use, then its clicks.
    static QList<TX11ButtonEvent> LongPressEvents(TMouseSettings::TSwitchMouseModeEnum AMode,
                                                  bool ALeftIsPrimary);

    void MouseButtonDown(int AButton, QPoint APoint);
    void MouseButtonUp();
    void RestartLongPressTimer();
    void tmMonTimer();
    // False where a long press does nothing: mode "系统默认", a window manager's frame, a scroll bar, the
    // program's own drawing surfaces while a drawing tool is chosen.
    bool LongPressAction(QPoint APoint);

    // Presses are recorded only while true.
    bool Active = false;
    // 0 left, 1 right, 2 middle: the button of the last press.
    int PressButton = 0;
    // Set by a press, cleared by any release.
    bool Pressed = false;
    QPoint PressPoint;
    QTimer* tmMon;

private:
    void HandleButton(const TX11ButtonEvent& AEvent);

    TX11RawMouse* FMouse;
};
