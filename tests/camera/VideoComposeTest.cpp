/*
 * Tests for ComposeFrame, which draws a captured frame, turned and mirrored as a rotate-flip type
 * asks, from a source rectangle into a destination rectangle of a QImage. The quarter-turn test
 * sets a turned composition beside an unturned composition of a frame Qt turned first. The YUYV
 * tests check the studio-range colour conversion and that composing follows both strides without
 * writing row padding or past the picture. The last test checks that frames or pictures with
 * nothing in them are refused.
 */
#include "VideoCompose.h"
#include "FrameTestSupport.h"
#include "SyntheticDevice.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

TEST(VideoComposeTest, QuarterTurnsComposeAsTheFrameTurnedBeforehand)
{
    // Sides that are no multiple of the composition's blocks, so that the last band and rows are partial.
    QImage Picture(37, 23, QImage::Format_RGB32);
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X)
            Picture.setPixel(X, Y, qRgb(X * 7, Y * 11, (X * 13 + Y * 5) & 0xFF));
    std::vector<std::uint8_t> Yuyv;
    // The returned frame reads from Yuyv, so the vector must outlive every use of YuyvFrame.
    const TCaptureFrame YuyvFrame = TSyntheticDevice::PatternFrame(38, 23, 5, 128, Yuyv);
    // The YUYV frame's colours as the unturned path shows them at its own size.
    QImage YuyvPicture(38, 23, QImage::Format_RGB32);
    // Composing the YUYV frame unturned first gives a reference, so the turned cases compare
    // turning alone and not the colour conversion.
    ASSERT_TRUE(ComposeFrame(YuyvFrame, RotateNoneFlipNone, {0, 0, 38, 23}, {0, 0, 38, 23}, YuyvPicture));
    const struct {
        const char* name;
        TCaptureFrame Frame;
        QImage Upright;
    } Frames[] = {{"rgb32", FrameOf(Picture), Picture}, {"yuyv", YuyvFrame, YuyvPicture}};
    const struct {
        const char* name;
        TGPRect Source; // empty: the whole turned picture
        QSize Target;
        TGPRect Dest;
    } Cases[] = {
        {"own size: one full band and a partial one", {}, {23, 40}, {0, 0, 23, 37}},
        {"enlarged: repeated columns and rows, bands off the target's edge", {}, {60, 90}, {2, 1, 61, 93}},
        {"reduced", {}, {20, 20}, {3, 0, 13, 19}},
        {"zoomed crop", {3, 5, 17, 29}, {60, 90}, {4, 0, 50, 90}},
    };
    for (const auto& Frame : Frames)
        for (const auto& Case : Cases)
            for (const TGPRotateFlipType Type : {Rotate90FlipNone, Rotate270FlipNone, Rotate90FlipX, Rotate270FlipX}) {
                SCOPED_TRACE(testing::Message() << Frame.name << ", " << Case.name << ", type " << int(Type));
                // The low two bits of the type count the quarter turns, and types from
                // RotateNoneFlipX on add a left-right mirror after the turn, so the expected
                // picture is built the same way.
                const QImage Turned = Frame.Upright.transformed(QTransform().rotate(90 * (Type & 3)))
                                          .mirrored(Type >= RotateNoneFlipX, false);
                // An empty Case.Source is told by its zero width and stands for the whole turned
                // picture, whose sides swap: 37 x 23 becomes 23 x 37.
                const TGPRect Source =
                    Case.Source.Width > 0 ? Case.Source : TGPRect{0, 0, Turned.width(), Turned.height()};
                QImage Composed(Case.Target, QImage::Format_RGB32), Expected(Case.Target, QImage::Format_RGB32);
                ASSERT_TRUE(ComposeFrame(Frame.Frame, Type, Source, Case.Dest, Composed));
                // Both sides use the same source, destination and target, so scaling and cropping
                // affect them alike and the pictures must match exactly.
                ASSERT_TRUE(ComposeFrame(FrameOf(Turned), RotateNoneFlipNone, Source, Case.Dest, Expected));
                EXPECT_EQ(Composed, Expected);
            }
}

