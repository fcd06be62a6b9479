/*
 * Tests the geometry and list helpers. These cover TQVPointF angles and rotations, TQVPointFList
 * bounds, scaling, offsetting and conversion to GDI+ arrays, PtInRectF, and the XML form of
 * points, colours and the other typed lists. Lists are filled through AddPoint or Add and read
 * back through ToArray or ToGPPoints. The persistence tests save with SaveText, load the text into
 * a new object and compare the two.
 */
#include "QVGDIPUtils.h"
#include "FileTestSupport.h"

#include "QVXmlUtils.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace {


QByteArray Xml(const char* ABody)
{
    // Prepends the declaration line that SaveText writes, ending in the CRLF that every saved line
    // uses.
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n") + ABody;
}

bool SameBits(float A, float B)
{
    // Compares raw bytes, so a change in the last bit of a float, or 0 against -0, counts as a
    // difference.
    return std::memcmp(&A, &B, sizeof A) == 0;
}

void FillPoints(TQVPointFList& AList, std::initializer_list<TGPPointF> APoints)
{
    for (const TGPPointF& P : APoints)
        AList.AddPoint(P.X, P.Y);
}

} // namespace

TEST(QVPointFTest, AngleFromTable)
{
    struct TCase {
        TGPPointF Point;
        TGPPointF Origin;
        float Angle;
    };
    // Angles are in degrees with y pointing down and lie in (0, 360]: the positive x direction
    // gives 360, not 0, and a point on its origin gives 270. An x of 0.00005 is near enough to
    // vertical to give exactly 90 or 270.
    const TCase Cases[] = {
        {{10, 0}, {0, 0}, 360},      {{0, 10}, {0, 0}, 90},  {{-10, 0}, {0, 0}, 180},
        {{0, -10}, {0, 0}, 270},     {{10, 10}, {0, 0}, 45}, {{-10, -10}, {0, 0}, 225},
        {{0.00005f, 5}, {0, 0}, 90}, {{3, 3}, {3, 3}, 270},  {{-10, 10}, {0, 0}, 135},
        {{10, -10}, {0, 0}, 315},    {{15, 7}, {5, 7}, 360}, {{0.00005f, -5}, {0, 0}, 270},
    };
    for (const TCase& C : Cases) {
        const TQVPointF Point(C.Point.X, C.Point.Y);
        EXPECT_FLOAT_EQ(Point.AngleFrom(C.Origin), C.Angle) << C.Point.X << "," << C.Point.Y;
    }
    // A steep direction just outside the vertical band is measured, not snapped.
    EXPECT_NEAR(TQVPointF(0.001f, 5).AngleFrom({0, 0}), 89.98854f, 1e-4);
}

TEST(QVPointFTest, RotationsAreComputedWideAndStoredNarrow)
{
    TGPPointF Result;
    // Below on the screen: a positive angle turns clockwise.
    TQVPointF(0, 0).RotatePoint({1, 0}, Result, std::numbers::pi / 2);
    EXPECT_NEAR(Result.X, 0, 1e-7);
    EXPECT_EQ(Result.Y, 1.0f);
    // In 32-bit arithmetic cos(pi/2) would leave 9.9999995 here.
    TQVPointF(10, 10).RotatePoint({20, 10}, Result, std::numbers::pi / 2);
    EXPECT_EQ(Result.X, 10.0f);
    EXPECT_EQ(Result.Y, 20.0f);

    TQVPointF Point(1, 2);
    // Half a turn about the origin negates both coordinates.
    Point.Rotate({0, 0}, std::numbers::pi);
    EXPECT_EQ(Point.GetX(), -1.0f);
    EXPECT_EQ(Point.GetY(), -2.0f);
}

TEST(QVPointFListTest, RotateSkipsNegligibleAngles)
{
    TQVPointFList List;
    FillPoints(List, {{0.1f, 0.2f}, {1e6f, -3.3f}});
    for (float Angle : {1e-17f, -1e-16f}) {
        List.Rotate(5, 5, Angle);
        // Angles of 1e-17 and -1e-16 must leave the coordinates bit for bit as they were.
        EXPECT_TRUE(SameBits(List.Points(0).X, 0.1f) && SameBits(List.Points(1).Y, -3.3f));
    }
    List.RotateAt({0, 0}, float(std::numbers::pi / 2));
    // A quarter turn about the origin maps (x, y) to (-y, x), so (0.1, 0.2) becomes (-0.2, 0.1).
    EXPECT_NEAR(List.Points(0).X, -0.2f, 1e-6);
    EXPECT_NEAR(List.Points(0).Y, 0.1f, 1e-6);
}

