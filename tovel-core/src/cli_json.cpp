// The tool commands whose replies are JSON.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "tovel/cli.hpp"

namespace tovel::cli {
namespace {

// Removes every leading UTF-8 byte order mark, not just the first, so the parser starts at the
// JSON.
std::string_view drop_byte_order_marks(std::string_view text) {
    while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

// The next character of UTF-8 text; a broken sequence counts as one U+FFFD per byte.
char32_t next_char(std::string_view text, std::size_t& i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte decides the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3,
    // 11110xxx gives 4. A continuation byte or 0xF8 and above gives 0. Example: 0xE2 >> 4 is 0xE,
    // so the length is 3.
    const int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // A bad lead byte, or a sequence that would run past the end, uses up only that one byte.
    if (len == 0 || i + len > text.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits. For length 2, 0x7F >> 2 is 0x1F, which keeps
    // five bits; lengths 3 and 4 keep 0x0F and 0x07.
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto cont = static_cast<unsigned char>(text[i + k]);
        // Only the lead byte is skipped here, so the next call starts decoding at the byte that
        // broke the sequence.
        if ((cont & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (cont & 0x3F);
    }
    i += len;
    return c;
}

// Picks one to four bytes by the size of the value. Example: U+00E9 becomes 0xC3 0xA9 (0xC0|0x03,
// then 0x80|0x29).
void append_utf8(std::string& out, char32_t c) {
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

// Control and invisible formatting characters, which would hide what the reply really held.
bool printable(char32_t c) {
    // This rejects the C0 controls, DEL and the C1 range.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (c == 0xAD || c == 0x61C || c == 0x180E || c == 0xFEFF) return false;
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F)) return false;
    if (c >= 0xFFF9 && c <= 0xFFFB) return false;
    // Masking with 0xFFFE catches the last two code points of every plane, such as U+FFFF and
    // U+1FFFE.
    if ((c & 0xFFFE) == 0xFFFE) return false;  // non-characters
    return true;
}

// The first `limit` characters of a text as a double-quoted literal with escapes.
std::string quoted_start(std::string_view text, std::size_t limit) {
    std::string out = "\"";
    std::size_t i = 0;
    // limit counts decoded characters, not bytes, and each broken byte counts as one character.
    for (std::size_t n = 0; n < limit && i < text.size(); ++n) {
        const char32_t c = next_char(text, i);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case 0: out += "\\0"; break;
        default:
            if (printable(c)) {
                append_utf8(out, c);
            } else {
                char hex[16];
                std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
                out += hex;
            }
        }
    }
    return out + "\"";
}

}  // namespace

// A nonzero exit goes through require_success. If parsing fails, the error also quotes the first
// 160 characters of standard output, so it shows what the tool actually sent.
Result<model::HistoryReport> TovelCli::history() const {
    auto output = run({"history", "--json"});
    if (!output) return std::unexpected(std::move(output.error()));
    if (auto ok = require_success(*output); !ok) return std::unexpected(std::move(ok.error()));
    const std::string_view text = drop_byte_order_marks(output->stdout_);
    auto report = model::read_history_report(text);
    if (!report)
        return std::unexpected(
            error::TovelError::Parse{report.error() + " (stdout starts with " + quoted_start(text, 160) + ")"});
    return std::move(*report);
}

Result<std::vector<ops::InstalledApp>> TovelCli::installed_apps() const {
    auto output = run({"uninstall", "--list"});
    if (!output) return std::unexpected(std::move(output.error()));
    // Standard error exactly as it came: the tool's own words, even when empty.
    if (output->code != 0) return std::unexpected(error::TovelError::Failed{output->stderr_, output->code});
    // ANSI sequences are removed first. The array is then taken from the first [ to the last ], so
    // text before or after it is ignored. Example: Found:\n[{...}]\nDone gives [{...}].
    const std::string text = ops::strip_ansi(output->stdout_);
    const auto first = text.find('[');
    const auto last = text.rfind(']');
    // Missing brackets, or a ] that comes only before the first [, give a Parse error.
    if (first == std::string_view::npos || last == std::string_view::npos || last < first)
        return std::unexpected(error::TovelError::Parse{"no JSON array"});
    auto apps = ops::read_installed_apps(std::string_view(text).substr(first, last - first + 1));
    if (!apps) return std::unexpected(error::TovelError::Parse{std::move(apps.error())});
    return std::move(*apps);
}

}  // namespace tovel::cli
