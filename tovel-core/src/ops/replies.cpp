#include "tovel/ops/replies.hpp"

#include <algorithm>

#include "tovel/bound.hpp"
#include "tovel/text.hpp"
#include "tovel/utf8.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/parse.hpp"

namespace tovel::ops {
namespace {

constexpr char ESC = '\x1b';
constexpr char BEL = '\x07';

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Bytes of the UTF-8 character starting at s[i] (1 for a stray byte).
std::size_t char_len(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    return std::min(n, s.size() - i);
}

struct Escape {
    std::size_t end;  // one past its last byte
    bool complete;    // its terminator was there; a sequence cut off by the end runs to it
};

// The escape sequence that begins at s[i] (an ESC).
Escape escape_at(std::string_view s, std::size_t i) {
    if (++i >= s.size()) return {s.size(), false};
    const char kind = s[i];
    i += char_len(s, i);
    if (kind == '[') {
        while (i < s.size() && !is_ascii_alpha(s[i]) && s[i] != '~') ++i;
        if (i == s.size()) return {i, false};
        return {i + 1, true};
    }
    if (kind == ']') {
        while (i < s.size() && s[i] != BEL && s[i] != ESC) ++i;
        if (i == s.size()) return {i, false};
        if (s[i] == BEL) return {i + 1, true};
        ++i;  // ESC ends it too, with the one character after it
        if (i < s.size()) i += char_len(s, i);
        return {i, true};
    }
    return {i, true};
}

std::string drop_escapes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ESC)
            i = escape_at(s, i).end;
        else
            out += s[i++];
    }
    return out;
}

// Spaces, tabs and whole escape sequences at the start of a line's part: what a tool puts
// around a glyph, never part of a path (which begins with "~" or "/").
std::string_view skip_frame(std::string_view s) {
    while (!s.empty()) {
        if (s.front() == ' ' || s.front() == '\t') {
            s.remove_prefix(1);
        } else if (s.front() == ESC) {
            const Escape e = escape_at(s, 0);
            if (!e.complete) break;
            s.remove_prefix(e.end);
        } else {
            break;
        }
    }
    return s;
}

// Where the whole escape sequences that end the text begin (its size when none do): the colour
// a tool puts after an item. One pass, however many sequences the text holds.
std::size_t frame_end(std::string_view s) {
    std::size_t run = std::string_view::npos;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == ESC) {
            const Escape e = escape_at(s, i);
            if (!e.complete) return s.size();
            if (run == std::string_view::npos) run = i;
            i = e.end;
        } else {
            run = std::string_view::npos;
            ++i;
        }
    }
    return run == std::string_view::npos ? s.size() : run;
}

}  // namespace

std::size_t escape_end(std::string_view text, std::size_t at) { return escape_at(text, at).end; }

std::string strip_ansi(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool first = true;
    // Line by line, so that no sequence can reach across a line feed and join two lines.
    for (std::string_view raw : text::lines(text)) {
        const std::string plain = drop_escapes(raw);
        std::string_view line = plain;
        if (const auto cr = line.rfind('\r'); cr != std::string_view::npos) line.remove_prefix(cr + 1);
        if (!first) out += '\n';
        out += line;
        first = false;
    }
    return out;
}

namespace {

struct Glyph {
    LineStatus::Value value;
    std::size_t size;  // its bytes
};

// The status glyph at the very start of a line.
std::optional<Glyph> glyph_of(std::string_view line) {
    struct Known {
        std::string_view bytes;
        LineStatus::Value value;
    };
    static constexpr Known glyphs[] = {
        {"\u2713", LineStatus::Check},      {"\u2714", LineStatus::Check},   {"\u25CB", LineStatus::Circle},
        {"\u25CE", LineStatus::Bullseye},   {"\u2299", LineStatus::CircledDot}, {"- ", LineStatus::Dash},
        {"\u00D7", LineStatus::Cross},      {"\u2717", LineStatus::Cross},   {"\u2718", LineStatus::Cross},
        {"\u26A0", LineStatus::Warning},
    };
    for (const auto& g : glyphs)
        if (line.starts_with(g.bytes)) return Glyph{g.value, g.value == LineStatus::Dash ? 1 : g.bytes.size()};
    return std::nullopt;
}

std::string_view after_selectors(std::string_view rest) {
    while (rest.starts_with("\uFE0F")) rest.remove_prefix(3);
    return rest;
}

}  // namespace

