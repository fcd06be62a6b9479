/*
 * Tests how a whiteboard page draws, measures and copies itself, and how its undo history is
 * trimmed. The drawing cases build a page from pen strokes, erasers and pictures, render it over
 * white onto a 200 x 200 image, and check chosen pixels under both smoothing modes. The samples
 * show that an eraser cuts only the strokes listed before it, never a picture, and that drawing
 * hands the painter back unchanged even when an object throws. Other tests check that the extent
 * is the screen joined with the picture rectangles and is cached until marked dirty. They also
 * cover thumbnail scaling, per-page serials and the undo manager's record limit.
 */
#include "WBPages.h"

#include "ReUndoFixtures.h"
#include "TestSupport.h"
#include "WBReUndos.h"

#include "GPGraphics.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Opaque ARGB values, compared with QImage::pixel through Hex so that a failure prints readable
// colours.
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Green = 0xFF00FF00;

// Builds a heap-allocated pen object of type T with the given colour, width and points; the tests
// pass it straight to a page's meta list.
template <typename T> T* PenMeta(TGPColor AColor, float AWidth, std::initializer_list<TGPPointF> APoints)
{
    auto* Meta = new T;
    Meta->GetPen()->SetColor(AColor);
    Meta->GetPen()->SetWidth(AWidth);
    for (const TGPPointF& Point : APoints)
        Meta->GetPoints()->AddPoint(Point.X, Point.Y);
    return Meta;
}

// A normal pen 10 wide. Going by the RotatedStroke samples, an angle of 90 turns a line from 20 to
// 180 at y = 100 so that it covers (100, 140) and leaves (40, 100) bare.
TWBMeta* Stroke(QRgb AColor, std::initializer_list<TGPPointF> APoints, float AAngle = 0)
{
    TWBMeta* Meta = PenMeta<TNormalPenMeta>(AColor, 10, APoints);
    Meta->SetAngle(AAngle);
    return Meta;
}

// An eraser is a white pen 20 wide, so a line at x = 60 clears roughly x 50 to 70 of whatever it
// cuts.
TWBMeta* Eraser(std::initializer_list<TGPPointF> APoints)
{
    return PenMeta<TEraserMeta>(aclWhite, 20, APoints);
}

// An 8 x 8 image of one colour, with its rectangle given as two corner points; the samples show it
// stretched over the whole rectangle. For example, {80, 120, 40, 60} gives the points (80, 120)
// and (120, 180).
TWBMeta* Picture(QRgb AColor, const TGPRectF& ARect)
{
    auto* Meta = new TGraphicMeta;
    QImage Image(8, 8, QImage::Format_RGB32);
    Image.fill(AColor);
    Meta->GetGraphic()->Assign(Image);
    Meta->GetPoints()->AddPoint(ARect.X, ARect.Y);
    Meta->GetPoints()->AddPoint(ARect.X + ARect.Width, ARect.Y + ARect.Height);
    return Meta;
}

// One pixel to check in the rendered image: its position, the colour expected there, and a
// description for the failure message.
struct TSample {
    int X;
    int Y;
    QRgb Color;
    const char* What;
};

// Metas builds new objects on each call, so every run gets its own page contents. Extra is passed
// to DrawMetas as the additional object drawn last, and Setup changes the graphics, for example
// its transform or clip, before drawing.
struct TDrawCase {
    const char* name;
    std::function<std::vector<TWBMeta*>()> Metas;
    std::vector<TSample> Samples;
    std::function<TWBMeta*()> Extra = {};
    std::function<void(TGPGraphics&)> Setup = {};
};

// Lets gtest print a parameter by its name rather than by its raw bytes.
void PrintTo(const TDrawCase& ACase, std::ostream* AStream)
{
    *AStream << ACase.name;
}

// For example, Red prints as "ffff0000".
std::string Hex(QRgb AColor)
{
    return QString::number(AColor, 16).toStdString();
}

