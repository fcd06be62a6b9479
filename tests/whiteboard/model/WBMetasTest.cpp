/*
 * Tests the board's drawable objects. It covers how each registered class is made by name, saved
 * to and read from XML text, copied, drawn, and turned into the region used for hit tests. Objects
 * come from MetaClasses().CreateMeta and are given points. They are then checked against golden
 * texts, default pens, sampled pixels of offscreen drawings, or black-on-white masks of their
 * regions. Owning lists are shown to skip elements of unknown classes and to copy deeply, while
 * reference lists share objects without freeing them.
 */
#include "WBMetas.h"

#include "FileTestSupport.h"
#include "GPGraphics.h"
#include "TestSupport.h"

#include <QImage>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// gtest takes ownership of the environment and runs its set-up before the first test of the run.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// Opaque red in ARGB, the pen colour most classes start with, as the defaults test checks.
constexpr TGPColor Red = 0xFFFF0000u;
constexpr QRgb White = 0xFFFFFFFFu;

// Adds a test failure when the name is not registered and then returns null.
std::unique_ptr<TWBMeta> NewMeta(const char* AClassName)
{
    std::unique_ptr<TWBMeta> Meta(MetaClasses().CreateMeta(QString::fromLatin1(AClassName)));
    EXPECT_TRUE(Meta) << AClassName;
    return Meta;
}

void AddPoints(TWBMeta& AMeta, std::initializer_list<TGPPointF> APoints)
{
    for (const TGPPointF& P : APoints)
        AMeta.GetPoints()->AddPoint(P.X, P.Y);
}

// Uses premultiplied ARGB, the format RenderPage uses as well.
QImage WhiteCanvas(int AWidth = 240, int AHeight = 200)
{
    QImage Image(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
    Image.fill(White);
    return Image;
}

// The object drawn on a white canvas with smoothing, as the board draws.
QImage Drawn(TWBMeta& AMeta, int AWidth = 240, int AHeight = 200)
{
    QImage Image = WhiteCanvas(AWidth, AHeight);
    TGPGraphics Graphics(&Image);
    Graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    AMeta.Draw(Graphics);
    return Image;
}

// The region's pixels, black on white.
QImage Mask(const TGPRegion& ARegion)
{
    // Two regions are compared through these images, so regions stored differently still compare
    // equal when they cover the same pixels.
    QImage Image = WhiteCanvas();
    TGPGraphics Graphics(&Image);
    Graphics.FillRegion(TGPSolidBrush(aclBlack), ARegion);
    return Image;
}

// A tolerance of 1e-5 allows for float rounding in computed bounds such as the nib's 8.4 width.
void ExpectNear(const TGPRectF& AActual, const TGPRectF& AExpected, const char* ACase)
{
    EXPECT_NEAR(AActual.X, AExpected.X, 1e-5) << ACase;
    EXPECT_NEAR(AActual.Y, AExpected.Y, 1e-5) << ACase;
    EXPECT_NEAR(AActual.Width, AExpected.Width, 1e-5) << ACase;
    EXPECT_NEAR(AActual.Height, AExpected.Height, 1e-5) << ACase;
}

// Counts every pixel that differs from AColor; 0 on a white canvas means nothing was painted.
int CountDifferent(const QImage& AImage, QRgb AColor)
{
    int Count = 0;
    for (int Y = 0; Y < AImage.height(); ++Y)
        for (int X = 0; X < AImage.width(); ++X)
            Count += AImage.pixel(X, Y) != AColor;
    return Count;
}

// Every saved text starts with this declaration and CRLF, so the goldens need not repeat them.
QByteArray Xml(const QByteArray& ABody)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n" + ABody;
}

// The two points each case adds, indented four spaces as the saver nests them.
const QByteArray GoldenPoints = "    <Points>\r\n"
                                "        <TQVPointF X=\"10\" Y=\"20\"/>\r\n"
                                "        <TQVPointF X=\"30.5\" Y=\"40\"/>\r\n"
                                "    </Points>\r\n";

