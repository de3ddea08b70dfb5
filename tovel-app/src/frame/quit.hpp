#pragma once
#include <functional>

namespace tovel::app {

// Every quit of the app (the menu-bar item, the updater) goes through here.
void quit();
// Tests put a recorder here; an empty function restores the real quit.
void set_quit_function(std::function<void()> quit);

}  // namespace tovel::app
