#include "WBCanvas.h"

#include "TestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// A stroke whose drawing waits until the test lets it go, so that the objects of its page are drawn only
// then. The guard lets it go by itself when drawing it holds up the test.
class THeldStroke : public TNormalPenMeta {
public:
    explicit THeldStroke(std::atomic<bool>* AFreed = nullptr) : FFreed(AFreed) {}
    ~THeldStroke() override
    {
        if (FFreed)
            *FFreed = true;
    }
    void Draw(TGPGraphics& AGraphics) override
    {
        Started = true;
        {
            std::unique_lock Lock(FLock);
            WaitedOut = !FReleased.wait_for(Lock, std::chrono::seconds(20), [this] { return FGo; });
        }
        TNormalPenMeta::Draw(AGraphics);
    }
    void Release()
    {
        std::lock_guard Lock(FLock);
        FGo = true;
        FReleased.notify_all();
    }

    std::atomic<bool> Started = false;
    std::atomic<bool> WaitedOut = false;

private:
    std::atomic<bool>* FFreed;
    std::mutex FLock;
    std::condition_variable FReleased;
    bool FGo = false;
};

class TWBCanvasTest : public ::testing::Test {
protected:
    // A page of many points whose one stroke is held; the layer's worker has begun drawing it.
    THeldStroke* HeldPage(std::atomic<bool>* AFreed = nullptr)
    {
        auto* Held = new THeldStroke(AFreed);
        Held->GetPen()->SetColor(0xFFFF0000);
        Held->GetPen()->SetWidth(6);
        for (int I = 0; I <= 30000; ++I)
            Held->GetPoints()->AddPoint(20 + float(I) * 0.012f, 200);
        Controller.CurrentPage()->GetMetas()->Add(Held);
        Canvas->update();
        Canvas->BackBuffer();
        return Held;
    }

    void SetUp() override
    {
        Window.resize(420, 330);
        Edit = new QLineEdit(&Window);
        Edit->setGeometry(0, 0, 100, 24);
        Canvas = new TWBCanvas(&Controller, &Window);
        Canvas->setGeometry(10, 30, 400, 300);
        Window.show();
        Edit->setFocus();
    }
    void Mouse(QEvent::Type AType, QPoint AAt, Qt::MouseButton AButton = Qt::LeftButton)
    {
        const Qt::MouseButtons Buttons =
            AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(AButton);
        QMouseEvent Event(AType, AAt, Canvas->mapToGlobal(AAt),
                          AType == QEvent::MouseMove ? Qt::NoButton : AButton, Buttons, Qt::NoModifier);
        QApplication::sendEvent(Canvas, &Event);
    }
    void Key(int AKey)
    {
        QKeyEvent Event(QEvent::KeyPress, AKey, Qt::NoModifier);
        QApplication::sendEvent(Canvas, &Event);
    }

    TWBController Controller;
    QWidget Window;
    QLineEdit* Edit = nullptr;
    TWBCanvas* Canvas = nullptr;
};

TEST_F(TWBCanvasTest, PressTakesTheFocusAndTabStaysOnTheBoard)
{
    ASSERT_EQ(Window.focusWidget(), Edit);
    Mouse(QEvent::MouseButtonPress, {50, 50});
    EXPECT_EQ(Window.focusWidget(), Canvas);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Window.focusWidget(), Canvas);
    // The arrows reach the controller, which moves the mouse cursor while the button is held.
    QCursor::setPos(300, 300);
    Key(Qt::Key_Left);
    EXPECT_EQ(QCursor::pos(), QPoint(299, 300));
    Mouse(QEvent::MouseButtonRelease, {50, 50});
}

TEST_F(TWBCanvasTest, DragDrawsAStrokeThatTheBufferShows)
{
    Controller.SetBgColor(0xFF000000);
    Controller.SetTool(wtNormalPen);
    Controller.SetPenWidth(6);
    Controller.SetPenColor(0xFFFF0000);
    Mouse(QEvent::MouseButtonPress, {20, 100});
    Mouse(QEvent::MouseMove, {100, 100});
    // A colour set during a free-hand stroke reaches it.
    Controller.SetPenColor(0xFF00FF00);
    Mouse(QEvent::MouseMove, {200, 100});
    Mouse(QEvent::MouseButtonRelease, {200, 100});
    const TMetaList* Metas = Controller.GetWBFile()->GetPage(0)->GetMetas();
    ASSERT_EQ(Metas->Count(), 1);
    EXPECT_EQ(Metas->GetItem(0)->GetPoints()->Count(), 3);
    const QImage& Buffer = Canvas->BackBuffer();
    EXPECT_EQ(Buffer.pixel(150, 100), 0xFF00FF00);
    EXPECT_EQ(Buffer.pixel(150, 20), 0xFF000000);
    EXPECT_EQ(Canvas->grab().toImage().pixel(150, 100), 0xFF00FF00);
}