// A saved pen writes out its empty sub-elements too. Only the dash pattern differs between
// classes, so it is the one part passed in.
QByteArray GoldenPen(const char* AAttributes, const char* ADashPattern = "        <DashPattern/>\r\n")
{
    return QByteArray("    <Pen ") + AAttributes +
           ">\r\n"
           "        <Brush>\r\n"
           "            <TQVSolidBrush/>\r\n"
           "        </Brush>\r\n"
           "        <CompoundList/>\r\n"
           "        <CustomEndCap/>\r\n"
           "        <CustomStartCap/>\r\n" +
           ADashPattern + "    </Pen>\r\n";
}

// -65536 is 0xFFFF0000, red, with the width of 8 a new pen has.
const char RedPen[] = "Color=\"-65536\" Width=\"8\"";
// The arrows' pens also carry a custom end cap, which drawing sets on them.
const char ArrowPen[] = "Color=\"-65536\" EndCap=\"QVLineCapCustom\" Width=\"8\"";

} // namespace

TEST(WBMetasTest, EachClassSavesItsGoldenForm)
{
    const struct {
        const char* Name;
        const char* Attributes;
        QByteArray Children;
        float Angle = 0;
        bool WebPicture = false;
    } Cases[] = {
        {"TPolylineMeta", "Angle=\"0\"", GoldenPen(RedPen)},
        {"TNormalPenMeta", "Angle=\"0\"", GoldenPen(RedPen)},
        {"TAlphaPenMeta", "Angle=\"0\"", GoldenPen("Color=\"-2130706688\" Width=\"16\"")},
        {"TPaiPenMeta", "Angle=\"0\"", GoldenPen(RedPen)},
        {"TBeelineMeta", "Angle=\"0\"", GoldenPen(RedPen)},
        {"TDashBeelineMeta", "Angle=\"0\"",
         GoldenPen("Color=\"-65536\" DashStyle=\"DashStyleDash\" Width=\"8\"",
                   "        <DashPattern>\r\n"
                   "            <TQVSingle Value=\"3\"/>\r\n"
                   "            <TQVSingle Value=\"1\"/>\r\n"
                   "        </DashPattern>\r\n")},
        {"TArrowLineMeta", "Angle=\"0\"", GoldenPen(ArrowPen)},
        {"TLengthArrowLineMeta", "Angle=\"0\"", GoldenPen(ArrowPen)},
        {"TRectangeLineMeta", "Angle=\"0\"", GoldenPen(RedPen)},
        {"TEllipseLineMeta", "Angle=\"15.5\"", GoldenPen(RedPen), 15.5f},
        {"TEraserMeta", "Angle=\"0\"", GoldenPen("Color=\"-1\" Width=\"64\"")},
        {"TGraphicMeta", "Angle=\"0\" IsWebPicture=\"True\"", "    <Graphic/>\r\n", 0, true},
    };
    for (const auto& Case : Cases) {
        std::unique_ptr<TWBMeta> Meta = NewMeta(Case.Name);
        AddPoints(*Meta, {{10, 20}, {30.5f, 40}});
        Meta->SetAngle(Case.Angle);
        if (auto* Picture = dynamic_cast<TGraphicMeta*>(Meta.get()))
            Picture->SetIsWebPicture(Case.WebPicture);
        // The arrows put their head on the pen when they draw.
        Drawn(*Meta);
        const QByteArray Expected = Xml(QByteArray("<") + Case.Name + " " + Case.Attributes + ">\r\n" +
                                        GoldenPoints + Case.Children + "</" + Case.Name + ">\r\n");
        // The text must match byte for byte, indent and CRLF included.
        EXPECT_EQ(SaveText(*Meta), Expected) << Case.Name;

        std::unique_ptr<TWBMeta> Loaded = NewMeta(Case.Name);
        // Reading the golden back must give an equal object that saves the same text again, so
        // reading and saving agree in both directions.
        Loaded->LoadFromUtf8(Expected);
        EXPECT_TRUE(Loaded->IsEqual(Meta.get())) << Case.Name;
        EXPECT_EQ(SaveText(*Loaded), Expected) << Case.Name;
    }
}

