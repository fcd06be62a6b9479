/*
 * Tests two screen helpers: font sizes scaled by the ratio of 96 to the screen's pixels per inch,
 * and dialog positions on a monitor rectangle.
 */
#include "QVFormfn.h"

#include <gtest/gtest.h>

namespace {

struct TFontCase {
    qreal PointSize;
    double PixelsPerInch;
    int Expected;
};

TEST(QVFormfnTest, FontSizeFollowsTheScreenDensity)
{
    const TFontCase Cases[] = {
        {9, 96, 9},   {9, 120, 7}, // 7.2
        {9, 144, 6},               // 9 x 2/3
        {5, 192, 2},  {7, 192, 4}, // halves to even
        {8.6, 96, 9},              // whole points first
        {1, 300, 1},               // never below 1
    };
    for (const TFontCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.PointSize << " pt at " << Case.PixelsPerInch << " ppi");
        // The second argument is the ratio, not the density: 120 ppi gives 0.8, so 9 pt becomes
        // 7.2, rounded to 7.
        EXPECT_EQ(TQVFormfn::ScaleFontSize(Case.PointSize, 96.0 / Case.PixelsPerInch), Case.Expected);
    }
}

struct TCenterCase {
    QRect Monitor;
    QSize Size;
    QPoint Expected;
};

TEST(QVFormfnTest, DialogsAreCentredAndOneThirdDown)
{
    const TCenterCase Cases[] = {
        {{0, 0, 1920, 1080}, {600, 450}, {660, 210}},
        {{1920, 0, 1280, 1024}, {401, 301}, {1920 + 439, 241}},
        {{0, 0, 100, 100}, {105, 104}, {-2, -1}}, // larger than the monitor: truncated towards zero
    };
    // Horizontal slack is halved and vertical slack divided by three, both in integers. In the
    // second case (1280 - 401) / 2 = 439 and (1024 - 301) / 3 = 241, each offset from the
    // monitor's corner.
    for (const TCenterCase& Case : Cases)
        EXPECT_EQ(TQVFormfn::CenterOnMonitor(Case.Monitor, Case.Size), Case.Expected);
}

} // namespace
