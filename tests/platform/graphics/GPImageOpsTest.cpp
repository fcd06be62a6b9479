#include "GPImageOps.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(GPImageOpsTest, RotateFlipTurnsClockwiseThenMirrors)
{
    // 3 x 2 with one value per pixel, in a 24-bit format whose rows are padded.
    QImage Picture(3, 2, QImage::Format_BGR888);
    for (int I = 0; I < 6; ++I)
        Picture.setPixel(I % 3, I / 3, qRgb(I * 40, 0, 0));
    struct TCase {
        const char* name;
        TGPRotateFlipType Type;
        // The values, row by row, of the turned picture.
        std::vector<std::vector<int>> Rows;
    };
    const TCase Cases[] = {
        {"none", RotateNoneFlipNone, {{0, 1, 2}, {3, 4, 5}}},
        {"90", Rotate90FlipNone, {{3, 0}, {4, 1}, {5, 2}}},
        {"180", Rotate180FlipNone, {{5, 4, 3}, {2, 1, 0}}},
        {"270", Rotate270FlipNone, {{2, 5}, {1, 4}, {0, 3}}},
        {"flip x", RotateNoneFlipX, {{2, 1, 0}, {5, 4, 3}}},
        {"90 flip x", Rotate90FlipX, {{0, 3}, {1, 4}, {2, 5}}},
        {"180 flip x (flip y)", Rotate180FlipX, {{3, 4, 5}, {0, 1, 2}}},
        {"270 flip x (90 flip y)", Rotate270FlipX, {{5, 2}, {4, 1}, {3, 0}}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        // A fresh copy, so every case starts from the same picture.
        QImage Turned = Picture;
        GPRotateFlip(Turned, Case.Type);
        EXPECT_EQ(Turned.format(), QImage::Format_BGR888);
        // Asserted, so the indexing into Rows below stays within bounds. Turned 90 clockwise, the
        // top row is the left column read upwards: 3, then 0.
        ASSERT_EQ(Turned.height(), int(Case.Rows.size()));
        ASSERT_EQ(Turned.width(), int(Case.Rows[0].size()));
        for (int Y = 0; Y < Turned.height(); ++Y)
            for (int X = 0; X < Turned.width(); ++X)
                EXPECT_EQ(qRed(Turned.pixel(X, Y)), Case.Rows[size_t(Y)][size_t(X)] * 40) << X << "," << Y;
    }
}
