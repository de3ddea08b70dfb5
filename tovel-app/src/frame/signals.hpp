#pragma once

namespace tovel::app {

// SIGTERM and SIGINT quit the app through its own road, so that what it started ends with it.
void quit_on_termination_signals();
// On quit, every window goes first: its pages stop their work and end the tools they run.
void close_windows_on_quit();

}  // namespace tovel::app
