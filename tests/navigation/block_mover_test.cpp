#include <gtest/gtest.h>

#include "navigation/block_mover.h"

using namespace navigation;

TEST(BlockMover, ConstructionRoundsTheCentreHalfToEven)
{
    settings::t_settings s;
    t_block_mover m(s, 0, 0, 100, 100, 170.5, 171.5);
    EXPECT_EQ(m.get_cen_x(), 170);
    EXPECT_EQ(m.get_cen_y(), 172);
}
