/*
 * Reads human-written sizes and item counts using its own local white-space and letter checks.
 * parse_human_size reads a decimal number with strtod, matches an optional unit by its upper-case
 * spelling, and rounds number times unit to whole bytes, with K, KB and KiB all meaning 1024.
 * parse_item_count reads a count with from_chars, allowing a leading "+", and requires the next
 * word to be "item" or "items" in any case. Unreadable input gives nullopt.
 */
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "tovel/parse.hpp"

namespace tovel::parse {
namespace {

// The six ASCII white-space characters, checked without reference to the locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

constexpr double TWO_POW_64 = 18446744073709551616.0;

std::optional<std::uint64_t> to_bytes(double value) {
    // NaN, infinities and values past 2^64 are rejected, and a value of exactly 2^64 saturates to
    // UINT64_MAX.
    if (!std::isfinite(value) || value > TWO_POW_64) return std::nullopt;
    const double rounded = std::round(value);  // halves away from zero
    if (rounded >= TWO_POW_64) return UINT64_MAX;
    return static_cast<std::uint64_t>(rounded);
}

}  // namespace

std::optional<std::uint64_t> parse_human_size(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    std::size_t n = 0;
    int dots = 0;
    while (n < text.size() && (is_ascii_digit(text[n]) || text[n] == '.')) dots += text[n++] == '.';
    // "1.2.3" has two dots and "." has no digits, so both are rejected here.
    if (n == 0 || dots > 1 || n == static_cast<std::size_t>(dots)) return std::nullopt;
    // strtod reads ".5" and "5." alike; the run holds only digits and one dot.
    const std::string number(text.substr(0, n));
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // The parse must use the whole run, or the number was not what the run showed.
    if (end != number.c_str() + number.size() || !std::isfinite(value) || value < 0) return std::nullopt;

    std::string_view rest = text.substr(n);
    while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) return to_bytes(value);

    std::size_t u = 0;
    while (u < rest.size() && is_ascii_alpha(rest[u])) ++u;
    if (u == 0) return std::nullopt;
    std::string unit(rest.substr(0, u));
    // The cast keeps toupper's argument in the range of unsigned char.
    for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    double factor;
    if (unit == "B" || unit == "BYTE" || unit == "BYTES")
        factor = 1;
    else if (unit == "K" || unit == "KB" || unit == "KIB")
        factor = 1024.0;
    else if (unit == "M" || unit == "MB" || unit == "MIB")
        factor = 1048576.0;
    else if (unit == "G" || unit == "GB" || unit == "GIB")
        factor = 1073741824.0;
    else if (unit == "T" || unit == "TB" || unit == "TIB")
        factor = 1099511627776.0;
    else
        return std::nullopt;

    std::string_view after = rest.substr(u);
    while (!after.empty() && is_space(after.front())) after.remove_prefix(1);
    // "5 MB (3 GB)" is accepted as 5 MB because "(" follows the unit, while "5 MB 3" is rejected.
    if (!after.empty() && (is_ascii_alpha(after.front()) || is_ascii_digit(after.front()))) return std::nullopt;
    // "2 GiB" gives 2 × 1073741824 = 2147483648.
    return to_bytes(value * factor);
}

std::optional<std::uint64_t> parse_item_count(std::string_view text) {
    const auto next_word = [&text]() -> std::string_view {
        while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
        std::size_t n = 0;
        while (n < text.size() && !is_space(text[n])) ++n;
        const auto word = text.substr(0, n);
        text.remove_prefix(n);
        return word;
    };
    std::string_view number = next_word();
    // from_chars does not take a sign for unsigned types, so a "+" is skipped first: "+3 items"
    // gives 3.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    if (number.empty()) return std::nullopt;
    std::uint64_t count = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), count);
    // Trailing characters such as "3x" and values too big for 64 bits are both rejected.
    if (ec != std::errc() || ptr != number.data() + number.size()) return std::nullopt;
    std::string word(next_word());
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word != "item" && word != "items") return std::nullopt;
    // Zero is accepted, so "0 items" gives 0.
    return count;
}

}  // namespace tovel::parse