TEST(QVPointFListTest, BoundsAndRoundedBounds)
{
    TQVPointFList List;
    // An empty list has a zero rectangle and no first or last point.
    EXPECT_EQ(List.Bounds(), (TGPRectF{0, 0, 0, 0}));
    EXPECT_EQ(List.First(), nullptr);
    EXPECT_EQ(List.Last(), nullptr);
    FillPoints(List, {{3, 5}, {-1, 2}, {4, -6}});
    // x runs from -1 to 4, giving width 5, and y runs from -6 to 5, giving height 11.
    EXPECT_EQ(List.Bounds(), (TGPRectF{-1, -6, 5, 11}));
    EXPECT_EQ(List.First()->X, 3);
    EXPECT_EQ(List.Last()->Y, -6);

    TQVPointFList Halves;
    FillPoints(Halves, {{0.5f, 1.5f}, {3, 5}});
    EXPECT_EQ(Halves.Bounds(), (TGPRectF{0.5f, 1.5f, 2.5f, 3.5f}));
    // The expected integers match rounding each field of (0.5, 1.5, 2.5, 3.5) half to even: 0, 2,
    // 2, 4.
    EXPECT_EQ(Halves.BoundsRect(), (TGPRect{0, 2, 2, 4}));

    TQVPointFList One;
    One.AddPoint(7, 8);
    // A single point gives zero width and height.
    EXPECT_EQ(One.Bounds(), (TGPRectF{7, 8, 0, 0}));
}

TEST(QVPointFListTest, ScaleToStretchesEachAxis)
{
    TQVPointFList List;
    FillPoints(List, {{0, 0}, {10, 20}});
    // A 10 x 20 extent stretched to 50 x 50 scales x by 5 and y by 2.5, so (10, 20) goes to (100 +
    // 50, 100 + 50).
    List.ScaleTo({100, 100, 50, 50});
    EXPECT_EQ(List.Points(0), (TGPPointF{100, 100}));
    EXPECT_EQ(List.Points(1), (TGPPointF{150, 150}));
}

TEST(QVPointFListTest, ScaleToPutsAnAxisWithoutExtentAtTheOrigin)
{
    struct TCase {
        std::initializer_list<TGPPointF> Points;
        std::initializer_list<TGPPointF> Expected;
    };
    // An axis with no extent puts every point on the target's left or top, while the other axis
    // still stretches; for example, y from 0 to 10 maps to 200 to 260.
    const TCase Cases[] = {
        {{{0, 5}, {10, 5}}, {{100, 200}, {150, 200}}}, // horizontal line
        {{{3, 0}, {3, 10}}, {{100, 200}, {100, 260}}}, // vertical line
        {{{7, 7}}, {{100, 200}}},                      // one point
    };
    for (const TCase& C : Cases) {
        TQVPointFList List;
        FillPoints(List, C.Points);
        List.ScaleTo({100, 200, 50, 60});
        int I = 0;
        for (const TGPPointF& E : C.Expected)
            EXPECT_EQ(List.Points(I++), E);
    }
    TQVPointFList Empty;
    Empty.ScaleTo({1, 2, 3, 4});
    // Scaling an empty list leaves it empty.
    EXPECT_EQ(Empty.Count(), 0);
}

TEST(QVPointFListTest, OffsetAndArrays)
{
    TQVPointFList List;
    FillPoints(List, {{1, 2}, {3, 4}});
    List.Offset(0.5f, -1);
    EXPECT_EQ(List.ToGPPoints(), (TGPPointFArray{{1.5f, 1}, {3.5f, 3}}));
    EXPECT_TRUE(TQVPointFList().ToGPPoints().empty());
}

TEST(GDIPUtilsTest, PtInRectFIncludesEdges)
{
    const TGPRectF R{10, 20, 30, 40};
    struct TCase {
        TGPPointF Point;
        bool Inside;
    };
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    // Points on the right edge x = 40 and the bottom edge y = 60 count as inside. Anything past an
    // edge, or NaN on either axis, does not.
    const TCase Cases[] = {{{10, 20}, true},     {{40, 60}, true},       {{40, 30}, true},
                           {{25, 60}, true},     {{40.001f, 30}, false}, {{25, 60.01f}, false},
                           {{9.99f, 30}, false}, {{NaN, 30}, false},     {{25, NaN}, false}};
    for (const TCase& C : Cases)
        EXPECT_EQ(PtInRectF(C.Point, R), C.Inside) << C.Point.X << "," << C.Point.Y;
}

