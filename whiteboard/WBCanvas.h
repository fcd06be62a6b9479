#pragma once

#include "WBBufferedHost.h"
#include "WBController.h"

#include <QWidget>

// The control the board is drawn on: a thin widget serving one controller, which holds the document and does
// the work. It keeps the back buffer the controller paints into and shows it.
class TWBCanvas : public QWidget, public TWBBufferedHost {
    Q_OBJECT

public:
    // The canvas becomes AController's surface; the controller, which its owner made, outlives it.
    explicit TWBCanvas(TWBController* AController, QWidget* AParent = nullptr);
    ~TWBCanvas() override;

    TWBController* Controller() const { return FController; }

protected:
    bool focusNextPrevChild(bool ANext) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void SetBoardCursor(TCursor ACursor) override;
    QObject* LaterReceiver() override { return this; }
    QWidget* BufferWidget() override { return this; }
    void PaintBuffer(QPainter& APainter, const QRect& ARect) override;

    TWBController* FController;
    TCursor FCursor = crDefault;
};
