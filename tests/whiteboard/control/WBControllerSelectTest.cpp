/*
 * Drives the whiteboard controller's select tool through mouse and key calls and checks hit codes,
 * hover cursors, moves, resizes, rotations, deletion and undo records. Each test builds pictures
 * and strokes on the fixture's page and usually hovers with MouseMove before pressing, as a real
 * pointer would. It then presses, drags or clicks through the fixture's helpers and reads the
 * result back from the page, its selection and its undo manager. Table tests loop over their cases
 * under SCOPED_TRACE, and those that need a clean controller per case build their own
 * TControllerFixture.
 */
#include "ControllerFixtures.h"
#include "TestSupport.h"
#include "WBController.h"

#include <QCursor>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Runs at static initialisation, so the environment is registered before any test; gtest takes
// ownership of the object.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// Combines gtest's Test with TControllerFixture, which supplies the Controller, Host, Page(),
// Metas(), Click and Drag used below.
class TWBControllerSelectTest : public ::testing::Test, public TControllerFixture {
protected:
    // Selected by a click on its body.
    void Select(TWBMeta* AMeta)
    {
        // The centre is truncated to whole pixels, and the hover move comes before the click as it
        // would with a real pointer. ASSERT_EQ in a void helper returns only from Select, so the
        // calling test keeps running after a failure here.
        const TGPPointF C = AMeta->GetCenter();
        const QPoint P(int(C.X), int(C.Y));
        Controller.MouseMove(Qt::NoModifier, P.x(), P.y());
        Click(P);
        ASSERT_EQ(Page()->Selection()->Count(), 1);
        ASSERT_EQ(Page()->Selection()->GetItem(0), AMeta);
    }
    // These are the stored points, which a turn leaves unturned: after a 90-degree turn the width
    // is still read along x.
    TGPRectF BoundsOf(const TWBMeta* AMeta) const { return AMeta->GetPoints()->Bounds(); }
};

TEST_F(TWBControllerSelectTest, HitTable)
{
    struct TCase {
        const char* name;
        float X;
        float Y;
        bool SelectFirst;
        TWBHitCode Code;
        int Hit; // index of the hit object on the page, -1 for none
    };
    // 0: picture (100, 100, 100, 50); 1: stroke across it; 2: picture (180, 120, 60, 60) over the first;
    // 3: stroke alone.
    const TCase Cases[] = {
        {"picture under a stroke", 120, 125, false, whBody, 0},
        {"overlap: the later picture", 190, 130, false, whBody, 2},
        {"stroke alone", 300, 250, false, whNone, -1},
        {"outside", 20, 20, false, whNone, -1},
        {"rotate handle beyond the frame", 264, 125, true, whRotate, -1},
        {"rotate handle's edge", 272, 133, true, whRotate, -1},
        {"just past the rotate handle", 272.5f, 125, true, whNone, -1},
        {"top-left handle", 93, 95, true, whTopLeft, -1},
        {"top handle", 150, 108, true, whTop, -1},
        {"top-right handle over nothing else", 200, 100, true, whTopRight, -1},
        {"right handle over the other picture", 200, 125, true, whRight, -1},
        {"bottom-right handle", 200, 150, true, whBottomRight, -1},
        {"bottom handle", 150, 150, true, whBottom, -1},
        {"bottom-left handle", 100, 150, true, whBottomLeft, -1},
        {"left handle", 100, 125, true, whLeft, -1},
        {"centre handle", 150, 125, true, whCenter, -1},
        {"body of the selected picture", 120, 140, true, whBody, 0},
    };
    // Picture 0 spans x 100..200 and y 100..150 with centre (150, 125). The 20-wide stroke along y
    // 125 crosses it, and picture 2 spans x 180..240 and y 120..180. In these cases a plain stroke
    // is never the hit object, and where pictures overlap, as at (190, 130), the later one wins.
    TGraphicMeta* First = AddPicture(Page(), {100, 100, 100, 50});
    AddStroke(Page(), {{90, 125}, {230, 125}}, 20);
    AddPicture(Page(), {180, 120, 60, 60});
    AddStroke(Page(), {{280, 250}, {320, 250}}, 20);
    // The rotate handle sits at (264, 125), 64 right of the right edge. (272, 133) is 8 right and
    // 8 below it and still hits, while x 272.5 misses, so the handle's edge is inclusive. The
    // corner and edge handles also take points a few units off, like (93, 95) for the corner at
    // (100, 100). The right handle at (200, 125) lies inside picture 2 too, and the selection's
    // handle wins; the centre handle likewise wins over the body.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        // Cleared each round so only the cases with SelectFirst see handles; picture 0 is the only
        // one ever selected.
        Page()->Selection()->Clear();
        if (Case.SelectFirst)
            Page()->Selection()->Add(First);
        EXPECT_EQ(int(Controller.HitTest(Case.X, Case.Y)), int(Case.Code));
        // The hit object is read back only for cases that name one; handle cases leave it
        // unchecked.
        if (Case.Hit >= 0) {
            EXPECT_EQ(Controller.GetHitMeta(), Metas()->GetItem(Case.Hit));
        }
    }
}

