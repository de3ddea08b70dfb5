#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// How far each part of a run got when the user may have stopped it part-way: every outcome line
// names what was done, what was cut half-way and what never began, in the same words.
namespace tovel::outcome {

inline constexpr std::string_view PARTLY_DONE = "partly done";
inline constexpr std::string_view NOT_STARTED = "not started (stopped)";
// A hand-off (Terminal, an administrator) that the run earned and a stop kept from opening.
inline constexpr std::string_view NOT_OPENED = "not opened (stopped)";

// "a, b" as names may be shown in a line: one that holds a line end cannot cut it.
std::string names(const std::vector<std::string>& list);

// One thing that stayed, by name or path as shown, and why.
struct Left {
    std::string name;
    std::string why;
    bool operator==(const Left&) const = default;
};
inline constexpr std::size_t LEFT_NAMED = 3;
// "a (why); b (why); and 2 more": what stayed with its reasons, the first LEFT_NAMED of them,
// each part as it may be shown in a line.
std::string left(const std::vector<Left>& list);

// "3 cleaned · 1 partly done · 4 not started (stopped)": parts with nothing in them are left out,
// and the done count always shows.
std::string tally(std::size_t done, std::string_view done_word, std::size_t partly, std::size_t not_started);

// " Partly done: a. Not started (stopped): b, c." naming the parts a stop cut and those it kept
// from starting; empty when there are none.
std::string stopped_parts(const std::vector<std::string>& partly, const std::vector<std::string>& not_started);

// The whole line for steps a stop ended: "Stopped. Done: a. Partly done: b. Not started
// (stopped): c."; with nothing done or cut, "Stopped before anything ran; nothing was changed."
std::string stopped_line(const std::vector<std::string>& done, const std::vector<std::string>& partly,
                         const std::vector<std::string>& not_started);

}  // namespace tovel::outcome
