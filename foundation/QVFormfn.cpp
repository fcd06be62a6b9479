/*
 * Window helpers over Qt. They scale menu fonts to the screen's pixels per inch and walk the
 * objects a form holds, stopping at nested forms and frames. They choose a monitor for a rectangle
 * by the area it shows there, then by distance, and keep dialogs and stray windows inside a
 * monitor's work area. The only shared state is the main-form pointer, which dialog placement
 * falls back to when no window is active or visible. Reactions to monitor changes are queued so
 * they run after Qt has settled the windows.
 */
#include "QVFormfn.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A QPointer becomes null when its widget is destroyed, so MainForm never hands out a deleted
// window.
QPointer<QWidget> MainFormPointer;

// inherits compares meta-object class names, so it matches these two classes and any class derived
// from them.
bool IsNestedWindow(const QObject* AObject)
{
    return AObject->inherits("TBaseForm") || AObject->inherits("TBaseFrame");
}

// Depth-first with each child appended before its own children, so every parent precedes its
// descendants; a nested form or frame is listed itself, but its contents are not.
void CollectOwned(QObject* AParent, QList<QObject*>& AOwned)
{
    for (QObject* Child : AParent->children()) {
        AOwned.append(Child);
        if (!IsNestedWindow(Child))
            CollectOwned(Child, AOwned);
    }
}

template <typename F> void ForEachOwnedWidget(QObject* AOwner, F AAction)
{
    // Widgets are picked by isWidgetType, which is what makes the static_cast below valid.
    for (QObject* Component : TQVFormfn::OwnedComponents(AOwner)) {
        if (Component->isWidgetType())
            AAction(static_cast<QWidget*>(Component));
    }
}

} // namespace

QFont TQVFormfn::MenuFont()
{
    QFont Font = QApplication::font("QMenu");
    qreal Points = Font.pointSizeF();
    // A font set in pixels reports no point size; 12 px at 96 dpi becomes 12 × 72 / 96 = 9 pt.
    if (Points <= 0) {
        const QScreen* Screen = QGuiApplication::primaryScreen();
        Points = Font.pixelSize() * 72.0 / (Screen ? Screen->logicalDotsPerInchY() : 96.0);
    }
    // For example 9 pt on a 144 dpi screen: DpiScale is 0.667, and 9 × 0.667 = 6 gives 6 pt.
    Font.setPointSize(ScaleFontSize(Points, DpiScale()));
    return Font;
}

int TQVFormfn::ScaleFontSize(qreal APointSize, double AScale)
{
    // Font sizes are whole points before they are scaled.
    const double Size = std::round(APointSize) * AScale;
    // For example 10.4 pt at scale 1.25: round gives 10, times 1.25 is 12.5, and nearbyint gives
    // 12 in the default rounding mode; a tiny result is raised to 1.
    return std::max(1, int(std::nearbyint(Size)));
}

double TQVFormfn::DpiScale()
{
    const QScreen* Screen = QGuiApplication::primaryScreen();
    // At 192 dpi this is 0.5; without a screen, or with a zero dpi reading, the scale is 1 and
    // fonts keep their size.
    return Screen && Screen->logicalDotsPerInchY() > 0 ? 96.0 / Screen->logicalDotsPerInchY() : 1.0;
}

QList<QObject*> TQVFormfn::OwnedComponents(QObject* AOwner)
{
    QList<QObject*> Result;
    if (AOwner)
        CollectOwned(AOwner, Result);
    return Result;
}

void TQVFormfn::SetParentFont(QObject* AOwner)
{
    // A font without set attributes is the parent's.
    ForEachOwnedWidget(AOwner, [](QWidget* AWidget) {
        // Only widgets with an explicitly set font are touched; the others already follow their
        // parent.
        if (AWidget->testAttribute(Qt::WA_SetFont))
            AWidget->setFont(QFont());
    });
}

void TQVFormfn::SetDoubleBuffered(QWidget* AControl)
{
    // Qt paints every widget through its window's back buffer unless it paints on the screen.
    AControl->setAttribute(Qt::WA_PaintOnScreen, false);
    // Nested forms and frames are reached themselves, but not the widgets inside them, as
    // OwnedComponents stops there.
    ForEachOwnedWidget(AControl,
                       [](QWidget* AWidget) { AWidget->setAttribute(Qt::WA_PaintOnScreen, false); });
}

