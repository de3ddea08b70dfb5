// The tool commands whose replies are JSON.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "tovel/utf8.hpp"
#include "tovel/cli.hpp"

namespace tovel::cli {
namespace {

std::string_view drop_byte_order_marks(std::string_view text) {
    while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}


// Control and invisible formatting characters, which would hide what the reply really held.
bool printable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (c == 0xAD || c == 0x61C || c == 0x180E || c == 0xFEFF) return false;
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F)) return false;
    if (c >= 0xFFF9 && c <= 0xFFFB) return false;
    if ((c & 0xFFFE) == 0xFFFE) return false;  // non-characters
    return true;
}

// The first `limit` characters of a text as a double-quoted literal with escapes.
std::string quoted_start(std::string_view text, std::size_t limit) {
    std::string out = "\"";
    std::size_t i = 0;
    for (std::size_t n = 0; n < limit && i < text.size(); ++n) {
        const char32_t c = utf8::next_char(text, i);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case 0: out += "\\0"; break;
        default:
            if (printable(c)) {
                utf8::append(out, c);
            } else {
                char hex[16];
                std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
                out += hex;
            }
        }
    }
    return out + "\"";
}

// The reply as JSON is read from it: outside strings, terminal escape sequences are removed and
// a line drawn over keeps only what follows its last carriage return, as strip_ansi does; inside
// a string nothing is removed, and a control byte the JSON should have escaped is escaped, so a
// name or path keeps exactly the bytes it came with.
std::string json_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\' && i + 1 < text.size()) {
                out.append(text.substr(i, 2));
                i += 2;
                continue;
            }
            if (c == '"') in_string = false;
            if (static_cast<unsigned char>(c) < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
                out += hex;
            } else {
                out += c;
            }
            ++i;
            continue;
        }
        if (c == '\x1b') {
            i = ops::escape_end(text, i);
            continue;
        }
        if (c == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n')) {
            const auto line_start = out.rfind('\n');
            out.erase(line_start == std::string::npos ? 0 : line_start + 1);
            ++i;
            continue;
        }
        if (c == '"') in_string = true;
        out += c;
        ++i;
    }
    return out;
}

}  // namespace

Result<model::HistoryReport> TovelCli::history() const {
    auto output = run({"history", "--json"});
    if (!output) return std::unexpected(std::move(output.error()));
    if (auto ok = require_success(*output); !ok) return std::unexpected(std::move(ok.error()));
    // JSON is text: bytes that are not UTF-8 are read replaced.
    const std::string decoded = utf8::decode_lossy(output->stdout_);
    const std::string_view text = drop_byte_order_marks(decoded);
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
    if (output->code != 0)
        return std::unexpected(error::TovelError::Failed{utf8::decode_lossy(output->stderr_), output->code});
    // JSON is text, so a path in it that held bytes not UTF-8 reads replaced: such a path is
    // refused where it would be acted on (ops::unsure_bytes).
    const std::string text = json_text(utf8::decode_lossy(output->stdout_));
    const auto first = text.find('[');
    const auto last = text.rfind(']');
    if (first == std::string_view::npos || last == std::string_view::npos || last < first)
        return std::unexpected(error::TovelError::Parse{"no JSON array"});
    auto apps = ops::read_installed_apps(std::string_view(text).substr(first, last - first + 1));
    if (!apps) return std::unexpected(error::TovelError::Parse{std::move(apps.error())});
    return std::move(*apps);
}

}  // namespace tovel::cli
