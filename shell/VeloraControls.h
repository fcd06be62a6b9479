#pragma once

#include "QVBitmap.h"

#include <QPainterPath>
#include <QPoint>
#include <QProxyStyle>

// One region of the ring: its image(s), where the image's centre goes, and its outline, which is also
// the hit region (alternate fill).
class TMainButtonObject {
public:
    TMainButtonObject();

    TQVBitmap Icon;
    TQVBitmap Icon2; // only the Record button: shown while recording
    QPoint IconCenter;
    QPainterPath Path;
    QPainterPath Region;
};

// Menus and tool bars of the program: a 1-pixel red frame around hot, pushed and checked items,
// drawn after the normal look.
class TMySpTBXItemStyle : public QProxyStyle {
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement AElement, const QStyleOption* AOption, QPainter* APainter,
                     const QWidget* AWidget = nullptr) const override;
    void drawComplexControl(ComplexControl AControl, const QStyleOptionComplex* AOption, QPainter* APainter,
                            const QWidget* AWidget = nullptr) const override;

    // The frame around an item's rectangle: left and top 1 less, right and bottom 2 more.
    static QRect FrameRect(const QRect& AItemRect);

    // The one shared instance (owned by the application).
    static TMySpTBXItemStyle* Instance();
};