// The page drawn over white on a 200 x 200 image.
QImage Render(TWBPage& APage, TGPSmoothingMode AMode, TWBMeta* AExtra,
              const std::function<void(TGPGraphics&)>& ASetup)
{
    // Premultiplied ARGB, filled white, so any pixel the page does not paint reads back as White.
    QImage Image(200, 200, QImage::Format_ARGB32_Premultiplied);
    Image.fill(White);
    QPainter Painter(&Image);
    {
        // The inner scope destroys the graphics object before the painter's state is checked and
        // the painter is ended.
        TGPGraphics Graphics(&Painter);
        Graphics.SetSmoothingMode(AMode);
        if (ASetup)
            ASetup(Graphics);
        APage.DrawMetas(Graphics, AExtra);
    }
    // Clipping left on the painter here would mean that DrawMetas did not undo a clip it set.
    EXPECT_FALSE(Painter.hasClipping()) << "the painter is left as it was found";
    // Ending the painter before returning makes sure all painting has reached the image.
    Painter.end();
    return Image;
}

const std::vector<TDrawCase>& DrawCases()
{
    // Built once and shared by every parameter combination. The PageOffset case moves the page by
    // 30, 30, so the eraser drawn at x = 60 clears x = 90 and the stroke at y = 50 shows at y =
    // 80.
    static const std::vector<TDrawCase> Cases = {
        {"StrokeEraserStrokeEraser",
         [] {
             // The blue stroke is cut only by the eraser after it: (60, 100) stays blue while
             // (140, 100) turns white.
             return std::vector<TWBMeta*>{Stroke(Red, {{10, 50}, {190, 50}}), Eraser({{60, 0}, {60, 200}}),
                                          Stroke(Blue, {{10, 100}, {190, 100}}), Eraser({{140, 0}, {140, 200}})};
         },
         {{60, 50, White, "the first stroke under the first eraser"},
          {140, 50, White, "the first stroke under the second eraser"},
          {100, 50, Red, "the first stroke between the erasers"},
          {60, 100, Blue, "the second stroke under the earlier eraser"},
          {140, 100, White, "the second stroke under the later eraser"},
          {100, 100, Blue, "the second stroke between the erasers"}}},
        {"StrokeAfterEraser",
         [] { return std::vector<TWBMeta*>{Eraser({{100, 0}, {100, 200}}), Stroke(Red, {{10, 100}, {190, 100}})}; },
         {{100, 100, Red, "the stroke where the earlier eraser passed"}, {30, 100, Red, "the stroke elsewhere"}}},
        {"PicturesUnderEraser",
         [] {
             // Neither picture is erased, whether it comes before or after the eraser; only the
             // red stroke is cut.
             return std::vector<TWBMeta*>{Picture(Green, {80, 120, 40, 60}), Stroke(Red, {{10, 100}, {190, 100}}),
                                          Eraser({{100, 0}, {100, 200}}), Picture(Green, {80, 20, 40, 40})};
         },
         {{100, 40, Green, "a picture after the eraser"},
          {100, 150, Green, "a picture before the eraser"},
          {100, 100, White, "the stroke where the eraser passed"},
          {40, 100, Red, "the stroke elsewhere"}}},
        {"EraserAfterAPicture",
         [] {
             // One eraser after a picture cuts strokes on both sides of it, yet the picture at
             // (100, 40) stays green.
             return std::vector<TWBMeta*>{Stroke(Red, {{10, 100}, {190, 100}}), Picture(Green, {80, 20, 40, 40}),
                                          Stroke(Blue, {{10, 150}, {190, 150}}), Eraser({{100, 0}, {100, 200}})};
         },
         {{100, 100, White, "the stroke before the picture where the eraser passed"},
          {40, 100, Red, "the stroke before the picture elsewhere"},
          {100, 150, White, "the stroke after the picture where the eraser passed"},
          {100, 40, Green, "the picture under the eraser"}}},
        {"CutStrokeShowsThePictureBelow",
         [] {
             // Where the eraser cuts the stroke, the picture drawn earlier shows through rather
             // than white.
             return std::vector<TWBMeta*>{Picture(Green, {40, 80, 120, 40}), Stroke(Red, {{10, 100}, {190, 100}}),
                                          Eraser({{100, 0}, {100, 200}})};
         },
         {{100, 100, Green, "the picture where the stroke was cut"}, {60, 100, Red, "the stroke over the picture"}}},
        {"RotatedStroke",
         [] {
             // The eraser cuts the stroke at its turned position, (100, 60), not along the line
             // its points describe.
             return std::vector<TWBMeta*>{Stroke(Red, {{20, 100}, {180, 100}}, 90), Eraser({{0, 60}, {200, 60}})};
         },
         {{100, 60, White, "the turned stroke where the eraser crosses it"},
          {100, 140, Red, "the turned stroke"},
          {40, 100, White, "the stroke's unturned place"}}},
        {"EraserInProgress",
         [] { return std::vector<TWBMeta*>{Stroke(Red, {{10, 100}, {190, 100}})}; },
         {{100, 100, White, "the stroke under the eraser being drawn"}, {40, 100, Red, "the stroke elsewhere"}},
         [] { return Eraser({{100, 0}, {100, 200}}); }},
        {"PageOffset",
         [] { return std::vector<TWBMeta*>{Stroke(Red, {{10, 50}, {150, 50}}), Eraser({{60, 0}, {60, 200}})}; },
         {{90, 80, White, "the stroke under the eraser, moved"},
          {60, 80, Red, "the stroke where the eraser would be unmoved"},
          {140, 80, Red, "the stroke, moved"}},
         {},
         [](TGPGraphics& AGraphics) { AGraphics.TranslateTransform(30, 30); }},
        // The caller's clip holds for the objects before the first picture only.
        {"CallerClipWithoutEraser",
         [] {
             // The blue stroke shows at x = 150, beyond the clip's right edge at 100.
             return std::vector<TWBMeta*>{Stroke(Red, {{10, 50}, {190, 50}}), Picture(Green, {140, 140, 40, 40}),
                                          Stroke(Blue, {{10, 100}, {190, 100}})};
         },
         {{150, 50, White, "the first stroke outside the clip"},
          {50, 50, Red, "the first stroke inside the clip"},
          {160, 160, Green, "the picture outside the clip"},
          {150, 100, Blue, "the stroke after the picture outside the clip"}},
         {},
         [](TGPGraphics& AGraphics) { AGraphics.SetClip(TGPRegion(TGPRectF{0, 0, 100, 200})); }},
        {"CallerClipWithEraser",
         [] {
             // The same samples as the previous case, with an eraser placed far from every sample,
             // show the clip rule also holds when an eraser takes part.
             return std::vector<TWBMeta*>{Stroke(Red, {{10, 50}, {190, 50}}), Picture(Green, {140, 140, 40, 40}),
                                          Stroke(Blue, {{10, 100}, {190, 100}}), Eraser({{10, 190}, {20, 190}})};
         },
         {{150, 50, White, "the first stroke outside the clip"},
          {50, 50, Red, "the first stroke inside the clip"},
          {160, 160, Green, "the picture outside the clip"},
          {150, 100, Blue, "the stroke after the picture outside the clip"}},
         {},
         [](TGPGraphics& AGraphics) { AGraphics.SetClip(TGPRegion(TGPRectF{0, 0, 100, 200})); }},
    };
    return Cases;
}

