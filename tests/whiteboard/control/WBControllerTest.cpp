/*
 * Checks the whiteboard controller outside the select tool: its defaults, what each tool leaves
 * after a click and after a drag, and the order of requests sent to the host. It also covers tool,
 * pen and page changes during a stroke, panning with the hand tool, cursors, arrow-key nudges and
 * replacing the document. Tests drive the controller through MouseDown, MouseMove, MouseUp,
 * KeyDown and the fixture's Click and Drag. They then read the page's metas, its undo manager and
 * the host's recorded events. Table tests build a TControllerFixture per case, so each case starts
 * from a new controller and document.
 */
#include "WBController.h"

#include "ControllerFixtures.h"
#include "TestSupport.h"

#include <QCursor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Registered at static initialisation, before any test runs; gtest takes ownership of the
// environment.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// Adds a temporary directory for picture files to the shared controller fixture; QTemporaryDir
// removes it and its contents when the fixture is destroyed.
class TWBControllerTest : public ::testing::Test, public TControllerFixture {
protected:
    // A picture file for the picture tool.
    QString PictureFile(QSize ASize = QSize(20, 10))
    {
        // Each call writes under the same name, so a later call overwrites the file. The image
        // width, 20 by default, is what the picture case reads back from the graphic.
        QImage Image(ASize, QImage::Format_ARGB32);
        Image.fill(0xFF0000FF);
        const QString File = FDir.filePath(QStringLiteral("picture.png"));
        Image.save(File);
        return File;
    }

    QTemporaryDir FDir;
};

TEST_F(TWBControllerTest, StartsWithOnePageAndTheDefaults)
{
    EXPECT_EQ(Controller.GetWBFile()->GetPages()->Count(), 1);
    EXPECT_EQ(Controller.GetBgColor(), 0xFF004040u);
    EXPECT_EQ(Controller.GetPenColor(), 0xFFFFFFFFu);
    EXPECT_EQ(Controller.GetPenWidth(), 2);
    EXPECT_EQ(Controller.GetTool(), wtSelect);
    EXPECT_EQ(Controller.GetEraserRadius(), 0);
    EXPECT_EQ(Controller.GetPageIndex(), 0);
    EXPECT_TRUE(Controller.GetPicBitmap()->IsEmpty());
    EXPECT_EQ(Controller.GetDrawingMeta(), nullptr);
}

// What a press and release at one point leave on the page, per tool.
TEST_F(TWBControllerTest, ClickWithoutMovement)
{
    struct TCase {
        const char* name;
        TWBTool Tool;
        int Added;
    };
    // Free-hand pens, polyline, eraser, picture, select and hand leave nothing after a click. The
    // line and shape tools each add an object with two equal points and one undo record.
    const TCase Cases[] = {
        {"normal pen", wtNormalPen, 0},
        {"highlighter", wtAlphaPen, 0},
        {"brush", wtPaiPen, 0},
        {"line", wtBeeline, 1},
        {"dashed line", wtDashBeeline, 1},
        {"arrow", wtArrowLine, 1},
        {"length arrow", wtLengthArrowLine, 1},
        {"polyline", wtPolyline, 0},
        {"rectangle", wtRectangle, 1},
        {"ellipse", wtEllipse, 1},
        {"eraser", wtEraser, 0},
        {"picture", wtGraphic, 0},
        {"select", wtSelect, 0},
        {"hand", wtHand, 0},
    };
    // The file is made once in the outer fixture's directory, which lasts for the whole loop, and
    // each case's fixture gets its path.
    Controller.SetPicFile(PictureFile());
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TControllerFixture F;
        F.Controller.SetPicFile(Controller.GetPicFile());
        F.Controller.SetEraserRadius(10);
        F.Controller.SetTool(Case.Tool);
        F.Click({30, 40});
        ASSERT_EQ(F.Metas()->Count(), Case.Added);
        EXPECT_EQ(F.Page()->ReUndoMgr()->Count(), Case.Added);
        if (Case.Added) {
            const TQVPointFList* Points = F.Metas()->GetItem(0)->GetPoints();
            ASSERT_EQ(Points->Count(), 2);
            // The page offset is zero here, so both points equal the click point.
            EXPECT_EQ(*Points->First(), (TGPPointF{30, 40}));
            EXPECT_EQ(*Points->Last(), (TGPPointF{30, 40}));
        }
        EXPECT_EQ(F.Controller.GetDrawingMeta(), nullptr);
        EXPECT_FALSE(F.Controller.GetLeftDown());
    }
}

