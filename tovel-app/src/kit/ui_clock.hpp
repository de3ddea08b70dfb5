#pragma once

namespace tovel::views::ui {

// Process-wide animation time in seconds, not counting paused time.
float clock();
bool paused();
void set_paused(bool paused);

}  // namespace tovel::views::ui