// Each draw case runs once aliased and once anti-aliased.
class WBPagesDrawTest : public ::testing::TestWithParam<std::tuple<TDrawCase, TGPSmoothingMode>> {
protected:
    // Each test calls TestApplication with "offscreen" before it touches graphics or screens.
    void SetUp() override { TestApplication("offscreen"); }
};

TEST_P(WBPagesDrawTest, ErasersCutTheStrokesBeforeThem)
{
    const auto& [Case, Mode] = GetParam();
    TWBPage Page;
    for (TWBMeta* Meta : Case.Metas())
        Page.GetMetas()->Add(Meta);
    // The in-progress object stays owned here and never enters the page; in EraserInProgress it
    // cuts the stroke already on the page.
    const std::unique_ptr<TWBMeta> Extra(Case.Extra ? Case.Extra() : nullptr);
    const QImage Image = Render(Page, Mode, Extra.get(), Case.Setup);
    for (const TSample& Sample : Case.Samples)
        EXPECT_EQ(Hex(Image.pixel(Sample.X, Sample.Y)), Hex(Sample.Color))
            << Sample.What << " at " << Sample.X << ", " << Sample.Y;
}

// Test names join the case name with the mode, for example "StrokeAfterEraser_Smooth".
INSTANTIATE_TEST_SUITE_P(Cases, WBPagesDrawTest,
                         ::testing::Combine(::testing::ValuesIn(DrawCases()),
                                            ::testing::Values(SmoothingModeNone, SmoothingModeAntiAlias)),
                         [](const auto& AInfo) {
                             return std::string(std::get<0>(AInfo.param).name) +
                                    (std::get<1>(AInfo.param) == SmoothingModeNone ? "_Aliased" : "_Smooth");
                         });

