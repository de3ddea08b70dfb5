#pragma once
// Small text helpers shared by the readers of the tool's replies and of its list files.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::text {

// Length in bytes of a Unicode white-space character at the start of s (0 when none).
inline std::size_t leading_space(std::string_view s) {
    if (s.empty()) return 0;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
    if (c == 0xc2 && s.size() >= 2 && (b(1) == 0x85 || b(1) == 0xa0)) return 2;
    if (s.size() < 3) return 0;
    if (c == 0xe1 && b(1) == 0x9a && b(2) == 0x80) return 3;  // U+1680
    if (c == 0xe2 && b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8a) || b(2) == 0xa8 || b(2) == 0xa9 || b(2) == 0xaf))
        return 3;                                             // U+2000..200A, U+2028, U+2029, U+202F
    if (c == 0xe2 && b(1) == 0x81 && b(2) == 0x9f) return 3;  // U+205F
    if (c == 0xe3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
    return 0;
}

// Length in bytes of a Unicode white-space character at the end of s (0 when none).
inline std::size_t trailing_space(std::string_view s) {
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
        const auto c = static_cast<unsigned char>(s[s.size() - n]);
        if (n < 3 && (c & 0xc0) == 0x80) continue;  // inside a multi-byte character: look further back
        return leading_space(s.substr(s.size() - n)) == n ? n : 0;
    }
    return 0;
}

inline std::string_view trim_start(std::string_view s) {
    while (std::size_t n = leading_space(s)) s.remove_prefix(n);
    return s;
}

inline std::string_view trim_end(std::string_view s) {
    while (std::size_t n = trailing_space(s)) s.remove_suffix(n);
    return s;
}

inline std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

// Lines split at line feeds; a carriage return right before a line feed belongs to the line end,
// and a final line feed does not start another (empty) line.
inline std::vector<std::string_view> lines(std::string_view s) {
    std::vector<std::string_view> out;
    while (!s.empty()) {
        const std::size_t nl = s.find('\n');
        std::string_view line = s.substr(0, nl);
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (nl == std::string_view::npos) break;
        s.remove_prefix(nl + 1);
    }
    return out;
}

inline std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

inline bool starts_with_ascii_ci(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && ascii_lower(s.substr(0, prefix.size())) == ascii_lower(prefix);
}

}  // namespace tovel::text
