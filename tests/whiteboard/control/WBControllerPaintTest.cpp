#include "ControllerFixtures.h"
#include "FileTestSupport.h"
#include "GPGraphics.h"
#include "TestSupport.h"
#include "WBController.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// The largest difference of a colour channel between two images of one size, leaving out the pixels that
// ASkip names.
int MaxDifference(const QImage& A, const QImage& B, const std::function<bool(int, int)>& ASkip = {})
{
    const QImage X = A.convertToFormat(QImage::Format_ARGB32);
    const QImage Y = B.convertToFormat(QImage::Format_ARGB32);
    int Result = 0;
    for (int Row = 0; Row < X.height(); ++Row)
        for (int Col = 0; Col < X.width(); ++Col) {
            if (ASkip && ASkip(Col, Row))
                continue;
            const QRgb P = X.pixel(Col, Row);
            const QRgb Q = Y.pixel(Col, Row);
            Result = std::max({Result, std::abs(qRed(P) - qRed(Q)), std::abs(qGreen(P) - qGreen(Q)),
                               std::abs(qBlue(P) - qBlue(Q))});
        }
    return Result;
}

class TWBControllerPaintTest : public ::testing::Test, public TControllerFixture {
protected:
    // The buffer painted the way the canvas paints it.
    QImage Painted(bool AFill = true, bool ANumber = false)
    {
        QPainter Painter(&Host.Buffer);
        Controller.Paint(Painter, Host.Buffer.rect(), AFill, ANumber);
        return Host.Buffer.copy();
    }
    // The page drawn whole on its background, every object in turn.
    QImage DrawnWhole(TWBMeta* AExtra = nullptr)
    {
        QImage Image(Host.Buffer.size(), QImage::Format_ARGB32_Premultiplied);
        const TGPColor Bg = Controller.GetBgColor();
        Image.fill(QColor(int(Bg >> 16 & 0xFF), int(Bg >> 8 & 0xFF), int(Bg & 0xFF)));
        QPainter Painter(&Image);
        TGPGraphics Graphics(&Painter);
        Graphics.SetSmoothingMode(SmoothingModeAntiAlias);
        Graphics.TranslateTransform(Page()->GetOffsetX(), Page()->GetOffsetY());
        Page()->DrawMetas(Graphics, AExtra);
        return Image;
    }
    // Strokes under and over a picture, an eraser after it cutting the strokes under it.
    TGraphicMeta* FillPage()
    {
        Page()->SetOffsetX(7);
        Page()->SetOffsetY(-3);
        AddStroke(Page(), {{20, 40}, {300, 60}}, 12, 0xFF00FF00);
        TGraphicMeta* Picture = AddPicture(Page(), {60, 20, 80, 80}, 20, 0xFFFF0000);
        AddStroke(Page(), {{40, 90}, {250, 30}}, 8, 0x800000FF);
        auto* Eraser = new TEraserMeta;
        Eraser->GetPen()->SetWidth(20);
        Eraser->GetPoints()->AddPoint(200, 0);
        Eraser->GetPoints()->AddPoint(200, 200);
        Metas()->Add(Eraser);
        AddStroke(Page(), {{10, 150}, {380, 160}}, 6, 0xFFFFFF00);
        return Picture;
    }
    // The frame, handles and connector of a selected picture, in client pixels.
    std::function<bool(int, int)> FrameOf(const TWBMeta* AMeta) const
    {
        const TGPRectF B = AMeta->GetPoints()->Bounds();
        const float L = B.X + Page()->GetOffsetX();
        const float T = B.Y + Page()->GetOffsetY();
        const float R = L + B.Width;
        const float Bottom = T + B.Height;
        QTransform Unturn;
        Unturn.translate((L + R) / 2, (T + Bottom) / 2);
        Unturn.rotate(-AMeta->GetAngle());
        Unturn.translate(-(L + R) / 2, -(T + Bottom) / 2);
        return [=](int AX, int AY) {
            const QPointF U = Unturn.map(QPointF(AX, AY));
            const float X = float(U.x());
            const float Y = float(U.y());
            const float MidX = (L + R) / 2;
            const float MidY = (T + Bottom) / 2;
            const QPointF Handles[] = {{L, T},         {MidX, T},   {R, T},    {R, MidY},      {R, Bottom},
                                       {MidX, Bottom}, {L, Bottom}, {L, MidY}, {R + 64, MidY}, {MidX, MidY}};
            for (const QPointF& H : Handles)
                if (std::abs(X - H.x()) <= 10 && std::abs(Y - H.y()) <= 10)
                    return true;
            const auto Near = [](float A, float B) { return std::abs(A - B) <= 3; };
            const bool InX = X >= L - 3 && X <= R + 3;
            const bool InY = Y >= T - 3 && Y <= Bottom + 3;
            return (InY && (Near(X, L) || Near(X, R))) || (InX && (Near(Y, T) || Near(Y, Bottom))) ||
                   (Near(Y, MidY) && X >= R && X <= R + 66);
        };
    }
    QString SavePicture(QSize ASize, QRgb AColor = 0xFF3366CC, const char* AName = "picture.png")
    {
        QImage Image(ASize, QImage::Format_ARGB32);
        Image.fill(AColor);
        const QString File = FDir.filePath(QLatin1String(AName));
        EXPECT_TRUE(Image.save(File));
        return File;
    }

