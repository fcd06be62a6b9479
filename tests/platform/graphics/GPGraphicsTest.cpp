/*
 * Drawing through TGPGraphics is checked against GDI+'s pixel rules. Each test makes a white
 * premultiplied canvas, draws on it in a lambda given a fresh TGPGraphics and a smoothing mode,
 * then samples single pixels or compares whole images. Outline geometry is checked twice: by the
 * pixels painted and by GPIsOutlineVisible hit tests with the same path and pen, so widening and
 * rasterising must agree. Long strokes are compared with a reference drawn by DrawWithQtStroker
 * under the same transform, counting the pixels whose colours differ.
 */
#include "GPGraphics.h"

#include "GPHatch.h"
#include "GPStatus.h"
#include "GPStroke.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Opaque, so the premultiplied canvas gives it back unchanged; the samples compare it with QRgb
// pixels directly, in the same 0xAARRGGBB layout.
constexpr TGPColor Red = 0xFFFF0000u;
constexpr QRgb White = 0xFFFFFFFFu;

// A white canvas drawn on with smoothing, as the board draws.
struct TCanvas {
    QImage Image;
    // 220 by 80 is wide enough for the 200-pixel dashed line and its five periods.
    explicit TCanvas(int AWidth = 220, int AHeight = 80)
        : Image(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied)
    {
        Image.fill(White);
    }
    // The graphics object is made anew for each call and released before Draw returns, so pixels
    // are read only after it is gone; the default smoothing is antialiased, as the board draws.
    template <typename F> void Draw(F ADraw, TGPSmoothingMode AMode = SmoothingModeAntiAlias)
    {
        TGPGraphics Graphics(&Image);
        Graphics.SetSmoothingMode(AMode);
        ADraw(Graphics);
    }
    // QImage::pixel gives unpremultiplied ARGB, so a translucent colour can come back slightly
    // changed by rounding; tests on translucent pens compare pixels with one another rather than
    // with a constant.
    QRgb At(int AX, int AY) const { return Image.pixel(AX, AY); }
};

struct TSample {
    int X;
    int Y;
    QRgb Color;
};

// Every sample is checked even after a failure, and each failure names the case and the pixel.
void ExpectSamples(const TCanvas& ACanvas, std::initializer_list<TSample> ASamples, const char* ACase)
{
    for (const TSample& S : ASamples)
        EXPECT_EQ(ACanvas.At(S.X, S.Y), S.Color) << ACase << " at " << S.X << "," << S.Y;
}

} // namespace

TEST(GPGraphicsTest, FlatCapEndsExactlyAtTheEndPoint)
{
    TCanvas Canvas;
    const TGPPen Pen(Red, 9);
    Canvas.Draw([&](TGPGraphics& G) { G.DrawLine(Pen, 20, 30, 60, 30); });
    // Pixel centres lie on whole coordinates: x 21..59 and rows 26..34 are wholly covered.
    ExpectSamples(Canvas,
                  {{21, 30, Red},
                   {59, 30, Red},
                   {61, 30, White},
                   {19, 30, White},
                   {40, 26, Red},
                   {40, 34, Red},
                   {40, 25, White},
                   {40, 35, White}},
                  "flat");

    // The square end cap reaches half the width, 4.5, past 60 to 64.5: pixel 63, spanning
    // 62.5..63.5, is wholly inside and 66 wholly outside, while the start keeps its flat cap and
    // 19 stays white.
    TCanvas Square;
    TGPPen SquarePen(Red, 9);
    SquarePen.SetEndCap(LineCapSquare);
    Square.Draw([&](TGPGraphics& G) { G.DrawLine(SquarePen, 20, 30, 60, 30); });
    ExpectSamples(Square, {{63, 30, Red}, {66, 30, White}, {19, 30, White}}, "square end");
}

TEST(GPGraphicsTest, DashedLineHasTheGDIPeriod)
{
    TCanvas Canvas;
    TGPPen Pen(Red, 9);
    Pen.SetDashStyle(DashStyleDash);
    Canvas.Draw([&](TGPGraphics& G) { G.DrawLine(Pen, 0, 30, 200, 30); });
    // Dashes of 3 and gaps of 1 pen width: 27 and 9 pixels.
    for (int Period = 0; Period < 5; ++Period) {
        // A period is 27 + 9 = 36: offset 26 lies inside the dash that ends at 27, offsets 29 and
        // 34 inside the gap that runs to 36.
        const int Start = Period * 36;
        ExpectSamples(Canvas,
                      {{Start + 2, 30, Red},
                       {Start + 13, 30, Red},
                       {Start + 26, 30, Red},
                       {Start + 29, 30, White},
                       {Start + 34, 30, White}},
                      "dash");
    }
}

