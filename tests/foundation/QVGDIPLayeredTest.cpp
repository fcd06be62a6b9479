/*
 * Tests UpdateLayeredFromImage and OpaqueRegion on the offscreen platform. The window takes the
 * image's size, and its per-pixel alpha is scaled by the window alpha. The region helper splits an
 * image's visible pixels into rectangles that do not overlap. TwoHalves gives a picture with one
 * opaque half and one translucent half, and Shown reads back what the window paints.
 */
#include "QVGDIPLayered.h"

#include "TestSupport.h"

#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>

namespace {

// Opaque red on the left half, translucent (alpha 200) green on the right.
QImage TwoHalves()
{
    QImage Image(40, 20, QImage::Format_ARGB32);
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 40; ++X)
            Image.setPixel(X, Y, X < 20 ? qRgba(255, 0, 0, 255) : qRgba(0, 255, 0, 200));
    return Image;
}

QImage Shown(QWidget& AWindow)
{
    // In premultiplied form each colour channel already equals its value times alpha over 255,
    // which the channel checks below rely on.
    return AWindow.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST(LayeredWindowTest, PixelAlphaTimesWindowAlpha)
{
    TestApplication("offscreen");
    struct TCase {
        quint8 Alpha;
        int OpaqueAlpha;
        int TranslucentAlpha;
    };
    // Each case gives a window alpha and the expected alphas. At 128 the opaque half shows 255 x
    // 128 / 255 = 128, and the translucent half shows 200 x 128 / 255, about 100.4, read back as
    // 100.
    for (const TCase& C : {TCase{0, 0, 0}, TCase{128, 128, 100}, TCase{255, 255, 200}}) {
        QWidget Window(nullptr, Qt::FramelessWindowHint);
        UpdateLayeredFromImage(&Window, TwoHalves(), C.Alpha);
        const QImage Image = Shown(Window);
        ASSERT_EQ(Image.size(), QSize(40, 20));
        const QRgb Opaque = Image.pixel(5, 10), Translucent = Image.pixel(30, 10);
        EXPECT_EQ(qAlpha(Opaque), C.OpaqueAlpha) << int(C.Alpha);
        // Premultiplied, the full red of the opaque half equals its alpha, and the same holds for
        // the green of the translucent half.
        EXPECT_EQ(qRed(Opaque), C.OpaqueAlpha) << int(C.Alpha);
        EXPECT_EQ(qAlpha(Translucent), C.TranslucentAlpha) << int(C.Alpha);
        EXPECT_EQ(qGreen(Translucent), C.TranslucentAlpha) << int(C.Alpha);
        EXPECT_EQ(qRed(Translucent), 0);
    }
}

TEST(LayeredWindowTest, TakesTheImageSizeAndKeepsItsCorner)
{
    TestApplication("offscreen");
    QWidget Window(nullptr, Qt::FramelessWindowHint);
    Window.setGeometry(100, 120, 40, 20);
    UpdateLayeredFromImage(&Window, TwoHalves(), 255);
    EXPECT_EQ(Window.geometry(), QRect(100, 120, 40, 20));
    QImage Blue(64, 48, QImage::Format_ARGB32);
    Blue.fill(qRgba(0, 0, 255, 255));
    UpdateLayeredFromImage(&Window, Blue, 255);
    // The second image resizes the window to 64 x 48 while its top-left corner stays at (100,
    // 120).
    EXPECT_EQ(Window.geometry(), QRect(100, 120, 64, 48));
    // The window never set this attribute itself, so the update call is expected to set it.
    EXPECT_TRUE(Window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(Shown(Window).pixel(10, 10), qRgba(0, 0, 255, 255));
}

TEST(LayeredWindowTest, OpaqueRegionCoversExactlyTheVisiblePixels)
{
    QImage Image(30, 30, QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 30; ++X)
            if ((X - 15) * (X - 15) + (Y - 15) * (Y - 15) < 100 || (Y > 25 && X < 4))
                Image.setPixel(X, Y, qRgba(0, 0, 0, X == 15 ? 1 : 255));
    const QList<QRect> Region = OpaqueRegion(Image);
    std::set<std::pair<int, int>> Covered;
    for (const QRect& R : Region)
        for (int Y = R.top(); Y <= R.bottom(); ++Y)
            for (int X = R.left(); X <= R.right(); ++X)
                EXPECT_TRUE(Covered.insert({X, Y}).second) << "covered twice: " << X << "," << Y;
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 30; ++X)
            EXPECT_EQ(Covered.count({X, Y}) == 1, qAlpha(Image.pixel(X, Y)) != 0) << X << "," << Y;

    // Repeating rows make one rectangle.
    QImage Block(10, 10, QImage::Format_ARGB32);
    Block.fill(Qt::transparent);
    for (int Y = 2; Y < 8; ++Y)
        for (int X = 3; X < 6; ++X)
            Block.setPixel(X, Y, qRgba(1, 2, 3, 255));
    // Rows 2 to 7 repeat the same run from column 3 to 5, so they merge into one rectangle 3 wide
    // and 6 high.
    EXPECT_EQ(OpaqueRegion(Block), QList<QRect>{QRect(3, 2, 3, 6)});
}