// Handles turn with the picture: those of a picture turned by 90 degrees about its centre (150, 125).
TEST_F(TWBControllerSelectTest, HandlesOfATurnedPicture)
{
    struct TCase {
        const char* name;
        float X;
        float Y;
        TWBHitCode Code;
    };
    const TCase Cases[] = {
        {"top-left now at the top right", 175, 75, whTopLeft},
        {"top now at the right", 175, 125, whTop},
        {"right now at the bottom", 150, 175, whRight},
        {"rotate handle now below", 150, 239, whRotate},
        {"where the unturned rotate handle was", 264, 125, whNone},
        {"bottom-left now at the top left", 125, 75, whBottomLeft},
    };
    // A 90-degree turn sends an offset (dx, dy) from the centre to (-dy, dx) on the screen. The
    // top-left corner at (-50, -25) lands at (25, -50), i.e. (175, 75), and the rotate handle at
    // (114, 0) lands at (0, 114), i.e. (150, 239).
    TGraphicMeta* Picture = AddPicture(Page(), {100, 100, 100, 50}, 90);
    Page()->Selection()->Add(Picture);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        EXPECT_EQ(int(Controller.HitTest(Case.X, Case.Y)), int(Case.Code));
    }
}

TEST_F(TWBControllerSelectTest, PressSelectsAndEmptySpaceClears)
{
    TGraphicMeta* A = AddPicture(Page(), {0, 0, 50, 50});
    TGraphicMeta* B = AddPicture(Page(), {100, 0, 50, 50});
    Select(A);
    // Selecting B replaces A, since Select asserts a selection of exactly one.
    Select(B);
    EXPECT_EQ(int(Controller.GetHoverCode()), int(whBody));
    // Hovering empty space resets the cursor; the click there then clears the selection.
    Controller.MouseMove(Qt::NoModifier, 300, 200);
    EXPECT_EQ(Host.Cursor, crDefault);
    Click({300, 200});
    EXPECT_FALSE(Controller.HasSelection());
    // Without movement nothing is recorded.
    EXPECT_EQ(Page()->ReUndoMgr()->Count(), 0);
}

TEST_F(TWBControllerSelectTest, HoverCursors)
{
    struct TCase {
        const char* name;
        int X;
        int Y;
        TCursor Cursor;
    };
    const TCase Cases[] = {{"body", 120, 140, crSizeAll},     {"top-left", 100, 100, crSizeNWSE},
                           {"bottom", 150, 150, crSizeNS},    {"top-right", 200, 100, crSizeNESW},
                           {"left", 100, 125, crSizeWE},      {"rotate", 264, 125, crWBRotate},
                           {"centre", 150, 125, crHandPoint}, {"nothing", 20, 20, crDefault}};
    // One selected picture at (100, 100, 100, 50); each move sets Host.Cursor from the hover code
    // at that point.
    Page()->Selection()->Add(AddPicture(Page(), {100, 100, 100, 50}));
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        Controller.MouseMove(Qt::NoModifier, Case.X, Case.Y);
        EXPECT_EQ(Host.Cursor, Case.Cursor);
    }
}