TEST(GPGraphicsTest, ArrowTipsLieOnTheEndPoint)
{
    TCanvas Anchor;
    TGPPen AnchorPen(Red, 4);
    AnchorPen.SetEndCap(LineCapArrowAnchor);
    // Width 4 and ending at 80: the sample at 82 shows the head adds nothing past the end point.
    Anchor.Draw([&](TGPGraphics& G) { G.DrawLine(AnchorPen, 10, 30, 80, 30); });
    // Near the tip the head is narrower than the line: the line stops at the head's base.
    ExpectSamples(Anchor, {{78, 30, Red}, {74, 28, Red}, {82, 30, White}, {79, 28, White}, {80, 29, White}},
                  "arrow anchor");

    TCanvas Custom;
    TGPPen CustomPen(Red, 3);
    const TGPAdjustableArrowCap Arrow(4, 4);
    CustomPen.SetCustomEndCap(&Arrow);
    Custom.Draw([&](TGPGraphics& G) { G.DrawLine(CustomPen, 10, 30, 80, 30); });
    // Both caps are tested the same way: the tip at 80 and nothing at 82.
    ExpectSamples(Custom, {{78, 30, Red}, {72, 27, Red}, {82, 30, White}, {80, 29, White}},
                  "adjustable arrow");

    TCanvas Open;
    TGPPen OpenPen(Red, 2);
    const TGPAdjustableArrowCap Lines(5, 6, false);
    OpenPen.SetCustomStartCap(&Lines);
    // A start cap this time, on a line beginning at 30: 27 lies before the tip and must stay
    // white.
    Open.Draw([&](TGPGraphics& G) { G.DrawLine(OpenPen, 30, 30, 100, 30); });
    // Two strokes from the tip; the line itself runs to the tip.
    ExpectSamples(Open, {{31, 30, Red}, {36, 34, Red}, {36, 26, Red}, {40, 33, White}, {27, 30, White}},
                  "open arrow");
}

TEST(GPGraphicsTest, TranslucentPenCoversEachPixelOnce)
{
    TCanvas Canvas;
    TGPPen Pen(0x80FF0000u, 10);
    Pen.SetStartCap(LineCapRound);
    Pen.SetEndCap(LineCapSquare);
    // Width 10: the round cap reaches 5 back from 20 and the square cap 5 past 80, so pixels 20,
    // 80 and 83 lie where a cap meets the body; any pixel covered twice would come out darker than
    // Middle.
    Canvas.Draw([&](TGPGraphics& G) { G.DrawLine(Pen, 20, 30, 80, 30); });
    const QRgb Middle = Canvas.At(50, 30);
    EXPECT_NE(Middle, White);
    EXPECT_EQ(Canvas.At(20, 30), Middle);
    EXPECT_EQ(Canvas.At(80, 30), Middle);
    EXPECT_EQ(Canvas.At(83, 30), Middle);
}

TEST(GPGraphicsTest, MiterJoinKeepsTheOuterCorner)
{
    // The corner is at (60, 20), turning from rightwards to downwards, with a pen 10 wide.
    const TGPPointF Corner[] = {{20, 20}, {60, 20}, {60, 60}};
    for (TGPLineJoin Join : {LineJoinMiter, LineJoinBevel}) {
        TCanvas Canvas(100, 80);
        TGPPen Pen(Red, 10);
        Pen.SetLineJoin(Join);
        Canvas.Draw([&](TGPGraphics& G) { G.DrawLines(Pen, Corner, 3); });
        // The miter's outer corner is (65, 15); a bevel cuts from (60, 15) to (65, 20) along x - y
        // = 45, and (63, 17) has x - y = 46, so it lies beyond the bevel and inside the miter
        // only.
        EXPECT_EQ(Canvas.At(63, 17), Join == LineJoinMiter ? Red : White) << int(Join);
        // (58, 22) lies where the two legs overlap, painted by either join.
        EXPECT_EQ(Canvas.At(58, 22), Red);
    }
}

