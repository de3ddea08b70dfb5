#include "tovel/unicode_case.hpp"

#include <locale.h>
#include <wctype.h>

#include "tovel/utf8.hpp"

namespace tovel::unicode {
namespace {

// A locale whose character tables cover Unicode; the C library's own case tables then do the
// simple mappings. Without one, only ASCII changes.
locale_t unicode_locale() {
    static const locale_t loc = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "UTF-8"})
            if (locale_t l = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) return l;
        return static_cast<locale_t>(nullptr);
    }();
    return loc;
}

char32_t simple(char32_t cp, bool up) {
    if (cp < 0x80) {
        if (up && cp >= 'a' && cp <= 'z') return cp - 32;
        if (!up && cp >= 'A' && cp <= 'Z') return cp + 32;
        return cp;
    }
    const locale_t loc = unicode_locale();
    if (!loc) return cp;
    return static_cast<char32_t>(up ? ::towupper_l(static_cast<wint_t>(cp), loc)
                                    : ::towlower_l(static_cast<wint_t>(cp), loc));
}

// The unconditional mappings to more than one character that the simple tables leave out.
const char* special_upper(char32_t cp) {
    switch (cp) {
        case 0x00DF: return "SS";
        case 0x0149: return "\xCA\xBCN";
        case 0x01F0: return "J\xCC\x8C";
        case 0xFB00: return "FF";
        case 0xFB01: return "FI";
        case 0xFB02: return "FL";
        case 0xFB03: return "FFI";
        case 0xFB04: return "FFL";
        case 0xFB05:
        case 0xFB06: return "ST";
        default: return nullptr;
    }
}

}  // namespace

std::string lower(std::string_view text) {
    const std::string valid = utf8::decode_lossy(text);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size();) {
        const char32_t cp = utf8::next_char(valid, i);
        if (cp == 0x0130)
            out += "i\xCC\x87";  // capital I with dot above keeps its dot
        else
            utf8::append(out, simple(cp, false));
    }
    return out;
}

std::string upper_first(std::string_view text) {
    const std::string valid = utf8::decode_lossy(text);
    if (valid.empty()) return valid;
    std::size_t i = 0;
    const char32_t cp = utf8::next_char(valid, i);
    std::string out;
    if (const char* special = special_upper(cp))
        out = special;
    else
        utf8::append(out, simple(cp, true));
    out.append(valid, i);
    return out;
}

}  // namespace tovel::unicode
