/*
 * Checks the shared application object, the table of main-button hints and the shared icon lists.
 */
#include "IconsFrm.h"
#include "MainFrm.h"
#include "VeloraAppObj.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

// VeloraApp() returns one object for the whole process and starts at tkNone; the test resets it to
// tkNone because later tests share that object.
TEST(VeloraAppObjTest, OneApplicationObjectStartingWithoutTarget)
{
    EXPECT_EQ(VeloraApp().TargetKind, tkNone);
    VeloraApp().TargetKind = tkSlideShow;
    EXPECT_EQ(&VeloraApp(), &VeloraApp());
    // Pins the numeric value of tkSlideShow to 4.
    EXPECT_EQ(VeloraApp().TargetKind, 4);
    VeloraApp().TargetKind = tkNone;
}

TEST(VeloraAppObjTest, SectorHintsByButtonIndex)
{
    const QStringList Expected = {QStringLiteral("PPT"),     QStringLiteral(u"白板"),    QStringLiteral(u"黑板擦"),
                                  QStringLiteral(u"笔1"),    QStringLiteral(u"笔2"),     QStringLiteral(u"鼠标"),
                                  QStringLiteral(u"录制桌面"), QStringLiteral(u"展台"), QStringLiteral(u"电脑"),
                                  QStringLiteral(u"主菜单")};
    // MainButtonHints is indexed by button index 0 to 9, with the main menu last.
    for (int I = 0; I < 10; ++I)
        EXPECT_EQ(MainButtonHints[I], Expected[I]) << I;
}

// The icon form is created hidden and holds the lists. Each image must be square at its list's
// size and carry alpha, and freeing the form clears the shared pointer.
TEST(IconsFormTest, SharedImageListsHoldTheirImages)
{
    TestApplication("offscreen");
    CreateIconsForm();
    TIconsForm* Icons = IconsForm();
    ASSERT_NE(Icons, nullptr);
    EXPECT_FALSE(Icons->isVisible());
    const struct {
        const TPngImageList* List;
        int Count;
        int Size;
    } Lists[] = {{&Icons->pilVideoCap, 11, 24}, {&Icons->pilBoard, 8, 30}};
    for (const auto& Case : Lists) {
        ASSERT_EQ(Case.List->Count(), Case.Count);
        for (int I = 0; I < Case.Count; ++I) {
            EXPECT_EQ(Case.List->Images(I).size(), QSize(Case.Size, Case.Size)) << I;
            EXPECT_TRUE(Case.List->Images(I).hasAlpha());
        }
    }
    EXPECT_FALSE(Icons->tbBackground.isNull());
    EXPECT_EQ(Icons->sil32.Width(), 32);
    FreeIconsForm();
    EXPECT_EQ(IconsForm(), nullptr);
}