// GDI+'s miter limit is the longest miter, from the inner to the outer corner of the edges, in pen widths:
// a miter reaches (W / 2) / sin(A / 2) past the corner of angle A. Past the limit LineJoinMiter cuts the tip
// off at Limit * W / 2, LineJoinMiterClipped bevels, reaching (W / 2) * sin(A / 2).
TEST(GPGraphicsTest, MiterTipsStopWhereTheGDILimitSays)
{
    constexpr float Width = 6, Leg = 40;
    const TGPPointF Corner{100, 60};
    // A corner pointing right along row 60.
    auto Corners = [&](double AAngle) {
        // Half the corner angle, in radians, for the standard trigonometric functions.
        const double Half = AAngle / 2 * M_PI / 180;
        const float DX = float(Leg * std::cos(Half)), DY = float(Leg * std::sin(Half));
        // Both legs run 40 back from the corner at plus and minus half the angle, so the bisector
        // is row 60 pointing right and the tip is reached along it. For the right angle the reach
        // is 3 / sin 45 = 4.243; for 11 degrees the miter would be 1 / sin 5.5 = 10.4 widths, past
        // the limit, so the tip is cut at 10 * 3 = 30.
        return std::array<TGPPointF, 3>{
            {{Corner.X - DX, Corner.Y - DY}, Corner, {Corner.X - DX, Corner.Y + DY}}};
    };
    struct TCase {
        const char* Name;
        double Angle;
        TGPLineJoin Join;
        double Reach; // past the corner along the bisector
    };
    const TCase Cases[] = {
        {"170 degrees", 170, LineJoinMiter, 3.011},
        {"150 degrees", 150, LineJoinMiter, 3.106},
        {"right angle", 90, LineJoinMiter, 4.243},
        {"20 degrees", 20, LineJoinMiter, 17.276},
        {"12 degrees, within the limit", 12, LineJoinMiter, 28.700},
        {"12 degrees, within the limit, clipped join", 12, LineJoinMiterClipped, 28.700},
        {"11.6 degrees, miter 9.9 widths", 11.6, LineJoinMiter, 29.686},
        {"11.4 degrees, miter 10.07 widths: cut", 11.4, LineJoinMiter, 30},
        {"11 degrees: cut", 11, LineJoinMiter, 30},
        {"11 degrees, clipped join: bevel", 11, LineJoinMiterClipped, 0.288},
        {"5 degrees: cut", 5, LineJoinMiter, 30},
        {"5 degrees, clipped join: bevel", 5, LineJoinMiterClipped, 0.131},
        {"1 degree: cut", 1, LineJoinMiter, 30},
    };
    for (const TCase& C : Cases) {
        TGPPen Pen(Red, Width);
        Pen.SetLineJoin(C.Join);
        const auto Points = Corners(C.Angle);
        TGPPath Path;
        Path.AddLines(Points.data(), 3);
        const float TipX = float(Corner.X + C.Reach);
        // A quarter pixel either side of the expected tip: the outline must contain the first
        // point and not the second.
        EXPECT_TRUE(GPIsOutlineVisible(Path, Pen, {TipX - 0.25f, Corner.Y})) << C.Name;
        EXPECT_FALSE(GPIsOutlineVisible(Path, Pen, {TipX + 0.25f, Corner.Y})) << C.Name;

        TCanvas Canvas(200, 120);
        // Aliased, a pixel is painted just when its centre lies inside, so the rightmost painted
        // pixel on row 60 is the last whole coordinate below the tip: for the right angle, tip
        // 104.243 gives 105 - 1 = 104. A tolerance of 1 allows a centre lying right on the tip.
        Canvas.Draw([&](TGPGraphics& G) { G.DrawLines(Pen, Points.data(), 3); }, SmoothingModeNone);
        int Rightmost = -1;
        for (int X = 0; X < Canvas.Image.width(); ++X)
            if (Canvas.At(X, int(Corner.Y)) != White)
                Rightmost = X;
        // Pixel centres lie on whole coordinates.
        EXPECT_NEAR(Rightmost, std::ceil(TipX) - 1, 1) << C.Name;
    }
}

