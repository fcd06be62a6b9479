#pragma once

#include "WBPages.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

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

// A page whose objects are counted, checked at the end of each test for leaks and double frees.
class TReUndoPageTest : public ::testing::Test {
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