std::optional<std::pair<LineStatus, std::string_view>> LineStatus::split(std::string_view line) {
    const auto glyph = glyph_of(line);
    if (!glyph) return std::nullopt;
    return std::pair{LineStatus(glyph->value), text::trim(after_selectors(line.substr(glyph->size)))};
}

std::optional<std::pair<LineStatus, std::string_view>> LineStatus::split_item(std::string_view line) {
    // A part up to a carriage return with no glyph at its start was drawn over: a redraw.
    for (;;) {
        const auto cr = line.find('\r');
        if (glyph_of(skip_frame(line.substr(0, cr)))) break;
        if (cr == std::string_view::npos) return std::nullopt;
        line.remove_prefix(cr + 1);
    }
    line = skip_frame(line);
    const auto glyph = glyph_of(line);
    if (!glyph) return std::nullopt;
    return std::pair{LineStatus(glyph->value), skip_frame(after_selectors(line.substr(glyph->size)))};
}

bool OptimizeLine::unread() const {
    const std::string lower = text::ascii_lower(text);
    for (const std::string_view said : {"could not", "couldn't", "cannot", "can't", "unable to", "failed to", "unreadable"})
        if (lower.find(said) != std::string::npos) return true;
    return false;
}

namespace {

constexpr std::string_view GEAR = "\u2699";
constexpr std::string_view ARROW = "\u27A4";
constexpr std::string_view BOX_RULE = "\u2500";

bool is_rule(std::string_view line) {
    if (line.size() < 10) return false;
    while (!line.empty()) {
        if (line.front() == '-' || line.front() == '=')
            line.remove_prefix(1);
        else if (line.starts_with(BOX_RULE))
            line.remove_prefix(BOX_RULE.size());
        else
            return false;
    }
    return true;
}

bool contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

OptimizeLine optimize_line(std::string_view line) {
    if (auto split = LineStatus::split(line)) return {split->first, std::string(split->second)};
    return {std::nullopt, std::string(line)};
}

// Text as a tool writes a report: UTF-8 with no control character but tabs and line feeds.
bool is_report_text(std::string_view plain) {
    if (!utf8::is_valid(plain)) return false;
    for (std::size_t i = 0; i < plain.size();) {
        const char32_t c = utf8::next_char(plain, i);
        if ((c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7f && c <= 0x9f)) return false;
    }
    return true;
}

}  // namespace

OptimizeReport parse_optimize_output(std::string_view reply) {
    OptimizeReport report;
    bool banner = false;
    bool diagnosis = false;
    // Whether some line has a form only a report has (a title, a mode, a section, a status), and
    // how many have none: noise a tool printed is no report, however it splits into lines.
    bool formed = false;
    std::size_t unformed = 0, open_banner = 0;
    const std::string plain = strip_ansi(reply);
    for (std::string_view raw : text::lines(plain)) {
        const std::string_view line = text::trim(raw);
        if (line == "Optimize" || line.empty()) continue;
        if (is_rule(line)) {
            banner = !banner;
            open_banner = 0;
            continue;
        }
        if (banner) {
            report.banner.emplace_back(line);
            ++open_banner;
            continue;
        }
        if (contains(line, "DRY RUN MODE")) {
            report.dry_run = formed = true;
            continue;
        }
        if (line.starts_with(GEAR)) {
            std::string_view title = text::trim(line.substr(GEAR.size()));
            if (title.starts_with("System")) title = text::trim(title.substr(6));
            report.title = std::string(title);
            formed = true;
            continue;
        }
        if (line == "Performance diagnosis") {
            diagnosis = formed = true;
            continue;
        }
        if (line.starts_with(ARROW)) {
            report.sections.push_back({std::string(text::trim(line.substr(ARROW.size()))), {}});
            diagnosis = false;
            formed = true;
            continue;
        }
        OptimizeLine item = optimize_line(line);
        if (item.status)
            formed = true;
        else
            ++unformed;
        if (diagnosis || report.sections.empty())
            report.diagnosis.push_back(std::move(item));
        else
            report.sections.back().lines.push_back(std::move(item));
    }
    // A box never closed holds whatever followed its first rule.
    unformed += open_banner;
    report.readable = is_report_text(plain) && (formed || unformed == 0);
    return report;
}

