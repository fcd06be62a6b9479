#include "WBReUndos.h"

#include "WBPages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A stroke that counts the living instances, so that ownership faults show as counts (and under ASan as
// double frees or leaks).
class TCountedMeta : public TNormalPenMeta {
public:
    explicit TCountedMeta(float AX = 0)
    {
        ++Alive;
        GetPoints()->AddPoint(AX, 0);
        GetPoints()->AddPoint(AX, 10);
    }
    ~TCountedMeta() override { --Alive; }
    static inline int Alive = 0;
};

class WBReUndosTest : public ::testing::Test {
protected:
    void SetUp() override { TCountedMeta::Alive = 0; }
    void TearDown() override
    {
        FPage.reset();
        EXPECT_EQ(TCountedMeta::Alive, 0) << "objects leaked or freed twice";
    }

    // Appends new counted objects to the page.
    std::vector<TWBMeta*> AddMetas(int ACount)
    {
        std::vector<TWBMeta*> Result;
        for (int I = 0; I < ACount; ++I) {
            Result.push_back(new TCountedMeta(float(I)));
            FPage->GetMetas()->Add(Result.back());
        }
        return Result;
    }

    std::vector<TWBMeta*> PageMetas() const { return Items(FPage->GetMetas()); }
    std::vector<TWBMeta*> Selected() const { return Items(FPage->Selection()); }

    static std::vector<TWBMeta*> Items(const TMetaList* AList)
    {
        std::vector<TWBMeta*> Result;
        for (int I = 0; I < AList->Count(); ++I)
            Result.push_back(AList->GetItem(I));
        return Result;
    }

    void Select(std::initializer_list<TWBMeta*> AMetas)
    {
        FPage->Selection()->Clear();
        for (TWBMeta* Meta : AMetas)
            FPage->Selection()->Add(Meta);
    }

    // Takes the object off the page without freeing it, as the deleting controller does.
    void RemoveKeeping(TWBMeta* AMeta)
    {
        FPage->GetMetas()->SetOwnsObjects(false);
        FPage->GetMetas()->Remove(AMeta);
        FPage->GetMetas()->SetOwnsObjects(true);
    }

    // Clears the flag, so that a record's step shows whether it set it.
    void CleanExtent() { FPage->GetExtent(); }

    std::unique_ptr<TWBPage> FPage = std::make_unique<TWBPage>();
};

TEST_F(WBReUndosTest, ManagerKeepsTheNewestHundredRecordsAndFreesTheOldest)
{
    TWBReUndoMgr& Mgr = *FPage->ReUndoMgr();
    EXPECT_EQ(Mgr.Current(), -1);
    EXPECT_EQ(Mgr.MaxCount, 100);
    int Changes = 0;
    Mgr.OnChange = [&](TWBReUndoMgr* ASender) {
        EXPECT_EQ(ASender, &Mgr);
        EXPECT_EQ(Mgr.Current(), Mgr.Count() - 1) << "OnChange fires after the record is in place";
        ++Changes;
    };
    // Each record owns a deleted object, so a trimmed record must free it.
    std::vector<TBaseReUndo*> Records;
    for (int I = 0; I < 101; ++I) {
        auto Record = std::make_unique<TDeleteMetaReUndo>(FPage.get(), FPage->Selection());
        Record->AddDeleted(new TCountedMeta, 0);
        Records.push_back(Record.get());
        Mgr.Add(std::move(Record));
        EXPECT_EQ(Mgr.Current(), Mgr.Count() - 1);
    }
    EXPECT_EQ(Changes, 101);
    EXPECT_EQ(Mgr.Count(), 100);
    EXPECT_EQ(Mgr.GetItem(0), Records[1]);
    EXPECT_EQ(Mgr.GetItem(99), Records[100]);
    EXPECT_EQ(TCountedMeta::Alive, 100);
}

TEST_F(WBReUndosTest, ASmallerLimitTrimsToIt)
{
    TWBReUndoMgr& Mgr = *FPage->ReUndoMgr();
    Mgr.MaxCount = 2;
    for (int I = 0; I < 5; ++I)
        Mgr.Add(std::make_unique<TBaseReUndo>(FPage.get()));
    EXPECT_EQ(Mgr.Count(), 2);
    EXPECT_EQ(Mgr.Current(), 1);
}