TEST(GPGraphicsTest, CutMiterTipsOnClosedFiguresDashesAndTranslucentPens)
{
    // A 5 degree corner 40 pixels along the figure; dashes of 18 and gaps of 6 pixels.
    const TGPPointF Points[] = {{60, 58.255f}, {100, 60}, {60, 61.745f}};
    // Width 6, so the cut tip reaches 10 * 3 = 30 past the corner, to 130; the dash pattern is 3
    // and 1 widths, 18 and 6 pixels.
    TGPPen Pen(Red, 6);
    TGPPath Closed;
    // The corner comes first, so on the closed figure it is the join where the figure closes, not
    // an ordinary vertex.
    const TGPPointF Triangle[] = {Points[1], Points[2], Points[0]};
    Closed.AddPolygon(Triangle, 3);
    EXPECT_TRUE(GPIsOutlineVisible(Closed, Pen, {129.75f, 60})) << "closed at the corner";
    EXPECT_FALSE(GPIsOutlineVisible(Closed, Pen, {130.25f, 60})) << "closed at the corner";

    TGPPath Path;
    Path.AddLines(Points, 3);
    Pen.SetDashStyle(DashStyleDash);
    // Along the first leg, dashes run 0..18 and 24..42; the corner, 40 along, lies inside a dash,
    // so the cut tip is drawn out to 130.
    EXPECT_TRUE(GPIsOutlineVisible(Path, Pen, {125, 60})) << "corner inside a dash";
    Pen.SetDashOffset(0.5f);
    // An offset of half a width, 3 pixels, moves the corner to 43 in the pattern, in the gap
    // 42..48, so no tip is drawn and even the corner itself stays clear.
    EXPECT_FALSE(GPIsOutlineVisible(Path, Pen, {101, 60})) << "corner in a gap";

    TCanvas Canvas(200, 120);
    const TGPPen Glass(0x80FF0000u, 6);
    Canvas.Draw([&](TGPGraphics& G) { G.DrawLines(Glass, Points, 3); });
    EXPECT_NE(Canvas.At(120, 60), White);
    // At x 95 the two legs are about 3 pixels apart with a pen 6 wide, so they overlap there; the
    // tip at 120 is covered by the tip alone. Equal colours show overlaps are not blended twice.
    EXPECT_EQ(Canvas.At(120, 60), Canvas.At(95, 60)) << "the tip and the legs are covered once";
}

TEST(GPGraphicsTest, HatchFillsWithBothColoursOnWholePixels)
{
    TCanvas Canvas(32, 32);
    const TGPHatchBrush Brush(HatchStyleCross, Red, 0xFF0000FFu);
    // The samples fit lines of the foreground on rows and columns 0 and 8 and the background
    // between them; the rectangle ends at 16, so column and row 16 stay white.
    Canvas.Draw([&](TGPGraphics& G) { G.FillRectangle(Brush, {0, 0, 16, 16}); }, SmoothingModeNone);
    ExpectSamples(Canvas,
                  {{0, 0, Red},
                   {5, 0, Red},
                   {0, 5, Red},
                   {8, 8, Red},
                   {3, 3, 0xFF0000FFu},
                   {12, 13, 0xFF0000FFu},
                   {16, 3, White},
                   {3, 16, White}},
                  "cross");
}

