#pragma once

#include <QImage>
#include <QList>
#include <QRect>

class QWidget;

// Shows AImage as the whole content of the window, every pixel at its own alpha times AAlpha / 255 (the
// window stores the image premultiplied). The window takes the image's size, keeping its top-left corner,
// and becomes translucent: make it frameless and set Qt::WA_TranslucentBackground before it is first
// shown, since X11 picks a window's visual when it is made. On X11 the fully transparent pixels are cut
// from the window's input and bounding shapes: clicks on them reach the window below. X11 without a
// compositor cannot show translucency: there the image shows in its own colours at full opacity, cut to
// the pixels that it covers at least half (nothing at all when AAlpha is 0).
void UpdateLayeredFromImage(QWidget* AWnd, const QImage& AImage, quint8 AAlpha);

// Rectangles covering the pixels whose alpha is not zero, rows of equal runs merged.
QList<QRect> OpaqueRegion(const QImage& AImage);
