#include "QVGDIPLayered.h"
#include "X11Shape.h"
#include "X11XTest.h"
#include "X11fn.h"
#include "XTestSupport.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Counts the presses that reach it.
class TPressCounter : public QWidget {
public:
    using QWidget::QWidget;
    int Presses = 0;

protected:
    void mousePressEvent(QMouseEvent* AEvent) override { ++Presses; }
};

// A disc on a transparent square: its corners are transparent.
QImage Disc(int ASize)
{
    QImage Image(ASize, ASize, QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    const int R = ASize / 2;
    for (int Y = 0; Y < ASize; ++Y)
        for (int X = 0; X < ASize; ++X)
            if ((X - R) * (X - R) + (Y - R) * (Y - R) < (R - 4) * (R - 4))
                Image.setPixel(X, Y, qRgba(200, 30, 30, 255));
    return Image;
}

// Three bands on a transparent margin: opaque red, green at alpha 192, blue at alpha 64.
QImage Bands()
{
    QImage Image(90, 30, QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    for (int Y = 5; Y < 25; ++Y)
        for (int X = 5; X < 85; ++X)
            Image.setPixel(X, Y,
                           X < 30   ? qRgba(200, 30, 30, 255)
                           : X < 60 ? qRgba(30, 200, 30, 192)
                                    : qRgba(30, 30, 200, 64));
    return Image;
}

// A translucent frameless window at a fixed place.
struct TLayeredWindow : QWidget {
    TLayeredWindow() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        move(300, 300);
    }
    quint32 Id() { return quint32(winId()); }
};

// The corner of a layered window over a plain one: a press there must reach the plain one, a press on the
// disc the layered one.
void ExpectCornerClickGoesBelow()
{
    ASSERT_TRUE(TX11XTest::Available());
    TPressCounter Below;
    Below.setGeometry(200, 200, 300, 300);
    ASSERT_TRUE(WaitShown(&Below));

    TPressCounter Layered(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    Layered.setAttribute(Qt::WA_TranslucentBackground);
    Layered.move(250, 250);
    UpdateLayeredFromImage(&Layered, Disc(160), 255);
    ASSERT_TRUE(WaitShown(&Layered));
    EXPECT_FALSE(TX11Shape::InputRegion(quint32(Layered.winId())).isEmpty());

    // The corner: transparent, so the press belongs to the window below.
    ASSERT_TRUE(TX11XTest::Click(RootPosition(&Layered, {6, 6})));
    EXPECT_TRUE(WaitFor([&] { return Below.Presses == 1; }, 5000));
    EXPECT_EQ(Layered.Presses, 0);

    // The disc itself takes the press.
    ASSERT_TRUE(TX11XTest::Click(RootPosition(&Layered, {80, 80})));
    EXPECT_TRUE(WaitFor([&] { return Layered.Presses == 1; }, 5000));
    EXPECT_EQ(Below.Presses, 1);
}

} // namespace

TEST(LayeredWindowX11Test, ClickOnATransparentCornerReachesTheWindowBelow)
{
    TestApplication("xcb");
    ExpectCornerClickGoesBelow();
}

TEST(LayeredWindowX11Test, WithoutCompositorTheCornersAreCutAway)
{
    TestApplication("xcb");
    ASSERT_FALSE(TX11Shape::CompositorRunning());
    QWidget Layered(nullptr, Qt::FramelessWindowHint);
    Layered.setAttribute(Qt::WA_TranslucentBackground);
    UpdateLayeredFromImage(&Layered, Disc(60), 255);
    const QList<QRect> Bounding = TX11Shape::BoundingRegion(quint32(Layered.winId()));
    ASSERT_FALSE(Bounding.isEmpty());
    for (const QRect& R : Bounding)
        EXPECT_FALSE(R.contains(1, 1));
    // Alpha 0 leaves nothing to show or to click.
    UpdateLayeredFromImage(&Layered, Disc(60), 0);
    EXPECT_TRUE(TX11Shape::InputRegion(quint32(Layered.winId())).isEmpty());
}

TEST(LayeredWindowX11Test, UnderACompositorTheCornersStillLetClicksThrough)
{
    TestApplication("xcb");
    if (!TCompositor::Installed())
        GTEST_SKIP() << "picom is not installed";
    TCompositor Compositor;
    ASSERT_TRUE(Compositor.Start());

    QWidget Layered(nullptr, Qt::FramelessWindowHint);
    Layered.setAttribute(Qt::WA_TranslucentBackground);
    UpdateLayeredFromImage(&Layered, Disc(60), 255);
    const quint32 Window = quint32(Layered.winId());
    EXPECT_EQ(TX11Shape::BoundingRegion(Window), TX11Shape::InputRegion(Window));
    ExpectCornerClickGoesBelow();
}

// Without a compositor the server shows a window's colour channels and drops their alpha: translucent
// pixels would come out dark.
TEST(LayeredWindowX11Test, WithoutCompositorThePictureShowsOpaqueInItsOwnColours)
{
    TestApplication("xcb");
    ASSERT_FALSE(TX11Shape::CompositorRunning());
    TLayeredWindow Layered;
    UpdateLayeredFromImage(&Layered, Bands(), 100);
    ASSERT_TRUE(WaitShown(&Layered));
    const struct {
        const char* Name;
        QPoint At;
        QRgb Colour;
    } Shown[] = {
        {"opaque pixel", {15, 15}, qRgb(200, 30, 30)},
        {"pixel covered more than half", {45, 15}, qRgb(30, 200, 30)},
    };
    for (const auto& Case : Shown) {
        SCOPED_TRACE(Case.Name);
        EXPECT_TRUE(WaitFor(
            [&] {
                return NearColour(ServerPixel(TX11fn::RootWindow(), RootPosition(&Layered, Case.At)),
                                  Case.Colour);
            },
            5000))
            << std::hex << ServerPixel(TX11fn::RootWindow(), RootPosition(&Layered, Case.At));
    }
    // A pixel covered less than half is cut away with the transparent margin: the edge shows no dark fringe.
    const QList<QRect> Bounding = TX11Shape::BoundingRegion(Layered.Id());
    ASSERT_FALSE(Bounding.isEmpty());
    EXPECT_EQ(TX11Shape::InputRegion(Layered.Id()), Bounding);
    for (const QPoint Cut : {QPoint(75, 15), QPoint(2, 2)})
        for (const QRect& R : Bounding)
            EXPECT_FALSE(R.contains(Cut)) << Cut.x() << "," << Cut.y();
}

TEST(LayeredWindowX11Test, UnderACompositorThePictureKeepsItsOpacityFromTheNextPaintOn)
{
    TestApplication("xcb");
    if (!TCompositor::Installed())
        GTEST_SKIP() << "picom is not installed";
    TLayeredWindow Layered;
    UpdateLayeredFromImage(&Layered, Bands(), 100);
    ASSERT_TRUE(WaitShown(&Layered));
    auto AlphaAt = [&](QPoint APoint) { return qAlpha(ServerPixel(Layered.Id(), APoint)); };
    EXPECT_TRUE(WaitFor([&] { return AlphaAt({15, 15}) == 255; }, 5000)) << AlphaAt({15, 15});
    {
        TCompositor Compositor;
        ASSERT_TRUE(Compositor.Start());
        UpdateLayeredFromImage(&Layered, Bands(), 100);
        // 64 x 100 / 255: the pixel covered less than half shows too, faintly.
        EXPECT_TRUE(WaitFor(
            [&] {
                return AlphaAt({15, 15}) == 100 && AlphaAt({75, 15}) == 25;
            },
            5000))
            << AlphaAt({15, 15}) << " " << AlphaAt({75, 15});
    }
    UpdateLayeredFromImage(&Layered, Bands(), 100);
    EXPECT_TRUE(WaitFor([&] { return AlphaAt({15, 15}) == 255; }, 5000)) << AlphaAt({15, 15});
}
