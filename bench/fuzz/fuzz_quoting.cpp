// Shell and AppleScript quoting: a quoted word run through /bin/sh gives back the original
// bytes (quoted as it stands, or as UTF-8 text that the administrator command is built from), and
// an AppleScript literal read back by the language's rules gives the original text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "tovel/process.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/utf8.hpp"

using namespace tovel;

namespace {

// The text an AppleScript string literal stands for; nothing when it is not one literal.
std::optional<std::string> read_applescript(std::string_view literal) {
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        const char c = literal[i];
        if (c == '"') return std::nullopt;  // would end the literal early
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i + 1 >= literal.size()) return std::nullopt;  // escapes the closing quote
        switch (literal[i]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            default: return std::nullopt;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (read_applescript(applescript_string(text)) != text) std::abort();

    // No shell word carries a NUL byte: the text form refuses it.
    const auto as_text = shell_quote_text(text);
    if (text.find('\0') != std::string::npos) {
        if (as_text) std::abort();
        return 0;
    }
    if (!as_text || !utf8::is_valid(*as_text)) std::abort();
    // Keep the command line modest.
    if (size > 4096) return 0;
    const auto run = proc::run("/bin/sh", {"-c", "printf '%s\\0%s' " + shell_quote(text) + " " + *as_text});
    if (!run || run->code != 0 || run->out != text + '\0' + text) std::abort();
    return 0;
}