    QTemporaryDir FDir;
};

// The cached layers show what drawing every object in turn shows: at rest, while a stroke or a shape is
// drawn, while a picture is dragged under other strokes, and after each commit.
TEST_F(TWBControllerPaintTest, LayeredPaintEqualsThePageDrawnWhole)
{
    TGraphicMeta* Picture = FillPage();
    EXPECT_LE(MaxDifference(Painted(), DrawnWhole()), 2);

    Controller.SetTool(wtRectangle);
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 30, 30);
    Controller.MouseMove(Qt::NoModifier, 200, 120);
    EXPECT_LE(MaxDifference(Painted(), DrawnWhole(Controller.GetDrawingMeta())), 2);
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 200, 120);
    EXPECT_LE(MaxDifference(Painted(), DrawnWhole()), 2);

    Controller.SetTool(wtSelect);
    const QPoint Body(107, 60);
    Controller.MouseMove(Qt::NoModifier, Body.x(), Body.y());
    ASSERT_EQ(Controller.GetHitMeta(), Picture);
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, Body.x(), Body.y());
    for (int Step = 1; Step <= 3; ++Step) {
        Controller.MouseMove(Qt::NoModifier, Body.x() + 25 * Step, Body.y() + 10 * Step);
        SCOPED_TRACE(Step);
        EXPECT_LE(MaxDifference(Painted(), DrawnWhole(), FrameOf(Picture)), 2);
    }
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, Body.x() + 75, Body.y() + 30);
    Page()->Selection()->Clear();
    EXPECT_LE(MaxDifference(Painted(), DrawnWhole()), 2);

    Controller.SetEraserRadius(15);
    Controller.SetTool(wtEraser);
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 20, 150);
    Controller.MouseMove(Qt::NoModifier, 300, 160);
    EXPECT_LE(MaxDifference(Painted(), DrawnWhole(Controller.GetDrawingMeta())), 2);
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 300, 160);
    EXPECT_LE(MaxDifference(Painted(), DrawnWhole()), 2);
}

// A pen move draws its newest segment into the buffer and shows it, without a repaint.
TEST_F(TWBControllerPaintTest, PenMoveDrawsItsSegmentLive)
{
    Painted();
    Controller.SetPenColor(0xFFFF0000);
    Controller.SetPenWidth(6);
    Controller.SetTool(wtNormalPen);
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 20, 50);
    Host.Events.clear();
    Controller.MouseMove(Qt::NoModifier, 120, 50);
    EXPECT_EQ(Host.Buffer.pixel(70, 50), 0xFFFF0000);
    EXPECT_TRUE(Host.Flushed.contains(QRect(20, 47, 101, 7)));
    EXPECT_TRUE(Host.Requests().empty());
}