TEST_F(TWBControllerSelectTest, MoveIsRecordedAtTheReleaseWhenThePointerMoved)
{
    TGraphicMeta* Picture = AddPicture(Page(), {100, 100, 100, 50});
    // Hover first, then drop the events it caused so Requests() lists only the drag's.
    Controller.MouseMove(Qt::NoModifier, 120, 120);
    Host.Events.clear();
    Drag({{120, 120}, {130, 125}, {150, 140}});
    // The pointer travelled (30, 20) from press to release, so the picture moves from (100, 100)
    // to (130, 120).
    EXPECT_EQ(BoundsOf(Picture), (TGPRectF{130, 120, 100, 50}));
    ASSERT_EQ(Page()->ReUndoMgr()->Count(), 1);
    auto* Record = dynamic_cast<TOffsetMetaReUndo*>(Page()->ReUndoMgr()->GetItem(0));
    ASSERT_NE(Record, nullptr);
    ASSERT_EQ(Record->MetaPoints()->Count(), 1);
    // The record keeps the points as they were before the move.
    EXPECT_EQ(Record->MetaPoints()->GetItem(0)->GetPointsBk()->Bounds(), (TGPRectF{100, 100, 100, 50}));
    // Three repaints during the drag, then the release adds "content 0" and "invalidate".
    EXPECT_EQ(Host.Requests(),
              (std::vector<std::string>{"repaint", "repaint", "repaint", "content 0", "invalidate"}));
    // Back where it began: the drag ends without a record.
    Drag({{150, 140}, {170, 150}, {150, 140}});
    // A net offset of (0, 0) drops the pending record instead of adding it, so the count stays 1
    // and nothing is left pending.
    EXPECT_EQ(Page()->ReUndoMgr()->Count(), 1);
    EXPECT_EQ(Controller.GetPendingReUndo(), nullptr);
}

TEST_F(TWBControllerSelectTest, ResizeStopsAtEightAndFollowsThePointerBack)
{
    TGraphicMeta* Picture = AddPicture(Page(), {100, 100, 100, 50});
    Select(Picture);
    // The left handle at (100, 125), dragged past the right edge.
    Controller.MouseMove(Qt::NoModifier, 100, 125);
    ASSERT_EQ(int(Controller.GetHoverCode()), int(whLeft));
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 100, 125);
    // Dragging the left edge 160 to the right would leave a width of -60. The width stops at 8
    // with the right edge kept at 200, so x is 192.
    Controller.MouseMove(Qt::NoModifier, 260, 125);
    EXPECT_EQ(BoundsOf(Picture), (TGPRectF{192, 100, 8, 50}));
    // Back by 20: wider by 20 at once, not when the pointer reaches the edge again.
    Controller.MouseMove(Qt::NoModifier, 240, 125);
    // The pointer's 20 back go onto the clamped width: 8 + 20 = 28, and the left edge is 200 - 28
    // = 172. Had the width followed the pointer's place, 240 would still be past the right edge.
    EXPECT_EQ(BoundsOf(Picture), (TGPRectF{172, 100, 28, 50}));
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 240, 125);
    ASSERT_EQ(Page()->ReUndoMgr()->Count(), 1);
    EXPECT_NE(dynamic_cast<TResizeMetaReUndo*>(Page()->ReUndoMgr()->GetItem(0)), nullptr);

    // The bottom-right corner up and left past the top-left one.
    Controller.MouseMove(Qt::NoModifier, 200, 150);
    ASSERT_EQ(int(Controller.GetHoverCode()), int(whBottomRight));
    // The picture is now (172, 100, 28, 50), so its bottom-right corner is (200, 150). Dragging it
    // to (0, 0) clamps both sides to 8 while the top-left corner stays.
    Drag({{200, 150}, {0, 0}});
    EXPECT_EQ(BoundsOf(Picture), (TGPRectF{172, 100, 8, 8}));
}

