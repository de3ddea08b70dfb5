#include <algorithm>
#include <limits>
#include <unordered_set>

#include "tovel/text.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/parse.hpp"

namespace tovel::parse {
namespace {

std::size_t char_count(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xc0) != 0x80; }));
}

// What may follow a single space and "#" for them to begin an annotation: nothing, a size, a
// count or "counted", so that a path holding " #" and other words stays whole.
bool annotation_start(std::string_view rest) {
    rest = text::trim(rest);
    return rest.empty() || text::starts_with_ascii_ci(rest, "size") || text::starts_with_ascii_ci(rest, "counted") ||
           (rest.front() >= '0' && rest.front() <= '9');
}

bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether a later word of `size_part` reads as a size other than `size`: "5 MB, 3.0 GB" and
// "5 MB (3 GB)" are two sizes, and a note that holds two is no one size.
bool another_size(std::string_view size_part, std::uint64_t size) {
    for (std::size_t at = 1; at < size_part.size(); ++at) {
        const char c = size_part[at], before = size_part[at - 1];
        if (!((c >= '0' && c <= '9') || c == '.') || ascii_alnum(before) || before == '.') continue;
        if (const auto other = parse_human_size(size_part.substr(at)); other && *other != size) return true;
    }
    return false;
}

// Where the annotation's separator starts and how long it is, or npos.
std::pair<std::size_t, std::size_t> find_separator(std::string_view line) {
    for (std::string_view sep : {"  #", "\t#"}) {
        for (std::size_t at = line.find(sep); at != std::string_view::npos; at = line.find(sep, at + 1)) {
            const std::size_t after = at + sep.size();
            if (after == line.size() || line[after] == ' ' || line[after] == '\t') return {at, sep.size()};
        }
    }
    for (std::size_t at = line.find(" #"); at != std::string_view::npos; at = line.find(" #", at + 1)) {
        const std::size_t after = at + 2;
        if (after != line.size() && line[after] != ' ' && line[after] != '\t') continue;
        if (annotation_start(line.substr(after))) return {at, 2};
        break;
    }
    return {std::string_view::npos, 0};
}

// The readings of an item line whose path is `path` (a slice of `line`, itself `raw` trimmed):
// the path with the white space the trimming took, and the line cut at any other "#" that some
// separator could be made of, with and without the white space before it.
ops::PathReadings readings_of(std::string_view raw, std::string_view line, std::string_view path) {
    ops::PathReadings readings{std::string(path), {}, {}, false};
    readings.add_other(std::string_view(line.data(), std::size_t(raw.data() + raw.size() - line.data())));
    readings.add_other(line);
    for (std::size_t at = line.find('#', 1); at != std::string_view::npos; at = line.find('#', at + 1)) {
        const std::size_t after = at + 1;
        if (after != line.size() && line[after] != ' ' && line[after] != '\t') continue;
        const bool wide = at >= 2 && line[at - 1] == ' ' && line[at - 2] == ' ';
        if (!wide && line[at - 1] != '\t' && !(line[at - 1] == ' ' && annotation_start(line.substr(after)))) continue;
        readings.add_other(text::trim_end(line.substr(0, at)));
        readings.add_other(line.substr(0, at - 1));
        if (wide) readings.add_other(line.substr(0, at - 2));
    }
    return readings;
}

}  // namespace

model::CleanPreview parse_clean_list(std::string_view file_text) {
    model::CleanPreview preview;
    std::string section;
    std::unordered_set<std::string> sections;  // what preview.sections holds, to look up at once
    for (const ops::ListedLine& listed : ops::listed_lines(file_text)) {
        const std::string_view raw = listed.whole;
        const std::string_view line = text::trim(listed.line);
        if (line.empty() || line.front() == '#') continue;
        if (char_count(line) >= 6 && line.starts_with("===") && line.ends_with("===")) {
            const std::string_view name = text::trim(line.substr(3, line.size() - 6));
            if (!name.empty()) section = name;
            continue;
        }

        model::CleanPreviewItem item;
        item.section = section;
        std::string_view annotation;
        std::string_view path = line;
        const auto [at, len] = find_separator(line);
        if (at != std::string_view::npos) {
            path = text::trim(line.substr(0, at));
            annotation = text::trim(line.substr(at + len));
        }
        if (path.empty()) continue;
        item.path = path;
        item.refused = ops::read_listed(readings_of(raw, line, path)).refused;

        if (!annotation.empty()) {
            std::string_view size_part = annotation;
            const std::string lower = text::ascii_lower(annotation);
            constexpr std::string_view COUNTED = "counted under ";
            if (const auto c = lower.find(COUNTED); c != std::string::npos) {
                const std::string_view under = text::trim(annotation.substr(c + COUNTED.size()));
                if (!under.empty()) item.counted_under = std::string(under);
                size_part = text::trim(annotation.substr(0, c));
                while (!size_part.empty() && size_part.back() == ',') size_part.remove_suffix(1);
                size_part = text::trim(size_part);
            }
            const bool said_unknown = text::starts_with_ascii_ci(size_part, "size unknown");
            if (!size_part.empty() && !said_unknown) item.size = parse_human_size(size_part);
            // One size or unknown: a note that can be read as more than one size gives none.
            if (item.size && another_size(size_part, *item.size)) item.size.reset();
            bool only_counts = true;
            std::string_view pieces = size_part;
            for (;;) {
                const std::size_t comma = pieces.find(',');
                const auto count = parse_item_count(pieces.substr(0, comma));
                if (count && *count > 1) item.item_count = std::max(item.item_count.value_or(0), *count);
                if (!count && !text::trim(pieces.substr(0, comma)).empty()) only_counts = false;
                if (comma == std::string_view::npos) break;
                pieces.remove_prefix(comma + 1);
            }
            // Anything beside counts is a size the tool gave; one that cannot be read is unknown.
            item.size_unreadable = !item.size && !said_unknown && !only_counts;
        }

        if (sections.insert(item.section).second) preview.sections.push_back(item.section);
        if (!item.size) {
            preview.has_unknown = true;
        } else if (!item.counted_under) {
            const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - preview.total_bytes;
            preview.total_bytes += std::min(room, *item.size);
        }
        preview.items.push_back(std::move(item));
    }
    return preview;
}

}  // namespace tovel::parse
