/*
 * Turns widget input into controller calls and shows the controller's drawing: paint events copy
 * the back buffer and add the controller's overlay, and resizes mark the buffer dirty.
 */
#include "WBCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TWBCanvas::TWBCanvas(TWBController* AController, QWidget* AParent)
    : QWidget(AParent), FController(AController)
{
    // Registered as host here, so the controller's invalidate, repaint and cursor requests reach
    // this widget.
    FController->SetHost(this);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // The buffer covers every pixel; touch reaches us as the mouse events Qt makes of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TWBCanvas::~TWBCanvas()
{
    // Clears the host only if no other surface has taken the controller since.
    if (FController->GetHost() == this)
        FController->SetHost(nullptr);
}

void TWBCanvas::PaintBuffer(QPainter& APainter, const QRect& ARect)
{
    APainter.setFont(font());
    FController->Paint(APainter, ARect, true, true);
}

// Tab and the arrows belong to the board, not to focus navigation.
bool TWBCanvas::focusNextPrevChild(bool ANext)
{
    // Returning false keeps Tab with the canvas instead of moving focus.
    return false;
}

void TWBCanvas::keyPressEvent(QKeyEvent* AEvent)
{
    FController->KeyDown(AEvent->key(), AEvent->modifiers());
}

void TWBCanvas::mousePressEvent(QMouseEvent* AEvent)
{
    // Focus is taken on press so keys such as the arrows and Delete reach the controller.
    setFocus(Qt::MouseFocusReason);
    const QPoint P = AEvent->position().toPoint();
    FController->MouseDown(AEvent->button(), AEvent->modifiers(), P.x(), P.y());
}

void TWBCanvas::mouseMoveEvent(QMouseEvent* AEvent)
{
    const QPoint P = AEvent->position().toPoint();
    FController->MouseMove(AEvent->modifiers(), P.x(), P.y());
}

void TWBCanvas::mouseReleaseEvent(QMouseEvent* AEvent)
{
    const QPoint P = AEvent->position().toPoint();
    FController->MouseUp(AEvent->button(), AEvent->modifiers(), P.x(), P.y());
}

void TWBCanvas::leaveEvent(QEvent* AEvent)
{
    FController->HideEraserCircle();
    QWidget::leaveEvent(AEvent);
}

void TWBCanvas::paintEvent(QPaintEvent* AEvent)
{
    QPainter Painter(this);
    ShowBuffer(Painter, AEvent->rect());
    // The overlay is painted after the buffer, so it stays on top.
    FController->PaintOverlay(Painter);
}

void TWBCanvas::resizeEvent(QResizeEvent* AEvent)
{
    SetBufferDirty();
    QWidget::resizeEvent(AEvent);
}

void TWBCanvas::SetBoardCursor(TCursor ACursor)
{
    // Mouse moves ask for a cursor each time; an unchanged one is not set again.
    if (ACursor == FCursor)
        return;
    FCursor = ACursor;
    setCursor(BoardCursor(ACursor));
}
