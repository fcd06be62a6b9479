#include "VideoCompose.h"
#include "FrameTestSupport.h"
#include "SyntheticDevice.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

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
    const TCaptureFrame YuyvFrame = TSyntheticDevice::PatternFrame(38, 23, 5, 128, Yuyv);
    // The YUYV frame's colours as the unturned path shows them at its own size.
    QImage YuyvPicture(38, 23, QImage::Format_RGB32);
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
                const QImage Turned = Frame.Upright.transformed(QTransform().rotate(90 * (Type & 3)))
                                          .mirrored(Type >= RotateNoneFlipX, false);
                const TGPRect Source =
                    Case.Source.Width > 0 ? Case.Source : TGPRect{0, 0, Turned.width(), Turned.height()};
                QImage Composed(Case.Target, QImage::Format_RGB32), Expected(Case.Target, QImage::Format_RGB32);
                ASSERT_TRUE(ComposeFrame(Frame.Frame, Type, Source, Case.Dest, Composed));
                ASSERT_TRUE(ComposeFrame(FrameOf(Turned), RotateNoneFlipNone, Source, Case.Dest, Expected));
                EXPECT_EQ(Composed, Expected);
            }
}

