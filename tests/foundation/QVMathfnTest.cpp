/*
 * Checks TQVMathfn's scaling helpers with tables of sizes and rectangles. The cases include zero
 * and negative extents, halves that round to even, and products too large for 32 bits. The PrintTo
 * overloads let gtest show QSize and TQVRect values in failure messages.
 */
#include "QVMathfn.h"

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const QSize& ASize, std::ostream* AOut)
{
    *AOut << "(" << ASize.width() << ", " << ASize.height() << ")";
}

void PrintTo(const TQVRect& ARect, std::ostream* AOut)
{
    *AOut << "(" << ARect.Left << ", " << ARect.Top << ", " << ARect.Right << ", " << ARect.Bottom << ")";
}

TEST(QVMathfnTest, ScaleToFit)
{
    // ScaleToFit keeps the aspect ratio and fills the bound on one side. For 400x300 into 200x200,
    // the width limits, so the height is 300*200/400 = 150. A zero side in either size gives 0x0.
    // For 2x1 into 7x7 the height 3.5 rounds to 4, and into 5x5 the height 2.5 rounds to 2.
    struct TCase {
        QSize Size, Bound, Expected;
    } Cases[] = {
        {{400, 300}, {200, 200}, {200, 150}},
        {{300, 400}, {200, 200}, {150, 200}},
        {{50, 50}, {100, 200}, {100, 100}},
        {{0, 10}, {200, 200}, {0, 0}},
        {{10, 0}, {200, 200}, {0, 0}},
        {{10, 10}, {200, 0}, {0, 0}},
        // Halves round to even.
        {{2, 1}, {5, 5}, {5, 2}},
        {{2, 1}, {7, 7}, {7, 4}},
        {{1, 2}, {5, 5}, {2, 5}},
        {{2, 1}, {-3, 2}, {-3, -2}},
        // 40000 x 60000 wraps in 32 bits and would pick the other side.
        {{40000, 30000}, {60000, 60000}, {60000, 45000}},
        {{2000000000, 1999999999}, {2000000000, 2000000000}, {2000000000, 1999999999}},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(TQVMathfn::ScaleToFit(Case.Size, Case.Bound), Case.Expected)
            << Case.Size.width() << "x" << Case.Size.height() << " into " << Case.Bound.width() << "x"
            << Case.Bound.height();
}

TEST(QVMathfnTest, FitRect)
{
    // Rectangles are Left, Top, Right, Bottom with Right and Bottom one past the edge. FitRect
    // scales Src into Dst and centres it. For example, 400x300 into the 200x200 square at (10,10)
    // becomes 200x150, and the 50 left over is split 25 above, so Top is 35.
    struct TCase {
        TQVRect Src, Dst, Expected;
    } Cases[] = {
        {{0, 0, 400, 300}, {10, 10, 210, 210}, {10, 35, 210, 185}},
        {{0, 0, 50, 50}, {0, 0, 100, 200}, {0, 50, 100, 150}},
        {{5, 5, 6, 6}, {0, 0, 101, 100}, {0, 0, 100, 100}},
        {{0, 0, 0, 10}, {0, 0, 100, 100}, {}},
        {{0, 0, 10, 10}, {20, 20, 100, 20}, {}},
        // A leftover of -3 halves to -1, not -2.
        {{0, 0, 4, -1}, {0, 0, 1, -1}, {-1, 0, 3, -1}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::PrintToString(Case.Src) + " into " + testing::PrintToString(Case.Dst));
        EXPECT_EQ(TQVMathfn::FitRect(Case.Src, Case.Dst), Case.Expected);
    }
}

TEST(QVMathfnTest, QRectConversionKeepsTheArea)
{
    // FromQRect and ToQRect convert between QRect's x, y, width and height and the edge form;
    // QRect::right() is inclusive, hence Right - 1.
    const TQVRect Fitted = TQVMathfn::FitRect({0, 0, 400, 300}, TQVRect::FromQRect(QRect(10, 10, 200, 200)));
    EXPECT_EQ(Fitted.ToQRect(), QRect(10, 35, 200, 150));
    EXPECT_EQ(Fitted.ToQRect().right(), Fitted.Right - 1);
}
