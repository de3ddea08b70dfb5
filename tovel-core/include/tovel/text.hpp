#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::text {

bool is_space(char c);

// White space (ASCII, carriage returns included) removed at both ends.
std::string_view trim(std::string_view s);

// White space removed at the end only.
std::string_view trim_end(std::string_view s);

// Lines split at line feeds; a carriage return right before a line feed belongs to the line end,
// and a final line feed does not start another (empty) line.
std::vector<std::string_view> lines(std::string_view s);

// Cuts a stream into lines as its bytes arrive. A line ends at a line feed; a carriage return at
// the end of a line is dropped, and the last line may lack its line feed. Of a line longer than
// `max_line` bytes only the first `max_line` are kept, so an endless line cannot eat the memory.
class LineBuffer {
public:
    static constexpr std::size_t default_max_line = 16u << 20;
    explicit LineBuffer(std::size_t max_line = default_max_line) : max_line_(max_line) {}
    // Gets each line without its end; returns false to stop.
    using Sink = std::function<bool(std::string_view line)>;
    // Hands on the lines that `bytes` completes; false as soon as the sink stopped (the rest of
    // `bytes` is then dropped).
    bool feed(std::string_view bytes, const Sink& sink);
    // At the end of the stream: hands on the unfinished last line, if any.
    bool finish(const Sink& sink);

private:
    std::string pending_;
    std::size_t max_line_;
};

// The non-empty runs of a line between white space.
std::vector<std::string_view> fields(std::string_view line);

// ASCII letters lower-cased; every other byte unchanged.
std::string ascii_lower(std::string_view s);

bool starts_with_ascii_ci(std::string_view s, std::string_view prefix);

// A decimal number with no sign but an optional leading "+", and nothing else; no value when it
// does not fit 64 bits.
std::optional<std::uint64_t> parse_unsigned(std::string_view s);
// Whether `s` is one or more ASCII digits and nothing else.
bool all_digits(std::string_view s);

std::string join(const std::vector<std::string>& words, std::string_view sep);

// `s` as it may be kept when it may be of any length: whole when it is at most `bytes` long, else
// its first `bytes` (less the start of a character they would cut in two) and "…".
std::string cut_after(std::string_view s, std::size_t bytes);

// Text as it may be shown on one line, the one way a name, a path or a reason is: bytes that are
// not UTF-8 replaced by U+FFFD, each line break ("\r\n" once, and the next-line, line and
// paragraph separators) as "↵", and every other control character as its picture (a tab as
// U+2409, escape as U+241B, delete as U+2421; one without a picture as U+FFFD), so that it can
// neither break the line it is put in nor hide in it.
std::string visible(std::string_view text);

}  // namespace tovel::text