TEST(GPGraphicsTest, HatchCellsStayOnDevicePixelsWhateverTheWorldTransform)
{
    constexpr TGPColor Blue = 0xFF0000FFu;
    const TGPHatchCell Cell = GPHatchCell(HatchStyleShingle);
    const TGPHatchBrush Brush(HatchStyleShingle, Red, Blue);
    struct TCase {
        const char* Name;
        std::function<void(TGPGraphics&)> Transform;
    };
    const TCase Cases[] = {
        {"none", [](TGPGraphics&) {}},
        {"scaled 3 times", [](TGPGraphics& G) { G.ScaleTransform(3, 3); }},
        {"scaled to a third", [](TGPGraphics& G) { G.ScaleTransform(1.0f / 3, 1.0f / 3); }},
        {"scaled apart", [](TGPGraphics& G) { G.ScaleTransform(2.5f, 0.75f); }},
        {"moved", [](TGPGraphics& G) { G.TranslateTransform(3, 5); }},
        {"turned", [](TGPGraphics& G) { G.RotateTransform(30); }},
    };
    for (TGPSmoothingMode Mode : {SmoothingModeNone, SmoothingModeAntiAlias})
        for (const TCase& C : Cases) {
            TCanvas Canvas(40, 40);
            Canvas.Draw(
                [&](TGPGraphics& G) {
                    C.Transform(G);
                    G.FillRectangle(Brush, {-500, -500, 1000, 1000});
                },
                Mode);
            TCanvas Stroked(40, 40);
            Stroked.Draw(
                [&](TGPGraphics& G) {
                    C.Transform(G);
                    // A pen 1000 wide along the x axis covers the canvas just as the big rectangle
                    // does, even scaled to a third, where half the width is still about 166.
                    G.DrawLine(TGPPen(Brush, 1000), -500, 0, 500, 0);
                },
                Mode);
            int Wrong = 0, StrokeWrong = 0;
            for (int Y = 0; Y < 40; ++Y)
                for (int X = 0; X < 40; ++X) {
                    // Cell holds 8 rows of 8 bits, column 0 in the high bit; the expected colour
                    // comes from device coordinates alone, so the pattern must not move, scale or
                    // turn with the world transform. For (9, 3), row 3 is tested with 0x80 >> 1 =
                    // 0x40.
                    const QRgb Expected = (Cell[size_t(Y % 8)] & (0x80 >> (X % 8))) ? Red : Blue;
                    Wrong += Canvas.At(X, Y) != Expected;
                    StrokeWrong += Stroked.At(X, Y) != Expected;
                }
            EXPECT_EQ(Wrong, 0) << C.Name << ", smoothing " << int(Mode);
            EXPECT_EQ(StrokeWrong, 0) << C.Name << " (pen), smoothing " << int(Mode);
        }
}

TEST(GPGraphicsTest, ImagesLandOnWholePixels)
{
    QImage Source(2, 2, QImage::Format_ARGB32_Premultiplied);
    Source.setPixel(0, 0, 0xFF102030u);
    Source.setPixel(1, 0, 0xFF405060u);
    Source.setPixel(0, 1, 0xFF708090u);
    Source.setPixel(1, 1, 0xFFA0B0C0u);
    TCanvas Canvas(20, 20);
    // Drawn with antialiasing, the default of TCanvas: the image must still land unblended, source
    // pixel (0, 0) exactly on device pixel (10, 10).
    Canvas.Draw([&](TGPGraphics& G) { G.DrawImage(Source, 10, 10); });
    ExpectSamples(Canvas,
                  {{10, 10, 0xFF102030u},
                   {11, 10, 0xFF405060u},
                   {11, 11, 0xFFA0B0C0u},
                   {12, 12, White},
                   {9, 10, White}},
                  "image");
}

TEST(GPGraphicsTest, OutlineHitTestFollowsTheSameRules)
{
    TGPPath Path;
    // A pen 6 wide reaches 3 to each side, so rows up to 13 are inside: 12.5 hits, 13.5 misses;
    // the flat end at 50 leaves 49 in and 52 out.
    Path.AddLine({10, 10}, {50, 10});
    TGPPen Pen(aclBlack, 6);
    struct TCase {
        TGPPointF Point;
        bool Hit;
    };
    for (const TCase& C :
         {TCase{{30, 12.5f}, true}, TCase{{30, 13.5f}, false}, TCase{{52, 10}, false}, TCase{{49, 10}, true}})
        EXPECT_EQ(GPIsOutlineVisible(Path, Pen, C.Point), C.Hit) << C.Point.X << "," << C.Point.Y;
    // The square end cap reaches 3 past 50, to 53, taking in 52.
    Pen.SetEndCap(LineCapSquare);
    EXPECT_TRUE(GPIsOutlineVisible(Path, Pen, {52, 10}));
    Pen.SetDashStyle(DashStyleDash);
    // The first gap of 6 pixels starts 18 pixels in.
    EXPECT_FALSE(GPIsOutlineVisible(Path, Pen, {31, 10}));
    EXPECT_TRUE(GPIsOutlineVisible(Path, Pen, {20, 10}));

    TGPPath Square;
    Square.AddRectangle({0, 0, 10, 10});
    EXPECT_TRUE(GPIsVisible(Square, {5, 5}));
    EXPECT_FALSE(GPIsVisible(Square, {11, 5}));
}

