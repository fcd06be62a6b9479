#pragma once

// The ring's regions and the one look of the program's menus and tool bars.

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QProxyStyle>

// One region of the ring: its image(s), where the image's centre goes, and its outline, which is also
// the hit region (alternate fill).
class TMainButtonObject {
public:
    TMainButtonObject();

    QImage Icon;
    QImage Icon2; // only the Record button: shown while recording
    QPoint IconCenter;
    QPainterPath Path;
    QPainterPath Region;
};

// The one look of the program's menus and tool bars ("Office 2003"): blue gradient bars, white menus with
// a blue gutter, orange fills for hot, pushed and checked items, and around those items a 1-pixel red
// frame drawn after the normal look.
class TMySpTBXItemStyle : public QProxyStyle {
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void polish(QWidget* AWidget) override;
    void drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
                       const QWidget* AWidget = nullptr) const override;
    void drawControl(ControlElement AElement, const QStyleOption* AOption, QPainter* APainter,
                     const QWidget* AWidget = nullptr) const override;
    void drawComplexControl(ComplexControl AControl, const QStyleOptionComplex* AOption, QPainter* APainter,
                            const QWidget* AWidget = nullptr) const override;

    // The frame around an item's rectangle: left and top 1 less, right and bottom 2 more.
    static QRect FrameRect(const QRect& AItemRect);

    // The one shared instance (owned by the application).
    static TMySpTBXItemStyle* Instance();
    // Gives a menu, a tool bar or a dock the look, together with every control it holds now or later (Qt
    // hands a widget's style to none of its children).
    static void Apply(QWidget* AWidget);

    // The Office 2003 colours.
    static QColor HotColor() { return QColor(255, 238, 194); }
    static QColor PushedColor() { return QColor(254, 128, 62); }
    static QColor CheckedColor() { return QColor(255, 192, 111); }
    static QColor BarLightColor() { return QColor(221, 236, 254); }
    static QColor BarDarkColor() { return QColor(129, 169, 226); }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
};
