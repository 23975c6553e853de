#include "OvgScreen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

TEST(OvgSurface, ClearThenPresentShowsKeyGreenEverywhere)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    _clear_screen();
    ovg_swap_buffer();
    const std::vector<uint16_t> f = screen.frame();
    ASSERT_FALSE(f.empty());
    EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](uint16_t p) { return p == kKeyGreen565; }));
}

} // namespace
