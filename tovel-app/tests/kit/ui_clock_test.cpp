#include <gtest/gtest.h>

#include <thread>

#include "kit/ui_clock.hpp"

using namespace tovel::views;

TEST(AnimationClock, StandsStillWhilePausedAndContinuesFromThere) {
    ui::clock();
    ui::set_paused(true);
    ui::set_paused(true);  // a second pause keeps the first one's start
    const float frozen = ui::clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ui::clock(), frozen);
    EXPECT_TRUE(ui::paused());
    ui::set_paused(false);
    ui::set_paused(false);  // resuming without a pause changes nothing
    EXPECT_FALSE(ui::paused());
    const float resumed = ui::clock();
    EXPECT_GE(resumed, frozen);
    EXPECT_LT(resumed - frozen, 0.025f);
}