void TQVFormfn::InvalidateAll(QWidget* AControl)
{
    // update only schedules a paint through the event loop; nothing is painted during this call.
    AControl->update();
    ForEachOwnedWidget(AControl, [](QWidget* AWidget) { AWidget->update(); });
}

void TQVFormfn::RepaintOnAltTab(QWidget* AControl, Qt::KeyboardModifiers AShift, int AKey)
{
    // Backtab is the key Qt reports for Shift+Tab.
    if ((AShift & Qt::AltModifier) || AKey == Qt::Key_Alt || AKey == Qt::Key_Tab || AKey == Qt::Key_Backtab)
        InvalidateAll(AControl);
}

QString TQVFormfn::ApplicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

QWidget* TQVFormfn::MainForm()
{
    return MainFormPointer;
}

void TQVFormfn::SetMainForm(QWidget* AForm)
{
    MainFormPointer = AForm;
}

QPoint TQVFormfn::CenterOnMonitor(const QRect& AMonitor, const QSize& ASize)
{
    // For example a 1920×1080 monitor at (0,0) and an 800×600 window give (560, 160).
    return {AMonitor.left() + (AMonitor.width() - ASize.width()) / 2,
            AMonitor.top() + (AMonitor.height() - ASize.height()) / 3};
}

void TQVFormfn::CenterDialogOnMonitor(QWidget* ADialog)
{
    const QWidget* Active = QApplication::activeWindow();
    const QWidget* Owner = ADialog->parentWidget() ? ADialog->parentWidget()->window() : nullptr;
    // The dialog itself is skipped when it is already the active window, so it does not centre on
    // its own position.
    const QWidget* Reference = Active && Active != ADialog ? Active
                               : Owner && Owner->isVisible() ? Owner
                                                             : MainForm();
    // The centre is taken from the monitor's full geometry, and KeepInside then pulls the dialog
    // into the work area that excludes panels.
    const QScreen* Screen = Reference ? MonitorOf(Reference) : QGuiApplication::primaryScreen();
    if (Screen)
        KeepInside(ADialog, Screen->availableGeometry(),
                   CenterOnMonitor(Screen->geometry(), ADialog->frameGeometry().size()));
}

QRect TQVFormfn::DialogWorkArea(const QWidget* AOwner)
{
    const QWidget* Active = QApplication::activeWindow();
    const QWidget* Reference = AOwner ? AOwner->window() : Active ? Active : MainForm();
    const QScreen* Screen = Reference ? MonitorOf(Reference) : QGuiApplication::primaryScreen();
    // Without any screen the result is an empty rectangle.
    return Screen ? Screen->availableGeometry() : QRect();
}

QScreen* TQVFormfn::MonitorAt(const QRect& ARect)
{
    QScreen* Result = nullptr;
    // MostShown starts at -1, so the first screen always wins even with no overlap, and the loop
    // returns null only when there are no screens.
    qint64 MostShown = -1;
    qint64 Nearest = std::numeric_limits<qint64>::max();
    const QPoint Middle = ARect.center();
    for (QScreen* Screen : QGuiApplication::screens()) {
        const QRect Monitor = Screen->geometry();
        const QRect Shown = Monitor.intersected(ARect);
        // The product is taken in 64 bits so that large rectangles cannot overflow int; a
        // rectangle that misses the monitor intersects to an empty one with area 0.
        const qint64 Area = qint64(Shown.width()) * Shown.height();
        // The horizontal distance from the rectangle's middle to the monitor, or 0 when the middle
        // lies within it: for a monitor spanning x 0 to 1919 and a middle at 2100, DX is 181.
        const qint64 DX = std::max({Monitor.left() - Middle.x(), 0, Middle.x() - Monitor.right()});
        const qint64 DY = std::max({Monitor.top() - Middle.y(), 0, Middle.y() - Monitor.bottom()});
        const qint64 Distance = DX * DX + DY * DY;
        // Rectangles that lie off every monitor all score area 0, so the nearest monitor decides
        // among them.
        if (Area > MostShown || (Area == MostShown && Distance < Nearest)) {
            Result = Screen;
            MostShown = Area;
            Nearest = Distance;
        }
    }
    return Result;
}

