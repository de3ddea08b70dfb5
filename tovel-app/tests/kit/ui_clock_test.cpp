#include <gtest/gtest.h>

#include <chrono>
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
    const auto resuming = std::chrono::steady_clock::now();
    ui::set_paused(false);
    ui::set_paused(false);  // resuming without a pause changes nothing
    EXPECT_FALSE(ui::paused());
    const float resumed = ui::clock();
    const std::chrono::duration<float> since = std::chrono::steady_clock::now() - resuming;
    // It goes on from where it stood: at most what has passed since the resume (and a float's
    // rounding), however long that took, and nothing of the pause.
    EXPECT_GE(resumed, frozen);
    EXPECT_LE(resumed - frozen, since.count() + 1e-3f);
}