// The edge opposite the dragged handle keeps its place on the screen.
TEST_F(TWBControllerSelectTest, ResizeOfATurnedPictureKeepsTheOppositeEdge)
{
    // Turned by 90 degrees about (150, 125): its left edge (x = 100) shows at the top, y = 75.
    TGraphicMeta* Picture = AddPicture(Page(), {100, 100, 100, 50}, 90);
    Page()->Selection()->Add(Picture);
    // The right handle shows at (150, 175); pulled down by 30 the picture grows longer by 30.
    Controller.MouseMove(Qt::NoModifier, 150, 175);
    ASSERT_EQ(int(Controller.GetHoverCode()), int(whRight));
    Drag({{150, 175}, {150, 205}});
    const TGPRectF B = BoundsOf(Picture);
    EXPECT_FLOAT_EQ(B.Width, 130);
    EXPECT_FLOAT_EQ(B.Height, 50);
    // Top edge on the screen: the centre's y minus half the width.
    const TGPPointF C = Picture->GetCenter();
    // Width 130 with the top edge kept at 75 puts the centre at y 75 + 65 = 140. The centre's x
    // stays 150 because the turned height did not change.
    EXPECT_FLOAT_EQ(C.Y - B.Width / 2, 75);
    EXPECT_FLOAT_EQ(C.X, 150);
}

TEST_F(TWBControllerSelectTest, ResizingAPictureWithoutWidthWritesNoNaN)
{
    // A width of 0 puts the left and right edges both at x 100, so the bottom-right handle is at
    // (100, 150). A scale taken as a ratio to the old width would divide by zero, and the loop
    // requires every stored coordinate to stay finite.
    TGraphicMeta* Picture = AddPicture(Page(), {100, 100, 0, 50});
    Page()->Selection()->Add(Picture);
    Controller.MouseMove(Qt::NoModifier, 100, 150);
    ASSERT_EQ(int(Controller.GetHoverCode()), int(whBottomRight));
    Drag({{100, 150}, {130, 170}});
    for (const TGPPointF& P : Picture->GetPoints()->ToGPPoints()) {
        EXPECT_TRUE(std::isfinite(P.X));
        EXPECT_TRUE(std::isfinite(P.Y));
    }
}

TEST_F(TWBControllerSelectTest, RotationRoundsToWholeDegrees)
{
    struct TCase {
        const char* name;
        int X;
        int Y;
        float Angle;
    };
    // About the centre (150, 125).
    const TCase Cases[] = {{"straight right", 400, 125, 360},
                           {"straight down", 150, 300, 90},
                           {"diagonal", 250, 225, 45},
                           {"a degree below the right", 1150, 142, 1},
                           {"half a degree rounds down", 1150, 133, 0},
                           {"up and left", 50, 25, 225}};
    // The rotate handle starts straight right of the centre (150, 125). The angle follows the
    // pointer's direction from the centre with y pointing down, so (150, 300) gives 90 and (50,
    // 25) gives 225. (1150, 142) is atan(17/1000), about 0.97 degrees, and gives 1. (1150, 133) is
    // about 0.46 and gives 0, while exactly right reads 360.
    TGraphicMeta* Picture = AddPicture(Page(), {100, 100, 100, 50});
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        // Each case starts from angle 0 with a fresh selection, so (264, 125) is the rotate handle
        // again.
        Picture->SetAngle(0);
        Page()->Selection()->Clear();
        Page()->Selection()->Add(Picture);
        Controller.MouseMove(Qt::NoModifier, 264, 125);
        ASSERT_EQ(int(Controller.GetHoverCode()), int(whRotate));
        Drag({{264, 125}, {Case.X, Case.Y}});
        EXPECT_EQ(Picture->GetAngle(), Case.Angle);
    }
    // Only the first record's type is checked, and that record comes from the first case.
    EXPECT_NE(dynamic_cast<TRotateMetaReUndo*>(Page()->ReUndoMgr()->GetItem(0)), nullptr);
}

