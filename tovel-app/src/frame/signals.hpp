#pragma once
#include <chrono>
#include <functional>

namespace tovel::app {

// How long the app's own quit may take after a termination signal before it is ended anyway.
inline constexpr std::chrono::milliseconds QUIT_GRACE{10000};

// SIGTERM and SIGINT quit the app through its own road, so that what it started ends with it.
// A busy UI thread cannot hold that up: a second signal, or the grace passing, kills what the app
// started and exits at once.
void quit_on_termination_signals();
// On quit, every window goes first: its pages stop their work and end the tools they run.
void close_windows_on_quit();

// What the signal watch does with the signal pipe `fd` (one byte per signal, the signal's
// number): `ask` on the first, then `force` with that number on a second one or once `grace` has
// passed. Returns after `force`, or when the pipe closes.
void watch_termination(int fd, const std::function<void()>& ask, const std::function<void(int)>& force,
                       std::chrono::milliseconds grace);

}  // namespace tovel::app