// A drag from (10, 20) over (30, 25) to (60, 70) on a page offset by (5, -5), per tool.
TEST_F(TWBControllerTest, CommitTable)
{
    struct TCase {
        const char* name;
        TWBTool Tool;
        bool PageHasStroke;
        bool WithPicture;
        const char* ClassName; // null: nothing committed
        std::vector<TGPPointF> Points;
    };
    // Each stored point is the pointer less the page offset (5, -5): (10, 20) gives (5, 25), (30,
    // 25) gives (25, 30) and (60, 70) gives (55, 75). Free-hand tools keep every point, while
    // shape and picture tools keep only the first and last.
    const std::vector<TGPPointF> Path = {{5, 25}, {25, 30}, {55, 75}};
    const std::vector<TGPPointF> Ends = {{5, 25}, {55, 75}};
    const TCase Cases[] = {
        {"normal pen", wtNormalPen, false, false, "TNormalPenMeta", Path},
        {"highlighter", wtAlphaPen, false, false, "TAlphaPenMeta", Path},
        {"brush", wtPaiPen, false, false, "TPaiPenMeta", Path},
        {"polyline", wtPolyline, false, false, "TPolylineMeta", Path},
        {"line", wtBeeline, false, false, "TBeelineMeta", Ends},
        {"dashed line", wtDashBeeline, false, false, "TDashBeelineMeta", Ends},
        {"arrow", wtArrowLine, false, false, "TArrowLineMeta", Ends},
        {"length arrow", wtLengthArrowLine, false, false, "TLengthArrowLineMeta", Ends},
        {"rectangle", wtRectangle, false, false, "TRectangeLineMeta", Ends},
        {"ellipse", wtEllipse, false, false, "TEllipseLineMeta", Ends},
        {"eraser on an empty page", wtEraser, false, false, nullptr, {}},
        {"eraser over a stroke", wtEraser, true, false, "TEraserMeta", Path},
        {"picture", wtGraphic, false, true, "TGraphicMeta", Ends},
        {"picture tool without a picture", wtGraphic, false, false, nullptr, {}},
        {"select", wtSelect, false, false, nullptr, {}},
        {"hand", wtHand, false, false, nullptr, {}},
    };
    const QString Picture = PictureFile();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TControllerFixture F;
        F.Page()->SetOffsetX(5);
        F.Page()->SetOffsetY(-5);
        // The eraser's stroke width comes out at twice this radius, 12, as checked below.
        F.Controller.SetEraserRadius(6);
        F.Controller.SetPenColor(0xFF123456);
        F.Controller.SetPenWidth(5);
        // Only the eraser case puts a stroke under the drag; on an empty page the eraser commits
        // nothing.
        if (Case.PageHasStroke)
            AddStroke(F.Page(), {{0, 0}, {50, 50}});
        if (Case.WithPicture)
            F.Controller.SetPicFile(Picture);
        F.Controller.SetTool(Case.Tool);
        const int Before = F.Metas()->Count();
        F.Drag({{10, 20}, {30, 25}, {60, 70}});
        // The hand pans by the drag's delta (50, 50): 5 + 50 = 55 and -5 + 50 = 45.
        if (Case.Tool == wtHand) {
            EXPECT_EQ(F.Page()->GetOffsetX(), 55);
            EXPECT_EQ(F.Page()->GetOffsetY(), 45);
        }
        if (!Case.ClassName) {
            EXPECT_EQ(F.Metas()->Count(), Before);
            EXPECT_EQ(F.Page()->ReUndoMgr()->Count(), 0);
            continue;
        }
        ASSERT_EQ(F.Metas()->Count(), Before + 1);
        TWBMeta* Meta = F.Metas()->GetItem(Before);
        EXPECT_STREQ(Meta->MetaObject()->className(), Case.ClassName);
        EXPECT_EQ(Meta->GetPoints()->ToGPPoints(), Case.Points);
        // The eraser stroke takes the background colour 0xFF004040 and width 2 x 6 instead of the
        // pen's. The only non-pen object here is the picture, whose graphic is the 20-pixel-wide
        // image.
        if (auto* Pen = dynamic_cast<TBasePenMeta*>(Meta)) {
            const bool Eraser = Case.Tool == wtEraser;
            EXPECT_EQ(Pen->GetPen()->GetColor(), Eraser ? 0xFF004040u : 0xFF123456u);
            EXPECT_EQ(Pen->GetPen()->GetWidth(), Eraser ? 12.0f : 5.0f);
        } else {
            EXPECT_EQ(static_cast<TGraphicMeta*>(Meta)->GetGraphic()->GetWidth(), 20);
        }
        // One record, holding the very object on the page.
        ASSERT_EQ(F.Page()->ReUndoMgr()->Count(), 1);
        auto* Record = dynamic_cast<TAddMetaReUndo*>(F.Page()->ReUndoMgr()->GetItem(0));
        ASSERT_NE(Record, nullptr);
        ASSERT_EQ(Record->Metas()->Count(), 1);
        EXPECT_EQ(Record->Metas()->GetItem(0), Meta);
        EXPECT_EQ(F.Controller.GetDrawingMeta(), nullptr);
    }
}

