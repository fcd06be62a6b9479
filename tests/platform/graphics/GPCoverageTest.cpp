#include "GPCoverage.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr QRgb Background = 0xFF204060u;

// The pixels whose colours differ by more than ALevels in a channel.
int Differing(const QImage& A, const QImage& B, int ALevels)
{
    int Result = 0;
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X) {
            const QRgb P = A.pixel(X, Y), Q = B.pixel(X, Y);
            Result += std::max({std::abs(qRed(P) - qRed(Q)), std::abs(qGreen(P) - qGreen(Q)),
                                std::abs(qBlue(P) - qBlue(Q))}) > ALevels;
        }
    return Result;
}

// Every polygon into every band.
void Fill(QPainter& APainter, TGPCoverage& ACoverage, const std::vector<std::vector<QPointF>>& APolygons,
          const QColor& AColor)
{
    for (int Band = 0; Band < ACoverage.BandCount(); ++Band) {
        ACoverage.StartBand(Band);
        for (const std::vector<QPointF>& Polygon : APolygons)
            ACoverage.AddPolygon(Polygon.data(), int(Polygon.size()));
        ACoverage.PaintBand(APainter, Band, ACoverage.ComposeBand(AColor));
    }
}

QImage Canvas()
{
    QImage Image(120, 90, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Background);
    return Image;
}

struct TCase {
    const char* Name;
    std::vector<std::vector<QPointF>> Polygons;
};

// Shapes with edges between pixel centres, overlapping one another, and reaching past the rectangle filled.
const TCase Cases[] = {
    {"a triangle", {{{10.3, 5.7}, {100.6, 30.2}, {40.1, 80.9}}}},
    {"a rectangle on fractions", {{{20.25, 10.5}, {90.75, 10.5}, {90.75, 60.125}, {20.25, 60.125}}}},
    {"a five-pointed star crossing itself", {{{60, 5}, {85.3, 80}, {20.2, 33.1}, {99.8, 33.1}, {34.7, 80}}}},
    {"two overlapping quadrilaterals turned opposite ways",
     {{{10, 10}, {70, 12}, {68, 50}, {12, 48}}, {{40.5, 30.5}, {40.5, 85.5}, {110.2, 82}, {105.9, 28}}}},
    {"a thin sliver", {{{5, 40}, {115, 41.3}, {115, 41.9}, {5, 40.6}}}},
    {"beyond every edge", {{{-30, -20}, {150, 10}, {130, 120}, {-10, 70}}}},
};

} // namespace

// Each pixel is covered as Qt's own rasteriser covers it: by the area inside, antialiased, or by whether its
// centre lies inside, aliased; overlapping shapes count once.
TEST(GPCoverageTest, FillsAsQtFills)
{
    const QRect Bounds(0, 0, 120, 90);
    for (const bool Smooth : {true, false})
        for (const TCase& C : Cases) {
            QImage Ours = Canvas();
            {
                QPainter Painter(&Ours);
                TGPCoverage Coverage(Bounds, Smooth);
                Fill(Painter, Coverage, C.Polygons, QColor(250, 200, 10));
            }
            QPainterPath Path;
            Path.setFillRule(Qt::WindingFill);
            for (const std::vector<QPointF>& Polygon : C.Polygons) {
                Path.addPolygon(QPolygonF(QList<QPointF>(Polygon.begin(), Polygon.end())));
                Path.closeSubpath();
            }
            QImage Qt = Canvas();
            {
                QPainter Painter(&Qt);
                Painter.setRenderHint(QPainter::Antialiasing, Smooth);
                Painter.fillPath(Path, QColor(250, 200, 10));
            }
            // Antialiased, a pixel's colour may differ by a level of rounding, rarely two; aliased, a pixel
            // centre on an edge may fall the other way now and then.
            EXPECT_LE(Differing(Ours, Qt, Smooth ? 1 : 0), 2)
                << C.Name << (Smooth ? ", smooth" : ", aliased");
            if (Smooth) {
                EXPECT_EQ(Differing(Ours, Qt, 2), 0) << C.Name;
            }
        }
}

// Only the pixels of the rectangle are painted, at its place on the device, through the painter's clip, and
// a translucent colour covers each pixel once.
TEST(GPCoverageTest, PaintsItsRectangleThroughTheClip)
{
    QImage Image = Canvas();
    const std::vector<QPointF> Square = {{0, 0}, {120, 0}, {120, 90}, {0, 90}};
    {
        QPainter Painter(&Image);
        Painter.translate(7, 3);
        Painter.setClipRect(QRect(0, 0, 53, 100));
        TGPCoverage Coverage(QRect(30, 20, 50, 40), true);
        Fill(Painter, Coverage, {Square, Square}, QColor(255, 0, 0, 128));
    }
    QImage Expected = Canvas();
    {
        QPainter Painter(&Expected);
        Painter.fillRect(QRect(30, 20, 30, 40), QColor(255, 0, 0, 128));
    }
    EXPECT_EQ(Differing(Image, Expected, 0), 0);
}
