/*
 * Tests the brush that holds one child brush per kind and saves only the child named by its type.
 * The tests cover loading from XML text, saving only what differs from a reference brush,
 * assigning, and gradient lists passed on to the underlying brushes. A value the underlying brush
 * refuses raises EGPLoadError.
 */
#include "QVGDIPBrush.h"
#include "BrushTestSupport.h"
#include "FileTestSupport.h"

#include "GPStatus.h"
#include "QVGDIPGradient.h"
#include "QVXmlUtils.h"
#include "TestSupport.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

QByteArray Xml(const char* ABody)
{
    // The declaration and CRLF line ends that SaveText output starts with.
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n") + ABody;
}

} // namespace

TEST(QVBrushTest, ChildNamedByTheBrushType)
{
    TQVBrush Brush;
    Brush.SetBrushType(BrushTypeHatchFill);
    auto* Hatch = static_cast<TQVHatchBrush*>(Brush.CurrentBrush());
    Hatch->SetForegroundColor(0xFFFF0000u);
    const QByteArray Text = SaveText(Brush);
    // Only values that differ from the defaults are written; 0xFFFF0000 read as a signed 32-bit
    // number is -65536.
    EXPECT_EQ(Text, Xml("<TQVBrush BrushType=\"BrushTypeHatchFill\">\r\n"
                        "    <TQVHatchBrush ForegroundColor=\"-65536\"/>\r\n"
                        "</TQVBrush>\r\n"));

    TQVBrush Loaded;
    Loaded.LoadFromUtf8(Text);
    ASSERT_EQ(Loaded.GetBrushType(), BrushTypeHatchFill);
    const auto* GPHatch = static_cast<const TGPHatchBrush*>(Loaded.GetGPBrush());
    EXPECT_EQ(GPHatch->GetForegroundColor(), 0xFFFF0000u);
    // The background and style were not in the text, so they keep their defaults of black and
    // cross.
    EXPECT_EQ(GPHatch->GetBackgroundColor(), aclBlack);
    EXPECT_EQ(GPHatch->GetHatchStyle(), HatchStyleCross);

    // The same text with the type changed to solid leaves the hatch child unread.
    TQVBrush Solid;
    Solid.LoadFromUtf8(QByteArray(Text).replace("BrushTypeHatchFill", "BrushTypeSolidColor"));
    EXPECT_EQ(Solid.GetBrushType(), BrushTypeSolidColor);
    // The hatch child of a solid brush is not read, so its foreground stays at the default white.
    EXPECT_EQ(static_cast<TQVHatchBrush*>(Solid.BrushOfType(BrushTypeHatchFill))->GetForegroundColor(),
              aclWhite);
    // An unknown kind falls back to the first.
    Solid.LoadFromUtf8("<TQVBrush BrushType=\"BrushTypeSomething\"/>");
    EXPECT_EQ(Solid.GetBrushType(), BrushTypeSolidColor);
}

TEST(QVBrushTest, DifferenceFormUsesTheReferenceBrushOfTheSameKind)
{
    TQVBrush Brush, Reference;
    Brush.SetBrushType(BrushTypeLinearGradient);
    static_cast<TQVLinearGradientBrush*>(Brush.CurrentBrush())->SetLinearColor2(0xFF0000FFu);
    // Only LinearColor2 differs from the reference's gradient child and is written, as 0xFF0000FF
    // read signed, -16776961. The two list elements are written even though they are empty.
    EXPECT_EQ(Brush.SaveDiffToXml(&Reference, false),
              QStringLiteral("<TQVBrush BrushType=\"BrushTypeLinearGradient\">\r\n"
                             "    <TQVLinearGradientBrush LinearColor2=\"-16776961\">\r\n"
                             "        <BlendList/>\r\n"
                             "        <InterpolationColorList/>\r\n"
                             "    </TQVLinearGradientBrush>\r\n"
                             "</TQVBrush>\r\n"));
    // Comparing against the reference leaves its type as it was.
    EXPECT_EQ(Reference.GetBrushType(), BrushTypeSolidColor);
}

TEST(QVBrushTest, AssignCopiesTheCurrentBrush)
{
    TQVBrush Source, Target;
    Source.SetBrushType(BrushTypeHatchFill);
    static_cast<TQVHatchBrush*>(Source.CurrentBrush())->SetHatchStyle(HatchStyleWeave);
    // The type and the settings of the current child both travel with Assign.
    Target.Assign(&Source);
    EXPECT_EQ(Target.GetBrushType(), BrushTypeHatchFill);
    EXPECT_EQ(static_cast<const TGPHatchBrush*>(Target.GetGPBrush())->GetHatchStyle(), HatchStyleWeave);
}

