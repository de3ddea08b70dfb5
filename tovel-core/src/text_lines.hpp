#pragma once
// Line and prefix helpers shared by the readers of the tool's replies and of its clean list.
#include <string>
#include <string_view>
#include <vector>

#include "tovel/text.hpp"

namespace tovel::text_lines {

inline std::string_view trim_end(std::string_view s) {
    while (!s.empty() && text::is_space(s.back())) s.remove_suffix(1);
    return s;
}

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

}  // namespace tovel::text_lines