// The highlighter drawn piece by piece shows as it will once committed: where a new piece overlaps the
// stroke so far, the translucent colour does not build up.
TEST_F(TWBControllerPaintTest, LiveHighlighterEqualsItsCommittedPaint)
{
    Painted();
    Controller.SetPenColor(0x80FFFF00);
    Controller.SetPenWidth(16);
    Controller.SetTool(wtAlphaPen);
    const QPoint Path[] = {{20, 50}, {120, 50}, {70, 50}, {70, 150}, {200, 150}};
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, Path[0].x(), Path[0].y());
    for (size_t I = 1; I < std::size(Path); ++I)
        Controller.MouseMove(Qt::NoModifier, Path[I].x(), Path[I].y());
    const QImage Live = Host.Buffer.copy();
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 200, 150);
    const QImage Committed = Painted();
    // Inside the stroke, away from its anti-aliased edges; (90, 50) is covered twice.
    const QPoint Samples[] = {{30, 50}, {90, 50}, {110, 45}, {70, 100}, {64, 140}, {150, 155}, {190, 150}};
    for (const QPoint& P : Samples) {
        SCOPED_TRACE(testing::Message() << P.x() << ", " << P.y());
        EXPECT_EQ(Live.pixel(P), Committed.pixel(P));
    }
    EXPECT_NE(Committed.pixel(90, 50), Committed.pixel(5, 5));
}

// A new highlighter stroke over an earlier one darkens it, live as committed: only a stroke's own pieces are
// kept from painting twice.
TEST_F(TWBControllerPaintTest, LiveHighlighterCoversEarlierStrokes)
{
    Painted();
    Controller.SetPenColor(0x80FFFF00);
    Controller.SetPenWidth(16);
    Controller.SetTool(wtAlphaPen);
    Drag({{20, 50}, {200, 50}});
    const QImage Once = Painted();
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 100, 20);
    Controller.MouseMove(Qt::NoModifier, 100, 120);
    const QImage Live = Host.Buffer.copy();
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 100, 120);
    const QImage Committed = Painted();
    EXPECT_NE(Committed.pixel(100, 50), Once.pixel(100, 50));
    EXPECT_EQ(Live.pixel(100, 50), Committed.pixel(100, 50));
    EXPECT_EQ(Live.pixel(100, 100), Committed.pixel(100, 100));
}

// The brush drawn piece by piece as it grows shows the pixels of the committed stroke; only the nib's outline
// at the newest point waits for the stroke to be whole. The path crosses itself and the stroke under it.
TEST_F(TWBControllerPaintTest, LiveBrushEqualsItsCommittedPaint)
{
    Page()->SetOffsetX(7);
    Page()->SetOffsetY(-3);
    AddStroke(Page(), {{20, 40}, {300, 200}}, 12, 0xFF00FF00);
    Painted();
    Controller.SetPenColor(0xFF2040C0);
    Controller.SetPenWidth(24);
    Controller.SetTool(wtPaiPen);
    const QPoint Path[] = {{20, 50}, {60, 52}, {100, 80},  {70, 120},
                           {40, 90}, {90, 60}, {200, 150}, {203, 151}};
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, Path[0].x(), Path[0].y());
    for (size_t I = 1; I < std::size(Path); ++I)
        Controller.MouseMove(Qt::NoModifier, Path[I].x(), Path[I].y());
    QImage Live = Host.Buffer.copy();
    {
        const auto* Brush = static_cast<TPaiPenMeta*>(Controller.GetDrawingMeta());
        const TGPPointFArray& Tip = Brush->GetLastDrop()->GetPts()->ToGPPoints();
        QPainter Painter(&Live);
        TGPGraphics Graphics(&Painter);
        Graphics.SetSmoothingMode(SmoothingModeAntiAlias);
        Graphics.TranslateTransform(Page()->GetOffsetX(), Page()->GetOffsetY());
        Graphics.DrawPolygon(TGPPen(0xFF2040C0, 1.0f), Tip.data(), int(Tip.size()));
    }
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, Path[7].x(), Path[7].y());
    ASSERT_EQ(Metas()->Count(), 2);
    EXPECT_EQ(MaxDifference(Live, Painted()), 0);
    EXPECT_EQ(Live.pixel(60 + 7, 52 - 3), 0xFF2040C0u);
}

