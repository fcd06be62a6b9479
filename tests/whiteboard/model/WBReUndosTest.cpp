/*
 * Tests the whiteboard undo records against a page fixture with counted objects. Each test builds
 * a page, makes a record of a change, applies the change by hand as the editor would, then steps
 * the record back and forth. After each step it checks the page's object list, the selection,
 * whether the step marked the page's extent dirty, and which side owns the objects. The fixture's
 * count of living objects shows that no object is freed twice or lost. The offset and resize
 * records share one parameterized test, and rotation has its own.
 */
#include "WBReUndos.h"

#include "ReUndoFixtures.h"
#include "WBPages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Adds nothing to the page fixture; the name only groups these tests.
class WBReUndosTest : public TReUndoPageTest {};

TEST_F(WBReUndosTest, UndoOfAnAddTakesTheObjectsAndRedoGivesThemBack)
{
    const std::vector<TWBMeta*> Metas = AddMetas(2);
    Select({Metas[1]});
    TWBMeta* Added = new TCountedMeta(5);
    // The selection given here, Metas[1], is what Undo restores, as the check after Undo shows; it
    // is taken before the new object is selected.
    auto Record = std::make_unique<TAddMetaReUndo>(FPage.get(), FPage->Selection());
    TAddMetaReUndo* Add = Record.get();
    Add->AddMeta(Added);
    // The manager takes the record, and Add stays a plain pointer into it for as long as the page
    // keeps its manager.
    FPage->ReUndoMgr()->Add(std::move(Record));
    FPage->GetMetas()->Add(Added);
    Select({Added});

    // Clears the dirty flag, so the check after each step shows that the step itself marked the
    // extent.
    CleanExtent();
    Add->Undo();
    EXPECT_TRUE(FPage->GetExtentDirty());
    EXPECT_EQ(PageMetas(), Metas);
    EXPECT_EQ(Selected(), std::vector<TWBMeta*>{Metas[1]});
    // While the addition is undone, the record holds the removed object and frees it. After Redo
    // the page owns it again.
    EXPECT_TRUE(Add->Metas()->OwnsObjects());

    CleanExtent();
    Add->Redo();
    EXPECT_TRUE(FPage->GetExtentDirty());
    EXPECT_EQ(PageMetas(), (std::vector<TWBMeta*>{Metas[0], Metas[1], Added}));
    EXPECT_EQ(Selected(), std::vector<TWBMeta*>{Added});
    EXPECT_FALSE(Add->Metas()->OwnsObjects());

    // Repeated steps hand nothing over twice.
    Add->Redo();
    // A second Redo must not add the object again: the page still holds 3 objects, not 4.
    EXPECT_EQ(PageMetas().size(), 3u);
    Add->Undo();
    // A second Undo in a row changes nothing, so the page is back to its first two objects.
    Add->Undo();
    EXPECT_EQ(PageMetas(), Metas);
    EXPECT_EQ(TCountedMeta::Alive, 3); // the undone object lives in the record until the page goes
}

TEST_F(WBReUndosTest, UndoOfADeletionPutsTheObjectsBackInPlace)
{
    const std::vector<TWBMeta*> Metas = AddMetas(5);
    Select({Metas[1], Metas[3], Metas[4]});
    auto Record = std::make_unique<TDeleteMetaReUndo>(FPage.get(), FPage->Selection());
    TDeleteMetaReUndo* Delete = Record.get();
    // Each deleted object is recorded with its old index. Adding them in ascending order lets Undo
    // put them back in turn: 1 into [0,2,...] gives [0,1,2], then 3, then 4.
    for (int Index : {1, 3, 4})
        Delete->AddDeleted(Metas[size_t(Index)], Index);
    FPage->ReUndoMgr()->Add(std::move(Record));
    // The objects leave the page without being freed, as the count of 5 alive at the end requires.
    for (int Index : {1, 3, 4})
        RemoveKeeping(Metas[size_t(Index)]);
    Select({});

    CleanExtent();
    Delete->Undo();
    EXPECT_TRUE(FPage->GetExtentDirty());
    EXPECT_EQ(PageMetas(), Metas);
    EXPECT_EQ(Selected(), (std::vector<TWBMeta*>{Metas[1], Metas[3], Metas[4]}));
    // After Undo no entry owns its object, because the page holds them again.
    for (int I = 0; I < Delete->Deleted()->Count(); ++I)
        EXPECT_FALSE(Delete->Deleted()->GetItem(I)->Owned) << I;

    Delete->Redo();
    EXPECT_EQ(PageMetas(), (std::vector<TWBMeta*>{Metas[0], Metas[2]}));
    EXPECT_TRUE(Selected().empty());
    // After Redo each entry owns its object, so the three deleted objects stay alive inside the
    // record.
    for (int I = 0; I < Delete->Deleted()->Count(); ++I)
        EXPECT_TRUE(Delete->Deleted()->GetItem(I)->Owned) << I;
    EXPECT_EQ(TCountedMeta::Alive, 5);
}

