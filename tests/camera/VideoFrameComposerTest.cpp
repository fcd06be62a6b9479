#include "VideoFrameComposer.h"

#include <gtest/gtest.h>

TEST(VideoFrameComposerTest, RotateFlipTypesFollowTheTable)
{
    struct TCase {
        const char* name;
        quint8 Angle;
        bool FlipHorz, FlipVert;
        TGPRotateFlipType Expected;
    };
    const TCase Cases[] = {
        {"0", 0, false, false, RotateNoneFlipNone},         {"0 x", 0, true, false, RotateNoneFlipX},
        {"0 y", 0, false, true, RotateNoneFlipY},           {"0 xy", 0, true, true, RotateNoneFlipXY},
        {"1", 1, false, false, Rotate90FlipNone},           {"1 x", 1, true, false, Rotate90FlipX},
        {"1 y", 1, false, true, Rotate90FlipY},             {"1 xy", 1, true, true, Rotate90FlipXY},
        {"2", 2, false, false, Rotate180FlipNone},          {"2 x", 2, true, false, Rotate180FlipX},
        {"2 y", 2, false, true, Rotate180FlipY},            {"2 xy", 2, true, true, Rotate180FlipXY},
        {"3", 3, false, false, Rotate270FlipNone},          {"3 x", 3, true, false, Rotate270FlipX},
        {"3 y", 3, false, true, Rotate270FlipY},            {"3 xy", 3, true, true, Rotate270FlipXY},
        {"4 neither turns nor mirrors", 4, true, true, RotateNoneFlipNone},
        {"255", 255, true, false, RotateNoneFlipNone},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(RotateFlipTypeOf(Case.Angle, Case.FlipHorz, Case.FlipVert), Case.Expected) << Case.name;
    EXPECT_EQ(int(Rotate90FlipXY), 3);
    EXPECT_EQ(int(Rotate180FlipXY), 0);
}

TEST(VideoFrameComposerTest, ZoomAndPanCropTheFrame)
{
    struct TCase {
        const char* name;
        int Width, Height;
        float Zoom;
        int PanX, PanY;
        TGPRect Source;
        int NewPanX, NewPanY;
        double Scale = 1.0; // window pixels per frame pixel at zoom 1
    };
    const TCase Cases[] = {
        {"zoom 1 shows everything and resets the pan", 640, 480, 1.0f, 50, -30, {0, 0, 640, 480}, 0, 0},
        {"zoom 2 keeps a pan inside the frame", 640, 480, 2.0f, 100, 0, {110, 120, 320, 240}, 100, 0},
        {"zoom 2 clamps a pan past the left edge", 640, 480, 2.0f, 400, 0, {0, 120, 320, 240}, 320, 0},
        {"zoom 2 clamps a pan past the bottom", 640, 480, 2.0f, 0, -1000, {160, 240, 320, 240}, 0, -240},
        // 641 / 2 = 320.5 rounds to 320; a pan of 3 gives 1.5 -> 2 and one of 5 gives 2.5 -> 2.
        {"halves round to even", 641, 481, 2.0f, 3, 5, {158, 118, 320, 240}, 4, 4},
        {"zoom 3", 640, 480, 3.0f, 30, 0, {203, 160, 213, 160}, 30, 0},
        {"zoom 0 keeps everything", 640, 480, 0.0f, 77, 9, {0, 0, 0, 0}, 77, 9},
        // 1280 x 720 shown on 1920 x 1080 at 140 %: a frame pixel covers 2.1 window pixels, so a drag of
        // 100 moves 48 of them.
        {"the pan counts window pixels", 1280, 720, 1.4f, 100, 0, {135, 103, 914, 514}, 101, 0, 1.5},
    };
    for (const TCase& Case : Cases) {
        const TZoomCrop Crop =
            CropByZoom(Case.Width, Case.Height, Case.Zoom, Case.PanX, Case.PanY, Case.Scale, Case.Scale);
        EXPECT_EQ(Crop.Source, Case.Source) << Case.name;
        EXPECT_EQ(Crop.PanX, Case.NewPanX) << Case.name;
        EXPECT_EQ(Crop.PanY, Case.NewPanY) << Case.name;
    }
}
