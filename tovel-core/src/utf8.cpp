/*
 * Decodes and encodes UTF-8. valid_len holds the single validity rule: is_valid and decode_lossy
 * walk it over a whole string, next_char decodes one character from where it says one starts, and
 * append encodes a code point.
 */
#include "tovel/utf8.hpp"

namespace tovel::utf8 {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Length of the valid sequence starting at i, or 0 with `bad` set to the length of the maximal
// invalid prefix (at least 1), following the usual "maximal subpart" rule.
std::size_t valid_len(std::string_view s, std::size_t i, std::size_t& bad) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    bad = 1;
    if (c < 0x80) return 1;
    std::size_t need;
    // C0 and C1 could only start overlong forms, so two-byte leads begin at C2. E0 and F0 raise
    // the lowest second byte to rule out overlong forms, ED caps it to exclude surrogates, and F4
    // caps it to stay at or below U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        // A sequence cut off by the end of the input is bad in all the bytes it has. For example,
        // E2 82 at the end gives bad = 2 and a single replacement.
        if (i + k >= s.size()) {
            bad = k;
            return 0;
        }
        const unsigned char d = b(i + k);
        const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        // A wrong continuation byte ends the bad part just before itself, so it is read again as a
        // new lead: E0 80 gives bad = 1.
        if (d < l || d > h) {
            bad = k;
            return 0;
        }
    }
    return need + 1;
}

}  // namespace

bool is_valid(std::string_view bytes) {
    std::size_t bad = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = valid_len(bytes, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string decode_lossy(std::string_view bytes) {
    if (is_valid(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t bad = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = valid_len(bytes, i, bad);
        if (n == 0) {
            out += REPLACEMENT;
            i += bad;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Unlike decode_lossy, this steps only one byte past any bad part, so a truncated E2 82 yields two
// U+FFFD, one per byte. i must be below text.size().
char32_t next_char(std::string_view text, std::size_t& i) {
    std::size_t bad = 0;
    const std::size_t len = valid_len(text, i, bad);
    if (len == 0) {
        ++i;
        return 0xFFFD;
    }
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte keeps 7 - len payload bits. For C3 A9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 =
    // 0xE9.
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += len;
    return c;
}

void append(std::string& out, char32_t c) {
    // Surrogates and values past U+10FFFF have no UTF-8 form.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace tovel::utf8
