#include "GPLineCap.h"

#include "GPGraphics.h"
#include "GPStatus.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

constexpr TGPColor Red = 0xFFFF0000u;
constexpr QRgb White = 0xFFFFFFFFu;

} // namespace

TEST(GPLineCapTest, StrokeCapsEndTheOpenFiguresOfTheStrokePath)
{
    // A V behind the end of the line: its arms end 3 pen widths back and 3 to each side.
    TGPPath V;
    const TGPPointF Arms[] = {{-3, -3}, {0, 0}, {3, -3}};
    V.AddLines(Arms, 3);
    for (const TGPLineCap StrokeCap : {LineCapFlat, LineCapRound, LineCapSquare}) {
        TGPCustomLineCap Cap(nullptr, &V);
        Cap.SetStrokeCaps(StrokeCap, StrokeCap);
        EXPECT_EQ(Cap.GetStrokeStartCap(), StrokeCap);
        TGPPen Pen(Red, 6);
        Pen.SetCustomEndCap(&Cap);
        QImage Image(120, 80, QImage::Format_ARGB32_Premultiplied);
        Image.fill(White);
        {
            TGPGraphics G(&Image);
            G.DrawLine(Pen, 20, 40, 100, 40);
        }
        // The arms end at (82, 22) and (82, 58); just beyond them along the arms only a cap paints.
        EXPECT_EQ(Image.pixel(80, 20) != White, StrokeCap != LineCapFlat) << int(StrokeCap);
        EXPECT_EQ(Image.pixel(80, 60) != White, StrokeCap != LineCapFlat) << int(StrokeCap);
        EXPECT_NE(Image.pixel(88, 28), White) << "the arm itself";
    }
    TGPCustomLineCap Cap;
    EXPECT_THROW(Cap.SetStrokeCaps(LineCapArrowAnchor, LineCapFlat), EGPLoadError);
    EXPECT_THROW(Cap.SetStrokeCap(LineCapCustom), EGPLoadError);
}