// A tool change back to the select tool clears the selection but not the hover code of a handle.
TEST_F(TWBControllerSelectTest, StaleHandleCodeRunsTheHitTestAgain)
{
    TGraphicMeta* Picture = AddPicture(Page(), {100, 100, 100, 50});
    Page()->Selection()->Add(Picture);
    Controller.MouseMove(Qt::NoModifier, 100, 100);
    ASSERT_EQ(int(Controller.GetHoverCode()), int(whTopLeft));
    Controller.SetTool(wtNormalPen);
    Controller.SetTool(wtSelect);
    // A drag mode of wdmNone and no record show that the press at (20, 20) did not act on the
    // stale whTopLeft.
    Drag({{20, 20}, {40, 40}});
    EXPECT_EQ(int(Controller.GetDragMode()), int(wdmNone));
    EXPECT_EQ(Page()->ReUndoMgr()->Count(), 0);
    // On the picture's body it is a move.
    Page()->Selection()->Add(Picture);
    Controller.MouseMove(Qt::NoModifier, 100, 100);
    Controller.SetTool(wtNormalPen);
    Controller.SetTool(wtSelect);
    // With the selection cleared again, the press at (120, 120) finds the body anew, and the
    // 5-unit drag moves x from 100 to 105.
    Drag({{120, 120}, {125, 120}});
    EXPECT_EQ(BoundsOf(Picture), (TGPRectF{105, 100, 100, 50}));
}

TEST_F(TWBControllerSelectTest, ToolChangeDuringADragPutsThePictureBack)
{
    struct TCase {
        const char* name;
        QPoint Press;
    };
    const TCase Cases[] = {{"move", {120, 120}}, {"resize", {200, 150}}, {"rotate", {264, 125}}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        // A fresh fixture per case, so no drag, selection or record carries over.
        TControllerFixture F;
        TGraphicMeta* Picture = AddPicture(F.Page(), {100, 100, 100, 50});
        F.Page()->Selection()->Add(Picture);
        // The press points are the body, the bottom-right handle and the rotate handle.
        F.Controller.MouseMove(Qt::NoModifier, Case.Press.x(), Case.Press.y());
        F.Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, Case.Press.x(), Case.Press.y());
        F.Controller.MouseMove(Qt::NoModifier, 300, 250);
        // A rotate changes only the angle and a move or resize only the bounds, so either one
        // shows the drag took effect.
        ASSERT_TRUE(!(Picture->GetPoints()->Bounds() == TGPRectF{100, 100, 100, 50}) ||
                    Picture->GetAngle() != 0);
        // Switching tools mid-drag restores both the bounds and the angle.
        F.Controller.SetTool(wtNormalPen);
        EXPECT_EQ(Picture->GetPoints()->Bounds(), (TGPRectF{100, 100, 100, 50}));
        EXPECT_EQ(Picture->GetAngle(), 0);
        EXPECT_EQ(int(F.Controller.GetDragMode()), int(wdmNone));
        // The release after it draws nothing and records nothing.
        F.Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 300, 250);
        // The pen tool is now active, yet the release adds no stroke: the page still holds just
        // the picture.
        EXPECT_EQ(F.Metas()->Count(), 1);
        EXPECT_EQ(F.Page()->ReUndoMgr()->Count(), 0);
    }
}

TEST_F(TWBControllerSelectTest, CentreHandleWithoutAMenuOnlyEndsTheDrag)
{
    Page()->Selection()->Add(AddPicture(Page(), {100, 100, 100, 50}));
    Controller.MouseMove(Qt::NoModifier, 150, 125);
    // With no popup menu set, the press on the centre only enters wdmCenter.
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 150, 125);
    EXPECT_EQ(int(Controller.GetDragMode()), int(wdmCenter));
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 150, 125);
    EXPECT_EQ(int(Controller.GetDragMode()), int(wdmNone));
    // The release also resets the hover code, so the next move hit-tests afresh.
    EXPECT_EQ(int(Controller.GetHoverCode()), int(whNone));
    EXPECT_EQ(Page()->ReUndoMgr()->Count(), 0);
}