TEST_F(TWBCanvasTest, LeavingHidesTheEraserCircle)
{
    Controller.SetEraserRadius(10);
    Controller.SetTool(wtEraser);
    Mouse(QEvent::MouseMove, {60, 60});
    EXPECT_TRUE(Controller.GetEraserVisible());
    EXPECT_EQ(Canvas->cursor().shape(), Qt::BitmapCursor);
    QEvent Leave(QEvent::Leave);
    QApplication::sendEvent(Canvas, &Leave);
    EXPECT_FALSE(Controller.GetEraserVisible());
}

TEST_F(TWBCanvasTest, ServesTheControllerItIsGivenUntilItGoes)
{
    EXPECT_EQ(Controller.GetHost(), static_cast<IWBControllerHost*>(Canvas));
    delete Canvas;
    Canvas = nullptr;
    EXPECT_EQ(Controller.GetHost(), nullptr);
    // The controller, which the canvas does not own, goes on drawing without a surface.
    Controller.SetTool(wtNormalPen);
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    Controller.MouseMove(Qt::NoModifier, 40, 10);
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 40, 10);
    EXPECT_EQ(Controller.GetWBFile()->GetPage(0)->GetMetas()->Count(), 1);
}

} // namespace

// The objects of a page that takes long to draw (here many points) are drawn on a worker: the canvas shows the background at once and
// answers meanwhile, drawing strokes over it, and shows the objects once they are done.
TEST_F(TWBCanvasTest, AHeavyPageAnswersWhileItsObjectsAreDrawn)
{
    constexpr QRgb Black = 0xFF000000, Red = 0xFFFF0000, Green = 0xFF00FF00;
    Controller.SetBgColor(Black);
    THeldStroke* Held = HeldPage();
    EXPECT_FALSE(Held->WaitedOut) << "the first paint waited for the page's objects";
    EXPECT_EQ(Canvas->BackBuffer().pixel(200, 200), Black);
    ASSERT_TRUE(WaitFor([&] { return Held->Started.load(); }));
    EXPECT_TRUE(Controller.PageDrawing(Controller.CurrentPage()));

    Controller.SetTool(wtNormalPen);
    Controller.SetPenWidth(6);
    Controller.SetPenColor(Green);
    Mouse(QEvent::MouseButtonPress, {20, 100});
    Mouse(QEvent::MouseMove, {200, 100});
    Mouse(QEvent::MouseButtonRelease, {200, 100});
    EXPECT_EQ(Controller.CurrentPage()->GetMetas()->Count(), 2);
    EXPECT_EQ(Canvas->BackBuffer().pixel(100, 100), Green);
    // What is not on the screen yet cannot be picked.
    Controller.SetTool(wtSelect);
    Mouse(QEvent::MouseButtonPress, {200, 200});
    Mouse(QEvent::MouseButtonRelease, {200, 200});
    EXPECT_FALSE(Controller.HasSelection());

    Held->Release();
    EXPECT_TRUE(WaitFor([&] { return Canvas->BackBuffer().pixel(200, 200) == Red; }));
    EXPECT_EQ(Canvas->BackBuffer().pixel(100, 100), Green);
    EXPECT_FALSE(Controller.PageDrawing(Controller.CurrentPage()));
}

// Other boards opened while the worker draws a page: the worker frees them once it has let go of the one it
// draws.
TEST_F(TWBCanvasTest, BoardsReplacedWhileAPageIsDrawnAreFreedByTheWorker)
{
    std::atomic<bool> Freed[2] = {false, false};
    THeldStroke* Held = HeldPage(&Freed[0]);
    ASSERT_TRUE(WaitFor([&] { return Held->Started.load(); }));
    auto Next = std::make_unique<TWBFile>();
    Next->GetPages()->Add(new TWBPage);
    Next->GetPage(0)->GetMetas()->Add(new THeldStroke(&Freed[1]));
    EXPECT_EQ(Controller.SetWBFile(std::move(Next)), nullptr);
    EXPECT_EQ(Controller.SetWBFile(std::make_unique<TWBFile>()), nullptr);
    EXPECT_FALSE(Freed[0]);
    Held->Release();
    EXPECT_TRUE(WaitFor([&] { return Freed[0] && Freed[1]; }));
    EXPECT_EQ(Canvas->BackBuffer().pixel(200, 200), Controller.GetBgColor());
}