TEST(WBMetasTest, NewObjectsHaveTheirDefaults)
{
    const struct {
        const char* Name;
        TGPColor Color;
        float Width;
        TGPDashStyle Dash;
        bool Erasable;
    } Cases[] = {
        {"TPolylineMeta", Red, 8, DashStyleSolid, true},
        {"TNormalPenMeta", Red, 8, DashStyleSolid, true},
        {"TAlphaPenMeta", 0x80FFFF00u, 16, DashStyleSolid, true},
        {"TPaiPenMeta", Red, 8, DashStyleSolid, true},
        {"TBeelineMeta", Red, 8, DashStyleSolid, true},
        {"TDashBeelineMeta", Red, 8, DashStyleDash, true},
        {"TArrowLineMeta", Red, 8, DashStyleSolid, true},
        {"TLengthArrowLineMeta", Red, 8, DashStyleSolid, true},
        {"TRectangeLineMeta", Red, 8, DashStyleSolid, true},
        {"TEllipseLineMeta", Red, 8, DashStyleSolid, true},
        {"TEraserMeta", 0xFFFFFFFFu, 64, DashStyleSolid, false},
        {"TGraphicMeta", 0, 0, DashStyleSolid, false},
    };
    for (const auto& Case : Cases) {
        // Names are looked up without regard to case.
        std::unique_ptr<TWBMeta> Meta = NewMeta(QByteArray(Case.Name).toLower().constData());
        EXPECT_EQ(Meta->ClassName(), QString::fromLatin1(Case.Name));
        EXPECT_EQ(Meta->Erasable(), Case.Erasable) << Case.Name;
        EXPECT_EQ(Meta->GetAngle(), 0.0f) << Case.Name;
        // A new object's region starts out marked dirty and is built when it is first asked for.
        EXPECT_TRUE(Meta->GetRegionDirty()) << Case.Name;
        if (const auto* Pen = dynamic_cast<TBasePenMeta*>(Meta.get())) {
            EXPECT_EQ(Pen->GetPen()->GetColor(), Case.Color) << Case.Name;
            EXPECT_EQ(Pen->GetPen()->GetWidth(), Case.Width) << Case.Name;
            EXPECT_EQ(Pen->GetPen()->GetDashStyle(), Case.Dash) << Case.Name;
        } else {
            auto* Picture = dynamic_cast<TGraphicMeta*>(Meta.get());
            ASSERT_TRUE(Picture) << Case.Name;
            EXPECT_TRUE(Picture->GetGraphic()->IsEmpty());
            EXPECT_FALSE(Picture->GetIsWebPicture());
        }
        AddPoints(*Meta, {{1, 2}, {3, 4}});
        Meta->SetAngle(45);
        // The clone keeps the class, the two points and the 45 degree angle, as IsEqual checks.
        std::unique_ptr<TWBMeta> Copy(Meta->Clone());
        EXPECT_EQ(Copy->ClassName(), Meta->ClassName());
        EXPECT_TRUE(Copy->IsEqual(Meta.get())) << Case.Name;
    }
    // These names are not object classes in the registry, so CreateMeta gives null for each,
    // including the empty name.
    for (const char* Name : {"TWBMeta", "TBasePenMeta", "TBaseRectMeta", "TQVPen", "TWBPage", ""})
        EXPECT_EQ(MetaClasses().CreateMeta(QString::fromLatin1(Name)), nullptr) << Name;
}

