#pragma once

#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class QObject;
class QScreen;
class QWidget;

// The window helpers that the base windows, the message boxes and the application object use. They stand
// below all of those; TQVVclfn adds the dialogs, the modal run and the form finder on top of them.
class TQVFormfn {
public:
    TQVFormfn() = delete;

    // The screen's menu font, its size scaled by DpiScale: window layouts keep their pixel sizes, so the
    // text must keep the size it has at 96 pixels per inch.
    static QFont MenuFont();
    // A point size scaled and rounded with halves to even; at least 1.
    static int ScaleFontSize(qreal APointSize, double AScale);
    // 96 / the screen's pixels per inch.
    static double DpiScale();

    // What a form or frame holds: its descendants in creation order, down to nested forms and frames,
    // which hold their own.
    static QList<QObject*> OwnedComponents(QObject* AOwner);
    // Every held widget takes its font from its parent again.
    static void SetParentFont(QObject* AOwner);
    static void SetDoubleBuffered(QWidget* AControl);
    static void InvalidateAll(QWidget* AControl);
    // InvalidateAll when Alt is held or the key is Tab.
    static void RepaintOnAltTab(QWidget* AControl, Qt::KeyboardModifiers AShift, int AKey);

    static QString ApplicationTitle();
    // The program's main window; dialogs centre on its monitor when no window is active.
    static QWidget* MainForm();
    static void SetMainForm(QWidget* AForm);
    // Horizontally centred and one third down, divisions truncating.
    static QPoint CenterOnMonitor(const QRect& AMonitor, const QSize& ASize);
    // On the active window's monitor, else on its owner's (the activation may still be on its way back
    // from a box that just closed), else the main form's, else the primary one; inside its work area.
    static void CenterDialogOnMonitor(QWidget* ADialog);
    // The work area of the monitor a dialog of AOwner opens on: the owner's, else the active window's,
    // else the main form's, else the primary one's.
    static QRect DialogWorkArea(const QWidget* AOwner);

    // The monitor that shows the most of the rectangle, else the nearest one, as the monitors are now;
    // null without any.
    static QScreen* MonitorAt(const QRect& ARect);
    // The monitor of a window by where it stands now. A window's own screen is the one Qt last saw it on,
    // which a monitor unplugged and plugged in again leaves behind.
    static QScreen* MonitorOf(const QWidget* AWindow);
    // A shown window whose middle lies on no monitor any more moves into the work area of the nearest
    // one; true when it moved. Maximised and full-screen windows are the window manager's to fit.
    static bool BringOntoMonitor(QWidget* AWindow);
    // Every shown window of the program.
    static void BringOntoMonitors();
    // AAction, once the event that brought it is handled, whenever a monitor comes, goes or changes its
    // place or size, for as long as AContext lives.
    static void OnMonitorsChanged(QObject* AContext, const std::function<void()>& AAction);
    // Moves the window's frame to APos, or as near as it stays inside AArea; a window larger than the area
    // shrinks to it.
    static void KeepInside(QWidget* AWindow, const QRect& AArea, QPoint APos);
};