TEST_F(WBReUndosTest, AFreedRecordFreesOnlyWhatItOwns)
{
    const std::vector<TWBMeta*> Metas = AddMetas(2);
    {
        // Deletion undone: the objects are the page's again.
        TDeleteMetaReUndo Delete(FPage.get(), FPage->Selection());
        // Metas[1] is taken off the page and then given back by Undo, so destroying this record at
        // the end of the scope must leave it alive on the page.
        Delete.AddDeleted(Metas[1], 1);
        RemoveKeeping(Metas[1]);
        Delete.Undo();
    }
    {
        // Addition undone: the record frees the object.
        TAddMetaReUndo Add(FPage.get(), FPage->Selection());
        // Metas[0] is already on the page, so Undo takes it off, and the record frees it when
        // destroyed. Only Metas[1] is left alive, so the count is 1.
        Add.AddMeta(Metas[0]);
        Add.Undo();
    }
    EXPECT_EQ(PageMetas(), std::vector<TWBMeta*>{Metas[1]});
    EXPECT_EQ(TCountedMeta::Alive, 1);
}

// A test parameter: the name becomes the test's suffix, and Make builds one kind of points record
// on the given page.
struct TPointsCase {
    const char* name;
    std::function<std::unique_ptr<TWBMetaPointsReUndo>(TWBPage*)> Make;
};

class WBPointsReUndoTest : public WBReUndosTest, public ::testing::WithParamInterface<TPointsCase> {};

TEST_P(WBPointsReUndoTest, StepsExchangeThePointsAndTheRegionFollows)
{
    const std::vector<TWBMeta*> Metas = AddMetas(2);
    Select({Metas[0], Metas[1]});
    const TGPRectF Before = Metas[1]->GetRegion().GetBounds();
    std::unique_ptr<TWBMetaPointsReUndo> Record = GetParam().Make(FPage.get());
    // Captures the selected objects' current points. It must run before the offset so that Undo
    // has the old points to bring back.
    Record->AddMetas(FPage->Selection());
    for (TWBMeta* Meta : Metas) {
        Meta->GetPoints()->Offset(100, 50);
        // Marks the region stale so that GetRegion recomputes it from the moved points; without
        // this, After could equal Before and the assertion would stop the test.
        Meta->SetRegionDirty(true);
    }
    const TGPRectF After = Metas[1]->GetRegion().GetBounds();
    ASSERT_NE(Before, After);

    CleanExtent();
    Record->Undo();
    EXPECT_TRUE(FPage->GetExtentDirty());
    // The fixture's second point of Metas[0] is (0,10) before the move. Redo gives (0+100, 10+50)
    // = (100,60).
    EXPECT_EQ(Metas[0]->GetPoints()->Points(1), (TGPPointF{0, 10}));
    EXPECT_EQ(Metas[1]->GetRegion().GetBounds(), Before);

    Record->Redo();
    EXPECT_EQ(Metas[0]->GetPoints()->Points(1), (TGPPointF{100, 60}));
    EXPECT_EQ(Metas[1]->GetRegion().GetBounds(), After);
}

// Runs the points test once with an offset record and once with a resize record. The last lambda
// turns each case's name into the test name's suffix.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WBPointsReUndoTest,
    ::testing::Values(
        TPointsCase{"offset",
                    [](TWBPage* APage) { return std::make_unique<TOffsetMetaReUndo>(APage, APage->Selection()); }},
        TPointsCase{"resize",
                    [](TWBPage* APage) { return std::make_unique<TResizeMetaReUndo>(APage, APage->Selection()); }}),
    [](const ::testing::TestParamInfo<TPointsCase>& AInfo) { return std::string(AInfo.param.name); });

TEST_F(WBReUndosTest, RotationStepsExchangeTheAngles)
{
    const std::vector<TWBMeta*> Metas = AddMetas(2);
    Select({Metas[0]});
    Metas[0]->SetAngle(10);
    // Made while Metas[0] is selected at angle 10, which is what Undo brings back.
    TRotateMetaReUndo Record(FPage.get(), FPage->Selection());
    Record.AddMetas(FPage->Selection());
    Metas[0]->SetAngle(55);
    Select({Metas[1]});

    CleanExtent();
    Record.Undo();
    EXPECT_TRUE(FPage->GetExtentDirty());
    EXPECT_EQ(Metas[0]->GetAngle(), 10);
    EXPECT_EQ(Selected(), std::vector<TWBMeta*>{Metas[0]});
    // Redo restores angle 55 and the selection that was current when Undo ran, Metas[1] here.
    Record.Redo();
    EXPECT_EQ(Metas[0]->GetAngle(), 55);
    EXPECT_EQ(Selected(), std::vector<TWBMeta*>{Metas[1]});
}

} // namespace
