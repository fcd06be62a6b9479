/*
 * Checks that TVelorafnBoard::ApplyCanvasInfo copies a canvas info's background colour and eraser
 * radius onto a controller, together with the colour and width of the pen its style names. It also
 * switches a pen tool to that pen, while the select and eraser tools are kept.
 */
#include "VeloraInfos.h"
#include "VelorafnBoard.h"
#include "WBController.h"

#include <gtest/gtest.h>

namespace {

TEST(TVelorafnBoardTest, ApplyCanvasInfo)
{
    struct TCase {
        const char* name;
        TWBCanvasInfo::TWBPenStyle Style;
        TWBTool Before;
        TWBTool After;
        TGPColor Color;
        int Width;
    };
    // Even where the select or eraser tool is kept, the pen colour and width still follow the
    // style.
    const TCase Cases[] = {
        {"select tool stays", TWBCanvasInfo::wpsNormalPen, wtSelect, wtSelect, 0xFF000001, 11},
        {"brush becomes the highlighter", TWBCanvasInfo::wpsAlphaPen, wtPaiPen, wtAlphaPen, 0xFF000002, 12},
        {"highlighter becomes the brush", TWBCanvasInfo::wpsPaiPen, wtAlphaPen, wtPaiPen, 0xFF000003, 13},
        {"brush becomes the normal pen", TWBCanvasInfo::wpsNormalPen, wtPaiPen, wtNormalPen, 0xFF000001, 11},
        {"eraser stays", TWBCanvasInfo::wpsAlphaPen, wtEraser, wtEraser, 0xFF000002, 12},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TWBCanvasInfo Info;
        // The three pens get distinct settings, so each case shows which pen was read: colour
        // ending in 1 with width 11, 2 with 12, 3 with 13.
        Info.SetNormalPenColor(0xFF000001);
        Info.SetNormalPenWidth(11);
        Info.SetAlphaPenColor(0xFF000002);
        Info.SetAlphaPenWidth(12);
        Info.SetPaiPenColor(0xFF000003);
        Info.SetPaiPenWidth(13);
        Info.SetPenStyle(Case.Style);
        Info.SetPageColor(0xFF102030);
        Info.SetEraserRadius(17);
        TWBController Controller;
        Controller.SetTool(Case.Before);
        TVelorafnBoard::ApplyCanvasInfo(&Controller, &Info);
        EXPECT_EQ(Controller.GetTool(), Case.After);
        EXPECT_EQ(Controller.GetPenColor(), Case.Color);
        EXPECT_EQ(Controller.GetPenWidth(), Case.Width);
        EXPECT_EQ(Controller.GetBgColor(), 0xFF102030u);
        EXPECT_EQ(Controller.GetEraserRadius(), 17);
    }
}

TEST(TVelorafnBoardTest, DefaultSettingsGiveTheWhiteBrush)
{
    const TWBCanvasInfo Info;
    TWBController Controller;
    // Left at its defaults, the info switches even a normal-pen controller to wtPaiPen, white and
    // 3 wide.
    Controller.SetTool(wtNormalPen);
    TVelorafnBoard::ApplyCanvasInfo(&Controller, &Info);
    EXPECT_EQ(Controller.GetTool(), wtPaiPen);
    EXPECT_EQ(Controller.GetPenColor(), 0xFFFFFFFFu);
    EXPECT_EQ(Controller.GetPenWidth(), 3);
    EXPECT_EQ(Controller.GetBgColor(), 0xFF004040u);
    EXPECT_EQ(Controller.GetEraserRadius(), 50);
}

} // namespace