// An eraser move cuts the strokes under its newest piece in the buffer and shows that rectangle, without a
// repaint: the buffer then holds what painting the page with the stroke so far shows, strokes cut and the
// picture and the background whole. A surface painted without its background (the camera's, over its
// picture) cannot be mended so and is repainted.
TEST_F(TWBControllerPaintTest, EraserMoveCutsLive)
{
    for (const bool Fill : {true, false}) {
        SCOPED_TRACE(Fill ? "over the background" : "without a background");
        TControllerFixture F;
        F.Page()->SetOffsetX(7);
        F.Page()->SetOffsetY(-3);
        AddStroke(F.Page(), {{20, 40}, {300, 60}}, 12, 0xFF00FF00);
        AddPicture(F.Page(), {60, 20, 80, 80}, 20, 0xFFFF0000);
        AddStroke(F.Page(), {{40, 90}, {250, 30}}, 8, 0x800000FF);
        AddStroke(F.Page(), {{10, 150}, {380, 160}}, 6, 0xFFFFFF00);
        F.Controller.SetEraserRadius(15);
        F.Controller.SetTool(wtEraser);
        const auto Paint = [&] {
            QPainter Painter(&F.Host.Buffer);
            F.Controller.Paint(Painter, F.Host.Buffer.rect(), Fill, true);
            return F.Host.Buffer.copy();
        };
        const QImage Before = Paint();
        const QPoint Path[] = {{30, 60}, {90, 70}, {150, 40}, {230, 150}, {235, 160}, {300, 158}};
        F.Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, Path[0].x(), Path[0].y());
        F.Host.Events.clear();
        for (const QPoint& P : Path)
            F.Controller.MouseMove(Qt::NoModifier, P.x(), P.y());
        const std::vector<std::string> Repaints(std::size(Path), "repaint");
        if (!Fill) {
            EXPECT_EQ(F.Host.Requests(), Repaints);
            continue;
        }
        EXPECT_TRUE(F.Host.Requests().empty());
        const QImage Live = F.Host.Buffer.copy();
        EXPECT_EQ(MaxDifference(Live, Paint()), 0);
        EXPECT_NE(Live, Before);
        int Unshown = 0;
        for (int Y = 0; Y < Live.height(); ++Y)
            for (int X = 0; X < Live.width(); ++X)
                Unshown += Live.pixel(X, Y) != Before.pixel(X, Y) && !F.Host.Flushed.contains(X, Y);
        EXPECT_EQ(Unshown, 0);
    }
}

// A picture's move, resize or turn paints each step where the picture and its frame were and are, without a
// repaint: the buffer then holds what painting the page shows. A click on it only selects it.
TEST_F(TWBControllerPaintTest, DragStepsPaintLive)
{
    const struct {
        const char* Name;
        QPoint From; // client pixels; the picture's frame is (67, 17) to (147, 97), turned 20 degrees
        QPoint By;
    } Cases[] = {
        {"move", {95, 70}, {25, 10}},
        {"resize by the bottom right handle", {131, 108}, {-12, 16}},
        {"turn", {205, 93}, {-20, 30}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TControllerFixture F;
        F.Page()->SetOffsetX(7);
        F.Page()->SetOffsetY(-3);
        AddStroke(F.Page(), {{20, 40}, {300, 60}}, 12, 0xFF00FF00);
        TGraphicMeta* Picture = AddPicture(F.Page(), {60, 20, 80, 80}, 20, 0xFFFF0000);
        AddStroke(F.Page(), {{40, 90}, {250, 30}}, 8, 0x800000FF);
        const auto Paint = [&] {
            QPainter Painter(&F.Host.Buffer);
            F.Controller.Paint(Painter, F.Host.Buffer.rect(), true, true);
            return F.Host.Buffer.copy();
        };
        F.Page()->Selection()->Add(Picture);
        Paint();
        F.Controller.MouseMove(Qt::NoModifier, C.From.x(), C.From.y());
        F.Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, C.From.x(), C.From.y());
        const QImage Before = Paint();
        const std::vector<TGPPointF> Start = {*Picture->GetPoints()->First(), *Picture->GetPoints()->Last()};
        F.Host.Events.clear();
        F.Host.Flushed = QRect();
        for (int Step = 1; Step <= 3; ++Step)
            F.Controller.MouseMove(Qt::NoModifier, C.From.x() + C.By.x() * Step,
                                   C.From.y() + C.By.y() * Step);
        EXPECT_TRUE(F.Host.Requests().empty());
        EXPECT_TRUE(*Picture->GetPoints()->First() != Start[0] || *Picture->GetPoints()->Last() != Start[1] ||
                    Picture->GetAngle() != 20);
        const QImage Live = F.Host.Buffer.copy();
        EXPECT_EQ(MaxDifference(Live, Paint()), 0);
        int Unshown = 0;
        for (int Y = 0; Y < Live.height(); ++Y)
            for (int X = 0; X < Live.width(); ++X)
                Unshown += Live.pixel(X, Y) != Before.pixel(X, Y) && !F.Host.Flushed.contains(X, Y);
        EXPECT_EQ(Unshown, 0);
    }
}

