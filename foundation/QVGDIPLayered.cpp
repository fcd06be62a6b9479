#include "QVGDIPLayered.h"

#include "X11Shape.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

namespace {

// Paints the window's content in place of the window's own painting.
class TLayeredContent : public QObject {
public:
    explicit TLayeredContent(QWidget* AWnd) : QObject(AWnd) { AWnd->installEventFilter(this); }

    QImage Image;

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() != QEvent::Paint || AWatched != parent())
            return false;
        QPainter Painter(static_cast<QWidget*>(AWatched));
        Painter.setCompositionMode(QPainter::CompositionMode_Source);
        Painter.drawImage(0, 0, Image);
        return true;
    }
};

TLayeredContent* ContentOf(QWidget* AWnd)
{
    for (QObject* Child : AWnd->children())
        if (auto* Content = dynamic_cast<TLayeredContent*>(Child))
            return Content;
    return new TLayeredContent(AWnd);
}

// Without a compositor the X server shows a window's colour channels as they are and drops their alpha, so
// translucent (premultiplied) pixels would come out dark. Other platforms blend windows themselves.
bool Composited()
{
    return QGuiApplication::platformName() != QLatin1String("xcb") || TX11Shape::CompositorRunning();
}

// The source's alpha and the window's constant alpha together, as the layered-window blend composes them;
// without a compositor, the source's own colours at full opacity where it covers at least half a pixel.
QImage Compose(const QImage& AImage, quint8 AAlpha, bool AComposited)
{
    QImage Result = AImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (AComposited && AAlpha == 255)
        return Result;
    for (int Y = 0; Y < Result.height(); ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(Result.scanLine(Y));
        for (int X = 0; X < Result.width(); ++X) {
            const QRgb P = Line[X];
            if (!AComposited) {
                Line[X] = AAlpha != 0 && qAlpha(P) >= 128 ? qUnpremultiply(P) | 0xFF000000u : 0;
                continue;
            }
            auto Scale = [AAlpha](int AChannel) { return (AChannel * AAlpha + 127) / 255; };
            Line[X] = qRgba(Scale(qRed(P)), Scale(qGreen(P)), Scale(qBlue(P)), Scale(qAlpha(P)));
        }
    }
    return Result;
}

void ApplyShapes(QWidget* AWnd, const QImage& AContent)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !TX11Shape::Available())
        return;
    const quint32 Window = quint32(AWnd->winId());
    const QList<QRect> Region = OpaqueRegion(AContent);
    TX11Shape::SetInputRegion(Window, Region);
    // Also under a compositor: window managers such as openbox give their frame the client's bounding
    // shape but not its input shape, and the frame would take the clicks on the transparent pixels.
    // Every pixel with any alpha stays inside, so nothing of what is shown is cut.
    TX11Shape::SetBoundingRegion(Window, Region);
}

} // namespace

QList<QRect> OpaqueRegion(const QImage& AImage)
{
    const QImage Image = AImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QList<QRect> Result;
    QList<QRect> Band; // the previous row's runs, growing downwards while the rows repeat
    for (int Y = 0; Y < Image.height(); ++Y) {
        const auto* Line = reinterpret_cast<const QRgb*>(Image.constScanLine(Y));
        QList<QRect> Runs;
        for (int X = 0; X < Image.width();) {
            if (qAlpha(Line[X]) == 0) {
                ++X;
                continue;
            }
            const int Start = X;
            while (X < Image.width() && qAlpha(Line[X]) != 0)
                ++X;
            Runs.append(QRect(Start, Y, X - Start, 1));
        }
        bool Same = Runs.size() == Band.size();
        for (qsizetype I = 0; Same && I < Runs.size(); ++I)
            Same = Runs[I].left() == Band[I].left() && Runs[I].right() == Band[I].right();
        if (Same) {
            for (QRect& R : Band)
                R.setBottom(Y);
            continue;
        }
        Result += Band;
        Band = Runs;
    }
    Result += Band;
    return Result;
}

void UpdateLayeredFromImage(QWidget* AWnd, const QImage& AImage, quint8 AAlpha)
{
    if (!AWnd || AImage.isNull())
        return;
    if (AWnd->size() != AImage.size())
        AWnd->resize(AImage.size());
    if (!AWnd->testAttribute(Qt::WA_TranslucentBackground))
        AWnd->setAttribute(Qt::WA_TranslucentBackground);
    TLayeredContent* Content = ContentOf(AWnd);
    // Asked at every paint, so a compositor that comes or goes shows from the next paint on.
    Content->Image = Compose(AImage, AAlpha, Composited());
    ApplyShapes(AWnd, Content->Image);
    AWnd->update();
}
