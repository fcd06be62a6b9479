#include "FFRgbToYuv.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>

#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <functional>
#include <random>

namespace {

struct TPixel {
    uint8_t B, G, R;
};

// A screen picture and the size of the picture made of it (one column and row fewer when the screen's
// size is odd).
struct TPictureCase {
    const char* Name;
    int Width;
    int Height;
    int OutputWidth;
    int OutputHeight;
    std::function<TPixel(int X, int Y)> Pixel;
};

TPixel Noise(int AX, int AY)
{
    const unsigned Hash = (unsigned(AX) * 73856093u) ^ (unsigned(AY) * 19349663u);
    std::minstd_rand Random(Hash);
    return {uint8_t(Random()), uint8_t(Random()), uint8_t(Random())};
}

// Lines of one pixel in pure colours on grey: where a line's chroma goes shows the filter and its position.
TPixel Lines(int AX, int AY)
{
    if (AY == 0 || AY == 7)
        return {0, 0, 255};
    if (AX == 5 || AY % 16 == 11)
        return {255, 0, 0};
    if (AX % 32 == 17)
        return {0, 255, 0};
    return {128, 128, 128};
}

// The eight corners of the colour cube in bands, black, white and primaries at the extremes of the range.
TPixel Bands(int AX, int)
{
    const int Corner = AX / 4 % 8;
    return {uint8_t(Corner & 1 ? 255 : 0), uint8_t(Corner & 2 ? 255 : 0), uint8_t(Corner & 4 ? 255 : 0)};
}

AVFrame* NewFrame(int AFormat, int AWidth, int AHeight)
{
    AVFrame* Frame = av_frame_alloc();
    Frame->format = AFormat;
    Frame->width = AWidth;
    Frame->height = AHeight;
    EXPECT_GE(av_frame_get_buffer(Frame, 64), 0);
    return Frame;
}

class TFFRgbToYuvTest : public testing::TestWithParam<TPictureCase> {};

// FFmpeg's scaler is the reference: the converter stands in for it on screen pictures, so a recording
// looks the same whichever of them made it, but for rounding.
TEST_P(TFFRgbToYuvTest, MatchesTheScalerButForRounding)
{
    const TPictureCase& Case = GetParam();
    AVFrame* Source = NewFrame(AV_PIX_FMT_BGR0, Case.Width, Case.Height);
    // The fourth byte is noise: it must not reach the picture.
    std::minstd_rand Random(7);
    for (int Y = 0; Y < Case.Height; ++Y) {
        for (int X = 0; X < Case.Width; ++X) {
            const TPixel Pixel = Case.Pixel(X, Y);
            uint8_t* Target = Source->data[0] + Y * Source->linesize[0] + 4 * X;
            Target[0] = Pixel.B;
            Target[1] = Pixel.G;
            Target[2] = Pixel.R;
            Target[3] = uint8_t(Random());
        }
    }
    AVFrame* Expected = NewFrame(AV_PIX_FMT_YUV420P, Case.OutputWidth, Case.OutputHeight);
    AVFrame* Actual = NewFrame(AV_PIX_FMT_YUV420P, Case.OutputWidth, Case.OutputHeight);
    SwsContext* Scaler =
        sws_getContext(Case.OutputWidth, Case.OutputHeight, AV_PIX_FMT_BGR0, Case.OutputWidth,
                       Case.OutputHeight, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    ASSERT_NE(Scaler, nullptr);
    sws_scale(Scaler, Source->data, Source->linesize, 0, Case.OutputHeight, Expected->data,
              Expected->linesize);
    sws_freeContext(Scaler);

    ASSERT_TRUE(
        TFFRgbToYuv::Handles(AV_PIX_FMT_BGR0, AV_PIX_FMT_YUV420P, Case.OutputWidth, Case.OutputHeight));
    TFFRgbToYuv Converter;
    // Twice: the second picture must not depend on what the first left behind.
    for (int Pass = 0; Pass < 2; ++Pass)
        Converter.Convert(Source->data[0], Source->linesize[0], Case.OutputWidth, Case.OutputHeight,
                          Actual->data, Actual->linesize);

    const char* const PlaneNames[] = {"Y", "U", "V"};
    for (int Plane = 0; Plane < 3; ++Plane) {
        const int Width = Plane ? Case.OutputWidth / 2 : Case.OutputWidth;
        const int Height = Plane ? Case.OutputHeight / 2 : Case.OutputHeight;
        int Worst = 0, WorstX = 0, WorstY = 0;
        for (int Y = 0; Y < Height; ++Y) {
            for (int X = 0; X < Width; ++X) {
                const int Difference = std::abs(Expected->data[Plane][Y * Expected->linesize[Plane] + X] -
                                                Actual->data[Plane][Y * Actual->linesize[Plane] + X]);
                if (Difference > Worst) {
                    Worst = Difference;
                    WorstX = X;
                    WorstY = Y;
                }
            }
        }
        EXPECT_LE(Worst, 1) << PlaneNames[Plane] << " at " << WorstX << "," << WorstY << ": scaler "
                            << int(Expected->data[Plane][WorstY * Expected->linesize[Plane] + WorstX])
                            << ", converter "
                            << int(Actual->data[Plane][WorstY * Actual->linesize[Plane] + WorstX]);
    }
    av_frame_free(&Source);
    av_frame_free(&Expected);
    av_frame_free(&Actual);
}

// Widths that are no multiple of the 32 or 16 pixels converted at a time leave remainders for the narrower
// code; in the smallest picture, every chroma row has an edge among its rows.
INSTANTIATE_TEST_SUITE_P(Cases, TFFRgbToYuvTest,
                         testing::Values(TPictureCase{"FullHdNoise", 1920, 1080, 1920, 1080, Noise},
                                         TPictureCase{"OddScreenNoise", 1919, 1079, 1918, 1078, Noise},
                                         TPictureCase{"NarrowNoise", 62, 30, 62, 30, Noise},
                                         TPictureCase{"Lines", 96, 40, 96, 40, Lines},
                                         TPictureCase{"LinesNarrow", 46, 18, 46, 18, Lines},
                                         TPictureCase{"ColourCube", 128, 8, 128, 8, Bands},
                                         TPictureCase{"Smallest", 2, 8, 2, 8, Noise}),
                         [](const testing::TestParamInfo<TPictureCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

TEST(TFFRgbToYuvTest, TakesOnlyScreenPicturesOfWholeChromaSamples)
{
    struct TCase {
        AVPixelFormat Source;
        AVPixelFormat Dest;
        int Width;
        int Height;
        bool Handled;
    };
    const TCase Cases[] = {
        {AV_PIX_FMT_BGR0, AV_PIX_FMT_YUV420P, 1920, 1080, true},
        {AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P, 640, 480, true},
        // Red first, or three bytes a pixel, or another output: the scaler's.
        {AV_PIX_FMT_RGB0, AV_PIX_FMT_YUV420P, 640, 480, false},
        {AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV420P, 640, 480, false},
        {AV_PIX_FMT_BGR0, AV_PIX_FMT_YUV444P, 640, 480, false},
        {AV_PIX_FMT_BGR0, AV_PIX_FMT_YUVJ420P, 640, 480, false},
        {AV_PIX_FMT_BGR0, AV_PIX_FMT_YUV420P, 641, 480, false},
        {AV_PIX_FMT_BGR0, AV_PIX_FMT_YUV420P, 640, 481, false},
        // The scaler filters chroma otherwise in pictures of fewer than 8 rows.
        {AV_PIX_FMT_BGR0, AV_PIX_FMT_YUV420P, 640, 6, false},
        {AV_PIX_FMT_BGR0, AV_PIX_FMT_YUV420P, 2, 8, true},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(TFFRgbToYuv::Handles(Case.Source, Case.Dest, Case.Width, Case.Height), Case.Handled)
            << av_get_pix_fmt_name(Case.Source) << " to " << av_get_pix_fmt_name(Case.Dest) << " at "
            << Case.Width << "x" << Case.Height;
}

} // namespace
