/*
 * Creates the shared icons form without showing it. It checks that the two PNG image lists hold 11
 * square 24-pixel images and 8 square 30-pixel images, each with alpha, that the background and
 * the 32-pixel list are set, and that freeing the form clears IconsForm().
 */
#include "IconsFrm.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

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