TEST(QVGradientBrushTest, LoadedListsReachTheGDIBrushAndEmptyOnesDoNot)
{
    TQVLinearGradientBrush Brush;
    Brush.LoadFromUtf8("<TQVLinearGradientBrush><BlendList>"
                       "<TQVBlend Position=\"0\" Value=\"0\"/><TQVBlend Position=\"0.5\" Value=\"1\"/>"
                       "<TQVBlend Position=\"1\" Value=\"0\"/></BlendList></TQVLinearGradientBrush>");
    const auto* GP = static_cast<const TGPLinearGradientBrush*>(Brush.GetGPBrush());
    // Loaded blend points reach the underlying brush in order.
    EXPECT_EQ(GP->GetBlend(), (TGPBlendArray{{0, 0}, {0.5f, 1}, {1, 0}}));

    // An empty list element keeps the blend the GDI+ brush already has.
    Brush.LoadFromUtf8("<TQVLinearGradientBrush GammaCorrection=\"True\"><BlendList/>"
                       "</TQVLinearGradientBrush>");
    // Gamma correction from the same text is applied, so the attributes are read even though the
    // empty list changes nothing.
    EXPECT_EQ(GP->GetBlend().size(), 3u);
    EXPECT_TRUE(GP->GetGammaCorrection());

    // GDI+ refuses a blend that does not run from 0 to 1.
    TQVBlendList Bad;
    Bad.Add(0.2f, 1);
    // The refused blend and wrap mode surface as EGPLoadError rather than a status code.
    EXPECT_THROW(Brush.SetBlendList(&Bad), EGPLoadError);
    EXPECT_THROW(Brush.SetWrapMode(WrapModeClamp), EGPLoadError);
}

TEST(QVGradientBrushTest, PathGradientRoundTripsItsData)
{
    TQVPathGradientBrush Brush;
    Brush.SetCenterColor(0xFF00FF00u);
    Brush.SetCenterPointFX(1.5f);
    Brush.SetFocusScaleY(0.25f);
    TQVColorList Surround;
    Surround.Add(0xFFFF0000u);
    Surround.Add(0xFF0000FFu);
    Brush.SetSurroundColorList(&Surround);
    TQVInterpolationColorList Preset;
    Preset.Add(0, 0xFF000000u);
    Preset.Add(1, 0xFFFFFFFFu);
    Brush.SetInterpolationColorList(&Preset);

    TQVPathGradientBrush Loaded;
    Loaded.LoadFromUtf8(SaveText(Brush));
    const TGPPathGradientBrush* GP = Loaded.GetGPPathBrush();
    EXPECT_EQ(GP->GetCenterColor(), 0xFF00FF00u);
    // Only X was set, and Y stays at 4.
    EXPECT_EQ(GP->GetCenterPoint(), (TGPPointF{1.5f, 4}));
    EXPECT_EQ(GP->GetFocusScaleY(), 0.25f);
    EXPECT_EQ(GP->GetSurroundColors(), (TGPColorArray{0xFFFF0000u, 0xFF0000FFu}));
    // Both preset colours reach the underlying brush through the save and load.
    EXPECT_EQ(GP->GetInterpolationColors().size(), 2u);

    // More surround colours than the two points of the default path: GDI+ refuses.
    Surround.Add(0xFF00FF00u);
    EXPECT_THROW(Brush.SetSurroundColorList(&Surround), EGPLoadError);
}

TEST(QVBrushTest, BrushesWithoutAreaDrawNothing)
{
    TestApplication("offscreen");
    // A path gradient over two points and a texture without pixels: nothing, and nothing raised.
    const TQVPathGradientBrush PathGradient;
    // Neither brush covers an area, so painting draws nothing, and no exception is raised either.
    EXPECT_FALSE(PaintsAnything(*PathGradient.GetGPBrush()));
    TQVTextureBrush Texture;
    EXPECT_FALSE(PaintsAnything(*Texture.GetGPBrush()));

    const TGPPointF Triangle[] = {{0, 0}, {20, 0}, {0, 20}};
    // Three points enclose an area, so the same kind of brush now paints.
    EXPECT_TRUE(PaintsAnything(TGPPathGradientBrush(Triangle, 3)));
}
