#include "WBToolTable.h"

#include "ControllerFixtures.h"
#include "FileTestSupport.h"
#include "TestSupport.h"
#include "WBFile.h"
#include "WBMetas.h"
#include "whiteboard/model/BoardFixtures.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

// Values unlike a new object's, wherever the class has them.
void SetOwnValues(TWBMeta& AMeta)
{
    AMeta.SetAngle(30);
    AMeta.GetPoints()->AddPoint(10, 20.5f);
    AMeta.GetPoints()->AddPoint(110, 70);
    if (auto* Pen = dynamic_cast<TBasePenMeta*>(&AMeta)) {
        Pen->GetPen()->SetColor(0xFF123456);
        Pen->GetPen()->SetWidth(5);
        Pen->GetPen()->SetDashStyle(DashStyleDot);
    }
    if (auto* Picture = dynamic_cast<TGraphicMeta*>(&AMeta)) {
        // 24 bits a pixel, as the picture comes back from its PNG.
        Picture->GetGraphic()->Assign(StepImage(6, 4).convertToFormat(QImage::Format_RGB888));
        Picture->SetIsWebPicture(true);
    }
}

// A board file keeps only the classes the registry knows: what a tool draws, or any other registered class,
// must come back from the file as the same class with the same saved values.
TEST(WBToolTableTest, EveryToolsObjectAndEveryRegisteredClassReopensFromABoardFile)
{
    struct TCase {
        std::string Name;
        std::function<std::unique_ptr<TWBMeta>()> New;
    };
    std::vector<TCase> Cases;
    QSet<QString> ToolClasses;
    for (const TWBToolRow& Row : WBToolRows()) {
        if (!Row.NewMeta)
            continue;
        Cases.push_back({Row.Name, Row.NewMeta});
        ToolClasses.insert(Row.NewMeta()->ClassName());
    }
    // Then the registered classes that no tool makes.
    const TMetaClassList& Classes = MetaClasses();
    for (int I = 0; I < Classes.Count(); ++I) {
        const QString Name = QString::fromLatin1(Classes.Items(I)->className());
        if (!ToolClasses.contains(Name))
            Cases.push_back({Name.toStdString(),
                             [Name] { return std::unique_ptr<TWBMeta>(MetaClasses().CreateMeta(Name)); }});
    }

    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TWBFile Board;
        auto* Page = new TWBPage;
        Board.GetPages()->Add(Page);
        std::unique_ptr<TWBMeta> Made = Case.New();
        ASSERT_TRUE(Made);
        SetOwnValues(*Made);
        TWBMeta* Meta = Made.release();
        Page->GetMetas()->Add(Meta);

        const std::unique_ptr<TWBFile> Reopened = TWBFile::ReadBoard(Board.BoardBytes());
        const TMetaList* Metas = Reopened->GetPage(0)->GetMetas();
        ASSERT_EQ(Metas->Count(), 1) << Meta->ClassName().toStdString() << " is not registered";
        const TWBMeta* Loaded = Metas->GetItem(0);
        EXPECT_EQ(Loaded->ClassName(), Meta->ClassName());
        EXPECT_EQ(Loaded->GetAngle(), 30.0f);
        EXPECT_EQ(Loaded->GetPoints()->Count(), 2);
        EXPECT_EQ(SaveText(*Loaded).toStdString(), SaveText(*Meta).toStdString());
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