TEST(WBMetasTest, BlackWidthOneStrokeReopensBlackWidthOne)
{
    TNormalPenMeta Stroke;
    Stroke.GetPen()->SetColor(aclBlack);
    Stroke.GetPen()->SetWidth(1);
    AddPoints(Stroke, {{1, 1}, {5, 5}});
    const QByteArray Saved = SaveText(Stroke);
    // Black is written as -16777216, which is 0xFF000000 read as signed, and the width of 1 is
    // written out as well.
    EXPECT_TRUE(Saved.contains("<Pen Color=\"-16777216\" Width=\"1\">")) << Saved.constData();
    TNormalPenMeta Loaded;
    Loaded.LoadFromUtf8(Saved);
    EXPECT_EQ(Loaded.GetPen()->GetColor(), aclBlack);
    EXPECT_EQ(Loaded.GetPen()->GetWidth(), 1.0f);
    EXPECT_TRUE(Loaded.IsEqual(&Stroke));

    // A stored pen that leaves values out has a new pen's; without a stored pen the object keeps its own.
    const struct {
        const char* Name;
        const char* Text;
        TGPColor Color;
        float Width;
        TGPDashStyle Dash;
    } Cases[] = {
        {"pen without colour", "<TDashBeelineMeta><Pen Width=\"3\"/></TDashBeelineMeta>", aclBlack, 3,
         DashStyleSolid},
        {"pen without width", "<TDashBeelineMeta><Pen Color=\"-16711936\"/></TDashBeelineMeta>", 0xFF00FF00u,
         1, DashStyleSolid},
        {"no pen", "<TDashBeelineMeta Angle=\"30\"/>", Red, 8, DashStyleDash},
    };
    for (const auto& Case : Cases) {
        TDashBeelineMeta Line;
        Line.LoadFromUtf8(Case.Text);
        EXPECT_EQ(Line.GetPen()->GetColor(), Case.Color) << Case.Name;
        EXPECT_EQ(Line.GetPen()->GetWidth(), Case.Width) << Case.Name;
        EXPECT_EQ(Line.GetPen()->GetDashStyle(), Case.Dash) << Case.Name;
    }
}

TEST(WBMetasTest, BrushRegionAfterLoadingEqualsTheStrokeDrawnPointByPoint)
{
    TPaiPenMeta Brush;
    Brush.GetPen()->SetWidth(14);
    // The nib is rebuilt after the width changes so that it matches width 14.
    Brush.UpdateNib();
    // As the controller draws: a point, then its drop; curved, with a repeated point and a turn back.
    std::vector<TGPPointF> Points;
    for (int I = 0; I < 50; ++I) {
        const double T = I * 0.11;
        Points.push_back({float(110 + 70 * std::cos(T)), float(100 + 55 * std::sin(T * 1.3))});
    }
    Points.push_back(Points.back());
    Points.push_back({Points.back().X + 30.25f, Points.back().Y - 3.5f});
    Points.push_back({Points.back().X - 45.75f, Points.back().Y + 1.25f});
    for (const TGPPointF& P : Points) {
        Brush.GetPoints()->AddPoint(P.X, P.Y);
        // A drop is added after each point, as the controller does while the user draws.
        Brush.AddDrop();
        // The canvas repaints between points.
        Drawn(Brush);
    }
    const QImage Region = Mask(Brush.GetRegion());
    const QImage Picture = Drawn(Brush);
    EXPECT_GT(CountDifferent(Region, White), 2000);
    // There are four lists of line points, and the first holds one entry per added point, the
    // repeated one included.
    EXPECT_EQ(Brush.GetLinePoints()->Count(), 4);
    EXPECT_EQ(Brush.GetLinePoints()->GetItem(0)->GetPts()->Count(), int(Points.size()));
    // The nib is 14 high and 8.4 wide.
    ExpectNear(Brush.GetNib()->GetPts()->Bounds(), {-4.2f, -7, 8.4f, 14}, "nib");

    TPaiPenMeta Loaded;
    // The loaded brush rebuilds its region from the saved points alone, and the mask must equal
    // the one grown point by point.
    Loaded.LoadFromUtf8(SaveText(Brush));
    EXPECT_EQ(Mask(Loaded.GetRegion()), Region);
    EXPECT_TRUE(Loaded.GetLinePoints()->IsEqual(Brush.GetLinePoints()));
    EXPECT_TRUE(Loaded.GetFirstDrop()->IsEqual(Brush.GetFirstDrop()));
    EXPECT_TRUE(Loaded.GetLastDrop()->IsEqual(Brush.GetLastDrop()));
    EXPECT_EQ(Drawn(Loaded), Picture);

    // A clone must cover and draw the same pixels without being drawn point by point first.
    std::unique_ptr<TWBMeta> Copy(Brush.Clone());
    EXPECT_EQ(Mask(Copy->GetRegion()), Region);
    EXPECT_EQ(Drawn(*Copy), Picture);
}