TEST_F(TWBControllerTest, CommittedStrokeFiresContentThenInvalidateTwice)
{
    Controller.SetTool(wtNormalPen);
    Host.Events.clear();
    Drag({{10, 10}, {20, 20}});
    // The commit sends "content 0" and then "invalidate", followed by the release's own
    // invalidate.
    EXPECT_EQ(Host.Requests(), (std::vector<std::string>{"content 0", "invalidate", "invalidate"}));
    Host.Events.clear();
    // Discarded: only the release's own invalidate.
    Click({10, 10});
    EXPECT_EQ(Host.Requests(), (std::vector<std::string>{"invalidate"}));
}

TEST_F(TWBControllerTest, SetToolClearsEverySelectionOnlyWhenItChanges)
{
    Controller.AddPage();
    TGraphicMeta* First = AddPicture(Controller.GetWBFile()->GetPage(0), {0, 0, 10, 10});
    TGraphicMeta* Second = AddPicture(Controller.GetWBFile()->GetPage(1), {0, 0, 10, 10});
    Controller.GetWBFile()->GetPage(0)->Selection()->Add(First);
    Controller.GetWBFile()->GetPage(1)->Selection()->Add(Second);
    Host.Events.clear();
    // The select tool is already active, so this call changes nothing and sends no request.
    Controller.SetTool(wtSelect);
    EXPECT_EQ(Controller.GetWBFile()->GetPage(0)->Selection()->Count(), 1);
    EXPECT_EQ(Controller.GetWBFile()->GetPage(1)->Selection()->Count(), 1);
    EXPECT_TRUE(Host.Requests().empty());
    // A real change clears the selection of every page, not only the current one, and sends one
    // invalidate.
    Controller.SetTool(wtEraser);
    EXPECT_EQ(Controller.GetWBFile()->GetPage(0)->Selection()->Count(), 0);
    EXPECT_EQ(Controller.GetWBFile()->GetPage(1)->Selection()->Count(), 0);
    EXPECT_EQ(Host.Requests(), (std::vector<std::string>{"invalidate"}));
}