// Anti-aliased smoothing is used deliberately, so that any blending at the cut's edges would show.
TEST(WBPagesTest, AnEraserClearsWholePixelsOnly)
{
    TestApplication("offscreen");
    // A stroke filling the image, cut by an eraser 20 wide whose edges lie between pixel centres: the cut
    // has hard edges at any smoothing, as GDI+ clips.
    TWBPage Page;
    // Width 200 around y = 100 covers the whole image in red.
    Page.GetMetas()->Add(PenMeta<TNormalPenMeta>(Red, 200, {{0, 100}, {200, 100}}));
    // An eraser 20.2 wide centred on x = 100 spans x 89.9 to 110.1. Pixel 90, centred at 90.5,
    // falls inside and turns white; pixel 89, centred at 89.5, falls outside and stays red.
    Page.GetMetas()->Add(PenMeta<TEraserMeta>(aclWhite, 20.2f, {{100, -10}, {100, 210}}));
    const QImage Image = Render(Page, SmoothingModeAntiAlias, nullptr, {});
    // Every pixel across the cut must be pure red or pure white, with no blended edge.
    for (int X = 85; X <= 115; ++X) {
        const QRgb Pixel = Image.pixel(X, 100);
        EXPECT_TRUE(Pixel == Red || Pixel == White) << X << ": " << Hex(Pixel);
    }
    EXPECT_EQ(Hex(Image.pixel(90, 100)), Hex(White));
    EXPECT_EQ(Hex(Image.pixel(89, 100)), Hex(Red));
}

TEST(WBPagesTest, ExtentHoldsTheScreenAndTheContent)
{
    TestApplication("offscreen");
    const QSize Screen = QGuiApplication::primaryScreen()->size();
    const float W = float(Screen.width());
    const float H = float(Screen.height());
    struct TRow {
        const char* name;
        std::vector<TGPRectF> Pictures;
        TGPRectF Expected;
    };
    // Each expected extent is the screen rectangle joined with the pictures. For "both sides", the
    // left edge is -30 and the top -40; the right edge is W - 10 + 60 = W + 50, so the width is W
    // + 80; the bottom stays H, so the height is H + 40.
    const std::vector<TRow> Rows = {
        {"empty page", {}, {0, 0, W, H}},
        {"inside the screen", {{10, 20, 100, 50}}, {0, 0, W, H}},
        {"left of and above the screen", {{-50, -20, 100, 100}}, {-50, -20, W + 50, H + 20}},
        {"beyond the right and bottom edges", {{W - 10, H - 20, 100, 60}}, {0, 0, W + 90, H + 40}},
        {"both sides", {{-30, 10, 10, 10}, {W - 10, -40, 60, 10}}, {-30, -40, W + 80, H + 40}},
        {"larger than the screen", {{-10, -10, W + 40, H + 50}}, {-10, -10, W + 40, H + 50}},
    };
    for (const TRow& Row : Rows) {
        TWBPage Page;
        for (const TGPRectF& Rect : Row.Pictures)
            Page.GetMetas()->Add(Picture(Green, Rect));
        // An object without a region does not count.
        Page.GetMetas()->Add(PenMeta<TNormalPenMeta>(Red, 8, {{-500, -500}}));
        // Reading the extent measures it and clears the dirty flag.
        EXPECT_EQ(Page.GetExtent(), Row.Expected) << Row.name;
        EXPECT_FALSE(Page.GetExtentDirty()) << Row.name;
    }
}

