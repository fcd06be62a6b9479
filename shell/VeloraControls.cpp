/*
 * Paints the program's red frame over hot, pressed and checked menu items and tool buttons, and
 * prepares the ring's region outlines. TMySpTBXItemStyle lets the base style paint first. For a
 * qualifying item, DrawFrame then outlines the rectangle that FrameRect derives from the item's
 * rectangle inset by one pixel at the left and top and two at the right and bottom. Instance hands
 * out one shared style, parented to the application.
 */
#include "VeloraControls.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

// With odd-even filling, a closed subpath inside another becomes a hole, so a ring-shaped outline
// leaves its centre out of both the painted area and the hit region.
TMainButtonObject::TMainButtonObject()
{
    Path.setFillRule(Qt::OddEvenFill);
    Region.setFillRule(Qt::OddEvenFill);
}

namespace {

void DrawFrame(QPainter* APainter, const QRect& AItemRect)
{
    // save/restore leaves the caller's pen, brush, clip and hints as they were. Antialiasing is
    // turned off so the 1-pixel lines fall on whole pixels.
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

} // namespace

// Worked example: an item rectangle with left 1 and right 97 gives a frame from 0 to 99.
QRect TMySpTBXItemStyle::FrameRect(const QRect& AItemRect)
{
    // QRect's right()/bottom() are inclusive: the exclusive ones are one more.
    return QRect(QPoint(AItemRect.left() - 1, AItemRect.top() - 1),
                 QPoint(AItemRect.right() + 1 + 2 - 1, AItemRect.bottom() + 1 + 2 - 1));
}

void TMySpTBXItemStyle::drawControl(ControlElement AElement, const QStyleOption* AOption, QPainter* APainter,
                                    const QWidget* AWidget) const
{
    // The base look is painted first, so the frame lies on top of it.
    QProxyStyle::drawControl(AElement, AOption, APainter, AWidget);
    if (AElement != CE_MenuItem)
        return;
    const auto* Item = qstyleoption_cast<const QStyleOptionMenuItem*>(AOption);
    // Separators, and options that are not menu items, get no frame.
    if (!Item || Item->menuItemType == QStyleOptionMenuItem::Separator)
        return;
    // A disabled item under the pointer counts as not hot. A checked item is framed whether or not
    // it is hovered.
    const bool Hot = (Item->state & State_Selected) && (Item->state & State_Enabled);
    const bool Checked = Item->checkType != QStyleOptionMenuItem::NotCheckable && Item->checked;
    // For an item rectangle spanning 0..99, the inset gives 1..97, and FrameRect widens that back
    // to 0..99, so the frame sits on the item's own border.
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
    // Tool buttons are framed while hovered and enabled, while pressed (Sunken), or while toggled
    // on (On).
    const bool Hot = (State & State_MouseOver) && (State & State_Enabled);
    if (Hot || (State & State_Sunken) || (State & State_On))
        DrawFrame(APainter, AOption->rect.adjusted(1, 1, -2, -2));
}

TMySpTBXItemStyle* TMySpTBXItemStyle::Instance()
{
    // QPointer becomes null if the style is deleted, so the next call creates a new one instead of
    // returning a dangling pointer. Parenting to qApp deletes it with the application.
    static QPointer<TMySpTBXItemStyle> Style;
    if (!Style) {
        Style = new TMySpTBXItemStyle;
        Style->setParent(qApp);
    }
    return Style;
}
