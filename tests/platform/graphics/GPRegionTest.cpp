/*
 * TGPRegion is built from polygons, rectangles and widened paths, combined by union and checked by
 * IsVisible, GetBounds and the number of Parts. Convex shapes added by union join one winding
 * path, while a path with a fill rule of its own stays a separate part. The same regions act as
 * aliased clips and as areas filled through TGPGraphics, with combine modes, exclusion,
 * translucent brushes and source copy.
 */
#include "GPRegion.h"

#include "GPGraphics.h"
#include "GPStroke.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

constexpr TGPColor Red = 0xFFFF0000u;
constexpr QRgb White = 0xFFFFFFFFu;

// Alternate fill by default, as a new GDI+ path has.
TGPPath Polygon(std::initializer_list<TGPPointF> APoints, TGPFillMode AMode = FillModeAlternate)
{
    TGPPath Path(AMode);
    Path.AddPolygon(std::data(APoints), int(APoints.size()));
    return Path;
}

QImage Canvas(int AWidth = 60, int AHeight = 40)
{
    QImage Image(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
    Image.fill(White);
    return Image;
}

} // namespace

TEST(GPRegionTest, OppositelyTurnedPolygonsAddUpInOnePath)
{
    TGPRegion Region;
    // Clockwise on the screen, then counter-clockwise, overlapping in 20..30 x 10..20.
    Region.Union(Polygon({{0, 0}, {30, 0}, {30, 20}, {0, 20}}));
    // (25, 15) lies in both polygons, turned opposite ways, and must stay inside; (45, 5) lies in
    // neither.
    Region.Union(Polygon({{20, 10}, {20, 40}, {50, 40}, {50, 10}}));
    EXPECT_TRUE(Region.IsVisible(25, 15));
    EXPECT_TRUE(Region.IsVisible(5, 5));
    EXPECT_TRUE(Region.IsVisible(45, 35));
    EXPECT_FALSE(Region.IsVisible(45, 5));
    // One winding path however many convex shapes arrive (a brush stroke's quadrilaterals).
    for (int I = 0; I < 500; ++I)
        Region.Union(TGPRectF{float(I), 50, 2, 2});
    // The rectangles reach x 499 + 2 = 501 and y 52, past the polygons' 50 by 40, and all of them
    // joined the one part.
    EXPECT_EQ(Region.Parts().size(), 1u);
    EXPECT_EQ(Region.GetBounds(), (TGPRectF{0, 0, 501, 52}));
}

TEST(GPRegionTest, ShapesOfTheirOwnKeepTheirFillRule)
{
    TGPPath Frame(FillModeAlternate);
    Frame.AddRectangle({0, 0, 30, 30});
    Frame.AddRectangle({10, 10, 10, 10});
    TGPRegion Region(Frame);
    EXPECT_TRUE(Region.IsVisible(5, 5));
    // Alternate fill leaves the inner rectangle, 10..20 each way, as a hole.
    EXPECT_FALSE(Region.IsVisible(15, 15)) << "the hole of the alternate fill";
    Region.Union(TGPRectF{12, 12, 2, 2});
    EXPECT_TRUE(Region.IsVisible(13, 13));
    // The rectangle filled 12..14 of the hole only; (17, 17) is still empty, so the frame kept its
    // own rule instead of joining a winding path.
    EXPECT_FALSE(Region.IsVisible(17, 17));
}

TEST(GPRegionTest, EmptyRegionsAndShapesWithoutArea)
{
    // A rectangle of no width, three points on one line and a region emptied after the fact must
    // all count as empty, with bounds equal to a default rectangle.
    const struct {
        const char* Name;
        TGPRegion Region;
    } Cases[] = {
        {"new", TGPRegion()},
        {"empty rectangle", TGPRegion(TGPRectF{5, 5, 0, 10})},
        {"points on a line", TGPRegion(Polygon({{0, 0}, {5, 5}, {10, 10}}))},
        {"emptied",
         [] {
             TGPRegion R(TGPRectF{0, 0, 10, 10});
             R.MakeEmpty();
             return R;
         }()},
    };
    for (const auto& Case : Cases) {
        EXPECT_TRUE(Case.Region.IsEmpty()) << Case.Name;
        EXPECT_EQ(Case.Region.GetBounds(), TGPRectF()) << Case.Name;
        EXPECT_FALSE(Case.Region.IsVisible(5, 5)) << Case.Name;
    }
}

