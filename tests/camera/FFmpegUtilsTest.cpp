/*
 * Checks ConvertYuyvToBgr24 against ComposeFrame. Each case converts one generated YUYV buffer
 * both ways and requires every BGR24 pixel to equal the composed RGB32 pixel. The bytes between a
 * row's pixels and its stride, and a guard tail after the last row, must keep their fill byte. A
 * second test requires false for a null buffer or a zero side.
 */
#include "FFmpegUtils.h"
#include "FrameTestSupport.h"
#include "VideoCompose.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <vector>

// The snapshot's bytes must carry the window's colours, in the destination's rows only.
TEST(FFmpegUtilsTest, PacksTheWindowsColoursIntoTheRowsOfTheDestination)
{
    struct TCase {
        const char* name;
        int Width, Height, SourceStride, DestStride;
    };
    const TCase Cases[] = {
        {"packed", 4, 2, 0, 0},
        // Bitmap rows of 18 bytes padded to 20, frame rows padded to 16.
        {"padded rows", 6, 3, 16, 20},
        {"odd width", 5, 3, 12, 16},
        {"odd width, packed", 5, 2, 0, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        // A zero stride in a case stands for packed rows: two pixels share four YUYV bytes, so
        // width 5 rounds up to 3 pairs, 12 bytes. The converter is handed the case's stride as
        // given, zero included, while the buffer and the composer use this computed one.
        const int SourceStride = Case.SourceStride ? Case.SourceStride : (Case.Width + 1) / 2 * 4;
        // Packed BGR24 rows hold three bytes per pixel, 15 for width 5.
        const int DestStride = Case.DestStride ? Case.DestStride : 3 * Case.Width;
        std::vector<std::uint8_t> Yuyv(std::size_t(SourceStride * Case.Height));
        // Bytes in 16..235 that change from byte to byte, so neighbouring pixels and their chroma
        // differ.
        for (std::size_t I = 0; I < Yuyv.size(); ++I)
            Yuyv[I] = std::uint8_t(16 + (I * 37) % 220);
        constexpr int Guard = 32;
        // Any byte the converter writes past a row's 3 x Width bytes, or into the Guard bytes
        // after the last row, would no longer read 0x5A.
        std::vector<std::uint8_t> Bgr(std::size_t(DestStride * Case.Height + Guard), 0x5A);
        ASSERT_TRUE(ConvertYuyvToBgr24(Yuyv.data(), Bgr.data(), Case.Width, Case.Height, Case.SourceStride,
                                       Case.DestStride));
        QImage Shown(Case.Width, Case.Height, QImage::Format_RGB32);
        // No turn and equal source and destination rectangles, so the composer's output is the
        // reference for each pixel.
        ASSERT_TRUE(ComposeFrame(PackedFrame(cpfYUYV, Yuyv.data(), Yuyv.size(), Case.Width, Case.Height, SourceStride),
                                 RotateNoneFlipNone, {0, 0, Case.Width, Case.Height},
                                 {0, 0, Case.Width, Case.Height}, Shown));
        for (int Y = 0; Y < Case.Height; ++Y) {
            for (int X = 0; X < Case.Width; ++X) {
                const std::uint8_t* P = &Bgr[std::size_t(Y * DestStride + 3 * X)];
                // Byte 0 of a BGR24 pixel is blue, so qRgb takes the three bytes in reverse.
                EXPECT_EQ(qRgb(P[2], P[1], P[0]), Shown.pixel(X, Y)) << X << "," << Y;
            }
            // In the packed cases the stride equals 3 x Width and this loop runs zero times.
            for (int I = 3 * Case.Width; I < DestStride; ++I)
                EXPECT_EQ(Bgr[std::size_t(Y * DestStride + I)], 0x5A) << "row " << Y << " padding " << I;
        }
        for (int I = 0; I < Guard; ++I)
            EXPECT_EQ(Bgr[std::size_t(DestStride * Case.Height + I)], 0x5A) << "after the picture, byte " << I;
    }
}

TEST(FFmpegUtilsTest, RefusesMissingPictures)
{
    std::uint8_t Source[8] = {}, Destination[12] = {};
    // Calls with four arguments leave both strides at their defaults.
    EXPECT_FALSE(ConvertYuyvToBgr24(nullptr, Destination, 2, 1));
    EXPECT_FALSE(ConvertYuyvToBgr24(Source, nullptr, 2, 1));
    EXPECT_FALSE(ConvertYuyvToBgr24(Source, Destination, 0, 1));
    EXPECT_FALSE(ConvertYuyvToBgr24(Source, Destination, 2, 0));
}
