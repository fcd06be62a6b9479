#include "WBToolTable.h"

#include "ControllerFixtures.h"
#include "TestSupport.h"
#include "WBMetas.h"

#include <gtest/gtest.h>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// The controller takes a row's object as the kind's base class: a row whose factory does not fit its kind
// would draw nothing or worse.
TEST(WBToolTableTest, EveryRowMakesTheObjectItsKindDrawsWith)
{
    for (const TWBToolRow& Row : WBToolRows()) {
        SCOPED_TRACE(Row.Name);
        EXPECT_EQ(&WBToolRow(Row.Tool), &Row);
        const std::unique_ptr<TWBMeta> Meta = Row.NewMeta ? Row.NewMeta() : nullptr;
        switch (Row.Kind) {
        case wtkSelect:
        case wtkHand:
            EXPECT_EQ(Meta, nullptr);
            break;
        case wtkPen:
        case wtkHighlighter:
        case wtkEraser:
            EXPECT_NE(dynamic_cast<TBasePenMeta*>(Meta.get()), nullptr);
            break;
        case wtkBrush:
            EXPECT_NE(dynamic_cast<TPaiPenMeta*>(Meta.get()), nullptr);
            break;
        case wtkShape:
            EXPECT_NE(dynamic_cast<TTwoPointMeta*>(Meta.get()), nullptr);
            break;
        case wtkPicture:
            EXPECT_NE(dynamic_cast<TGraphicMeta*>(Meta.get()), nullptr);
            break;
        }
    }
}

TEST(WBToolTableTest, AToolNumberWithoutARowActsAsTheSelectTool)
{
    EXPECT_EQ(WBToolRow(TWBTool(WBToolRows().size())).Tool, wtSelect);
    TControllerFixture F;
    F.Controller.SetTool(TWBTool(200));
    F.Drag({{10, 10}, {60, 40}});
    EXPECT_EQ(F.Metas()->Count(), 0);
}

} // namespace
