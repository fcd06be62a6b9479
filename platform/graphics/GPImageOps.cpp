/*
 * Applies a GDI+ rotate-flip code to a QImage: the low two bits give clockwise quarter turns, and
 * codes 4 to 7 add a left-right mirror after the turn.
 */
#include "GPImageOps.h"

#include <QImage>
#include <QTransform>

void GPRotateFlip(QImage& AImage, TGPRotateFlipType AType)
{
    // A null image or an out-of-range code leaves the image unchanged.
    if (AImage.isNull() || AType < RotateNoneFlipNone || AType > Rotate270FlipX)
        return;
    const int Quarters = AType & 3;
    if (Quarters)
        AImage = AImage.transformed(QTransform().rotate(90.0 * Quarters));
    if (AType >= RotateNoneFlipX)
        AImage.mirror(true, false);
}
