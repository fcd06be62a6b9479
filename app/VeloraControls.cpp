/*
 * The proxy style paints tool-button, toolbar and menu backgrounds itself and lets the base style
 * draw everything else. It then adds a red frame over hot, pushed or checked items. One instance,
 * parented to the application, is shared. Apply sets it on a widget tree and installs it as an
 * event filter, so children added later get it too. TMainButtonObject only sets odd-even fill on
 * its paths.
 */
#include "VeloraControls.h"

#include <QApplication>
#include <QChildEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QToolBar>

TMainButtonObject::TMainButtonObject()
{
    // With odd-even fill an inner outline cuts a hole, which both painting and hit tests leave
    // out.
    Path.setFillRule(Qt::OddEvenFill);
    Region.setFillRule(Qt::OddEvenFill);
}

namespace {

// The width of the menus' gutter, where the check marks and icons stand.
const int MenuGutterWidth = 24;

// Clipping is off so the frame may extend past the clip set for the item. Antialiasing is off so
// the 1-pixel line lands on whole pixels.
void DrawFrame(QPainter* APainter, const QRect& AItemRect)
{
    APainter->save();
    APainter->setClipping(false);
    APainter->setRenderHint(QPainter::Antialiasing, false);
    APainter->setPen(QPen(QColor(255, 0, 0), 1));
    APainter->setBrush(Qt::NoBrush);
    // The frame's right and bottom are exclusive, QPainter's outline is inclusive.
    const QRect Frame = TMySpTBXItemStyle::FrameRect(AItemRect);
    APainter->drawRect(Frame.adjusted(0, 0, -1, -1));
    APainter->restore();
}

bool IsHot(QStyle::State AState)
{
    return (AState & QStyle::State_MouseOver) && (AState & QStyle::State_Enabled);
}

// Runs across the bar's thickness: top to bottom for a horizontal bar, left to right for a vertical one.
QLinearGradient BarGradient(const QRect& ARect, bool AHorizontal)
{
    QLinearGradient Gradient(ARect.topLeft(), AHorizontal ? ARect.bottomLeft() : ARect.topRight());
    Gradient.setColorAt(0, TMySpTBXItemStyle::BarLightColor());
    Gradient.setColorAt(1, TMySpTBXItemStyle::BarDarkColor());
    return Gradient;
}

} // namespace

// Item from x 10 to 29 inclusive: frame left is 9 and inclusive right is 29 + 2 = 31.
QRect TMySpTBXItemStyle::FrameRect(const QRect& AItemRect)
{
    // QRect's right()/bottom() are inclusive: the exclusive ones are one more.
    return QRect(QPoint(AItemRect.left() - 1, AItemRect.top() - 1),
                 QPoint(AItemRect.right() + 1 + 2 - 1, AItemRect.bottom() + 1 + 2 - 1));
}

void TMySpTBXItemStyle::polish(QWidget* AWidget)
{
    // Menu items are drawn by the base style with the palette's highlight, so hot items there get
    // HotColor with black text.
    QProxyStyle::polish(AWidget);
    if (qobject_cast<QMenu*>(AWidget)) {
        QPalette Palette = AWidget->palette();
        Palette.setColor(QPalette::Highlight, HotColor());
        Palette.setColor(QPalette::HighlightedText, Qt::black);
        AWidget->setPalette(Palette);
    }
}

void TMySpTBXItemStyle::drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption,
                                      QPainter* APainter, const QWidget* AWidget) const
{
    switch (AElement) {
    case PE_PanelButtonTool: {
        const State State = AOption->state;
        // Disabled buttons get no background at all.
        if (!(State & State_Enabled))
            return;
        const bool Pushed = State & State_Sunken;
        const bool Checked = State & State_On;
        // Pushed wins over checked, and a hot checked button shows as pushed; a button in none of
        // these states leaves the bar's gradient showing.
        if (Pushed || (Checked && IsHot(State)))
            APainter->fillRect(AOption->rect, PushedColor());
        else if (Checked)
            APainter->fillRect(AOption->rect, CheckedColor());
        else if (IsHot(State))
            APainter->fillRect(AOption->rect, HotColor());
        return;
    }
    case PE_PanelMenu: {
        APainter->fillRect(AOption->rect, Qt::white);
        // A 24-pixel strip down the left edge, shaded left to right like a vertical bar.
        const QRect Gutter(AOption->rect.topLeft(), QSize(MenuGutterWidth, AOption->rect.height()));
        APainter->fillRect(Gutter, BarGradient(Gutter, false));
        return;
    }
    case PE_FrameMenu:
        APainter->save();
        APainter->setPen(BarDarkColor().darker(150));
        APainter->setBrush(Qt::NoBrush);
        APainter->drawRect(AOption->rect.adjusted(0, 0, -1, -1));
        APainter->restore();
        return;
    default:
        QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
    }
}

