#include "FFmpegUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

TEST(FFmpegUtilsTest, ConvertsYuyvToBgr24)
{
    struct TCase {
        const char* name;
        std::array<std::uint8_t, 3> Yuv;
        std::array<int, 3> Bgr;
    };
    // Studio-range BT.601 colours, as cameras send them.
    const TCase Cases[] = {
        {"black", {16, 128, 128}, {0, 0, 0}},
        {"white", {235, 128, 128}, {255, 255, 255}},
        {"red", {82, 90, 240}, {0, 0, 255}},
        {"green", {145, 54, 34}, {0, 255, 0}},
        {"blue", {41, 240, 110}, {255, 0, 0}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        // 4 x 2 of one colour.
        std::vector<std::uint8_t> Yuyv;
        for (int I = 0; I < 4; ++I)
            Yuyv.insert(Yuyv.end(), {Case.Yuv[0], Case.Yuv[1], Case.Yuv[0], Case.Yuv[2]});
        std::vector<std::uint8_t> Bgr(4 * 2 * 3, 0x5A);
        ASSERT_TRUE(ConvertYuyvToBgr24(Yuyv.data(), Bgr.data(), 4, 2));
        for (std::size_t P = 0; P < 8; ++P)
            for (std::size_t C = 0; C < 3; ++C)
                EXPECT_LE(std::abs(Bgr[P * 3 + C] - Case.Bgr[C]), 2) << "pixel " << P << " channel " << C;
    }
}

TEST(FFmpegUtilsTest, FollowsTheStridesOfBothPictures)
{
    // Rows of 6 pixels: 18 bytes of BGR, padded to 20 as bitmaps are; the source rows padded to 16. The
    // scaler may use a row's padding but nothing past the picture's end.
    constexpr int Width = 6, Height = 3, SourceStride = 16, DestStride = 20;
    std::vector<std::uint8_t> Yuyv(SourceStride * Height, 0xEE);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; X += 2) {
            // Row Y: white, black, white ... by pairs; black rows below the first.
            const std::uint8_t Luma = Y == 0 && X % 4 == 0 ? 235 : 16;
            std::uint8_t* Q = &Yuyv[std::size_t(Y * SourceStride + X * 2)];
            Q[0] = Luma, Q[1] = 128, Q[2] = Luma, Q[3] = 128;
        }
    constexpr int Guard = 32;
    std::vector<std::uint8_t> Bgr(DestStride * Height + Guard, 0x5A);
    ASSERT_TRUE(ConvertYuyvToBgr24(Yuyv.data(), Bgr.data(), Width, Height, SourceStride, DestStride));
    for (int Y = 0; Y < Height; ++Y) {
        for (int X = 0; X < Width; ++X) {
            const int Expected = Y == 0 && X % 4 < 2 ? 255 : 0;
            // The bilinear filter blends the edges between pairs; the pairs' outer pixels are pure.
            if (X % 2 == 0 && X > 0)
                continue;
            EXPECT_NEAR(Bgr[std::size_t(Y * DestStride + X * 3)], Expected, 2) << X << "," << Y;
        }
    }
    for (int I = 0; I < Guard; ++I)
        EXPECT_EQ(Bgr[std::size_t(DestStride * Height + I)], 0x5A) << "after the picture, byte " << I;
}

TEST(FFmpegUtilsTest, RefusesMissingPictures)
{
    std::uint8_t Source[8] = {}, Destination[12] = {};
    EXPECT_FALSE(ConvertYuyvToBgr24(nullptr, Destination, 2, 1));
    EXPECT_FALSE(ConvertYuyvToBgr24(Source, nullptr, 2, 1));
    EXPECT_FALSE(ConvertYuyvToBgr24(Source, Destination, 0, 1));
    EXPECT_FALSE(ConvertYuyvToBgr24(Source, Destination, 2, 0));
}