TEST_F(WBReUndosTest, UndoOfAnAddTakesTheObjectsAndRedoGivesThemBack)
{
    const std::vector<TWBMeta*> Metas = AddMetas(2);
    Select({Metas[1]});
    TWBMeta* Added = new TCountedMeta(5);
    auto Record = std::make_unique<TAddMetaReUndo>(FPage.get(), FPage->Selection());
    TAddMetaReUndo* Add = Record.get();
    Add->AddMeta(Added);
    FPage->ReUndoMgr()->Add(std::move(Record));
    FPage->GetMetas()->Add(Added);
    Select({Added});

    CleanExtent();
    Add->Undo();
    EXPECT_TRUE(FPage->GetExtentDirty());
    EXPECT_EQ(PageMetas(), Metas);
    EXPECT_EQ(Selected(), std::vector<TWBMeta*>{Metas[1]});
    EXPECT_TRUE(Add->Metas()->OwnsObjects());

    CleanExtent();
    Add->Redo();
    EXPECT_TRUE(FPage->GetExtentDirty());
    EXPECT_EQ(PageMetas(), (std::vector<TWBMeta*>{Metas[0], Metas[1], Added}));
    EXPECT_EQ(Selected(), std::vector<TWBMeta*>{Added});
    EXPECT_FALSE(Add->Metas()->OwnsObjects());

    // Repeated steps hand nothing over twice.
    Add->Redo();
    EXPECT_EQ(PageMetas().size(), 3u);
    Add->Undo();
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
    for (int Index : {1, 3, 4})
        Delete->AddDeleted(Metas[size_t(Index)], Index);
    FPage->ReUndoMgr()->Add(std::move(Record));
    for (int Index : {1, 3, 4})
        RemoveKeeping(Metas[size_t(Index)]);
    Select({});

    CleanExtent();
    Delete->Undo();
    EXPECT_TRUE(FPage->GetExtentDirty());
    EXPECT_EQ(PageMetas(), Metas);
    EXPECT_EQ(Selected(), (std::vector<TWBMeta*>{Metas[1], Metas[3], Metas[4]}));
    for (int I = 0; I < Delete->Deleted()->Count(); ++I)
        EXPECT_FALSE(Delete->Deleted()->GetItem(I)->Owned) << I;

    Delete->Redo();
    EXPECT_EQ(PageMetas(), (std::vector<TWBMeta*>{Metas[0], Metas[2]}));
    EXPECT_TRUE(Selected().empty());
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
        Delete.AddDeleted(Metas[1], 1);
        RemoveKeeping(Metas[1]);
        Delete.Undo();
    }
    {
        // Addition undone: the record frees the object.
        TAddMetaReUndo Add(FPage.get(), FPage->Selection());
        Add.AddMeta(Metas[0]);
        Add.Undo();
    }
    EXPECT_EQ(PageMetas(), std::vector<TWBMeta*>{Metas[1]});
    EXPECT_EQ(TCountedMeta::Alive, 1);
}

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
    Record->AddMetas(FPage->Selection());
    for (TWBMeta* Meta : Metas) {
        Meta->GetPoints()->Offset(100, 50);
        Meta->SetRegionDirty(true);
    }
    const TGPRectF After = Metas[1]->GetRegion().GetBounds();
    ASSERT_NE(Before, After);

    CleanExtent();
    Record->Undo();
    EXPECT_TRUE(FPage->GetExtentDirty());
    EXPECT_EQ(Metas[0]->GetPoints()->Points(1), (TGPPointF{0, 10}));
    EXPECT_EQ(Metas[1]->GetRegion().GetBounds(), Before);

    Record->Redo();
    EXPECT_EQ(Metas[0]->GetPoints()->Points(1), (TGPPointF{100, 60}));
    EXPECT_EQ(Metas[1]->GetRegion().GetBounds(), After);
}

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
    TRotateMetaReUndo Record(FPage.get(), FPage->Selection());
    Record.AddMetas(FPage->Selection());
    Metas[0]->SetAngle(55);
    Select({Metas[1]});

    CleanExtent();
    Record.Undo();
    EXPECT_TRUE(FPage->GetExtentDirty());
    EXPECT_EQ(Metas[0]->GetAngle(), 10);
    EXPECT_EQ(Selected(), std::vector<TWBMeta*>{Metas[0]});
    Record.Redo();
    EXPECT_EQ(Metas[0]->GetAngle(), 55);
    EXPECT_EQ(Selected(), std::vector<TWBMeta*>{Metas[1]});
}

} // namespace