TEST_F(TWBControllerTest, ToolChangeDuringADragCancelsIt)
{
    Controller.SetTool(wtPaiPen);
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    Controller.MouseMove(Qt::NoModifier, 20, 20);
    Controller.SetTool(wtBeeline);
    // The line's steps would otherwise meet the brush stroke.
    Controller.MouseMove(Qt::NoModifier, 30, 30);
    // The release after the change commits neither the brush stroke nor a line.
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 30, 30);
    EXPECT_EQ(Metas()->Count(), 0);
    EXPECT_EQ(Controller.GetDrawingMeta(), nullptr);
    // The next drag draws with the new tool.
    Drag({{0, 0}, {40, 0}});
    ASSERT_EQ(Metas()->Count(), 1);
    EXPECT_STREQ(Metas()->GetItem(0)->MetaObject()->className(), "TBeelineMeta");
}

TEST_F(TWBControllerTest, RightReleaseReturnsToTheSelectTool)
{
    struct TCase {
        const char* name;
        TWBTool Tool;
        bool Changes;
    };
    // A right press and release returns any tool to select and hides the eraser. Only an actual
    // change invalidates and resets the cursor; staying on select sends nothing at all.
    const TCase Cases[] = {{"select", wtSelect, false},
                           {"pen", wtNormalPen, true},
                           {"eraser", wtEraser, true},
                           {"picture", wtGraphic, true},
                           {"hand", wtHand, true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TControllerFixture F;
        F.Controller.SetEraserRadius(10);
        F.Controller.SetTool(Case.Tool);
        // The hover's events are cleared so only those of the right button are counted.
        F.Controller.MouseMove(Qt::NoModifier, 50, 50);
        F.Host.Events.clear();
        F.Controller.MouseDown(Qt::RightButton, Qt::NoModifier, 50, 50);
        EXPECT_TRUE(F.Controller.GetRightDown());
        F.Controller.MouseUp(Qt::RightButton, Qt::NoModifier, 50, 50);
        EXPECT_FALSE(F.Controller.GetRightDown());
        EXPECT_EQ(F.Controller.GetTool(), wtSelect);
        EXPECT_FALSE(F.Controller.GetEraserVisible());
        if (Case.Changes) {
            EXPECT_EQ(F.Host.Requests(), (std::vector<std::string>{"invalidate"}));
            EXPECT_EQ(F.Host.Cursor, crDefault);
        } else {
            EXPECT_TRUE(F.Host.Events.empty());
        }
    }
}

TEST_F(TWBControllerTest, RightReleaseDuringAStrokeDropsIt)
{
    Controller.SetTool(wtNormalPen);
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    Controller.MouseMove(Qt::NoModifier, 20, 20);
    // The right click mid-stroke switches to select and drops the stroke, so the later move and
    // left release add nothing.
    Controller.MouseDown(Qt::RightButton, Qt::NoModifier, 20, 20);
    Controller.MouseUp(Qt::RightButton, Qt::NoModifier, 20, 20);
    Controller.MouseMove(Qt::NoModifier, 30, 30);
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 30, 30);
    EXPECT_EQ(Metas()->Count(), 0);
    EXPECT_EQ(Controller.GetTool(), wtSelect);
}

// Colour and width set during a stroke reach a free-hand stroke, not a shape.
TEST_F(TWBControllerTest, PenChangedMidStroke)
{
    struct TCase {
        const char* name;
        TWBTool Tool;
        bool Follows;
    };
    // Free-hand tools take the colour and width set between press and release. Line, rectangle and
    // ellipse keep the pen they started with, the default 0xFFFFFFFF and width 2.
    const TCase Cases[] = {{"normal pen", wtNormalPen, true}, {"highlighter", wtAlphaPen, true},
                           {"brush", wtPaiPen, true},         {"polyline", wtPolyline, true},
                           {"line", wtBeeline, false},        {"rectangle", wtRectangle, false},
                           {"ellipse", wtEllipse, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TControllerFixture F;
        F.Controller.SetTool(Case.Tool);
        F.Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
        F.Controller.MouseMove(Qt::NoModifier, 20, 20);
        F.Controller.SetPenColor(0xFF00FF00);
        F.Controller.SetPenWidth(9);
        F.Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 30, 30);
        ASSERT_EQ(F.Metas()->Count(), 1);
        // Every tool in the table makes a pen-based object, so the cast holds.
        const TQVPen* Pen = static_cast<TBasePenMeta*>(F.Metas()->GetItem(0))->GetPen();
        EXPECT_EQ(Pen->GetColor(), Case.Follows ? 0xFF00FF00u : 0xFFFFFFFFu);
        EXPECT_EQ(Pen->GetWidth(), Case.Follows ? 9.0f : 2.0f);
        // The next object takes the new pen in any case.
        F.Drag({{10, 10}, {50, 50}});
        ASSERT_EQ(F.Metas()->Count(), 2);
        EXPECT_EQ(static_cast<TBasePenMeta*>(F.Metas()->GetItem(1))->GetPen()->GetColor(), 0xFF00FF00u);
    }
}