void TMySpTBXItemStyle::drawControl(ControlElement AElement, const QStyleOption* AOption, QPainter* APainter,
                                    const QWidget* AWidget) const
{
    if (AElement == CE_ToolBar) {
        const auto* Bar = qstyleoption_cast<const QStyleOptionToolBar*>(AOption);
        // Without a toolbar option the bar is treated as horizontal.
        const bool Horizontal = !Bar || Bar->state & State_Horizontal;
        APainter->fillRect(AOption->rect, BarGradient(AOption->rect, Horizontal));
        return;
    }
    // The base item is drawn first, so the frame lies on top of it.
    QProxyStyle::drawControl(AElement, AOption, APainter, AWidget);
    if (AElement != CE_MenuItem)
        return;
    const auto* Item = qstyleoption_cast<const QStyleOptionMenuItem*>(AOption);
    if (!Item || Item->menuItemType == QStyleOptionMenuItem::Separator)
        return;
    const bool Hot = (Item->state & State_Selected) && (Item->state & State_Enabled);
    // Only checkable items can count as checked.
    const bool Checked = Item->checkType != QStyleOptionMenuItem::NotCheckable && Item->checked;
    if (Hot || Checked)
        DrawFrame(APainter, Item->rect.adjusted(1, 1, -2, -2));
}

void TMySpTBXItemStyle::drawComplexControl(ComplexControl AControl, const QStyleOptionComplex* AOption,
                                           QPainter* APainter, const QWidget* AWidget) const
{
    QProxyStyle::drawComplexControl(AControl, AOption, APainter, AWidget);
    if (AControl != CC_ToolButton)
        return;
    const State State = AOption->state;
    // For a 24×24 button at 0,0, adjusted(1,1,-2,-2) spans 1 to 21; FrameRect widens this back to
    // 0 to 23, exactly the button.
    if (IsHot(State) || (State & State_Sunken) || (State & State_On))
        DrawFrame(APainter, AOption->rect.adjusted(1, 1, -2, -2));
}

TMySpTBXItemStyle* TMySpTBXItemStyle::Instance()
{
    // A QPointer goes null if the application deletes the style, so a later call builds a new one
    // instead of returning a dangling pointer.
    static QPointer<TMySpTBXItemStyle> Style;
    if (!Style) {
        Style = new TMySpTBXItemStyle;
        // Parented to qApp, so the application object must already exist at the first call.
        Style->setParent(qApp);
    }
    return Style;
}

void TMySpTBXItemStyle::Apply(QWidget* AWidget)
{
    TMySpTBXItemStyle* Style = Instance();
    AWidget->setStyle(Style);
    AWidget->installEventFilter(Style);
    // Only direct children are visited here; each recursive call covers its own children.
    for (QWidget* Child : AWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        Apply(Child);
}

bool TMySpTBXItemStyle::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // A tool bar makes the button of an action when the action is added; it is styled once whole.
    if (AEvent->type() == QEvent::ChildPolished) {
        QObject* Child = static_cast<QChildEvent*>(AEvent)->child();
        // The style check stops widgets that already have this style from being styled again,
        // since Apply itself causes further polishing.
        if (Child->isWidgetType() && static_cast<QWidget*>(Child)->style() != this)
            Apply(static_cast<QWidget*>(Child));
    }
    return QProxyStyle::eventFilter(AWatched, AEvent);
}