namespace {

bool is_size_unit(std::string_view word) {
    static constexpr std::string_view UNITS[] = {"b",  "byte", "bytes", "k",  "kb", "kib", "m",  "mb", "mib", "g",  "gb",
                                                 "gib", "t",   "tb",    "tib", "p", "pb",  "pib", "e", "eb",  "eib"};
    const std::string lower = text::ascii_lower(word);
    return std::ranges::find(UNITS, lower) != std::end(UNITS);
}

// What follows a path's last ", " when the tool put a size there: the size, none when no disk
// holds that much or it cannot be read ("-5 MB", "NaN MB"); no answer at all when the text is
// no size (it is then part of the path).
std::optional<std::optional<std::uint64_t>> size_field(std::string_view tail) {
    tail = text::trim(tail);
    using Field = std::optional<std::optional<std::uint64_t>>;
    if (auto size = parse::parse_human_size(tail)) return Field(std::in_place, bound::bytes(*size));
    if (tail.find('/') != std::string_view::npos) return std::nullopt;
    const auto words = text::fields(tail);
    if (words.empty() || words.size() > 2) return std::nullopt;
    const std::string_view last = words.back();
    std::size_t letters = last.size();
    while (letters > 0 && is_ascii_alpha(last[letters - 1])) --letters;
    // A figure and a unit, apart or together.
    if ((words.size() == 2 || letters > 0) && is_size_unit(last.substr(letters)))
        return Field(std::in_place, std::nullopt);
    return std::nullopt;
}

}  // namespace

namespace {

// Where an item's text splits into its path and the size the tool appended, and that size.
struct Cut {
    std::size_t at;  // the path's end: the ", " before the size, or the text's size when none
    std::optional<std::uint64_t> size;
};

// The path runs to the last ", " that a size follows (one that cannot be read is unknown, never
// part of the path), or to a ", " after which only spaces and commas are left (an empty size).
Cut cut_size(std::string_view body) {
    const auto comma = body.rfind(", ");
    if (comma == std::string_view::npos) return {body.size(), std::nullopt};
    if (auto field = size_field(drop_escapes(body.substr(comma + 2)))) return {comma, *field};
    const std::size_t kept = body.find_last_not_of(" ,");
    const std::size_t from = kept == std::string_view::npos ? 0 : kept + 1;
    if (const auto empty = body.find(", ", from); empty != std::string_view::npos) return {empty, std::nullopt};
    return {body.size(), std::nullopt};
}

}  // namespace

ItemText read_item_text(std::string_view text) {
    // Escape sequences that end the line are the tool's colour, not the path's.
    const std::string_view body = text.substr(0, frame_end(text));
    const Cut cut = cut_size(body);
    const std::string_view part = body.substr(0, cut.at);
    const std::string_view path = part.substr(0, frame_end(part));
    ItemText item{{std::string(path), {}, {}, false}, cut.size};
    // Each other way the same bytes could be taken: with the escape sequences at its end, the
    // whole text, or cut at another ", " that a size follows. The spaces at its end are the name's
    // own (no fixed part holds a space there): without them it is only a repaired spelling.
    auto& readings = item.readings;
    readings.add_other(part);
    readings.add_other(text);
    if (cut.at != body.size()) {
        readings.add_other(body);
        readings.add_other(text::trim_end(body));
    }
    readings.add_repair(text::trim_end(path));
    // Every ", " that a size follows, those inside the escape sequences left out at the line's end
    // too: a name may end in the bytes that open a sequence ("\x1b[") which the size then closes.
    for (std::size_t at = text.find(", "); at != std::string_view::npos; at = text.find(", ", at + 1)) {
        if (at == cut.at) continue;
        const std::size_t to = text.find(", ", at + 2);
        const std::string_view next = text.substr(at + 2, to == std::string_view::npos ? to : to - at - 2);
        if (!size_field(drop_escapes(next))) continue;
        const std::string_view before = text.substr(0, at);
        readings.add_other(before);
        readings.add_other(before.substr(0, frame_end(before)));
    }
    return item;
}

