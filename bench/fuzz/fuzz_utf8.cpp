// The UTF-8 decoder against a reference written from the code-point ranges: a sequence is valid
// when its value is not overlong, not a surrogate and not past U+10FFFF; the maximal invalid
// subpart is the longest start that some valid sequence still begins with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tovel/unicode_case.hpp"
#include "tovel/utf8.hpp"

using namespace tovel;

namespace {

struct Ref {
    char32_t value = 0;
    std::size_t length = 0;  // 0: invalid
    std::size_t subpart = 1;
};

bool allowed(char32_t lo, char32_t hi, std::size_t len) {
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    lo = std::max(lo, least[len]);
    hi = std::min<char32_t>(hi, 0x10FFFF);
    if (lo > hi) return false;
    return !(lo >= 0xD800 && hi <= 0xDFFF);  // nothing but surrogates in between
}

Ref reference(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char b = byte(0);
    if (b < 0x80) return {b, 1, 1};
    std::size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0) return {};
    // The value range of every completion of the first k bytes.
    const auto completable = [&](char32_t v, std::size_t k) {
        const std::size_t left = 6 * (len - k);
        return allowed(v << left, (v << left) | ((char32_t{1} << left) - 1), len);
    };
    char32_t v = b & (0x7F >> len);
    if (!completable(v, 1)) return {0, 0, 1};
    for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= s.size() || (byte(k) & 0xC0) != 0x80) return {0, 0, k};
        v = (v << 6) | (byte(k) & 0x3F);
        if (!completable(v, k + 1)) return {0, 0, k};
    }
    return {v, len, 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string expected_lossy, expected_chars;
    bool valid = true;
    for (std::size_t i = 0; i < text.size();) {
        const Ref r = reference(text, i);
        std::size_t at = i;
        const char32_t c = utf8::next_char(text, at);
        if (r.length == 0) {
            valid = false;
            if (c != 0xFFFD || at != i + 1) std::abort();
            expected_lossy += "\xEF\xBF\xBD";
            i += r.subpart;
        } else {
            if (c != r.value || at != i + r.length) std::abort();
            expected_lossy.append(text.substr(i, r.length));
            i += r.length;
        }
    }
    if (utf8::is_valid(text) != valid) std::abort();
    if (utf8::decode_lossy(text) != expected_lossy) std::abort();
    for (std::size_t i = 0; i < text.size();) utf8::append(expected_chars, utf8::next_char(text, i));
    if (!utf8::is_valid(expected_chars)) std::abort();
    if (size >= 4) {
        char32_t c = 0;
        for (int k = 0; k < 4; ++k) c = (c << 8) | data[k];
        std::string one;
        utf8::append(one, c);
        if (!utf8::is_valid(one)) std::abort();
    }
    if (!utf8::is_valid(unicode::lower(text)) || !utf8::is_valid(unicode::upper_first(text))) std::abort();
    return 0;
}
