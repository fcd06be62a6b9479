#include "WBPictureLevels.h"

#include "TestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// Columns of one pixel alternately AEven and AOdd, as a camera's fine detail.
QImage Stripes(QSize ASize, QImage::Format AFormat, QRgb AEven, QRgb AOdd)
{
    QImage Image(ASize, QImage::Format_ARGB32);
    for (int Y = 0; Y < ASize.height(); ++Y)
        for (int X = 0; X < ASize.width(); ++X)
            Image.setPixel(X, Y, X % 2 == 0 ? AEven : AOdd);
    return Image.convertToFormat(AFormat);
}

} // namespace

// A picture shown smaller than half its size is drawn from a level as large as it is shown and less than
// twice that, each of its pixels the mean of four, premultiplied, whatever the picture's format; odd sides
// keep their last column and row. Shown at its size or larger, the picture itself is drawn.
TEST(WBPictureLevelsTest, LevelsAreMeansOfFourPixels)
{
    struct TCase {
        const char* Name;
        QImage::Format Format;
        QRgb Even;
        QRgb Odd;
        QRgb Mean; // premultiplied
    };
    const TCase Cases[] = {
        {"a camera's 24-bit picture", QImage::Format_BGR888, 0xFF000000u, 0xFFFFFFFFu, 0xFF808080u},
        {"colours", QImage::Format_BGR888, 0xFFFF0000u, 0xFF0000FFu, 0xFF800080u},
        {"32 bits", QImage::Format_RGB32, 0xFF204060u, 0xFF6080A0u, 0xFF406080u},
        {"premultiplied", QImage::Format_ARGB32_Premultiplied, 0xFFFF0000u, 0x00000000u, 0x80800000u},
        {"translucent, not premultiplied", QImage::Format_ARGB32, 0xFFFF0000u, 0x000000FFu, 0x80800000u},
        {"a palette", QImage::Format_Indexed8, 0xFF000000u, 0xFFFFFFFFu, 0xFF808080u},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QImage Source = Stripes(QSize(1601, 800), C.Format, C.Even, C.Odd);
        TWBPictureLevels Levels;
        EXPECT_EQ(&Levels.For(Source, QSize(1601, 800)), &Source);
        EXPECT_EQ(&Levels.For(Source, QSize(2000, 1000)), &Source);
        // The first size asked for gets its copy; a new one is drawn from its level.
        EXPECT_EQ(Levels.For(Source, QSize(1200, 600)).size(), QSize(1200, 600));
        const QImage& Level = Levels.For(Source, QSize(390, 190));
        ASSERT_EQ(Level.size(), QSize(401, 200));
        EXPECT_EQ(Level.pixel(3, 4), C.Mean);
        // The last column of an odd width is its own pair.
        EXPECT_EQ(Level.pixel(400, 199), qPremultiply(C.Even));
        const QImage Small = Stripes(QSize(1024, 1024), C.Format, C.Even, C.Odd);
        EXPECT_EQ(&Levels.For(Small, QSize(100, 100)), &Small);
    }
}

// The first size shown gets its copy at once; another size gets one once it is asked for again, so that a
// resize in progress, asking a new size at every step, draws from the levels. Copies at two sizes are kept,
// and the copies follow the picture when it is painted on.
TEST(WBPictureLevelsTest, CopyAtTheSizeShown)
{
    QImage Source = Stripes(QSize(1600, 1200), QImage::Format_RGB32, 0xFF000000u, 0xFFFFFFFFu);
    TWBPictureLevels Levels;
    const QSize Opened(640, 480), Board(150, 110), Thumb(40, 30);
    EXPECT_EQ(Levels.For(Source, Opened).size(), Opened);
    EXPECT_EQ(Levels.For(Source, Board).size(), QSize(200, 150));
    EXPECT_EQ(Levels.For(Source, QSize(151, 110)).size(), QSize(200, 150));
    const QImage* Copy = &Levels.For(Source, Board);
    EXPECT_EQ(Copy->size(), Board);
    const qint64 CopyKey = Copy->cacheKey();
    EXPECT_EQ(Levels.For(Source, Thumb).size(), QSize(50, 38));
    EXPECT_EQ(Levels.For(Source, Thumb).size(), Thumb);
    EXPECT_EQ(Levels.For(Source, Board).cacheKey(), CopyKey);
    EXPECT_EQ(Levels.For(Source, Board).pixel(70, 50), 0xFF808080u);

    {
        QPainter Painter(&Source);
        Painter.fillRect(Source.rect(), Qt::red);
    }
    EXPECT_EQ(Levels.For(Source, Board).size(), Board);
    EXPECT_EQ(Levels.For(Source, Board).pixel(70, 50), 0xFFFF0000u);
}
