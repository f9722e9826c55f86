#include "core/text.h"

#include <gtest/gtest.h>

using namespace Corvella;

TEST(CopyRange, CutsAtTheEndAndNeverRaisesTheStart)
{
    EXPECT_EQ(CopyRange(u"abc", 2, 10), u"bc");
    EXPECT_TRUE(CopyRange(u"abc", 0, 2).isEmpty());
    EXPECT_TRUE(CopyRange(u"abc", 3, 2).isEmpty());
}
