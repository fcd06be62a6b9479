#include "RingGeometry.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

QPointF OnRing(QPointF ACentre, double ARadius, double ADegrees)
{
    const double A = ADegrees * M_PI / 180;
    return ACentre + ARadius * QPointF(std::cos(A), std::sin(A));
}

} // namespace

// Any count of sectors must come out as a ring whose pictures each sit in their own sector, with a line
// between every two sectors and none across a picture.
TEST(RingGeometryTest, EverySectorCountGivesPicturesInTheirOwnSectorsAndLinesBetweenThem)
{
    for (const int Count : {3, 9, 12}) {
        SCOPED_TRACE(Count);
        const TRingGeometry Ring(QSize(204, 204), Count);
        ASSERT_EQ(Ring.SectorCount(), Count);
        QImage Lines(204, 204, QImage::Format_ARGB32_Premultiplied);
        Lines.fill(0);
        {
            QPainter Painter(&Lines);
            Ring.PaintDividers(Painter);
        }
        const QPointF Centre(102, 102);
        for (int I = 0; I <= Count; ++I) {
            const QPoint Icon = Ring.IconCenter(I);
            for (int J = 0; J <= Count; ++J)
                EXPECT_EQ(Ring.Path(J).contains(QPointF(Icon)), I == J) << "picture " << I << " in path " << J;
            EXPECT_EQ(qAlpha(Lines.pixel(Icon)), 0) << "a line across picture " << I;
        }
        const double Sweep = 360.0 / Count;
        for (int I = 0; I < Count; ++I) {
            // Sector I starts straight below the centre and the others follow clockwise.
            const QPointF Middle = OnRing(Centre, 68, 90 + Sweep * I + Sweep / 2);
            EXPECT_TRUE(Ring.Path(I).contains(Middle)) << "sector " << I;
            const QPointF Boundary = OnRing(Centre, 68, 90 + Sweep * I);
            const QPoint Pixel(int(std::floor(Boundary.x())), int(std::floor(Boundary.y())));
            EXPECT_GT(qAlpha(Lines.pixel(Pixel)), 0) << "no line where sector " << I << " starts";
        }
        // Outside the ring and inside the disc there is nothing to draw.
        EXPECT_EQ(qAlpha(Lines.pixel(1, 1)), 0);
        EXPECT_EQ(qAlpha(Lines.pixel(102, 102)), 0);
    }
}