TEST(GPGraphicsTest, RoundingTiesGoToEvenAndSaturates)
{
    struct TCase {
        double Value;
        int Rounded;
    };
    for (const TCase& C :
         {TCase{0.5, 0}, TCase{1.5, 2}, TCase{2.5, 2}, TCase{-0.5, 0}, TCase{-1.5, -2}, TCase{2.4999, 2},
          // A damaged board's coordinates: past the int range they saturate.
          TCase{2.3e31, INT_MAX}, TCase{-2.3e31, INT_MIN}, TCase{std::nan(""), 0}})
        EXPECT_EQ(GPRound(C.Value), C.Rounded) << C.Value;
    // Each field is rounded on its own, ties to even: 0.5 to 0, 1.5 to 2, 2.5 to 2, 3.5 to 4, so
    // the width and height are not taken from the rounded edges.
    EXPECT_EQ(GPRoundRect({0.5f, 1.5f, 2.5f, 3.5f}), (TGPRect{0, 2, 2, 4}));
}

TEST(GPGraphicsTest, WorldTransformKeepsPixelCentresOnWholeDeviceCoordinates)
{
    TCanvas Canvas(100, 60);
    const TGPSolidBrush Brush(Red);
    Canvas.Draw(
        [&](TGPGraphics& G) {
            // The later scale acts on points first: x 2 becomes 2 * 2 + 10 = 14 and 12 becomes 34,
            // so centres 14..33 are inside.
            G.TranslateTransform(10, 5);
            G.ScaleTransform(2, 2);
            // Scaled first, then moved: the square covers device pixels 14..33 and 9..28.
            G.FillRectangle(Brush, {2, 2, 10, 10});
        },
        SmoothingModeNone);
    ExpectSamples(
        Canvas,
        {{14, 9, Red}, {33, 28, Red}, {13, 20, White}, {34, 20, White}, {20, 8, White}, {20, 29, White}},
        "transformed square");
}

TEST(GPGraphicsTest, InterpolationModeAndPartOfAnImage)
{
    // Four columns: black, white, blue, green.
    QImage Image(4, 1, QImage::Format_ARGB32);
    const QRgb Columns[] = {0xFF000000u, White, 0xFF0000FFu, 0xFF00FF00u};
    for (int X = 0; X < 4; ++X)
        Image.setPixel(X, 0, Columns[X]);
    for (const TGPInterpolationMode Mode : {InterpolationModeNearestNeighbor, InterpolationModeBilinear}) {
        TCanvas Canvas(40, 10);
        Canvas.Draw([&](TGPGraphics& G) {
            G.SetInterpolationMode(Mode);
            EXPECT_EQ(G.GetInterpolationMode(), Mode);
            // The first two columns only, stretched ten times.
            G.DrawImage(Image, {0, 0, 20, 10}, 0, 0, 2, 1);
        });
        const bool Hard = Mode == InterpolationModeNearestNeighbor;
        EXPECT_EQ(Canvas.At(2, 5), Columns[0]);
        EXPECT_EQ(Canvas.At(17, 5), Columns[1]);
        EXPECT_EQ(Canvas.At(9, 5) == Columns[0], Hard) << "blended next to the middle unless nearest";
        // Pixel 25 lies past the destination's 20 pixels; the white at 17 shows the blue column
        // does not bleed in either.
        EXPECT_EQ(Canvas.At(25, 5), White) << "nothing of the other columns";
    }
    TCanvas Canvas(4, 4);
    Canvas.Draw([&](TGPGraphics& G) {
        // An invalid mode raises EGPLoadError rather than being stored.
        EXPECT_THROW(G.SetInterpolationMode(InterpolationModeInvalid), EGPLoadError);
    });
}

