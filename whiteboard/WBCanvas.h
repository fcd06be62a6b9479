#pragma once

#include "WBController.h"

#include <QImage>
#include <QWidget>

// The control the board is drawn on: a thin widget serving one controller, which holds the document and does
// the work. It keeps the back buffer the controller paints into and shows it.
class TWBCanvas : public QWidget, public IWBControllerHost {
    Q_OBJECT

public:
    // The canvas becomes AController's surface; the controller, which its owner made, outlives it.
    explicit TWBCanvas(TWBController* AController, QWidget* AParent = nullptr);
    ~TWBCanvas() override;

    TWBController* Controller() const { return FController; }

    // The buffer as it stands, painted first when it is due.
    const QImage& BackBuffer();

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
    QImage* PaintTarget() override;
    void SetBoardCursor(TCursor ACursor) override;
    void Invalidate() override;
    void Repaint() override;
    void Flush(const QRect& ARect) override;
    QPoint ScreenOffset() override;

    void PaintBuffer();

    TWBController* FController;
    QImage FBuffer;
    bool FBufferDirty = true;
    TCursor FCursor = crDefault;
};