TEST(GPRegionTest, WidenedPathFollowsThePenRules)
{
    TGPPath Line;
    Line.AddLine({10, 10}, {50, 10});
    TGPPen Pen(Red, 8);
    TGPPath Solid = Line;
    GPWidenPath(Solid, Pen);
    // The widened path is filled by winding, so where pieces of the outline overlap they stay
    // inside.
    EXPECT_EQ(Solid.GetFillMode(), FillModeWinding);
    const TGPRegion Region(Solid);
    // Flat caps end at the end points; the width reaches 4 to each side.
    EXPECT_EQ(Region.GetBounds(), (TGPRectF{10, 6, 40, 8}));
    EXPECT_TRUE(Region.IsVisible(30, 13.5f));
    // Width 8 reaches 4 each side of row 10, to 14: 13.5 inside, 14.5 outside.
    EXPECT_FALSE(Region.IsVisible(30, 14.5f));
    EXPECT_FALSE(Region.IsVisible(51, 10));

    Pen.SetDashStyle(DashStyleDash);
    TGPPath Dashed = Line;
    GPWidenPath(Dashed, Pen);
    const TGPRegion Dashes(Dashed);
    // Dashes of 3 and gaps of 1 pen widths: 10..34 drawn, 34..42 a gap, then 42..50.
    EXPECT_TRUE(Dashes.IsVisible(20, 10));
    EXPECT_FALSE(Dashes.IsVisible(38, 10));
    EXPECT_TRUE(Dashes.IsVisible(46, 10));
}

TEST(GPRegionTest, ClipsAreAliasedAndCombine)
{
    const TGPRegion A(TGPRectF{10, 10, 20, 10}); // pixels 10..29 x 10..19
    const TGPRegion B(TGPRectF{20, 15, 20, 10}); // pixels 20..39 x 15..24
    const struct {
        const char* Name;
        TGPCombineMode Mode;
        bool InAOnly, InBoth, InBOnly, Outside;
    } Cases[] = {
        {"replace", CombineModeReplace, false, true, true, false},
        {"intersect", CombineModeIntersect, false, true, false, false},
        {"union", CombineModeUnion, true, true, true, false},
        {"xor", CombineModeXor, true, false, true, false},
        {"exclude", CombineModeExclude, true, false, false, false},
        {"complement", CombineModeComplement, false, false, true, false},
    };
    for (const auto& Case : Cases) {
        QImage Image = Canvas();
        {
            TGPGraphics G(&Image);
            G.SetSmoothingMode(SmoothingModeAntiAlias);
            G.SetClip(A);
            G.SetClip(B, Case.Mode);
            G.FillRectangle(TGPSolidBrush(Red), {0, 0, 60, 40});
        }
        // An exact match with the opaque red, so a half-covered pixel does not count as painted.
        auto Painted = [&](int AX, int AY) { return Image.pixel(AX, AY) == GPQtColor(Red).rgba(); };
        // Exclude keeps A outside B and Complement keeps B outside A; the four points lie in A
        // only, in both, in B only and in neither.
        EXPECT_EQ(Painted(12, 12), Case.InAOnly) << Case.Name;
        EXPECT_EQ(Painted(25, 17), Case.InBoth) << Case.Name;
        EXPECT_EQ(Painted(35, 22), Case.InBOnly) << Case.Name;
        EXPECT_EQ(Painted(5, 30), Case.Outside) << Case.Name;
        // No half-covered pixels at the edges, whatever the smoothing.
        for (int X = 0; X < Image.width(); ++X)
            for (int Y = 0; Y < Image.height(); ++Y)
                ASSERT_TRUE(Image.pixel(X, Y) == White || Painted(X, Y)) << Case.Name << " " << X << "," << Y;
    }
}