// The centre handle opens the menu; after it closes the hover follows the mouse cursor again.
TEST_F(TWBControllerSelectTest, CentreHandleOpensTheMenu)
{
    // The menu counts each showing and closes itself from a zero-delay timer once the event loop
    // runs, so the popup ends without user input.
    QMenu Menu;
    Menu.addAction(QStringLiteral("删除"));
    int Shown = 0;
    QObject::connect(&Menu, &QMenu::aboutToShow, [&] {
        ++Shown;
        QTimer::singleShot(0, &Menu, &QMenu::close);
    });
    Controller.SetPopupMenu(&Menu);
    Page()->Selection()->Add(AddPicture(Page(), {100, 100, 100, 50}));
    Controller.MouseMove(Qt::NoModifier, 150, 125);
    ASSERT_EQ(int(Controller.GetHoverCode()), int(whCenter));
    Controller.MouseDown(Qt::LeftButton, Qt::NoModifier, 150, 125);
    // Meanwhile the mouse cursor went onto the body: the client point is the screen point less the offset.
    QCursor::setPos(Host.Offset + QPoint(120, 140));
    Controller.MouseUp(Qt::LeftButton, Qt::NoModifier, 150, 125);
    EXPECT_EQ(Shown, 1);
    // The hover comes from the system cursor's position after the menu, not from the release point
    // (150, 125), which would give whCenter.
    EXPECT_EQ(int(Controller.GetHoverCode()), int(whBody));
    EXPECT_EQ(Host.Cursor, crSizeAll);
    EXPECT_EQ(Page()->ReUndoMgr()->Count(), 0);
}

TEST_F(TWBControllerSelectTest, DeleteKeepsTheIndexAndTheObject)
{
    AddStroke(Page(), {{0, 0}, {10, 10}});
    TGraphicMeta* Picture = AddPicture(Page(), {100, 100, 100, 50});
    TNormalPenMeta* After = AddStroke(Page(), {{0, 200}, {10, 210}});
    Select(Picture);
    // Clears the events from the selection so only the delete's requests remain.
    Host.Events.clear();
    Controller.KeyDown(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(Host.Requests(), (std::vector<std::string>{"content 0", "invalidate"}));
    ASSERT_EQ(Metas()->Count(), 2);
    // The picture was at index 1; the stroke after it moves down into its place.
    EXPECT_EQ(Metas()->GetItem(1), After);
    EXPECT_TRUE(Metas()->OwnsObjects());
    EXPECT_FALSE(Controller.HasSelection());
    ASSERT_EQ(Page()->ReUndoMgr()->Count(), 1);
    auto* Record = dynamic_cast<TDeleteMetaReUndo*>(Page()->ReUndoMgr()->GetItem(0));
    ASSERT_NE(Record, nullptr);
    ASSERT_EQ(Record->Deleted()->Count(), 1);
    EXPECT_EQ(Record->Deleted()->GetItem(0)->Index, 1);
    // Alive in the record (the sanitizer build reads freed memory as a fault).
    EXPECT_EQ(Record->Deleted()->GetItem(0)->Meta->GetPoints()->Count(), 2);
    EXPECT_EQ(Controller.GetHitMeta(), nullptr);
    // Nothing selected: nothing happens.
    Host.Events.clear();
    Controller.DeleteSelection();
    EXPECT_TRUE(Host.Events.empty());
    EXPECT_EQ(Page()->ReUndoMgr()->Count(), 1);
}

TEST_F(TWBControllerSelectTest, PurgeDropsEveryStaleEntryInOnePass)
{
    // Gone1 and Gone2 are never on the page, so only Kept may survive.
    TGraphicMeta* Kept = AddPicture(Page(), {0, 0, 10, 10});
    TGraphicMeta Gone1;
    TGraphicMeta Gone2;
    TRefMetaList* Selection = Page()->Selection();
    Selection->Add(&Gone1);
    Selection->Add(&Gone2);
    Selection->Add(Kept);
    // Gone2 directly follows Gone1, and Gone1 appears again after Kept. A purge that skipped the
    // entry after each removal would keep Gone2 or the second Gone1.
    Selection->Add(&Gone1);
    Controller.PurgeSelection();
    ASSERT_EQ(Selection->Count(), 1);
    EXPECT_EQ(Selection->GetItem(0), Kept);
}

} // namespace
