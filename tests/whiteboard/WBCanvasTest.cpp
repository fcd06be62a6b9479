#include "WBCanvas.h"

#include "TestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

class TWBCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window.resize(420, 330);
        Edit = new QLineEdit(&Window);
        Edit->setGeometry(0, 0, 100, 24);
        Canvas = new TWBCanvas(&Window);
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
    Canvas->SetBgColor(0xFF000000);
    Canvas->SetTool(wtNormalPen);
    Canvas->SetPenWidth(6);
    Canvas->SetPenColor(0xFFFF0000);
    Mouse(QEvent::MouseButtonPress, {20, 100});
    Mouse(QEvent::MouseMove, {100, 100});
    // A colour set during a free-hand stroke reaches it.
    Canvas->SetPenColor(0xFF00FF00);
    Mouse(QEvent::MouseMove, {200, 100});
    Mouse(QEvent::MouseButtonRelease, {200, 100});
    const TMetaList* Metas = Canvas->GetWBFile()->GetPage(0)->GetMetas();
    ASSERT_EQ(Metas->Count(), 1);
    EXPECT_EQ(Metas->GetItem(0)->GetPoints()->Count(), 3);
    const QImage& Buffer = Canvas->BackBuffer();
    EXPECT_EQ(Buffer.pixel(150, 100), 0xFF00FF00);
    EXPECT_EQ(Buffer.pixel(150, 20), 0xFF000000);
    EXPECT_EQ(Canvas->grab().toImage().pixel(150, 100), 0xFF00FF00);
}

TEST_F(TWBCanvasTest, LeavingHidesTheEraserCircle)
{
    Canvas->SetEraserRadius(10);
    Canvas->SetTool(wtEraser);
    Mouse(QEvent::MouseMove, {60, 60});
    EXPECT_TRUE(Canvas->Controller()->GetEraserVisible());
    EXPECT_EQ(Canvas->cursor().shape(), Qt::BitmapCursor);
    QEvent Leave(QEvent::Leave);
    QApplication::sendEvent(Canvas, &Leave);
    EXPECT_FALSE(Canvas->Controller()->GetEraserVisible());
}

TEST_F(TWBCanvasTest, InsertPicturesFitsIntoTheControlsSize)
{
    QImage Image(1000, 1000, QImage::Format_RGB32);
    Image.fill(Qt::blue);
    const QString File = QDir::temp().filePath(QStringLiteral("velora-canvas-test.png"));
    ASSERT_TRUE(Image.save(File));
    Canvas->InsertPictures({File}, {200, 150}, clWhite);
    QFile::remove(File);
    const TMetaList* Metas = Canvas->GetWBFile()->GetPage(0)->GetMetas();
    ASSERT_EQ(Metas->Count(), 1);
    // 70 % of the height, 300.
    EXPECT_EQ(Metas->GetItem(0)->GetPoints()->Bounds(), (TGPRectF{95, 45, 210, 210}));
}

} // namespace