TEST(VideoComposeTest, YuyvComesOutInStudioRangeColours)
{
    struct TCase {
        const char* name;
        std::array<std::uint8_t, 3> Yuv;
        QRgb Rgb;
    };
    // Studio-range BT.601 colours, as cameras send them.
    const TCase Cases[] = {
        {"black", {16, 128, 128}, qRgb(0, 0, 0)},
        {"white", {235, 128, 128}, qRgb(255, 255, 255)},
        {"red", {82, 90, 240}, qRgb(255, 0, 0)},
        {"green", {145, 54, 34}, qRgb(0, 255, 0)},
        {"blue", {41, 240, 110}, qRgb(0, 0, 255)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        // 4 x 2 of one colour.
        std::vector<std::uint8_t> Yuyv;
        for (int I = 0; I < 4; ++I)
            Yuyv.insert(Yuyv.end(), {Case.Yuv[0], Case.Yuv[1], Case.Yuv[0], Case.Yuv[2]});
        const TCaptureFrame Frame = PackedFrame(cpfYUYV, Yuyv.data(), Yuyv.size(), 4, 2, 8);
        QImage Picture(4, 2, QImage::Format_RGB32);
        // A fill that no colour here produces, so an unwritten pixel fails.
        Picture.fill(0x5A5A5A5A);
        ASSERT_TRUE(ComposeFrame(Frame, RotateNoneFlipNone, {0, 0, 4, 2}, {0, 0, 4, 2}, Picture));
        for (int P = 0; P < 8; ++P) {
            const QRgb Pixel = Picture.pixel(P % 4, P / 4);
            EXPECT_NEAR(qRed(Pixel), qRed(Case.Rgb), 2) << "pixel " << P;
            EXPECT_NEAR(qGreen(Pixel), qGreen(Case.Rgb), 2) << "pixel " << P;
            EXPECT_NEAR(qBlue(Pixel), qBlue(Case.Rgb), 2) << "pixel " << P;
        }
    }
}

TEST(VideoComposeTest, YuyvFollowsTheRowsOfFrameAndPicture)
{
    struct TCase {
        const char* name;
        int Width, Height, SourceStride, TargetStride;
    };
    const TCase Cases[] = {
        {"packed", 4, 2, 8, 16},
        // Frame rows padded to 16 bytes, picture rows of 24 bytes padded to 28.
        {"padded rows", 6, 3, 16, 28},
        // The last pixel pair is half shown.
        {"odd width, packed", 5, 3, 12, 20},
        {"odd width, padded rows", 5, 2, 16, 24},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        // The 0xEE bytes fill each frame row's padding, so reading them would bring a wrong
        // colour.
        std::vector<std::uint8_t> Yuyv(std::size_t(Case.SourceStride * Case.Height), 0xEE);
        for (int Y = 0; Y < Case.Height; ++Y)
            for (int X = 0; X < Case.Width; X += 2) {
                // The first row white, black, white ... by pairs; black rows below it.
                const std::uint8_t Luma = Y == 0 && X % 4 == 0 ? 235 : 16;
                std::uint8_t* Q = &Yuyv[std::size_t(Y * Case.SourceStride + X * 2)];
                Q[0] = Luma, Q[1] = 128, Q[2] = Luma, Q[3] = 128;
            }
        const TCaptureFrame Frame =
            PackedFrame(cpfYUYV, Yuyv.data(), Yuyv.size(), Case.Width, Case.Height, Case.SourceStride);
        // The picture over memory of our own, so that its row padding and what follows it can be watched.
        constexpr int Guard = 32;
        // The picture rows hold Width * 4 bytes, so with a width of 6 and a stride of 28, bytes 24
        // to 27 of each row are padding.
        std::vector<std::uint8_t> Memory(std::size_t(Case.TargetStride * Case.Height + Guard), 0x5A);
        QImage Picture(Memory.data(), Case.Width, Case.Height, Case.TargetStride, QImage::Format_RGB32);
        ASSERT_TRUE(ComposeFrame(Frame, RotateNoneFlipNone, {0, 0, Case.Width, Case.Height},
                                 {0, 0, Case.Width, Case.Height}, Picture));
        for (int Y = 0; Y < Case.Height; ++Y) {
            for (int X = 0; X < Case.Width; ++X)
                EXPECT_EQ(Picture.pixel(X, Y), Y == 0 && X % 4 < 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0))
                    << X << "," << Y;
            // Padding bytes past each row's last pixel must keep their 0x5A.
            for (int I = Case.Width * 4; I < Case.TargetStride; ++I)
                EXPECT_EQ(Memory[std::size_t(Y * Case.TargetStride + I)], 0x5A)
                    << "row " << Y << " padding " << I;
        }
        // Guard bytes after the last row catch writes past the picture's end.
        for (int I = 0; I < Guard; ++I)
            EXPECT_EQ(Memory[std::size_t(Case.TargetStride * Case.Height + I)], 0x5A)
                << "after the picture, byte " << I;
    }
}

TEST(VideoComposeTest, RefusesMissingPictures)
{
    const std::uint8_t Source[8] = {};
    const auto Frame = [&](const std::uint8_t* APlane, int AWidth, int AHeight) {
        // A stride of 4 bytes fits two YUYV pixels per row of the 8-byte plane.
        return PackedFrame(cpfYUYV, APlane, sizeof(Source), AWidth, AHeight, 4);
    };
    QImage Picture(2, 1, QImage::Format_RGB32), None;
    // In turn: a null plane, a null picture, a zero width and a zero height must each make
    // ComposeFrame fail.
    EXPECT_FALSE(ComposeFrame(Frame(nullptr, 2, 1), RotateNoneFlipNone, {0, 0, 2, 1}, {0, 0, 2, 1}, Picture));
    EXPECT_FALSE(ComposeFrame(Frame(Source, 2, 1), RotateNoneFlipNone, {0, 0, 2, 1}, {0, 0, 2, 1}, None));
    EXPECT_FALSE(ComposeFrame(Frame(Source, 0, 1), RotateNoneFlipNone, {0, 0, 2, 1}, {0, 0, 2, 1}, Picture));
    EXPECT_FALSE(ComposeFrame(Frame(Source, 2, 0), RotateNoneFlipNone, {0, 0, 2, 1}, {0, 0, 2, 1}, Picture));
}