TEST(WBPagesTest, ExtentIsMeasuredAgainOnlyAfterAChange)
{
    TestApplication("offscreen");
    const QSize Screen = QGuiApplication::primaryScreen()->size();
    TWBPage Page;
    // A new page starts dirty, so the first read measures it.
    EXPECT_TRUE(Page.GetExtentDirty());
    const TGPRectF Empty = Page.GetExtent();
    Page.GetMetas()->Add(Picture(Green, {-100, 0, 10, 10}));
    // Adding an object does not mark the extent dirty; the cached value comes back until
    // SetExtentDirty is called.
    EXPECT_EQ(Page.GetExtent(), Empty);
    Page.SetExtentDirty();
    // After that, the picture at x = -100 widens the extent leftwards to W + 100.
    EXPECT_EQ(Page.GetExtent(), (TGPRectF{-100, 0, float(Screen.width()) + 100, float(Screen.height())}));
}

TEST(WBPagesTest, ThumbnailScalesTheWholeExtentIntoTheBitmap)
{
    TestApplication("offscreen");
    const QSize Screen = QGuiApplication::primaryScreen()->size();
    const float W = float(Screen.width());
    const float H = float(Screen.height());
    // The content reaches 100 pixels beyond the screen's right and bottom edges; the extent becomes
    // (W + 100) x (H + 100), a tenth of which is the bitmap.
    TWBPage Page;
    // The picture runs from W - 100 to W + 100 on both axes, which is 100 beyond the screen.
    Page.GetMetas()->Add(Picture(Green, {W - 100, H - 100, 200, 200}));
    Page.GetMetas()->Add(PenMeta<TNormalPenMeta>(Red, 100, {{100, 300}, {W, 300}}));
    Page.GetMetas()->Add(PenMeta<TEraserMeta>(aclWhite, 200, {{400, 0}, {400, H}}));
    TQVBitmap Bitmap;
    // New reports failure by returning false; a tenth of the extent leaves each bitmap pixel
    // covering 10 page units.
    ASSERT_TRUE(Bitmap.New(int(W + 100) / 10, int(H + 100) / 10, 32));
    // Going by the samples, the colour passed here becomes the thumbnail's background.
    Page.DrawThumbnail(&Bitmap, 0xFF0000FF);
    const QImage* Image = Bitmap.GPBitmap();
    ASSERT_NE(Image, nullptr);
    const struct {
        float X, Y; // page coordinates
        QRgb Color;
        const char* What;
    } Samples[] = {
        {W - 90, H - 90, Green, "the picture's top left corner"},
        {W - 80, H - 80, Green, "the picture inside the screen"},
        {W + 80, H + 80, Green, "the picture beyond the screen's corner"},
        {W - 120, H - 80, Blue, "the background left of the picture"},
        {200, 300, Red, "the stroke"},
        {400, 300, Blue, "the stroke under the eraser"},
    };
    // Page coordinates map to bitmap pixels by dividing by 10; for example, (400, 300) reads pixel
    // (40, 30), where the eraser shows the blue background rather than white.
    for (const auto& Sample : Samples)
        EXPECT_EQ(Hex(Image->pixel(int(Sample.X / 10), int(Sample.Y / 10))), Hex(Sample.Color)) << Sample.What;
}

