#pragma once

#include "FileTestSupport.h"
#include "QVBitmap.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QListView>
#include <QMouseEvent>
#include <QSize>
#include <QString>

// A picture file of one colour; the format comes from the extension.
inline bool WritePicture(const QString& AFileName, QSize ASize, QColor AColor = Qt::red)
{
    QImage Image(ASize, QImage::Format_RGB888);
    Image.fill(AColor);
    TQVBitmap Bitmap;
    Bitmap.Assign(Image);
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    return Bitmap.SaveToFile(AFileName);
}

// Whether every pixel of ARect in AImage is within ATolerance of AColor on each channel.
inline bool AllPixels(const QImage& AImage, const QRect& ARect, QColor AColor, int ATolerance = 0)
{
    for (int Y = ARect.top(); Y <= ARect.bottom(); ++Y)
        for (int X = ARect.left(); X <= ARect.right(); ++X) {
            const QColor C = AImage.pixelColor(X, Y);
            if (std::abs(C.red() - AColor.red()) > ATolerance ||
                std::abs(C.green() - AColor.green()) > ATolerance ||
                std::abs(C.blue() - AColor.blue()) > ATolerance)
                return false;
        }
    return true;
}

// A left-button mouse event at a client point.
inline void SendMouse(QWidget* AWidget, QEvent::Type AType, QPoint APos)
{
    QMouseEvent Event(AType, APos, AWidget->mapToGlobal(APos), Qt::LeftButton,
                      AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(AWidget, &Event);
}

// A double click on a row of a shown list view, as the mouse makes it.
inline void DoubleClick(QListView* AView, int ARow)
{
    const QPoint Centre = AView->visualRect(AView->model()->index(ARow, 0)).center();
    for (QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        SendMouse(AView->viewport(), Type, Centre);
}
