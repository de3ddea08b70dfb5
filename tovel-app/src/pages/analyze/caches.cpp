/*
 * Reads and writes two tab-separated cache files in the user's caches folder: how many entries
 * each folder's last scan saw, and the sizes of finished folders with the time they were measured.
 * Each file opens with the header line, and every path goes through escape_path so that any bytes
 * fit in one field of one line. Parsing skips any line it cannot read, so a damaged file loses
 * only those lines. Saving loads the current file, merges in the new figures, trims to the kept
 * count and writes the whole text back. growth_of compares a fresh size with the remembered one,
 * and the label helpers turn the results into text.
 */
#include "pages/analyze/caches.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "kit/actions.hpp"
#include "kit/tasks.hpp"
#include "tovel/bound.hpp"
#include "tovel/files.hpp"
#include "tovel/text.hpp"
#include "tovel/time.hpp"
#include "tovel/utf8.hpp"

namespace tovel::views::analyze {
namespace fs = std::filesystem;
namespace {

fs::path caches_folder() { return fs::path(kit::home_or_root()) / "Library/Caches/Tidyvane"; }

// A file that cannot be opened, or is not valid UTF-8, reads as empty text; body_lines then finds
// no header, so the cache loads as empty.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (!utf8::is_valid(text)) return {};
    return text;
}


// The length of the well-formed UTF-8 character at the start of `bytes`; 0 when none starts there.
std::size_t utf8_char_length(std::string_view bytes) {
    // Precondition: bytes is not empty (escape_path calls it only with i inside the text). Leads
    // 0x80–0xC1 and above 0xF4 give n = 0. A sequence cut short at the end (n > size) or one
    // utf8::is_valid rejects also gives 0.
    const auto lead = static_cast<unsigned char>(bytes.front());
    std::size_t n = 0;
    if (lead < 0x80) n = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
    return n != 0 && n <= bytes.size() && utf8::is_valid(bytes.substr(0, n)) ? n : 0;
}

// Only bytes below 0x20 and DEL; bytes of 0x80 and above are judged by utf8_char_length instead.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// -1 marks a character that is not a hex digit, which unescape_path treats as an unreadable field.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The lines after the header, cut at line feeds only (a carriage return is part of its line, and
// the writer never leaves one bare); none when the text does not start with the header.
std::vector<std::string_view> body_lines(std::string_view text) {
    // The header must be followed by a line feed. After it, "A\n\nB" gives three lines, the middle
    // one empty; the parsers skip it because it has no tab.
    const std::string header = std::string(CACHE_HEADER) + "\n";
    if (!text.starts_with(header)) return {};
    text.remove_prefix(header.size());
    std::vector<std::string_view> out;
    while (!text.empty()) {
        // With no line feed left, find returns npos and min clamps it to the size, so a last line
        // without a trailing line feed still counts.
        const auto end = std::min(text.find('\n'), text.size());
        out.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

}  // namespace

std::string escape_path(std::string_view bytes) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // Doubling the backslash makes every backslash in the output start an escape, so
        // unescape_path can reject a stray one.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (const std::size_t n = is_control(c) ? 0 : utf8_char_length(bytes.substr(i)); n != 0) {
            out += bytes.substr(i, n);
            i += n;
            continue;
        } else {
            // A control character or a byte of no well-formed character.
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
        ++i;
    }
    return out;
}

std::optional<std::string> unescape_path(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // This also rejects a bare tab, since a tab inside the path field can only come from a
        // damaged line.
        if (is_control(static_cast<unsigned char>(c))) return std::nullopt;  // the writer never leaves one bare
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end has nothing to escape, so the field is unreadable.
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            // With i on the 'x', two hex digits must follow, so at least 3 characters must remain
            // from i; "\x4" at the end fails.
            if (text.size() - i < 3) return std::nullopt;
            const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // Example: "\x7f" gives 7 * 16 + 15 = 127. i then moves past both digits, and the
            // loop's ++i steps beyond them.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return out;
}

fs::path totals_file() { return caches_folder() / "scan-totals.tsv"; }
fs::path folder_sizes_file() { return caches_folder() / "folder-sizes.tsv"; }

std::vector<ScanTotal> parse_scan_totals(std::string_view text) {
    std::vector<ScanTotal> out;
    for (std::string_view line : body_lines(text)) {
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        // A count or a size no folder can hold is a line that cannot be read.
        const auto read = text::parse_unsigned(line.substr(0, tab));
        // A count that bound::count does not accept becomes none, and the line is skipped like an
        // unparsable one.
        const auto count = read ? bound::count(*read) : std::nullopt;
        auto path = unescape_path(line.substr(tab + 1));
        if (!count || !path) continue;
        // Duplicate paths are all kept, in file order; cached_total returns the first of them.
        out.push_back({*count, fs::path(std::move(*path))});
    }
    return out;
}

std::string scan_totals_text(const std::vector<ScanTotal>& totals) {
    std::string out = std::string(CACHE_HEADER) + "\n";
    for (const auto& t : totals) out += std::to_string(t.count) + "\t" + escape_path(t.path.native()) + "\n";
    return out;
}

std::vector<ScanTotal> load_scan_totals() { return parse_scan_totals(read_text(totals_file())); }