TEST_F(TWBControllerPaintTest, EraserCircleLeavesTheBufferAsItWas)
{
    AddStroke(Page(), {{0, 100}, {400, 100}}, 30);
    Controller.SetEraserRadius(20);
    Controller.SetTool(wtEraser);
    const QImage Before = Painted();
    Controller.MouseMove(Qt::NoModifier, 100, 100);
    EXPECT_TRUE(Controller.GetEraserVisible());
    EXPECT_EQ(Controller.GetEraserPos(), QPoint(100, 100));
    Controller.MouseMove(Qt::NoModifier, 150, 90);
    Painted();
    // Shown over the buffer: inverted on its outline.
    QImage Shown = Host.Buffer.copy();
    {
        QPainter Painter(&Shown);
        Controller.PaintOverlay(Painter);
    }
    const QRgb Under = Host.Buffer.pixel(130, 90);
    EXPECT_EQ(Shown.pixel(130, 90), qRgb(255 - qRed(Under), 255 - qGreen(Under), 255 - qBlue(Under)));
    EXPECT_EQ(Shown.pixel(150, 90), Host.Buffer.pixel(150, 90));
    EXPECT_EQ(Host.Buffer, Before);

    Controller.HideEraserCircle();
    EXPECT_FALSE(Controller.GetEraserVisible());
    QImage Hidden = Host.Buffer.copy();
    {
        QPainter Painter(&Hidden);
        Controller.PaintOverlay(Painter);
    }
    EXPECT_EQ(Hidden, Before);
    // Moving without a button adds nothing.
    EXPECT_EQ(Metas()->Count(), 1);
}