QScreen* TQVFormfn::MonitorOf(const QWidget* AWindow)
{
    return MonitorAt(AWindow->window()->frameGeometry());
}

bool TQVFormfn::BringOntoMonitor(QWidget* AWindow)
{
    const Qt::WindowType Type = AWindow->windowType();
    // Popups, tooltips, the desktop and windows that the window manager sizes are left where they
    // are.
    if (!AWindow->isWindow() || !AWindow->isVisible() || Type == Qt::Popup || Type == Qt::ToolTip ||
        Type == Qt::Desktop ||
        (AWindow->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return false;
    const QRect Frame = AWindow->frameGeometry();
    // A window whose middle still lies on some monitor is not moved, even when part of it hangs
    // off.
    if (QGuiApplication::screenAt(Frame.center()))
        return false;
    const QScreen* Screen = MonitorAt(Frame);
    if (!Screen)
        return false;
    const QRect Area = Screen->availableGeometry();
    // The std::max keeps the upper bound at or above the lower one, so a frame wider than the area
    // is pinned to its left edge; with an area spanning x 0 to 1919, an 800-wide frame at x 2500
    // moves to x 1120.
    AWindow->move(std::clamp(Frame.left(), Area.left(), std::max(Area.left(), Area.right() + 1 - Frame.width())),
                  std::clamp(Frame.top(), Area.top(), std::max(Area.top(), Area.bottom() + 1 - Frame.height())));
    return true;
}

void TQVFormfn::BringOntoMonitors()
{
    for (QWidget* Window : QApplication::topLevelWidgets())
        BringOntoMonitor(Window);
}

void TQVFormfn::OnMonitorsChanged(QObject* AContext, const std::function<void()>& AAction)
{
    // Qt moves the windows of a monitor that went away to another one after it announced the change.
    auto Later = [AContext, AAction] { QMetaObject::invokeMethod(AContext, AAction, Qt::QueuedConnection); };
    auto Watch = [AContext, Later](QScreen* AScreen) {
        QObject::connect(AScreen, &QScreen::geometryChanged, AContext, Later);
    };
    for (QScreen* Screen : QGuiApplication::screens())
        Watch(Screen);
    // A monitor plugged in later is watched for geometry changes as well, and its arrival runs the
    // action too.
    QObject::connect(qApp, &QGuiApplication::screenAdded, AContext, [Watch, Later](QScreen* AScreen) {
        Watch(AScreen);
        Later();
    });
    // A removed screen's own connections go away with the screen, so only the removal itself needs
    // a connection.
    QObject::connect(qApp, &QGuiApplication::screenRemoved, AContext, Later);
}

void TQVFormfn::KeepInside(QWidget* AWindow, const QRect& AArea, QPoint APos)
{
    // An empty area leaves the window's position and size untouched.
    if (AArea.isEmpty())
        return;
    // The window manager's frame is known once a window was shown; until then the title bar is guessed.
    const QSize Frame = AWindow->frameGeometry().size() - AWindow->size();
    // The frame is the frame geometry minus the client size; before the first show both are equal,
    // and the guessed border of 8×32 is used.
    const QSize Border = Frame.isEmpty() ? QSize(8, 32) : Frame;
    const QSize Room = AArea.size() - Border;
    if (AWindow->width() > Room.width() || AWindow->height() > Room.height()) {
        const QSize Smaller = AWindow->size().boundedTo(Room);
        // The minimum size is lowered first, or the resize below would be held at the old minimum.
        AWindow->setMinimumSize(AWindow->minimumSize().boundedTo(Smaller));
        AWindow->resize(Smaller);
    }
    const QSize Size = AWindow->size() + Border;
    // For an area spanning x 0 to 1919, a 1000-wide window plus an 8 border and APos.x of 1500
    // gives x = 1919 + 1 − 1008 = 912.
    APos.setX(std::clamp(APos.x(), AArea.left(), std::max(AArea.left(), AArea.right() + 1 - Size.width())));
    APos.setY(std::clamp(APos.y(), AArea.top(), std::max(AArea.top(), AArea.bottom() + 1 - Size.height())));
    AWindow->move(APos);
}