// Drops any earlier entry for this path and appends the new one, so the file lists folders in the
// order they were last saved. A failed write is ignored and leaves the old file.
void save_scan_total(const fs::path& path, std::uint64_t count) {
    std::vector<ScanTotal> totals = load_scan_totals();
    std::erase_if(totals, [&](const ScanTotal& t) { return t.path == path; });
    totals.push_back({count, path});
    // Trimming from the front removes the least recently saved folders; with 201 entries the first
    // one goes.
    if (totals.size() > TOTALS_KEPT) totals.erase(totals.begin(), totals.end() - TOTALS_KEPT);
    (void)files::save_file(totals_file(), scan_totals_text(totals));
}

// Each line is size, tab, Unix time, tab, escaped path. A later line for the same path overwrites
// an earlier one in the map.
SizeMap parse_folder_sizes(std::string_view text) {
    SizeMap out;
    for (std::string_view line : body_lines(text)) {
        const auto first = line.find('\t');
        if (first == std::string_view::npos) continue;
        const auto second = line.find('\t', first + 1);
        if (second == std::string_view::npos) continue;
        // A missing size, or one bound::bytes does not accept, leaves none here, and the line is
        // then skipped.
        const auto size = bound::bytes(text::parse_unsigned(line.substr(0, first)));
        const auto when = text::parse_unsigned(line.substr(first + 1, second - first - 1));
        auto path = unescape_path(line.substr(second + 1));
        if (!size || !when || !path) continue;
        out[fs::path(std::move(*path))] = {*size, *when};
    }
    return out;
}

std::string folder_sizes_text(const SizeMap& sizes) {
    std::vector<std::pair<fs::path, OldSize>> list(sizes.begin(), sizes.end());
    // Newest measurements first, so the trim below drops the oldest ones. The stable sort keeps
    // the map's path order among equal times, so the same map always gives the same text.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second.when > b.second.when; });
    if (list.size() > SIZES_KEPT) list.resize(SIZES_KEPT);
    std::string out = std::string(CACHE_HEADER) + "\n";
    for (const auto& [path, old] : list)
        out += std::to_string(old.size) + "\t" + std::to_string(old.when) + "\t" + escape_path(path.native()) + "\n";
    return out;
}

SizeMap load_folder_sizes() { return parse_folder_sizes(read_text(folder_sizes_file())); }

// Writes only folders whose measurement is finished, stamped with now, and replaces any older
// figure for the same path. It goes at most two levels below the root.
void record_folder_sizes(SizeMap& sizes, const scan::Node& root, std::uint64_t now, bool skip_root) {
    auto put = [&](const scan::Node& node) {
        if (node.is_dir() && node.is_done()) sizes[node.path()] = {node.size(), now};
    };
    if (!skip_root) put(root);
    for (const auto& child : root.children()) {
        put(*child);
        for (const auto& grandchild : child->children()) put(*grandchild);
    }
}

void save_folder_sizes(const scan::Node& root, std::uint64_t now, bool skip_root) {
    SizeMap sizes = load_folder_sizes();
    record_folder_sizes(sizes, root, now, skip_root);
    (void)files::save_file(folder_sizes_file(), folder_sizes_text(sizes));
}

std::optional<Growth> growth_of(const SizeMap& old_sizes, const fs::path& path, std::uint64_t size, bool done) {
    if (!done || old_sizes.empty()) return std::nullopt;
    const auto it = old_sizes.find(path);
    if (it == old_sizes.end()) return std::nullopt;
    // The subtraction wraps in unsigned arithmetic, and the cast turns it back into the signed
    // difference. Old 5,000,000,000 and new 4,800,000,000 give −200,000,000. The threshold is
    // max(100,000,000, 100,000,000), so this counts as a change.
    const auto diff = static_cast<std::int64_t>(size - it->second.size);
    // Dividing by 50 gives 2 % of the old size, rounded down; the floor of 100,000,000 bytes
    // applies to small folders.
    const std::int64_t threshold = std::max<std::int64_t>(static_cast<std::int64_t>(it->second.size) / 50, 100'000'000);
    // The magnitude as unsigned, so that the most negative difference still compares.
    const std::uint64_t magnitude = diff < 0 ? 0 - static_cast<std::uint64_t>(diff) : static_cast<std::uint64_t>(diff);
    if (magnitude < static_cast<std::uint64_t>(threshold)) return std::nullopt;
    return Growth{diff, it->second.when};
}

std::string size_label(const scan::Node& node) {
    std::string out = views::kit::format_bytes(node.size(), node.is_partial());
    if (!node.is_done()) out += "\u2026";
    return out;
}

std::string since_label(std::uint64_t when, std::uint64_t now) {
    // A time in the future counts as 0 days. Days are whole days rounded down, so 2 days and 23
    // hours reads "in the last 2 days".
    const std::uint64_t days = (now > when ? now - when : 0) / 86'400;
    if (days == 0) return "since earlier today";
    if (days == 1) return "since yesterday";
    return "in the last " + std::to_string(days) + " days";
}

std::string since_label(std::uint64_t when) { return since_label(when, time::now_secs()); }

std::string signed_bytes(std::int64_t diff) {
    // Negating in unsigned arithmetic works even for the most negative int64. A loss is shown with
    // U+2212, a real minus sign.
    const std::uint64_t magnitude = diff < 0 ? 0 - static_cast<std::uint64_t>(diff) : static_cast<std::uint64_t>(diff);
    return std::string(diff < 0 ? "\u2212" : "+") + views::kit::format_bytes(magnitude);
}

}  // namespace tovel::views::analyze
