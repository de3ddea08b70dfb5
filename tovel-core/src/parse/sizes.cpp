/*
 * Reads human-written sizes and item counts. parse_human_size takes a decimal number with an
 * optional unit and rounds the product to whole bytes. K, KB and KiB alike mean 1024, and so on up
 * to T, matched without regard to case. parse_item_count reads "N item" or "N items" from the
 * first two words. Both return nullopt for anything they cannot read.
 */
#include <charconv>
#include <cmath>
#include <string>

#include "tovel/parse.hpp"
#include "tovel/text.hpp"

namespace tovel::parse {
namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

constexpr double TWO_POW_64 = 18446744073709551616.0;

std::optional<std::uint64_t> to_bytes(double value) {
    // Values above 2^64 are rejected, while exactly 2^64 saturates to UINT64_MAX below.
    if (!std::isfinite(value) || value > TWO_POW_64) return std::nullopt;
    const double rounded = std::round(value);  // halves away from zero
    if (rounded >= TWO_POW_64) return UINT64_MAX;
    return static_cast<std::uint64_t>(rounded);
}

}  // namespace

std::optional<std::uint64_t> parse_human_size(std::string_view input) {
    input = text::trim(input);
    if (input.empty()) return std::nullopt;
    std::size_t n = 0;
    int dots = 0;
    while (n < input.size() && (is_ascii_digit(input[n]) || input[n] == '.')) dots += input[n++] == '.';
    // Rejects text that does not start with a digit or dot, a run with two dots, and a lone ".".
    if (n == 0 || dots > 1 || n == static_cast<std::size_t>(dots)) return std::nullopt;
    // from_chars reads ".5" and "5." alike and, unlike strtod, takes "." as the decimal point
    // whatever locale the app runs in. The run holds only digits and one dot.
    double value = 0;
    const auto [end, ec] = std::from_chars(input.data(), input.data() + n, value);
    if (ec != std::errc{} || end != input.data() + n || !std::isfinite(value) || value < 0) return std::nullopt;

    std::string_view rest = input.substr(n);
    while (!rest.empty() && text::is_space(rest.front())) rest.remove_prefix(1);
    // A bare number is bytes, so "512" gives 512.
    if (rest.empty()) return to_bytes(value);

    std::size_t u = 0;
    while (u < rest.size() && is_ascii_alpha(rest[u])) ++u;
    // Something other than a letter after the number, as in "5%", makes it unreadable.
    if (u == 0) return std::nullopt;
    const std::string unit = text::ascii_lower(rest.substr(0, u));
    double factor;
    // For example "1.5 kb" gives 1.5 × 1024 = 1536 bytes.
    if (unit == "b" || unit == "byte" || unit == "bytes")
        factor = 1;
    else if (unit == "k" || unit == "kb" || unit == "kib")
        factor = 1024.0;
    else if (unit == "m" || unit == "mb" || unit == "mib")
        factor = 1048576.0;
    else if (unit == "g" || unit == "gb" || unit == "gib")
        factor = 1073741824.0;
    else if (unit == "t" || unit == "tb" || unit == "tib")
        factor = 1099511627776.0;
    else
        return std::nullopt;

    std::string_view after = rest.substr(u);
    while (!after.empty() && text::is_space(after.front())) after.remove_prefix(1);
    // The unit must close the size: "5 MB 3" is rejected, while "5 MB, 3 GB" reads as 5 MB.
    if (!after.empty() && (is_ascii_alpha(after.front()) || is_ascii_digit(after.front()))) return std::nullopt;
    return to_bytes(value * factor);
}

std::optional<std::uint64_t> parse_item_count(std::string_view input) {
    const auto next_word = [&input]() -> std::string_view {
        while (!input.empty() && text::is_space(input.front())) input.remove_prefix(1);
        std::size_t n = 0;
        while (n < input.size() && !text::is_space(input[n])) ++n;
        const auto word = input.substr(0, n);
        input.remove_prefix(n);
        return word;
    };
    const auto count = text::parse_unsigned(next_word());
    if (!count) return std::nullopt;
    const std::string word = text::ascii_lower(next_word());
    // Words after the second are ignored, so "3 items here" gives 3.
    if (word != "item" && word != "items") return std::nullopt;
    return count;
}

}  // namespace tovel::parse
