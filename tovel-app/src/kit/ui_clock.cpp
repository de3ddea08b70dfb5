/*
 * Keeps one process-wide animation time, counted from the first clock() call, that stands still
 * while paused. A pause pins readings to the instant it began, and resuming adds the paused span
 * to a total that later readings subtract. One mutex guards all of this state.
 */
#include "kit/ui_clock.hpp"

#include <chrono>
#include <mutex>
#include <optional>

namespace tovel::views::ui {
namespace {

using Clock = std::chrono::steady_clock;

struct Calm {
    std::optional<Clock::time_point> paused_at;
    Clock::duration paused_total{};
};

std::mutex CALM_LOCK;
Calm CALM;
std::optional<Clock::time_point> START;

}  // namespace

float clock() {
    std::lock_guard lock(CALM_LOCK);
    if (!START) START = Clock::now();
    const auto now = CALM.paused_at ? *CALM.paused_at : Clock::now();
    auto elapsed = now - *START;
    if (elapsed < Clock::duration::zero()) elapsed = Clock::duration::zero();
    // Started at 0 s, paused from 3 s to 5 s and read at 10 s, this gives 10 − 2 = 8 s.
    auto result = elapsed - CALM.paused_total;
    if (result < Clock::duration::zero()) result = Clock::duration::zero();
    return std::chrono::duration<float>(result).count();
}

bool paused() {
    std::lock_guard lock(CALM_LOCK);
    return CALM.paused_at.has_value();
}

void set_paused(bool pause) {
    std::lock_guard lock(CALM_LOCK);
    if (pause) {
        if (!CALM.paused_at) CALM.paused_at = Clock::now();
    } else if (CALM.paused_at) {
        CALM.paused_total += Clock::now() - *CALM.paused_at;
        CALM.paused_at.reset();
    }
}

}  // namespace tovel::views::ui
