/*
 * Tests two brush wrappers. Each hatch setter rebuilds the underlying brush while keeping the
 * other two settings. A texture brush keeps its own copy of an image, writes no pixel data when
 * saved, and passes the copy on through Assign.
 */
#include "QVGDIPBaseBrush.h"
#include "BrushTestSupport.h"
#include "FileTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(QVHatchBrushTest, EachSetterRebuildsWithTheOtherTwo)
{
    TQVHatchBrush Brush;
    Brush.SetHatchStyle(HatchStyleSphere);
    Brush.SetBackgroundColor(0xFF112233u);
    Brush.SetForegroundColor(0xFF445566u);
    // After three separate setters the underlying brush holds all three values, so no setter reset
    // the others.
    const auto* GP = static_cast<const TGPHatchBrush*>(Brush.GetGPBrush());
    EXPECT_EQ(GP->GetHatchStyle(), HatchStyleSphere);
    EXPECT_EQ(GP->GetBackgroundColor(), 0xFF112233u);
    EXPECT_EQ(GP->GetForegroundColor(), 0xFF445566u);
}

TEST(QVTextureBrushTest, ImageIsCopiedAndItsPixelsAreNotSaved)
{
    TestApplication("offscreen");
    TQVBitmap Image;
    ASSERT_TRUE(Image.New(4, 4, 32));
    // Filled red, so a brush made from it paints visible pixels.
    Image.GPBitmap()->fill(QColor(255, 0, 0));
    TQVTextureBrush Brush;
    Brush.SetImage(&Image);
    Brush.SetWrapMode(WrapModeTileFlipX);
    EXPECT_EQ(Brush.GetImage()->GetWidth(), 4);
    EXPECT_TRUE(PaintsAnything(*Brush.GetGPBrush()));

    const QByteArray Text = SaveText(Brush);
    EXPECT_FALSE(Text.contains("Data")) << Text.constData();
    TQVTextureBrush Loaded;
    Loaded.LoadFromUtf8(Text);
    // The pixels were not saved, so the loaded brush has an empty image while its wrap mode
    // survives.
    EXPECT_TRUE(Loaded.GetImage()->IsEmpty());
    EXPECT_EQ(Loaded.GetWrapMode(), WrapModeTileFlipX);

    TQVTextureBrush Copy;
    // Assign gives the copy an image of the same size that still paints.
    Copy.Assign(&Brush);
    EXPECT_EQ(Copy.GetImage()->GetHeight(), 4);
    EXPECT_TRUE(PaintsAnything(*Copy.GetGPBrush()));
}