namespace {

// The item of a line's text after its glyph; when a carriage return ended the line before its
// line feed, the path as it reads with that byte is one more reading.
ItemText read_line_item(std::string_view rest, const ListedLine& line) {
    ItemText item = read_item_text(rest);
    if (line.whole.size() != line.line.size()) {
        const ItemText with_cr = read_item_text(std::string_view(rest.data(), rest.size() + 1));
        item.readings.add_other(with_cr.readings.path);
        for (const auto& other : with_cr.readings.others) item.readings.add_other(other);
        for (const auto& repair : with_cr.readings.repairs) item.readings.add_repair(repair);
    }
    return item;
}

// The text after a line's check glyph as the tool wrote it (LineStatus::split_item); none for a
// line that holds no check item. Both readers ask this first, before anything else is read from
// the line, so a line holding an item is never taken for a blank, a heading or a rule, whatever
// its name shows once drawn.
std::optional<std::string_view> check_rest(std::string_view raw) {
    const auto item = LineStatus::split_item(raw);
    if (!item || item->first != LineStatus::Check) return std::nullopt;
    return item->second;
}

// An item's text read from its line's own bytes and judged: its one reading, or refused with why.
struct LineItem {
    ItemText text;
    ListedPath listed;
};
LineItem read_line(std::string_view rest, const ListedLine& line, const std::filesystem::path& home) {
    ItemText text = read_line_item(rest, line);
    ListedPath listed = read_listed(text.readings, home);
    return {std::move(text), std::move(listed)};
}

// Whether a line begins with two spaces as first drawn: its first part up to a carriage return
// that shows anything (a part that only clears the line shows nothing).
bool indented(std::string_view raw) {
    for (;;) {
        const auto cr = raw.find('\r');
        const std::string part = drop_escapes(raw.substr(0, cr));
        if (!part.empty() || cr == std::string_view::npos) return part.starts_with("  ");
        raw.remove_prefix(cr + 1);
    }
}

}  // namespace

void FirstLines::add(std::string_view line) {
    if (lines.size() == LINES_KEPT) {
        ++more;
        return;
    }
    lines.push_back(text::cut_after(line, LINE_BYTES_KEPT));
}

std::pair<std::string_view, std::optional<std::uint64_t>> split_path_size(std::string_view text) {
    const Cut cut = cut_size(text);
    const std::string_view part = text.substr(0, cut.at);
    return {part.substr(0, frame_end(part)), cut.size};
}