TEST_F(TWBControllerTest, HandMovesThePageByWholePixels)
{
    // The offset is the starting offset plus the pointer's travel since the press. (107, 95) is
    // (7, -5) from (100, 100), giving (7.5, -7.25), and (90, 130) is (-10, 30), giving (-9.5,
    // 27.75); the fractional parts stay.
    Page()->SetOffsetX(0.5f);
    Page()->SetOffsetY(-2.25f);
    Controller.SetTool(wtHand);
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 100, 100);
    Controller.MouseMove(Qt::NoModifier, 107, 95);
    EXPECT_EQ(Page()->GetOffsetX(), 7.5f);
    EXPECT_EQ(Page()->GetOffsetY(), -7.25f);
    Controller.MouseMove(Qt::NoModifier, 90, 130);
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 90, 130);
    EXPECT_EQ(Page()->GetOffsetX(), -9.5f);
    EXPECT_EQ(Page()->GetOffsetY(), 27.75f);
    EXPECT_EQ(Host.Cursor, crHandPoint);
    // Without a button the page stays.
    Controller.MouseMove(Qt::NoModifier, 0, 0);
    EXPECT_EQ(Page()->GetOffsetX(), -9.5f);
}

TEST_F(TWBControllerTest, CursorPerTool)
{
    struct TCase {
        const char* name;
        TWBTool Tool;
        TCursor Cursor;
    };
    const TCase Cases[] = {{"select over nothing", wtSelect, crDefault}, {"pen", wtNormalPen, crWBNormalPen},
                           {"ellipse", wtEllipse, crWBNormalPen},        {"eraser", wtEraser, crWBErasePen},
                           {"picture", wtGraphic, crWBRectangle},        {"hand", wtHand, crHandPoint}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        Controller.SetTool(Case.Tool);
        // A value none of the cases expects, so each check sees a cursor that the move itself set.
        Host.Cursor = 99;
        Controller.MouseMove(Qt::NoModifier, 5, 5);
        EXPECT_EQ(Host.Cursor, Case.Cursor);
    }
}

TEST_F(TWBControllerTest, PageIndexFiresOnlyOnChangeAndStaysOnThePages)
{
    Controller.AddPage();
    // Adding a page reports content but leaves the index at 0.
    EXPECT_EQ(Host.Requests(), (std::vector<std::string>{"content 0"}));
    EXPECT_EQ(Controller.GetPageIndex(), 0);
    Host.Events.clear();
    Controller.SetPageIndex(0);
    EXPECT_TRUE(Host.Events.empty());
    Controller.SetPageIndex(1);
    // A change invalidates before it reports the new index.
    EXPECT_EQ(Host.Events, (std::vector<std::string>{"invalidate", "index"}));
    // Out-of-range indices clamp: 7 to the last page, 1, and -3 to 0.
    Controller.SetPageIndex(7);
    EXPECT_EQ(Controller.GetPageIndex(), 1);
    Controller.SetPageIndex(-3);
    EXPECT_EQ(Controller.GetPageIndex(), 0);
}