TEST(WBMetasTest, ArrowHeadLiesSixPenWidthsBehindATipOneBeyondTheEnd)
{
    TArrowLineMeta Arrow;
    AddPoints(Arrow, {{20, 50}, {120, 50}});
    const QImage Image = Drawn(Arrow);
    // GPQtColor gives the colour as Qt paints it. A pixel equal to it was fully covered, not just
    // touched by smoothing.
    const QRgb Painted = GPQtColor(Red).rgba();
    // Pen width 8: the tip at x 128, the base at x 72 from y 26 to 74.
    const struct {
        const char* Name;
        int X, Y;
        bool Red;
    } Samples[] = {
        {"line", 50, 50, true},
        {"beside the line", 50, 56, false},
        {"near the tip", 124, 50, true},
        {"past the tip", 131, 50, false},
        {"head by its base", 76, 68, true},
        {"beside the head", 76, 78, false},
        {"behind the base", 68, 66, false},
        {"head flank", 100, 60, true},
        {"outside the flank", 110, 62, false},
    };
    for (const auto& S : Samples)
        EXPECT_EQ(Image.pixel(S.X, S.Y) == Painted, S.Red) << S.Name;
    // The head adorns the drawing: the area is the widened segment, as for a line.
    TBeelineMeta Line;
    AddPoints(Line, {{20, 50}, {120, 50}});
    EXPECT_EQ(Mask(Arrow.GetRegion()), Mask(Line.GetRegion()));
}

TEST(WBMetasTest, MeasuredArrowIsLabelledInCentimetres)
{
    // The default locale is restored at the end, because the label's decimal separator follows it.
    const QLocale Saved;
    const struct {
        const char* Name;
        int Dpi;
        float Length;
        QLocale::Language Language;
        QString Text;
    } Cases[] = {
        {"one inch", 96, 96, QLocale::English, QStringLiteral("2.54厘米")},
        {"comma locale", 96, 96, QLocale::German, QStringLiteral("2,54厘米")},
        {"two decimals", 120, 100, QLocale::English, QStringLiteral("2.12厘米")},
        {"nothing long", 96, 0, QLocale::English, QStringLiteral("0.00厘米")},
    };
    for (const auto& Case : Cases) {
        QLocale::setDefault(QLocale(Case.Language));
        TLengthArrowLineMeta Arrow;
        Arrow.SetPixelsPerInch(Case.Dpi);
        AddPoints(Arrow, {{0, 0}, {Case.Length, 0}});
        EXPECT_EQ(Arrow.LengthText(), Case.Text) << Case.Name;
    }
    QLocale::setDefault(Saved);

    TLengthArrowLineMeta Arrow;
    Arrow.SetPixelsPerInch(96);
    Arrow.GetPen()->SetWidth(1);
    // 96 pixels at 96 per inch makes an arrow one inch long, ending at x 106.
    AddPoints(Arrow, {{10, 10}, {106, 10}});
    const QImage Image = Drawn(Arrow);
    // Below the arrow only the label paints, from (108, 12) on.
    int Left = Image.width(), Top = Image.height();
    // Starting at y 16 leaves out the arrow itself: with width 1, its head reaches only about 3
    // pixels either side of y 10.
    for (int Y = 16; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Image.pixel(X, Y) != White) {
                Left = std::min(Left, X);
                Top = std::min(Top, Y);
            }
    // The label starts a few pixels right of the tip, between x 107 and 114.
    EXPECT_GE(Left, 107);
    EXPECT_LE(Left, 114);
    EXPECT_LE(Top, 24);
}

