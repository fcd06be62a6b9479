#include "QVXmlUtils.h"
#include <gtest/gtest.h>
TEST(Dummy, X) {}