namespace {

// A hand's path: steps of a few pixels, turning smoothly, kept within the canvas.
std::vector<TGPPointF> Handwriting(int ACount, float AStep, QSizeF AArea)
{
    // Deterministic, so both renderings in a test get the same points.
    std::vector<TGPPointF> Result;
    float X = float(AArea.width() / 2), Y = float(AArea.height() / 2), Direction = 0;
    for (int I = 0; I < ACount; ++I) {
        Result.push_back({X, Y});
        // The direction changes by a sum of two slow sines each step, so the path turns smoothly
        // and never repeats within the counts used.
        Direction += float(std::sin(I * 0.37) + std::sin(I * 0.11)) * 0.45f;
        // Turned back from the edges, never along them.
        if (X + AStep * std::cos(Direction) < 10 ||
            X + AStep * std::cos(Direction) > float(AArea.width()) - 10)
            Direction = float(M_PI) - Direction;
        if (Y + AStep * std::sin(Direction) < 10 ||
            Y + AStep * std::sin(Direction) > float(AArea.height()) - 10)
            Direction = -Direction;
        X += AStep * std::cos(Direction);
        Y += AStep * std::sin(Direction);
    }
    return Result;
}

std::vector<TGPPointF> Scribble(int ACount, QSizeF AArea)
{
    std::vector<TGPPointF> Result;
    // A linear congruential generator with a fixed seed of 7; its unsigned arithmetic wraps modulo
    // 2 to the 32, and the top 24 bits divided by 2 to the 24 give a number in 0..1.
    quint32 State = 7;
    const auto Next = [&State] {
        State = State * 1664525u + 1013904223u;
        return float(State >> 8) / float(1 << 24);
    };
    for (int I = 0; I < ACount; ++I)
        Result.push_back({Next() * float(AArea.width()), Next() * float(AArea.height())});
    return Result;
}

// Hairpins of 4 degrees, far past the miter limit, along the canvas.
std::vector<TGPPointF> Zigzag(QSizeF AArea)
{
    std::vector<TGPPointF> Result;
    // Points alternate between the left and right of the canvas, x drifting 0.6 per point, so
    // every join is a sharp hairpin; y steps 7 and wraps modulo height - 40, 260 for a height of
    // 300, staying within 20..279.
    for (int I = 0; I < 300; ++I)
        Result.push_back(
            {float(10 + (I % 2) * 60 + I * 0.6), float(20 + (I * 7) % int(AArea.height() - 40))});
    return Result;
}

// A stroke as Qt's stroker drew every stroke before long ones were filled through our own rasteriser: the
// body with Qt's pen, then GDI+'s cap and join pieces, or all of it united for a translucent pen.
void DrawWithQtStroker(TGPGraphics& AGraphics, const TGPPen& APen, const std::vector<TGPPointF>& APoints)
{
    const TGPStroke Stroke(APen, APoints.data(), nullptr, int(APoints.size()), false);
    QPainter& Painter = AGraphics.Painter();
    // With pieces and a translucent brush the stroke is filled as one widened path, so the body,
    // caps and joins overlap without double blending.
    if (Stroke.HasPieces() && !APen.GetBrush().IsOpaque()) {
        APen.GetBrush().FillPath(Painter, GPWidenStroke(APen, Stroke));
        return;
    }
    Painter.save();
    // No brush, so drawPath strokes the body with the Qt pen and does not fill its interior.
    Painter.setBrush(Qt::NoBrush);
    Painter.setPen(GPQtPen(APen));
    Painter.drawPath(Stroke.Body);
    // The painter is restored before the pieces are filled, so the brush's own FillPath sees the
    // painter's earlier state.
    Painter.restore();
    APen.GetBrush().FillPath(Painter, Stroke.CapFill);
    APen.GetBrush().FillPath(Painter, Stroke.JoinFill);
}

} // namespace

