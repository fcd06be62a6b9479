/*
 * Checks that VeloraApp() returns one shared object starting with TargetKind tkNone, and puts
 * tkNone back for later tests.
 */
#include "VeloraAppObj.h"

#include <gtest/gtest.h>

TEST(VeloraAppObjTest, OneApplicationObjectStartingWithoutTarget)
{
    EXPECT_EQ(VeloraApp().TargetKind, tkNone);
    VeloraApp().TargetKind = tkSlideShow;
    EXPECT_EQ(&VeloraApp(), &VeloraApp());
    EXPECT_EQ(VeloraApp().TargetKind, 4);
    VeloraApp().TargetKind = tkNone;
}
