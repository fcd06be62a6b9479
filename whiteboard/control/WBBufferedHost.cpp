/*
 * Keeps a widget's back buffer in step with the widget. BackBuffer paints it again through
 * PaintBuffer whenever it is flagged dirty or its size no longer matches the widget's. Invalidate
 * only flags it and asks the widget for an update. Repaint paints at once and then shows the
 * result either right away or with the widget's next paint.
 */
#include "WBBufferedHost.h"

#include <QPainter>
#include <QWidget>

const QImage& TWBBufferedHost::BackBuffer()
{
    if (FBufferDirty || FBuffer.size() != BufferWidget()->size())
        PaintNow();
    return FBuffer;
}

void TWBBufferedHost::PaintNow()
{
    const QSize Size = BufferWidget()->size();
    if (FBuffer.size() != Size)
        FBuffer = QImage(Size, QImage::Format_ARGB32_Premultiplied);
    // The flag is cleared before the null check, so a widget of no area does not start a new paint
    // on every BackBuffer call.
    FBufferDirty = false;
    if (FBuffer.isNull())
        return;
    QPainter Painter(&FBuffer);
    PaintBuffer(Painter, FBuffer.rect());
}

void TWBBufferedHost::ShowBuffer(QPainter& APainter, const QRect& ARect)
{
    APainter.drawImage(ARect, BackBuffer(), ARect);
}

QImage* TWBBufferedHost::PaintTarget()
{
    BackBuffer();
    // Null when the widget has no area; the host interface allows this and callers must test for
    // it.
    return FBuffer.isNull() ? nullptr : &FBuffer;
}

void TWBBufferedHost::Invalidate()
{
    FBufferDirty = true;
    BufferWidget()->update();
}

void TWBBufferedHost::Repaint()
{
    PaintNow();
    if (FRepaintShows)
        BufferWidget()->repaint();
    else
        BufferWidget()->update();
}

void TWBBufferedHost::Flush(const QRect& ARect)
{
    BufferWidget()->update(ARect);
}

QPoint TWBBufferedHost::ScreenOffset()
{
    return BufferWidget()->mapToGlobal(QPoint(0, 0));
}
