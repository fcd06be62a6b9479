/*
 * Checks that StockObjects returns one shared set whose pens, brushes and centring string format
 * are each made once and keep fixed colours, widths and alignments.
 */
#include "QVGDIPStock.h"

#include <gtest/gtest.h>

TEST(StockObjectsTest, MadeOnceAndShared)
{
    TStockObjects& Stock = StockObjects();
    EXPECT_EQ(&StockObjects(), &Stock);
    // Repeated calls must return the same object, not a new one.
    EXPECT_EQ(Stock.BlackPen(), Stock.BlackPen());
    EXPECT_EQ(Stock.WhitePen(), Stock.WhitePen());
    EXPECT_EQ(Stock.BlackBrush(), Stock.BlackBrush());

    struct TCase {
        TGPPen* Pen;
        TGPColor Color;
    };
    for (const TCase& C : {TCase{Stock.BlackPen(), aclBlack}, TCase{Stock.WhitePen(), aclWhite}}) {
        EXPECT_EQ(C.Pen->GetColor(), C.Color);
        EXPECT_EQ(C.Pen->GetWidth(), 1.0f);
    }
    EXPECT_EQ(Stock.BlackBrush()->GetColor(), 0xFF000000u);
    EXPECT_EQ(Stock.GrayBrush()->GetColor(), 0xFF808080u);
    EXPECT_EQ(Stock.CenterFormat()->GetAlignment(), StringAlignmentCenter);
    EXPECT_EQ(Stock.CenterFormat()->GetLineAlignment(), StringAlignmentCenter);
    // The centring format sets no format flags beyond its two alignments.
    EXPECT_EQ(Stock.CenterFormat()->GetFormatFlags(), 0);
}