TEST(WBPagesTest, DrawingErrorsLeaveThePainterAsFound)
{
    TestApplication("offscreen");
    // An object that fails while drawing: the transform, the clip and the rest come back.
    class TFailingMeta : public TNormalPenMeta {
    public:
        void Draw(TGPGraphics&) override { throw EConvertError("failed"); }
    };
    // The case with an eraser is run as well as the plain one, so the check covers more than one
    // way of drawing the page.
    for (bool WithEraser : {false, true}) {
        TWBPage Page;
        auto* Failing = new TFailingMeta;
        // A non-zero angle makes DrawMetas turn the transform before Draw throws, so the restore
        // path is exercised.
        Failing->SetAngle(30);
        Failing->GetPoints()->AddPoint(0, 0);
        Failing->GetPoints()->AddPoint(10, 10);
        Page.GetMetas()->Add(Failing);
        if (WithEraser)
            Page.GetMetas()->Add(Eraser({{0, 0}, {10, 10}}));
        QImage Image(50, 50, QImage::Format_ARGB32_Premultiplied);
        QPainter Painter(&Image);
        TGPGraphics Graphics(&Painter);
        // A non-identity starting transform, so that a reset to identity would fail the checks
        // below.
        Graphics.TranslateTransform(5, 5);
        const QTransform World = Graphics.GetTransform();
        const QTransform Device = Painter.transform();
        EXPECT_THROW(Page.DrawMetas(Graphics, nullptr), EConvertError) << WithEraser;
        EXPECT_EQ(Graphics.GetTransform(), World) << WithEraser;
        EXPECT_EQ(Painter.transform(), Device) << WithEraser;
    }
}

} // namespace

// Even when the second page may reuse the first page's memory, its serial must differ.
TEST(WBPagesSerialTest, APageMadeWhereAnotherWasFreedHasASerialOfItsOwn)
{
    auto First = std::make_unique<TWBPage>();
    const quint64 FirstSerial = First->GetSerial();
    First.reset();
    const auto Second = std::make_unique<TWBPage>();
    EXPECT_NE(Second->GetSerial(), FirstSerial);
    const auto Copy = std::make_unique<TWBPage>();
    Copy->Assign(Second.get());
    // Assign copies the content but not the serial.
    EXPECT_NE(Copy->GetSerial(), Second->GetSerial()) << "a copy is another page";
}

namespace {

class WBPagesHistoryTest : public TReUndoPageTest {};

TEST_F(WBPagesHistoryTest, ManagerKeepsTheNewestHundredRecordsAndFreesTheOldest)
{
    // A fresh manager has no current record, and its limit defaults to 100.
    TWBReUndoMgr& Mgr = *FPage->ReUndoMgr();
    EXPECT_EQ(Mgr.Current(), -1);
    EXPECT_EQ(Mgr.MaxCount, 100);
    int Changes = 0;
    // Fires once per Add.
    Mgr.OnChange = [&](TWBReUndoMgr* ASender) {
        EXPECT_EQ(ASender, &Mgr);
        EXPECT_EQ(Mgr.Current(), Mgr.Count() - 1) << "OnChange fires after the record is in place";
        ++Changes;
    };
    // Each record owns a deleted object, so a trimmed record must free it.
    std::vector<TBaseReUndo*> Records;
    // One record more than the limit.
    for (int I = 0; I < 101; ++I) {
        auto Record = std::make_unique<TDeleteMetaReUndo>(FPage.get(), FPage->Selection());
        Record->AddDeleted(new TCountedMeta, 0);
        Records.push_back(Record.get());
        Mgr.Add(std::move(Record));
        EXPECT_EQ(Mgr.Current(), Mgr.Count() - 1);
    }
    EXPECT_EQ(Changes, 101);
    EXPECT_EQ(Mgr.Count(), 100);
    // The oldest record is dropped from the front, leaving records 1 to 100.
    EXPECT_EQ(Mgr.GetItem(0), Records[1]);
    EXPECT_EQ(Mgr.GetItem(99), Records[100]);
    // Only 100 counted objects remain alive, so the trimmed record freed the object it held.
    EXPECT_EQ(TCountedMeta::Alive, 100);
}

TEST_F(WBPagesHistoryTest, ASmallerLimitTrimsToIt)
{
    TWBReUndoMgr& Mgr = *FPage->ReUndoMgr();
    // A lower limit set at run time applies to later Adds.
    Mgr.MaxCount = 2;
    for (int I = 0; I < 5; ++I)
        Mgr.Add(std::make_unique<TBaseReUndo>(FPage.get()));
    EXPECT_EQ(Mgr.Count(), 2);
    // After trimming, the current record is the newest one.
    EXPECT_EQ(Mgr.Current(), 1);
}

} // namespace