TEST(WBMetasTest, RegionRules)
{
    const struct {
        const char* Name;
        const char* Class;
        std::initializer_list<TGPPointF> Points;
        float Width;
        TGPRectF Bounds;
        std::initializer_list<TGPPointF> Inside;
        std::initializer_list<TGPPointF> Outside;
    } Cases[] = {
        {"polyline",
         "TNormalPenMeta",
         {{10, 10}, {50, 10}, {50, 50}},
         8,
         {10, 6, 44, 44},
         {{30, 13}, {52, 30}, {53, 7}},
         {{30, 30}, {30, 15}, {50, 51}}},
        {"line", "TBeelineMeta", {{10, 10}, {50, 10}}, 8, {10, 6, 40, 8}, {{30, 13}}, {{30, 15}, {51, 10}}},
        {"rectangle: the diagonal",
         "TRectangeLineMeta",
         {{10, 10}, {50, 40}},
         8,
         {},
         {{30, 25}},
         {{50, 10}, {10, 40}, {30, 10}}},
        {"ellipse: the diagonal", "TEllipseLineMeta", {{10, 10}, {50, 40}}, 8, {}, {{30, 25}}, {{50, 25}}},
        {"eraser",
         "TEraserMeta",
         {{10, 50}, {110, 50}},
         64,
         {10, 18, 100, 64},
         {{60, 80}},
         {{60, 83}, {9, 50}}},
        {"picture: the rectangle",
         "TGraphicMeta",
         {{50, 40}, {10, 10}},
         0,
         {10, 10, 40, 30},
         {{45, 15}, {15, 35}},
         {{9, 15}, {51, 15}}},
        {"one point", "TNormalPenMeta", {{10, 10}}, 8, {}, {}, {{10, 10}}},
        {"width 0", "TBeelineMeta", {{10, 10}, {50, 10}}, 0, {}, {}, {{30, 10}}},
        {"brush width 0", "TPaiPenMeta", {{10, 10}, {50, 10}, {50, 50}}, 0, {}, {}, {{30, 10}}},
    };
    for (const auto& Case : Cases) {
        std::unique_ptr<TWBMeta> Meta = NewMeta(Case.Class);
        if (auto* Pen = dynamic_cast<TBasePenMeta*>(Meta.get()))
            Pen->GetPen()->SetWidth(Case.Width);
        auto* Brush = dynamic_cast<TPaiPenMeta*>(Meta.get());
        if (Brush)
            Brush->UpdateNib();
        AddPoints(*Meta, Case.Points);
        const TGPRegion& Region = Meta->GetRegion();
        // Asking for the region builds it and clears the dirty flag.
        EXPECT_FALSE(Meta->GetRegionDirty()) << Case.Name;
        const bool Empty = Case.Inside.size() == 0;
        EXPECT_EQ(Region.IsEmpty(), Empty) << Case.Name;
        // Bounds are checked only when a case gives them, or when the region is empty and must
        // have the empty rectangle.
        if (Case.Bounds.Width > 0 || Empty) {
            EXPECT_EQ(Region.GetBounds(), Case.Bounds) << Case.Name;
        }
        for (const TGPPointF& P : Case.Inside)
            EXPECT_TRUE(Region.IsVisible(P)) << Case.Name << " " << P.X << "," << P.Y;
        for (const TGPPointF& P : Case.Outside)
            EXPECT_FALSE(Region.IsVisible(P)) << Case.Name << " " << P.X << "," << P.Y;
        if (Empty) {
            EXPECT_EQ(CountDifferent(Drawn(*Meta), White), 0) << Case.Name << " draws nothing";
            if (Brush) {
                // A nib scaled by width 0 must keep every point finite in each of the three drops.
                for (const TLitterDrop* Drop : {Brush->GetNib(), Brush->GetFirstDrop(), Brush->GetLastDrop()})
                    for (const TGPPointF& P : Drop->GetPts()->ToGPPoints())
                        EXPECT_TRUE(std::isfinite(P.X) && std::isfinite(P.Y)) << Case.Name;
                // A nib scaled to nothing grows again with the pen.
                Brush->GetPen()->SetWidth(10);
                Brush->UpdateNib();
                // Width 10 gives a nib 10 high and 6 wide, centred on the origin: the same 0.6
                // ratio as 8.4 to 14.
                ExpectNear(Brush->GetNib()->GetPts()->Bounds(), {-3, -5, 6, 10}, Case.Name);
            }
        }
        // Moved points show only once the region is marked dirty.
        Meta->GetPoints()->Offset(1000, 0);
        // Until it is marked dirty, the old region is kept, so the old inside points still hit.
        for (const TGPPointF& P : Case.Inside)
            EXPECT_TRUE(Meta->GetRegion().IsVisible(P)) << Case.Name;
        Meta->SetRegionDirty(true);
        for (const TGPPointF& P : Case.Inside) {
            EXPECT_TRUE(Meta->GetRegion().IsVisible(P.X + 1000, P.Y)) << Case.Name;
            EXPECT_FALSE(Meta->GetRegion().IsVisible(P)) << Case.Name;
        }
    }
}

