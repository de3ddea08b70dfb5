/*
 * Routes every quit through one replaceable function, otherwise ending the Qt event loop.
 */
#include "frame/quit.hpp"

#include <QCoreApplication>

namespace tovel::app {
namespace {
std::function<void()> QUIT;
}

void quit() {
    // An empty function tests false, so clearing the hook restores the real quit.
    if (QUIT) QUIT();
    else QCoreApplication::quit();
}

void set_quit_function(std::function<void()> quit) { QUIT = std::move(quit); }

}  // namespace tovel::app