// The number's pixels blend from the background towards its complement, their cores are the complement
// itself, and they keep 8 pixels off the bottom right edges. The backgrounds differ in every channel, so a
// fixed colour or a partly inverted one shows.
TEST_F(TWBControllerPaintTest, PageNumberInTheComplementColour)
{
    const QRgb Untouched = QColor(Qt::gray).rgb();
    const struct {
        const char* name;
        TGPColor Bg;
        bool Fill;
        bool Number;
        QRgb Under;  // the background the page is painted on
        QRgb Colour; // the number's colour; unused without a number
    } Cases[] = {
        {"black page", 0xFF000000, true, true, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {"white page", 0xFFFFFFFF, true, true, qRgb(255, 255, 255), qRgb(0, 0, 0)},
        {"default page", 0xFF004040, true, true, qRgb(0, 64, 64), qRgb(255, 191, 191)},
        {"red page", 0xFFFF0000, true, true, qRgb(255, 0, 0), qRgb(0, 255, 255)},
        {"every channel its own", 0xFF20A0E0, true, true, qRgb(32, 160, 224), qRgb(223, 95, 31)},
        {"no number asked", 0xFF20A0E0, true, false, qRgb(32, 160, 224), 0},
        {"renderer's flags", 0xFF004040, false, false, Untouched, 0},
    };
    const auto Between = [](int AValue, int AEnd1, int AEnd2) {
        return AValue >= std::min(AEnd1, AEnd2) - 2 && AValue <= std::max(AEnd1, AEnd2) + 2;
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.name);
        Controller.SetBgColor(Case.Bg);
        Host.Buffer.fill(Qt::gray);
        const QImage Image = Painted(Case.Fill, Case.Number).convertToFormat(QImage::Format_RGB32);
        QRect Changed;
        int Cores = 0, Strays = 0;
        for (int Y = 0; Y < Image.height(); ++Y)
            for (int X = 0; X < Image.width(); ++X) {
                const QRgb P = Image.pixel(X, Y);
                if (P == Case.Under)
                    continue;
                Changed |= QRect(X, Y, 1, 1);
                const QRgb B = Case.Under, C = Case.Colour;
                if (!Between(qRed(P), qRed(B), qRed(C)) || !Between(qGreen(P), qGreen(B), qGreen(C)) ||
                    !Between(qBlue(P), qBlue(B), qBlue(C)))
                    ++Strays;
                else if (std::abs(qRed(P) - qRed(C)) <= 1 && std::abs(qGreen(P) - qGreen(C)) <= 1 &&
                         std::abs(qBlue(P) - qBlue(C)) <= 1)
                    ++Cores;
            }
        if (!Case.Number) {
            EXPECT_TRUE(Changed.isEmpty()) << Changed.x() << "," << Changed.y();
            continue;
        }
        EXPECT_EQ(Strays, 0);
        EXPECT_GE(Cores, 20);
        EXPECT_LE(Changed.right(), Image.width() - 1 - 8);
        EXPECT_LE(Changed.bottom(), Image.height() - 1 - 8);
        EXPECT_GT(Changed.left(), Image.width() * 3 / 4);
        EXPECT_GT(Changed.top(), Image.height() * 3 / 4);
    }
    // Two pages, the second current.
    Controller.SetBgColor(0xFF000000);
    Controller.AddPage();
    Controller.SetPageIndex(1);
    const QImage Two = Painted(true, true);
    Controller.SetPageIndex(0);
    EXPECT_NE(Painted(true, true), Two);
}

