#include "WBCanvas.h"
#include "XTestSupport.h"

#include <QCursor>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

constexpr quint32 XK_Tab = 0xFF09;
constexpr quint32 XK_Right = 0xFF53;
constexpr quint32 XK_Down = 0xFF54;

void XTestFake(uint8_t AType, uint8_t ADetail, QPoint AAt = {})
{
    xcb_connection_t* C = TX11fn::Connection();
    xcb_test_fake_input(C, AType, ADetail, XCB_CURRENT_TIME,
                        AType == XCB_MOTION_NOTIFY ? TX11fn::RootWindow() : XCB_NONE, int16_t(AAt.x()),
                        int16_t(AAt.y()), 0);
    xcb_flush(C);
}

// The pointer's position as the server has it.
QPoint PointerPosition()
{
    xcb_connection_t* C = TX11fn::Connection();
    auto* Reply = xcb_query_pointer_reply(C, xcb_query_pointer(C, TX11fn::RootWindow()), nullptr);
    const QPoint Result = Reply ? QPoint(Reply->root_x, Reply->root_y) : QPoint(-1, -1);
    std::free(Reply);
    return Result;
}

class TWBCanvasX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(TX11fn::Connection(), nullptr) << "not running on X11";
        Window.setGeometry(100, 100, 420, 340);
        Edit = new QLineEdit(&Window);
        Edit->setGeometry(0, 0, 100, 24);
        Canvas = new TWBCanvas(&Controller, &Window);
        Canvas->setGeometry(10, 30, 400, 300);
        Controller.SetBgColor(0xFF000000);
        Controller.SetPenColor(0xFFFF0000);
        Controller.SetPenWidth(6);
        Controller.SetTool(wtNormalPen);
        ASSERT_TRUE(WaitShown(&Window));
        Window.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return Window.isActiveWindow(); }));
        Edit->setFocus();
    }
    void TearDown() override
    {
        // No button may stay down for the next test.
        XTestFake(XCB_BUTTON_RELEASE, 1);
        SyncWithServer();
    }
    const TMetaList* Metas() const { return Controller.GetWBFile()->GetPage(0)->GetMetas(); }
    // A real drag through the points of the canvas, pressed at the first and released at the last.
    void XTestDrag(std::initializer_list<QPoint> APoints)
    {
        bool First = true;
        for (const QPoint& P : APoints) {
            XTestFake(XCB_MOTION_NOTIFY, 0, RootPosition(Canvas, P));
            if (First)
                XTestFake(XCB_BUTTON_PRESS, 1);
            First = false;
        }
        XTestFake(XCB_BUTTON_RELEASE, 1);
    }
    // What the screen shows at a point of the canvas, once it shows it.
    bool ShowsNear(QPoint AAt, QRgb AColour)
    {
        return WaitFor([&] {
            SyncWithServer();
            return NearColour(ServerPixel(quint32(Window.winId()), Canvas->mapTo(&Window, AAt)), AColour);
        });
    }

    TWBController Controller;
    QWidget Window;
    QLineEdit* Edit = nullptr;
    TWBCanvas* Canvas = nullptr;
};

TEST_F(TWBCanvasX11Test, RealDragMakesAStroke)
{
    XTestFake(XCB_MOTION_NOTIFY, 0, RootPosition(Canvas, {40, 150}));
    XTestFake(XCB_BUTTON_PRESS, 1);
    for (int X = 60; X <= 300; X += 40)
        XTestFake(XCB_MOTION_NOTIFY, 0, RootPosition(Canvas, {X, 150}));
    XTestFake(XCB_BUTTON_RELEASE, 1);
    ASSERT_TRUE(WaitFor([&] { return Metas()->Count() == 1; }));
    const TWBMeta* Stroke = Metas()->GetItem(0);
    EXPECT_STREQ(Stroke->MetaObject()->className(), "TNormalPenMeta");
    EXPECT_EQ(Stroke->GetPoints()->Bounds(), (TGPRectF{40, 150, 260, 0}));
    EXPECT_TRUE(Canvas->hasFocus());
    // On the screen.
    EXPECT_TRUE(WaitFor([&] {
        SyncWithServer();
        return NearColour(ServerPixel(quint32(Window.winId()), Canvas->mapTo(&Window, QPoint(170, 150))),
                          qRgb(255, 0, 0));
    }));
}