TEST(WBMetasTest, CentreAndUnrotatedPoint)
{
    TGraphicMeta Picture;
    AddPoints(Picture, {{0, 0}, {100, 50}});
    Picture.SetAngle(90);
    const TGPPointF Center = Picture.GetCenter();
    // The centre is the middle of the two corners, (0 + 100) / 2 and (0 + 50) / 2.
    EXPECT_EQ(Center, (TGPPointF{50, 25}));
    // A quarter turn clockwise on the screen took (100, 25) to (50, 75); turning back restores it.
    float X = 50, Y = 75;
    Picture.UnrotatePoint(X, Y, Center);
    EXPECT_NEAR(X, 100, 1e-4);
    EXPECT_NEAR(Y, 25, 1e-4);
}

TEST(WBMetasTest, ListsMakeRegisteredClassesAndSkipTheRest)
{
    TMetaList Metas;
    Metas.LoadFromUtf8("<Metas>"
                       "<TNormalPenMeta><Points><TQVPointF X=\"0\" Y=\"0\"/><TQVPointF X=\"10\" Y=\"0\"/>"
                       "</Points></TNormalPenMeta>"
                       "<TWBPage OffsetX=\"3\"><Metas><TEraserMeta/></Metas></TWBPage>"
                       "<TBasePenMeta/>"
                       "<tgraphicmeta><Points><TQVPointF X=\"20\" Y=\"30\"/><TQVPointF X=\"40\" Y=\"50\"/>"
                       "</Points></tgraphicmeta>"
                       "</Metas>");
    // Of the four elements, only the two registered object classes are made. TWBPage and
    // TBasePenMeta are skipped, and the lower-case tgraphicmeta still matches its class.
    ASSERT_EQ(Metas.Count(), 2);
    EXPECT_EQ(Metas.GetItem(0)->ClassName(), QStringLiteral("TNormalPenMeta"));
    EXPECT_EQ(Metas.GetItem(1)->ClassName(), QStringLiteral("TGraphicMeta"));
    // The widened line reaches 4 above its points, the picture down to 50.
    EXPECT_EQ(Metas.GetBounds(), (TGPRectF{0, -4, 40, 54}));
    // An empty list's bounds are the empty rectangle.
    EXPECT_EQ(TMetaList().GetBounds(), TGPRectF());

    // Reference lists share the objects and free none of them.
    TRefMetaList Selection;
    Selection.Add(Metas.GetItem(1));
    Selection.Add(Metas.GetItem(0));
    TRefMetaList Snapshot;
    Snapshot.Add(Metas.GetItem(0));
    // Assign replaces the content instead of appending: the earlier item is gone, and the order
    // follows Selection.
    Snapshot.Assign(&Selection);
    ASSERT_EQ(Snapshot.Count(), 2);
    EXPECT_EQ(Snapshot.GetItem(0), Metas.GetItem(1));
    EXPECT_EQ(Snapshot.GetItem(1), Metas.GetItem(0));
    Snapshot.Assign(&Metas);
    EXPECT_EQ(Snapshot.Count(), 0);
    // Clearing the reference list frees nothing, so the owning list's objects can still be used.
    Selection.Clear();
    EXPECT_EQ(Metas.GetItem(0)->ClassName(), QStringLiteral("TNormalPenMeta"));

    // An owning copy is a deep one.
    TMetaList Copy;
    Copy.Assign(&Metas);
    ASSERT_EQ(Copy.Count(), 2);
    // The copy holds new objects that compare equal to the originals.
    EXPECT_NE(Copy.GetItem(0), Metas.GetItem(0));
    EXPECT_TRUE(Copy.IsEqual(&Metas));
}