TEST_F(TWBControllerPaintTest, SelectionFrameOnlyForOneSelectedPictureWithArea)
{
    struct TCase {
        const char* name;
        TGPRectF Rect;
        bool Second;
        bool Frame;
    };
    const TCase Cases[] = {{"one picture", {100, 100, 100, 50}, false, true},
                           {"two selected", {100, 100, 100, 50}, true, false},
                           {"no width", {100, 100, 0, 50}, false, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TControllerFixture F;
        F.Controller.SetBgColor(0xFF808080);
        F.Page()->Selection()->Add(AddPicture(F.Page(), Case.Rect));
        if (Case.Second)
            F.Page()->Selection()->Add(AddPicture(F.Page(), {300, 200, 20, 20}));
        QPainter Painter(&F.Host.Buffer);
        F.Controller.Paint(Painter, F.Host.Buffer.rect(), true, false);
        Painter.end();
        // The handle at the top-left corner is a black disc; the rotate handle stands 64 right of the frame.
        const QRgb Expected = Case.Frame ? qRgb(0, 0, 0) : qRgb(128, 128, 128);
        EXPECT_EQ(F.Host.Buffer.pixel(96, 96), Expected);
        EXPECT_EQ(F.Host.Buffer.pixel(int(Case.Rect.X + Case.Rect.Width) + 64, 125), Expected);
    }
}

TEST_F(TWBControllerPaintTest, InsertedPictureSizes)
{
    struct TCase {
        const char* name;
        QSize Picture;
        QSize Surface;
        QPoint Drop;
        TGPRectF Expected;
    };
    const TCase Cases[] = {
        {"shrunk to 70 %", {4000, 3000}, {1000, 800}, {500, 400}, {150, 137.5f, 700, 525}},
        {"exactly the limit goes through the fit", {700, 400}, {1000, 800}, {500, 400}, {150, 200, 700, 400}},
        {"small keeps its size", {100, 100}, {1000, 800}, {300, 200}, {250, 150, 100, 100}},
        {"odd sizes keep their halves", {101, 51}, {1000, 800}, {300, 200}, {249.5f, 174.5f, 101, 51}},
        {"a thin one is fitted and rounded", {1001, 3}, {1000, 800}, {500, 400}, {150, 399, 700, 2}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TControllerFixture F;
        F.Controller.InsertPictures({SavePicture(Case.Picture)}, Case.Drop, clWhite, Case.Surface.width(),
                                    Case.Surface.height());
        ASSERT_EQ(F.Metas()->Count(), 1);
        EXPECT_EQ(F.Metas()->GetItem(0)->GetPoints()->Bounds(), Case.Expected);
    }
}

// Whatever the board takes in, its file keeps and opens again.
TEST_F(TWBControllerPaintTest, InsertedPicturesOpenAgainFromTheSavedBoard)
{
    const int Side = int(TQVBitmap::MaxStoredSide);
    const struct {
        const char* name;
        QSize Picture;
        QSize Kept;
    } Rows[] = {
        {"at the side limit", {Side, 4}, {Side, 4}},
        {"one past it", {Side + 1, 4}, {Side, 4}},
        {"a panorama", {20000, 2000}, {Side, 1638}},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.name);
        TControllerFixture F;
        QImage Image(Row.Picture, QImage::Format_Mono);
        Image.fill(0);
        const QString File = FDir.filePath(QStringLiteral("wide.png"));
        ASSERT_TRUE(Image.save(File));
        F.Controller.InsertPictures({File}, {500, 400}, clWhite, 1000, 800);
        ASSERT_EQ(F.Metas()->Count(), 1);
        const TQVBitmap* Inserted = static_cast<TGraphicMeta*>(F.Metas()->GetItem(0))->GetGraphic();
        EXPECT_EQ(QSize(Inserted->GetWidth(), Inserted->GetHeight()), Row.Kept);
        std::unique_ptr<TWBFile> Opened;
        ASSERT_NO_THROW(Opened = TWBFile::ReadBoard(F.Controller.GetWBFile()->BoardBytes()));
        const TQVBitmap* Reopened =
            static_cast<TGraphicMeta*>(Opened->GetPage(0)->GetMetas()->GetItem(0))->GetGraphic();
        EXPECT_EQ(QSize(Reopened->GetWidth(), Reopened->GetHeight()), Row.Kept);
    }
}

TEST_F(TWBControllerPaintTest, InsertingCentresOnThePagePointAndSelectsNothing)
{
    const QString Small = SavePicture({10, 10}, 0xFF00FF00, "small.png");
    const QString Large = SavePicture({40, 20}, 0xFF0000FF, "large.png");
    const QString NotAPicture = FDir.filePath(QStringLiteral("notes.txt"));
    QFile Text(NotAPicture);
    ASSERT_TRUE(Text.open(QIODevice::WriteOnly));
    Text.write("not a picture");
    Text.close();
    // An offset of a half: the page point 9.5 rounds to 10, the even neighbour.
    Page()->SetOffsetX(0.5f);
    Page()->SetOffsetY(-20);
    Page()->Selection()->Add(AddPicture(Page(), {0, 0, 5, 5}));
    Controller.SetTool(wtPaiPen);
    Host.Events.clear();
    Controller.InsertPictures({Small, NotAPicture, Large}, {10, 30}, clWhite, 1000, 800);
    EXPECT_EQ(Controller.GetTool(), wtSelect);
    EXPECT_FALSE(Controller.HasSelection());
    EXPECT_EQ(Host.Requests(), (std::vector<std::string>{"invalidate", "content 0", "invalidate"}));
    ASSERT_EQ(Metas()->Count(), 4);
    EXPECT_EQ(Metas()->GetItem(1)->GetPoints()->Bounds(), (TGPRectF{5, 45, 10, 10}));
    // Centred on the point it would stick out past the surface's left edge (page x -0.5): it stops there.
    EXPECT_EQ(Metas()->GetItem(3)->GetPoints()->Bounds(), (TGPRectF{-0.5f, 40, 40, 20}));
    // The file that is no picture shows as its icon, in the large icons' size and 32 bits.
    const TQVBitmap* Icon = static_cast<TGraphicMeta*>(Metas()->GetItem(2))->GetGraphic();
    EXPECT_EQ(Icon->GetWidth(), 32);
    EXPECT_EQ(Icon->GetHeight(), 32);
    EXPECT_EQ(Icon->GetBPP(), 32);
    // One record for the call, holding the three.
    ASSERT_EQ(Page()->ReUndoMgr()->Count(), 1);
    EXPECT_EQ(static_cast<TAddMetaReUndo*>(Page()->ReUndoMgr()->GetItem(0))->Metas()->Count(), 3);
}

// A picture goes on the board as itself; one that cannot be read is handed back to be named, never replaced
// by an icon, while a file that is no picture still shows as its icon.
TEST_F(TWBControllerPaintTest, PicturesThatCannotBeReadAreHandedBackNotShownAsIcons)
{
    const QString Deep = FDir.filePath(QStringLiteral("deep.png"));
    ASSERT_TRUE(WriteFile(Deep, StreamedPng(90, 70, 16, 2, QByteArray("\xFF\xFF\xA5\xA5\0\0", 6))));
    const QString Broken = FDir.filePath(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(WriteFile(Broken, "not a picture"));
    const QString Notes = FDir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(WriteFile(Notes, "not a picture"));
    EXPECT_EQ(Controller.InsertPictures({Deep, Broken, Notes}, {100, 100}, clWhite, 1000, 800), QStringList{Broken});
    ASSERT_EQ(Metas()->Count(), 2);
    const TQVBitmap* Picture = static_cast<TGraphicMeta*>(Metas()->GetItem(0))->GetGraphic();
    EXPECT_EQ(QSize(Picture->GetWidth(), Picture->GetHeight()), QSize(90, 70));
    EXPECT_EQ(Picture->ScanLine(0)[2], 255);
    const TQVBitmap* Icon = static_cast<TGraphicMeta*>(Metas()->GetItem(1))->GetGraphic();
    EXPECT_EQ(QSize(Icon->GetWidth(), Icon->GetHeight()), QSize(32, 32));
}

TEST_F(TWBControllerPaintTest, TintKeepsAlphaAndTakesTheColour)
{
    TQVBitmap Picture;
    QImage Red(4, 2, QImage::Format_ARGB32);
    for (int X = 0; X < 4; ++X) {
        Red.setPixel(X, 0, qRgba(255, 0, 0, 255));
        Red.setPixel(X, 1, qRgba(255, 0, 0, X * 60));
    }
    Picture.Assign(Red);
    TWBController::TintBitmap(&Picture, 0x00FF8000); // blue 255, green 128, red 0
    ASSERT_EQ(Picture.GetBPP(), 32);
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 4; ++X) {
            const quint8* Pixel = Picture.ScanLine(Y) + 4 * X;
            EXPECT_EQ(Pixel[0], 255);
            EXPECT_EQ(Pixel[1], 128);
            EXPECT_EQ(Pixel[2], 0);
            EXPECT_EQ(Pixel[3], Y == 0 ? 255 : X * 60);
        }
    // A picture of 24 bits goes to 32 first.
    TQVBitmap Opaque;
    Opaque.Assign(Red.convertToFormat(QImage::Format_RGB888));
    TWBController::TintBitmap(&Opaque, 0x0000FF00);
    ASSERT_EQ(Opaque.GetBPP(), 32);
    EXPECT_EQ(Opaque.ScanLine(1)[1], 255);
    EXPECT_EQ(Opaque.ScanLine(1)[2], 0);
    TQVBitmap Empty;
    TWBController::TintBitmap(&Empty, 0x0000FF00);
    EXPECT_TRUE(Empty.IsEmpty());
}

// A file that cannot be read leaves the picture tool without a picture, so it places nothing.
TEST_F(TWBControllerPaintTest, UnreadablePictureFileClearsThePictureTool)
{
    Controller.SetPicFile(SavePicture({30, 20}));
    EXPECT_EQ(Controller.GetPicBitmap()->GetWidth(), 30);
    Controller.SetTool(wtGraphic);
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    Controller.MouseMove(Qt::NoModifier, 50, 50);
    Controller.SetPicFile(FDir.filePath(QStringLiteral("missing.png")));
    EXPECT_TRUE(Controller.GetPicBitmap()->IsEmpty());
    EXPECT_TRUE(static_cast<TGraphicMeta*>(Controller.GetDrawingMeta())->GetGraphic()->IsEmpty());
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 50, 50);
    EXPECT_EQ(Metas()->Count(), 0);
}

} // namespace
