/*
 * Turns captured terminal output into plain text. drop_escapes removes escape sequences: "ESC ["
 * runs up to a final letter or "~", "ESC ]" runs up to BEL or to ESC plus one character, and any
 * other ESC takes only the character after it. strip_ansi then splits the result into lines and
 * keeps only what follows the last carriage return on each line. Output redrawn in place with "\r"
 * is left with its final state, and the lines are joined with "\n".
 */
#include "tovel/ops_replies.hpp"

#include "text_lines.hpp"

namespace tovel::ops {
namespace {

constexpr char ESC = '\x1b';
constexpr char BEL = '\x07';

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Bytes of the UTF-8 character starting at s[i] (1 for a stray byte).
std::size_t char_len(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: below 0x80 one byte, 0xc0 two, 0xe0 three, 0xf0 four;
    // continuation bytes count as one.
    std::size_t n = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    // Clamped so that a character cut off at the end of the text never runs past it.
    return std::min(n, s.size() - i);
}

std::string drop_escapes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != ESC) {
            out += s[i++];
            continue;
        }
        // An ESC as the last byte is dropped, and nothing follows it.
        if (++i >= s.size()) break;
        const char kind = s[i];
        // The whole UTF-8 character after ESC is skipped, so a two-byte kind is never split.
        i += char_len(s, i);
        if (kind == '[') {
            while (i < s.size() && !is_ascii_alpha(s[i]) && s[i] != '~') ++i;
            // Takes the final letter or "~" as well; an unfinished sequence swallows the rest of
            // the text.
            if (i < s.size()) ++i;
        } else if (kind == ']') {
            while (i < s.size() && s[i] != BEL && s[i] != ESC) ++i;
            if (i < s.size() && s[i] == BEL) {
                ++i;
            } else if (i < s.size()) {  // ESC ends it too, with the one character after it
                ++i;
                if (i < s.size()) i += char_len(s, i);
            }
        }
    }
    return out;
}

}  // namespace

std::string strip_ansi(std::string_view text) {
    const std::string plain = drop_escapes(text);
    std::string out;
    out.reserve(plain.size());
    bool first = true;
    for (std::string_view line : text::lines(plain)) {
        // For example "10%\r55%\r100%" keeps "100%".
        if (const auto cr = line.rfind('\r'); cr != std::string_view::npos) line.remove_prefix(cr + 1);
        if (!first) out += '\n';
        out += line;
        first = false;
    }
    return out;
}

}  // namespace tovel::ops
