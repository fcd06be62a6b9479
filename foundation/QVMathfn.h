#pragma once

#include <QRect>
#include <QSize>

// A rectangle with exclusive right and bottom, so Right - Left is the width (QRect's right() is inclusive).
struct TQVRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    static TQVRect FromQRect(const QRect& ARect)
    {
        return {ARect.left(), ARect.top(), ARect.left() + ARect.width(), ARect.top() + ARect.height()};
    }
    bool operator==(const TQVRect&) const = default;
};

class TQVMathfn {
public:
    TQVMathfn() = delete;

    // ASize scaled to touch ABound from inside, keeping its aspect ratio (up or down); halves round to even.
    // (0, 0) when ASize has no area or ABound no height.
    static QSize ScaleToFit(const QSize& ASize, const QSize& ABound);
    // ASrc's shape scaled into ADst and centred there; empty when ASrc has no area or ADst no height.
    static TQVRect FitRect(const TQVRect& ASrc, const TQVRect& ADst);
};