TEST(QVPointFTest, PointTextLoadsAsThePublishedFloatsDo)
{
    struct TCase {
        const char* Attributes;
        float X;
        float Y;
    };
    // The point starts at (7, 8); what does not parse or does not fit leaves it.
    const TCase Cases[] = {
        {"X=\"1.5\" Y=\"-2\"", 1.5f, -2}, {"x=\"1,5\" y=\" 3E2 \"", 1.5f, 300},
        {"X=\"abc\" Y=\"1e39\"", 7, 8},   {"X=\"&#49;.25\"", 1.25f, 8},
        {"X=\"NAN\" Y=\"\"", 7, 8},       {"Z=\"1\"", 7, 8},
    };
    // Attribute names match without regard to case, a comma works as the decimal point, and spaces
    // and an exponent are accepted, so " 3E2 " gives 300. The character reference is decoded
    // before parsing. Text, 1e39 (too large for a float), NAN and an empty value each leave the
    // coordinate as it was.
    for (const TCase& C : Cases) {
        TQVPointF Point(7, 8);
        Point.LoadFromUtf8(QByteArray("<TQVPointF ") + C.Attributes + "/>");
        EXPECT_EQ(Point.GPPoint(), (TGPPointF{C.X, C.Y})) << C.Attributes;
    }
}

TEST(QVPointFListTest, SavesOnePointElementPerPointInOrder)
{
    TQVPointFList List;
    FillPoints(List, {{1.5f, -2}, {0.1f, 4}});
    const QByteArray Text = SaveText(List);
    // 0.1f is written as its value widened to double, printed to 15 significant digits, which
    // reads back as the same float.
    EXPECT_EQ(Text, Xml("<TQVPointFList>\r\n"
                        "    <TQVPointF X=\"1.5\" Y=\"-2\"/>\r\n"
                        "    <TQVPointF X=\"0.100000001490116\" Y=\"4\"/>\r\n"
                        "</TQVPointFList>\r\n"));
    TQVPointFList Loaded;
    Loaded.LoadFromUtf8(Text);
    EXPECT_TRUE(Loaded.IsEqual(&List));
}

TEST(QVColorTest, ColourPersistsAsSignedAttribute)
{
    TQVColorList List;
    List.Add(0xFF00FF00u);
    List.Add(0x80000000u);
    const QByteArray Text = SaveText(List);
    // Colours are written as signed 32-bit integers: 0xFF00FF00 is 4278255360 - 2^32 = -16711936,
    // and 0x80000000 becomes -2147483648.
    EXPECT_EQ(Text, Xml("<TQVColorList>\r\n"
                        "    <TQVColor Color=\"-16711936\"/>\r\n"
                        "    <TQVColor Color=\"-2147483648\"/>\r\n"
                        "</TQVColorList>\r\n"));
    TQVColorList Loaded;
    Loaded.LoadFromUtf8(Text);
    EXPECT_EQ(Loaded.ToArray(), (TGPColorArray{0xFF00FF00u, 0x80000000u}));
    // An item without the attribute reads as 0.
    Loaded.LoadFromUtf8("<TQVColorList><TQVColor/></TQVColorList>");
    EXPECT_EQ(Loaded.ToArray(), (TGPColorArray{0}));
}

TEST(GDIPUtilsTest, ListsConvertToAndFromArrays)
{
    const TGPBlendArray Blend{{0, 0.25f}, {1, 1}};
    TQVBlendList Blends;
    // Add returns the new item's index, 0 for the first.
    EXPECT_EQ(Blends.Add(0.5f, 0.5f), 0);
    Blends.FromArray(Blend);
    // FromArray replaces the item added before, so only the two array entries remain.
    EXPECT_EQ(Blends.ToArray(), Blend);

    const TGPInterpolationColorArray Colors{{0, 0xFF000000u}, {0.5f, 0x80FF0000u}, {1, 0xFFFFFFFFu}};
    TQVInterpolationColorList Interpolation;
    Interpolation.FromArray(Colors);
    EXPECT_EQ(Interpolation.ToArray(), Colors);
    // After three items, the next index is 3.
    EXPECT_EQ(Interpolation.Add(0.75f, 0u), 3);

    TQVSingleList Singles;
    Singles.FromArray({3, 1});
    EXPECT_EQ(Singles.ToArray(), (TGPSingleArray{3, 1}));
    Singles.FromArray({});
    EXPECT_EQ(Singles.Count(), 0);

    TQVByteList Bytes;
    Bytes.Add(uchar(0));
    Bytes.Add(0x83);
    EXPECT_EQ(Bytes.ToArray(), (TGPByteArray{0, 0x83}));

    // Every list takes its own item class whatever the element is called.
    TQVSingleList Renamed;
    Renamed.LoadFromUtf8("<L><A Value=\"2.5\"/><B Value=\"-1\"/></L>");
    EXPECT_EQ(Renamed.ToArray(), (TGPSingleArray{2.5f, -1}));
}