// Long strokes, whose cost in Qt's rasteriser grows faster than their length, look as Qt drew them: the same
// pixels, their colours within two levels but for a share of the pixels painted. Ordinary strokes differ in a
// pixel or two of a sharp corner; where a stroke overlaps itself an edge pixel may come out a little darker
// (the parts' coverage is added up, as Qt adds up an opaque stroke's, rather than united).
TEST(GPGraphicsTest, LongStrokesLookAsQtDrewThem)
{
    const QSizeF Area(400, 300);
    std::vector<TGPPointF> Loop = Handwriting(1500, 4, Area);
    // Repeating the first point ends the figure where it starts, so the first and last segments
    // meet there.
    Loop.push_back(Loop.front());
    struct TCase {
        const char* Name;
        std::vector<TGPPointF> Points;
        TGPColor Color;
        float Width;
        double Share; // of the pixels painted, that may differ
        TGPLineJoin Join = LineJoinMiter;
        TGPSmoothingMode Smoothing = SmoothingModeAntiAlias;
        float Scale = 1;
    };
    const TCase Cases[] = {
        {"handwriting", Handwriting(1500, 4, Area), 0xFF000000u, 3, 0.001},
        {"wide handwriting", Handwriting(800, 9, Area), 0xFF2040C0u, 12, 0.001},
        {"bevelled joins", Handwriting(1500, 4, Area), 0xFF008000u, 6, 0.001, LineJoinBevel},
        {"a figure ending where it starts", Loop, 0xFF000000u, 5, 0.001},
        {"hairpins past the miter limit", Zigzag(Area), 0xFFC00000u, 5, 0.001},
        {"translucent hairpins", Zigzag(Area), 0x80C00000u, 5, 0.001},
        {"aliased", Handwriting(1500, 4, Area), 0xFF000000u, 3, 0.001, LineJoinMiter, SmoothingModeNone},
        {"aliased and shrunk", Handwriting(3000, 8, Area * 3), 0xFF000000u, 7, 0.001, LineJoinMiter,
         SmoothingModeNone, 0.31f},
        {"a translucent highlighter looping over itself", Handwriting(700, 7, Area), 0x80FFFF00u, 16, 0.02},
        {"a scribble crossing itself", Scribble(300, Area), 0xFF000000u, 3, 0.01},
    };
    for (const TCase& C : Cases) {
        TGPPen Pen(C.Color, C.Width);
        Pen.SetLineJoin(C.Join);
        TCanvas Ours(400, 300), Qt(400, 300);
        const auto Prepare = [&](TGPGraphics& G) {
            // Both renderings get the same offset of a fraction of a pixel and an uneven scale, so
            // edges fall between pixel centres and the x and y scales differ.
            G.TranslateTransform(0.3f, -0.2f);
            G.ScaleTransform(C.Scale, C.Scale * 1.1f);
        };
        Ours.Draw(
            [&](TGPGraphics& G) {
                Prepare(G);
                G.DrawLines(Pen, C.Points.data(), int(C.Points.size()));
            },
            C.Smoothing);
        Qt.Draw(
            [&](TGPGraphics& G) {
                Prepare(G);
                DrawWithQtStroker(G, Pen, C.Points);
            },
            C.Smoothing);
        // Painted counts the reference's non-white pixels; Apart counts pixels differing by more
        // than 2 levels in any channel. With a share of 0.001 and, say, 20000 pixels painted, up
        // to 20 may differ.
        int Painted = 0, Apart = 0;
        for (int Y = 0; Y < 300; ++Y)
            for (int X = 0; X < 400; ++X) {
                const QRgb P = Ours.At(X, Y), Q = Qt.At(X, Y);
                Painted += Q != White;
                Apart += std::max({std::abs(qRed(P) - qRed(Q)), std::abs(qGreen(P) - qGreen(Q)),
                                   std::abs(qBlue(P) - qBlue(Q))}) > 2;
            }
        // Over 10000 painted pixels keeps the comparison from passing on a near-empty canvas.
        EXPECT_GT(Painted, 10000) << C.Name;
        EXPECT_LE(Apart, C.Share * Painted) << C.Name;
    }
}

// A damaged board's stroke may run past the int range of device pixels: its part on the canvas still shows.
TEST(GPGraphicsTest, AStrokeReachingPastTheIntRangeDrawsItsVisiblePart)
{
    // The last point lies far past the int range; the segment down x 50 must still paint its part
    // on the canvas.
    const std::vector<TGPPointF> Points = {{10, 10}, {50, 30}, {50, 3.4e15f}};
    TCanvas Canvas(100, 100);
    Canvas.Draw([&](TGPGraphics& G) { G.DrawLines(TGPPen(0xFF000000u, 3), Points.data(), int(Points.size())); },
                SmoothingModeAntiAlias);
    // A pen 3 wide covers x 48.5..51.5, so (50, 80) is wholly black and (80, 80) untouched.
    EXPECT_EQ(Canvas.At(50, 80), qRgb(0, 0, 0));
    EXPECT_EQ(Canvas.At(80, 80), White);
}
