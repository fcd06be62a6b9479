#pragma once

#include "WBControllerHost.h"

#include <QImage>

class QPainter;
class QWidget;

// A controller host that keeps its back buffer for a widget: the buffer follows the widget's size and is
// painted again when due, the host's own painting filling it; the widget shows it.
class TWBBufferedHost : public IWBControllerHost {
public:
    // The buffer as it stands, painted first when it is due.
    const QImage& BackBuffer();

    QImage* PaintTarget() override;
    void Invalidate() override;
    void Repaint() override;
    void Flush(const QRect& ARect) override;
    QPoint ScreenOffset() override;

protected:
    // ARepaintShows: Repaint shows the buffer before it returns, rather than with the widget's next paint.
    explicit TWBBufferedHost(bool ARepaintShows = false) : FRepaintShows(ARepaintShows) {}

    // The widget the buffer is for.
    virtual QWidget* BufferWidget() = 0;
    // Everything the buffer shows, into ARect.
    virtual void PaintBuffer(QPainter& APainter, const QRect& ARect) = 0;

    // ARect of the buffer to the same place of APainter.
    void ShowBuffer(QPainter& APainter, const QRect& ARect);
    void SetBufferDirty() { FBufferDirty = true; }

private:
    void PaintNow();

    QImage FBuffer;
    bool FBufferDirty = true;
    bool FRepaintShows;
};
