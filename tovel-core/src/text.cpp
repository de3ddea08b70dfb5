/*
 * Helpers for tool output: trimming ASCII whitespace, splitting into lines and fields, case
 * folding, number parsing, cutting at a character boundary and making control characters visible.
 * LineBuffer carries a partial line between feed calls, so output that arrives in arbitrary chunks
 * reaches its sink one whole line at a time. finish then delivers any unterminated tail.
 */
#include "tovel/text.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "tovel/utf8.hpp"

namespace tovel::text {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    return trim_end(s);
}

std::string_view trim_end(std::string_view s) {
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Example: "a\r\nb\n" gives {"a", "b"}. A carriage return is dropped only before a line feed, so a
// final "a\r" stays as it is, and empty input gives no lines.
std::vector<std::string_view> lines(std::string_view s) {
    std::vector<std::string_view> out;
    while (!s.empty()) {
        const std::size_t nl = s.find('\n');
        std::string_view line = s.substr(0, nl);
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        out.push_back(line);
        if (nl == std::string_view::npos) break;
        s.remove_prefix(nl + 1);
    }
    return out;
}

namespace {
std::string_view without_cr(std::string_view line) { return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line; }
}  // namespace

bool LineBuffer::feed(std::string_view bytes, const Sink& sink) {
    // Only the new bytes are searched: the pending part holds no line feed.
    for (;;) {
        const std::size_t nl = bytes.find('\n');
        const std::string_view part = bytes.substr(0, nl);
        // Bytes past max_line_ are dropped, not carried to the next line. With a limit of 4 and
        // "abc" pending, a part "xyz" adds only "x"; once the buffer is full the room is 0.
        pending_.append(part.substr(0, max_line_ - std::min(max_line_, pending_.size())));
        if (nl == std::string_view::npos) return true;
        bytes.remove_prefix(nl + 1);
        // pending_ is cleared even when the sink asks to stop, and the bytes after that line feed
        // are left unread.
        const bool more = sink(without_cr(pending_));
        pending_.clear();
        if (!more) return false;
    }
}

bool LineBuffer::finish(const Sink& sink) {
    if (pending_.empty()) return true;
    // The tail is moved out before the sink runs, so the buffer is empty whatever the sink
    // returns.
    const std::string last = std::exchange(pending_, {});
    return sink(without_cr(last));
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_space(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool starts_with_ascii_ci(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && ascii_lower(s.substr(0, prefix.size())) == ascii_lower(prefix);
}

// One leading '+' is allowed. A second sign, a minus, trailing text, an empty string and values
// past 2^64-1 all give nullopt.
std::optional<std::uint64_t> parse_unsigned(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return n;
}

bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string join(const std::vector<std::string>& words, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) out += sep;
        out += words[i];
    }
    return out;
}

std::string cut_after(std::string_view s, std::size_t bytes) {
    if (s.size() <= bytes) return std::string(s);
    // Back to where a character begins: at most three bytes continue one.
    std::size_t cut = bytes;
    // Example: cutting "aé" at 2 lands on the second byte of é, a continuation byte, so the cut
    // moves back to 1 and gives "a…". The ellipsis adds three bytes beyond the limit.
    for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80; ++i) --cut;
    return std::string(s.substr(0, cut)) + "\u2026";
}

std::string visible(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "\r\n") == 0) ++i;  // one line break
        const char32_t c = utf8::next_char(text, i);
        // Every line-break character, including NEL and the Unicode line and paragraph separators,
        // shows as U+21B5. Other C0 controls map to U+2400 + c (tab 0x09 gives U+2409), DEL maps
        // to U+2421 and C1 controls map to U+FFFD, so the result holds no control characters.
        if (c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029)
            utf8::append(out, 0x21B5);
        else if (c < 0x20)
            utf8::append(out, 0x2400 + c);
        else if (c == 0x7F)
            utf8::append(out, 0x2421);
        else if (c >= 0x80 && c < 0xA0)
            utf8::append(out, 0xFFFD);
        else
            utf8::append(out, c);
    }
    return out;
}

}  // namespace tovel::text