// Every tool on a real canvas: the drawing tools each add their object, the eraser cuts a stroke, the
// picture tool places a picture that the select tool then moves and turns, and the hand pans the page.
TEST_F(TWBCanvasX11Test, EveryToolOnTheTestDesktop)
{
    struct TCase {
        const char* name;
        TWBTool Tool;
        const char* ClassName;
    };
    const TCase Cases[] = {{"pen", wtNormalPen, "TNormalPenMeta"},
                           {"highlighter", wtAlphaPen, "TAlphaPenMeta"},
                           {"brush", wtPaiPen, "TPaiPenMeta"},
                           {"line", wtBeeline, "TBeelineMeta"},
                           {"dashed line", wtDashBeeline, "TDashBeelineMeta"},
                           {"arrow", wtArrowLine, "TArrowLineMeta"},
                           {"length arrow", wtLengthArrowLine, "TLengthArrowLineMeta"},
                           {"polyline", wtPolyline, "TPolylineMeta"},
                           {"rectangle", wtRectangle, "TRectangeLineMeta"},
                           {"ellipse", wtEllipse, "TEllipseLineMeta"}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        Controller.SetTool(Case.Tool);
        const int Before = Metas()->Count();
        XTestDrag({{50, 60}, {120, 90}, {200, 140}});
        ASSERT_TRUE(WaitFor([&] { return Metas()->Count() == Before + 1; }));
        EXPECT_STREQ(Metas()->GetItem(Before)->MetaObject()->className(), Case.ClassName);
    }

    // A red stroke across the page, and the eraser down through it.
    Controller.SetTool(wtNormalPen);
    Controller.SetPenWidth(10);
    XTestDrag({{20, 230}, {200, 230}, {380, 230}});
    ASSERT_TRUE(ShowsNear({200, 230}, qRgb(255, 0, 0)));
    Controller.SetEraserRadius(12);
    Controller.SetTool(wtEraser);
    int Count = Metas()->Count();
    XTestDrag({{200, 190}, {200, 230}, {200, 270}});
    ASSERT_TRUE(WaitFor([&] { return Metas()->Count() == Count + 1; }));
    EXPECT_STREQ(Metas()->GetItem(Count)->MetaObject()->className(), "TEraserMeta");
    EXPECT_TRUE(ShowsNear({200, 230}, qRgb(0, 0, 0)));
    EXPECT_TRUE(ShowsNear({100, 230}, qRgb(255, 0, 0)));

    // A blue picture dragged out at the top.
    QTemporaryDir Dir;
    QImage Blue(16, 16, QImage::Format_RGB32);
    Blue.fill(qRgb(0, 0, 255));
    const QString File = Dir.filePath(QStringLiteral("blue.png"));
    ASSERT_TRUE(Blue.save(File));
    Controller.SetPicFile(File);
    Controller.SetTool(wtGraphic);
    Count = Metas()->Count();
    XTestDrag({{200, 20}, {240, 50}, {280, 80}});
    ASSERT_TRUE(WaitFor([&] { return Metas()->Count() == Count + 1; }));
    TWBMeta* Picture = Metas()->GetItem(Count);
    EXPECT_EQ(Picture->GetPoints()->Bounds(), (TGPRectF{200, 20, 80, 60}));
    EXPECT_TRUE(ShowsNear({240, 50}, qRgb(0, 0, 255)));

    // The select tool moves it by (20, 10), then turns it by its rotate handle straight below its centre.
    Controller.SetTool(wtSelect);
    XTestDrag({{220, 40}, {230, 45}, {240, 50}});
    ASSERT_TRUE(WaitFor([&] { return Picture->GetPoints()->Bounds() == TGPRectF{220, 30, 80, 60}; }));
    EXPECT_TRUE(Controller.HasSelection());
    XTestDrag({{364, 60}, {330, 120}, {260, 160}});
    EXPECT_TRUE(WaitFor([&] { return Picture->GetAngle() == 90; }));

    // The hand pans the page.
    Controller.SetTool(wtHand);
    XTestDrag({{20, 280}, {40, 285}, {70, 290}});
    EXPECT_TRUE(WaitFor([&] { return Controller.GetWBFile()->GetPage(0)->GetOffsetX() == 50; }));
    EXPECT_EQ(Controller.GetWBFile()->GetPage(0)->GetOffsetY(), 10);
}

TEST_F(TWBCanvasX11Test, ArrowKeysAndTabReachTheBoard)
{
    const QPoint Start = RootPosition(Canvas, {100, 100});
    XTestFake(XCB_MOTION_NOTIFY, 0, Start);
    XTestFake(XCB_BUTTON_PRESS, 1);
    ASSERT_TRUE(WaitFor([&] { return Controller.GetLeftDown(); }));
    EXPECT_TRUE(Canvas->hasFocus());
    // Tab moves no focus; the arrows after it nudge the held stroke by a pixel each.
    XTestKey(XK_Tab);
    XTestKey(XK_Right);
    XTestKey(XK_Right);
    XTestKey(XK_Down);
    ASSERT_TRUE(WaitFor([&] { return PointerPosition() == Start + QPoint(2, 1); }));
    EXPECT_TRUE(Canvas->hasFocus());
    XTestFake(XCB_BUTTON_RELEASE, 1);
    ASSERT_TRUE(WaitFor([&] { return Metas()->Count() == 1; }));
    const TQVPointFList* Points = Metas()->GetItem(0)->GetPoints();
    EXPECT_EQ(*Points->First(), (TGPPointF{100, 100}));
    EXPECT_EQ(*Points->Last(), (TGPPointF{102, 101}));
}

} // namespace