PurgeReport parse_purge_output(std::string_view reply, const std::filesystem::path& home) {
    PurgeReport report;
    bool block = false;
    bool after_skipped = false;
    // Each line is split off before anything is read from it; what it shows as text is read as
    // strip_ansi gives it, and an item's path from its own bytes.
    for (const ListedLine& each : listed_lines(reply)) {
        const std::string_view raw = each.line;
        // A skipped project's line is read as printed (sequences left out, nothing drawn over),
        // so that its name is that project's whatever it reads as after a carriage return, and
        // a name holding a carriage return and a glyph does not turn it into an item.
        if (after_skipped && !block && indented(raw)) {
            const std::string printed_text = drop_escapes(raw);
            const std::string_view printed = text::trim(printed_text);
            if (!printed.empty() && !is_rule(printed) && !printed.starts_with("Re-run")) {
                report.skipped.add(printed);
                continue;
            }
        }
        // An item line is an item, refused or not, wherever it stands: whatever its name reads as
        // once drawn (a rule, a blank, a summary, a heading), it never changes how later lines
        // are read.
        if (auto rest = check_rest(raw)) {
            if (rest->starts_with("[DRY RUN]")) rest = skip_frame(rest->substr(9));
            if (!rest->empty() && (rest->front() == '~' || rest->front() == '/')) {
                LineItem item = read_line(*rest, each, home);
                report.items.push_back({std::move(item.listed.path), std::move(item.text.readings.path), item.text.size,
                                        std::move(item.listed.refused)});
                continue;
            }
        }
        const std::string plain = strip_ansi(raw);
        const std::string_view line = text::trim(plain);
        if (line.empty()) {
            after_skipped = false;
            continue;
        }
        if (is_rule(line)) {
            block = !block;
            continue;
        }
        if (block) {
            if (contains(line, "DRY RUN MODE")) {
                report.dry_run = true;
                continue;
            }
            const std::string lower = text::ascii_lower(line);
            if (contains(lower, "incomplete") || contains(lower, "skipped")) report.incomplete = true;
            if (!report.freed && contains(lower, "free")) {
                if (const auto colon = line.find(':'); colon != std::string_view::npos) {
                    std::string_view figure = line.substr(colon + 1);
                    figure = figure.substr(0, figure.find('|'));
                    report.freed = parse::parse_human_size(text::trim(figure));
                }
            }
            report.summary.add(line);
            continue;
        }
        if (contains(line, "DRY RUN MODE")) {
            report.dry_run = true;
            continue;
        }
        const auto status = LineStatus::split(line);
        if (status && status->first == LineStatus::Bullseye && status->second.starts_with("Skipped"))
            after_skipped = true;
        if (line == "Purge Project Artifacts") continue;
        report.other_lines.add(line);
    }
    return report;
}

UninstallPlan parse_uninstall_plan(std::string_view reply, const std::filesystem::path& home) {
    enum class Section { None, Matched, Files, Personal };
    UninstallPlan plan;
    Section section = Section::None;
    for (const ListedLine& each : listed_lines(reply)) {
        const std::string_view raw = each.line;
        // An item line is a file, refused or not, whatever its name shows once drawn (nothing at
        // all, a heading): the path runs to the line's end or to the size the tool appends after
        // ", ", and a space at either end of a name belongs to the name.
        if (section == Section::Files) {
            if (const auto rest = check_rest(raw)) {
                LineItem item = read_line(*rest, each, home);
                plan.files.push_back({std::move(item.text.readings.path), item.text.size, std::move(item.listed.refused)});
                continue;
            }
        }
        const std::string plain = strip_ansi(raw);
        const std::string_view line = text::trim(plain);
        if (line.empty()) continue;
        if (contains(line, "DRY RUN MODE")) continue;
        if (text::starts_with_ascii_ci(line, "files to be removed")) {
            section = Section::Files;
            continue;
        }
        if (text::starts_with_ascii_ci(line, "personal data")) {
            section = Section::Personal;
            continue;
        }
        const auto status = LineStatus::split(line);
        if (status && status->first == LineStatus::Bullseye && status->second.starts_with("Matched")) {
            section = Section::Matched;
            continue;
        }
        if (section == Section::Files && status && status->first == LineStatus::Bullseye) continue;
        if (section == Section::Personal && status) {
            plan.personal_data.add(status->second);
            continue;
        }
        if (section == Section::Matched) {
            if (const auto dot = line.find(". "); dot != std::string_view::npos &&
                std::all_of(line.begin(), line.begin() + dot, [](char c) { return c >= '0' && c <= '9'; })) {
                plan.matched.add(text::trim(line.substr(dot + 2)));
                continue;
            }
        }
        if (line.starts_with("D choose")) continue;
        plan.other_lines.add(line);
    }
    return plan;
}

std::vector<std::string> parse_purge_default_paths(std::string_view reply) {
    std::vector<std::string> paths;
    bool listing = false;
    const std::string plain = strip_ansi(reply);
    for (std::string_view raw : text::lines(plain)) {
        const std::string_view line = text::trim(raw);
        if (line.starts_with("Default Paths")) {
            listing = true;
            continue;
        }
        if (!listing || line.empty()) continue;
        if (!line.starts_with("* ")) break;
        paths.emplace_back(text::trim(line.substr(2)));
    }
    return paths;
}

}  // namespace tovel::ops