TEST_F(TWBControllerTest, ArrowsNudgeTheMouseCursorOnlyWhileAButtonIsDown)
{
    // Start is read back after setPos, so the checks are relative to where the cursor actually is.
    QCursor::setPos(200, 200);
    const QPoint Start = QCursor::pos();
    Controller.KeyDown(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(QCursor::pos(), Start);
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    Controller.KeyDown(Qt::Key_Right, Qt::NoModifier);
    Controller.KeyDown(Qt::Key_Down, Qt::NoModifier);
    Controller.KeyDown(Qt::Key_Down, Qt::NoModifier);
    // Each arrow moves the cursor one pixel: right once and down twice give (1, 2).
    EXPECT_EQ(QCursor::pos(), Start + QPoint(1, 2));
    Controller.KeyDown(Qt::Key_Left, Qt::NoModifier);
    Controller.KeyDown(Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(QCursor::pos(), Start + QPoint(0, 1));
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 10, 10);
    Controller.MouseDown(Qt::RightButton, Qt::NoModifier, 10, 10);
    Controller.KeyDown(Qt::Key_Left, Qt::NoModifier);
    // A held right button counts as well: left from (0, 1) gives (-1, 1).
    EXPECT_EQ(QCursor::pos(), Start + QPoint(-1, 1));
    Controller.MouseUp(Qt::RightButton, Qt::NoModifier, 10, 10);
}

TEST_F(TWBControllerTest, PressTakesTheScreenOffsetOfTheHost)
{
    Host.Offset = {300, 400};
    // A middle press records the host's offset but sets neither button flag.
    Controller.MouseDown(Qt::MiddleButton, Qt::NoModifier, 10, 10);
    EXPECT_EQ(Controller.GetScreenOffset(), QPoint(300, 400));
    EXPECT_FALSE(Controller.GetLeftDown());
    EXPECT_FALSE(Controller.GetRightDown());
}

// Nothing may point into a document that is gone: a hover, a drag and a stroke in progress all refer to it.
TEST_F(TWBControllerTest, SetWBFileDropsEveryReferenceIntoTheOldDocument)
{
    // The hover hits the picture and the press starts a move with a pending record, so the old
    // document is referenced three ways before the swap.
    TGraphicMeta* Picture = AddPicture(Page(), {50, 50, 100, 100});
    Controller.MouseMove(Qt::NoModifier, 100, 100);
    ASSERT_EQ(Controller.GetHitMeta(), Picture);
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 100, 100);
    ASSERT_EQ(Controller.GetDragMode(), wdmMove);
    ASSERT_NE(Controller.GetPendingReUndo(), nullptr);

    Controller.SetWBFile(std::make_unique<TWBFile>());
    EXPECT_EQ(Controller.GetHitMeta(), nullptr);
    EXPECT_EQ(Controller.GetDragMode(), wdmNone);
    EXPECT_EQ(Controller.GetPendingReUndo(), nullptr);
    EXPECT_EQ(Controller.GetHoverCode(), whNone);
    // A document without pages still gets its page 0.
    EXPECT_EQ(Controller.GetWBFile()->GetPages()->Count(), 1);
    // This release and the next click act on the new, empty page and record nothing.
    Controller.MouseMove(Qt::NoModifier, 110, 110);
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 110, 110);
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 100, 100);
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 100, 100);
    EXPECT_EQ(Page()->ReUndoMgr()->Count(), 0);

    Controller.SetTool(wtNormalPen);
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    // Replacing the document mid-stroke drops the stroke; the move and release that follow add
    // nothing to the new page.
    Controller.SetWBFile(std::make_unique<TWBFile>());
    EXPECT_EQ(Controller.GetDrawingMeta(), nullptr);
    Controller.MouseMove(Qt::NoModifier, 20, 20);
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 20, 20);
    EXPECT_EQ(Metas()->Count(), 0);
}

TEST_F(TWBControllerTest, SetWBFileKeepsThePageIndexWithinTheNewPages)
{
    Controller.AddPage();
    // Index 1 is past the new document's single page, so it drops to 0.
    Controller.SetPageIndex(1);
    Controller.SetWBFile(std::make_unique<TWBFile>());
    EXPECT_EQ(Controller.GetPageIndex(), 0);
}

} // namespace