TEST(GPRegionTest, ExcludedRegionFollowsThePixelCentres)
{
    QImage Image = Canvas();
    {
        TGPGraphics G(&Image);
        // The rectangle covers x 10.5..30.5 and y 10..20: excluded are pixels whose centres lie
        // inside, columns 11..30 and rows 10..19; what remains keeps the clip non-empty.
        G.ExcludeClip(TGPRegion(TGPRectF{10.5f, 10, 20, 10}));
        EXPECT_FALSE(G.IsClipEmpty());
        G.FillRectangle(TGPSolidBrush(Red), {0, 0, 60, 40});
        G.ResetClip();
        G.FillRectangle(TGPSolidBrush(Red), {0, 30, 60, 10});
    }
    // Centres 11..30 lie in 10.5 .. 30.5.
    EXPECT_NE(Image.pixel(10, 15), White);
    EXPECT_EQ(Image.pixel(11, 15), White);
    EXPECT_EQ(Image.pixel(30, 15), White);
    EXPECT_NE(Image.pixel(31, 15), White);
    EXPECT_NE(Image.pixel(20, 9), White);
    EXPECT_EQ(Image.pixel(20, 19), White);
    EXPECT_NE(Image.pixel(20, 20), White);
    EXPECT_NE(Image.pixel(20, 35), White) << "the reset clip lets everything through";
}

TEST(GPRegionTest, TranslucentFillCoversOverlapsOnce)
{
    TGPPath Cross;
    Cross.AddLine({0, 20}, {60, 20});
    TGPPath Down;
    Down.AddLine({30, 0}, {30, 40});
    const TGPPen Pen(Red, 10);
    GPWidenPath(Cross, Pen);
    GPWidenPath(Down, Pen);
    TGPRegion Region(Cross);
    Region.Union(Down);
    // Each widened path keeps its own part; the crossing at (30, 20) is covered by both.
    ASSERT_EQ(Region.Parts().size(), 2u);
    QImage Image = Canvas();
    {
        TGPGraphics G(&Image);
        G.FillRegion(TGPSolidBrush(0x80FF0000u), Region);
    }
    EXPECT_NE(Image.pixel(10, 20), White);
    // The crossing has the same colour as a pixel covered by one part only, so the two parts are
    // blended once; (10, 5) lies outside both, the cross covering y 15..25 and the down stroke x
    // 25..35.
    EXPECT_EQ(Image.pixel(30, 20), Image.pixel(10, 20));
    EXPECT_EQ(Image.pixel(30, 5), Image.pixel(10, 20));
    EXPECT_EQ(Image.pixel(10, 5), White);
}

TEST(GPRegionTest, SourceCopyFillClearsTheRegion)
{
    QImage Image = Canvas();
    {
        TGPGraphics G(&Image);
        // Source copy replaces pixels with the brush colour rather than blending, so the
        // transparent brush clears them; blended over, it would leave white.
        G.SetCompositingMode(CompositingModeSourceCopy);
        // A convex part and a stroke of its own: two parts.
        TGPRegion Region(TGPRectF{10, 10, 10, 10});
        TGPPath Line;
        Line.AddLine({30, 15}, {50, 15});
        GPWidenPath(Line, TGPPen(Red, 6));
        Region.Union(Line);
        ASSERT_EQ(Region.Parts().size(), 2u);
        // Colour 0 has alpha 0: the fully transparent brush.
        G.FillRegion(TGPSolidBrush(0), Region);
    }
    EXPECT_EQ(qAlpha(Image.pixel(15, 15)), 0);
    EXPECT_EQ(qAlpha(Image.pixel(40, 15)), 0);
    EXPECT_EQ(Image.pixel(25, 15), White);
    // The line widened 6 wide covers rows 12..18, so (40, 20) lies below it; (25, 15) lies between
    // the two parts and (15, 25) below the rectangle.
    EXPECT_EQ(Image.pixel(40, 20), White);
    EXPECT_EQ(Image.pixel(15, 25), White);
}
