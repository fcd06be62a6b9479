#include "QVGDIPLayered.h"
#include "TestSupport.h"
#include "X11Shape.h"
#include "X11XTest.h"
#include "X11fn.h"

#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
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

QPoint RootOf(QWidget* AWindow, QPoint ALocal)
{
    xcb_connection_t* C = TX11fn::Connection();
    auto* Reply = xcb_translate_coordinates_reply(C,
                                                  xcb_translate_coordinates(C, xcb_window_t(AWindow->winId()),
                                                                            TX11fn::RootWindow(), ALocal.x(),
                                                                            ALocal.y()),
                                                  nullptr);
    const QPoint Result = Reply ? QPoint(Reply->dst_x, Reply->dst_y) : QPoint(-1, -1);
    std::free(Reply);
    return Result;
}

bool Shown(QWidget* AWindow)
{
    AWindow->show();
    return WaitFor([AWindow] {
        return AWindow->windowHandle() && AWindow->windowHandle()->isExposed() &&
               TX11fn::IsWindowVisible(quint32(AWindow->winId()));
    });
}

// The corner of a layered window over a plain one: a press there must reach the plain one, a press on the
// disc the layered one.
void ExpectCornerClickGoesBelow()
{
    ASSERT_TRUE(TX11XTest::Available());
    TPressCounter Below;
    Below.setGeometry(200, 200, 300, 300);
    ASSERT_TRUE(Shown(&Below));

    TPressCounter Layered(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    Layered.setAttribute(Qt::WA_TranslucentBackground);
    Layered.move(250, 250);
    UpdateLayeredFromImage(&Layered, Disc(160), 255);
    ASSERT_TRUE(Shown(&Layered));
    EXPECT_FALSE(TX11Shape::InputRegion(quint32(Layered.winId())).isEmpty());

    // The corner: transparent, so the press belongs to the window below.
    ASSERT_TRUE(TX11XTest::Click(RootOf(&Layered, {6, 6})));
    EXPECT_TRUE(WaitFor([&] { return Below.Presses == 1; }, 5000));
    EXPECT_EQ(Layered.Presses, 0);

    // The disc itself takes the press.
    ASSERT_TRUE(TX11XTest::Click(RootOf(&Layered, {80, 80})));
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
    const QString Picom = QStandardPaths::findExecutable(QStringLiteral("picom"));
    if (Picom.isEmpty())
        GTEST_SKIP() << "picom is not installed";
    QProcess Compositor;
    Compositor.start(Picom, {QStringLiteral("--backend"), QStringLiteral("xrender")});
    ASSERT_TRUE(WaitFor([] { return TX11Shape::CompositorRunning(); }, 10000));

    QWidget Layered(nullptr, Qt::FramelessWindowHint);
    Layered.setAttribute(Qt::WA_TranslucentBackground);
    UpdateLayeredFromImage(&Layered, Disc(60), 255);
    const quint32 Window = quint32(Layered.winId());
    EXPECT_EQ(TX11Shape::BoundingRegion(Window), TX11Shape::InputRegion(Window));
    ExpectCornerClickGoesBelow();

    Compositor.terminate();
    Compositor.waitForFinished(5000);
}
