#include "tovel/ops/replies.hpp"

#include <algorithm>

#include "tovel/bound.hpp"
#include "tovel/files.hpp"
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

std::string drop_escapes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != ESC) {
            out += s[i++];
            continue;
        }
        if (++i >= s.size()) break;
        const char kind = s[i];
        i += char_len(s, i);
        if (kind == '[') {
            while (i < s.size() && !is_ascii_alpha(s[i]) && s[i] != '~') ++i;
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
        if (const auto cr = line.rfind('\r'); cr != std::string_view::npos) line.remove_prefix(cr + 1);
        if (!first) out += '\n';
        out += line;
        first = false;
    }
    return out;
}


std::optional<std::pair<LineStatus, std::string_view>> LineStatus::split(std::string_view line) {
    struct Glyph {
        std::string_view bytes;
        LineStatus::Value value;
    };
    static constexpr Glyph glyphs[] = {
        {"\u2713", Check}, {"\u2714", Check},      {"\u25CB", Circle}, {"\u25CE", Bullseye},
        {"\u2299", CircledDot}, {"- ", Dash},      {"\u00D7", Cross},  {"\u2717", Cross},
        {"\u2718", Cross}, {"\u26A0", Warning},
    };
    for (const auto& g : glyphs) {
        if (!line.starts_with(g.bytes)) continue;
        std::string_view rest = line.substr(g.value == Dash ? 1 : g.bytes.size());
        while (rest.starts_with("\uFE0F")) rest.remove_prefix(3);
        return std::pair{LineStatus(g.value), text::trim(rest)};
    }
    return std::nullopt;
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

std::pair<std::string_view, std::optional<std::uint64_t>> split_path_size(std::string_view text) {
    if (const auto comma = text.rfind(", "); comma != std::string_view::npos) {
        if (auto size = size_field(text.substr(comma + 2))) return {text::trim_end(text.substr(0, comma)), *size};
    }
    return {text::trim_end(text), std::nullopt};
}

PurgeReport parse_purge_output(std::string_view reply, const std::filesystem::path& home) {
    PurgeReport report;
    bool block = false;
    bool after_skipped = false;
    const std::string plain = strip_ansi(reply);
    for (std::string_view raw : text::lines(plain)) {
        const std::string_view line = text::trim(raw);
        if (line.empty()) {
            after_skipped = false;
            continue;
        }
        if (is_rule(line)) {
            block = !block;
            continue;
        }
        if (contains(line, "DRY RUN MODE")) {
            report.dry_run = true;
            continue;
        }
        if (block) {
            const std::string lower = text::ascii_lower(line);
            if (contains(lower, "incomplete") || contains(lower, "skipped")) report.incomplete = true;
            if (!report.freed && contains(lower, "free")) {
                if (const auto colon = line.find(':'); colon != std::string_view::npos) {
                    std::string_view figure = line.substr(colon + 1);
                    figure = figure.substr(0, figure.find('|'));
                    report.freed = parse::parse_human_size(text::trim(figure));
                }
            }
            report.summary.emplace_back(line);
            continue;
        }
        if (after_skipped && raw.size() > 1 && raw.starts_with("  ") && !line.starts_with("Re-run")) {
            report.skipped.emplace_back(line);
            continue;
        }
        const auto status = LineStatus::split(line);
        if (status && status->first == LineStatus::Bullseye && status->second.starts_with("Skipped"))
            after_skipped = true;
        if (status && status->first == LineStatus::Check) {
            std::string_view rest = status->second;
            if (rest.starts_with("[DRY RUN]")) rest = text::trim(rest.substr(9));
            auto [path, size] = split_path_size(rest);
            // The tool's size sits after the last ", ", and a name may end in what reads as one:
            // when only the whole text is there, the whole text is the path.
            const std::string_view whole = text::trim_end(rest);
            if (path.size() != whole.size() && !files::exists_no_follow(expand_home(path, home)) &&
                files::exists_no_follow(expand_home(whole, home))) {
                path = whole;
                size = std::nullopt;
            }
            if (!path.empty() && (path.front() == '~' || path.front() == '/')) {
                report.items.push_back({expand_home(path, home), std::string(path), size});
                continue;
            }
        }
        if (line == "Purge Project Artifacts") continue;
        report.other_lines.emplace_back(line);
    }
    return report;
}

UninstallPlan parse_uninstall_plan(std::string_view reply) {
    enum class Section { None, Matched, Files, Personal };
    UninstallPlan plan;
    Section section = Section::None;
    const std::string plain = strip_ansi(reply);
    for (std::string_view raw : text::lines(plain)) {
        const std::string_view line = text::trim(raw);
        if (line.empty() || contains(line, "DRY RUN MODE")) continue;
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
        if (section == Section::Files && status && status->first == LineStatus::Check) {
            // The path runs to the line's end or to the size the tool appends after ", ": a
            // space at either end of a name belongs to the name, so nothing else is trimmed.
            std::string_view path = raw.substr(std::size_t(status->second.data() - raw.data()));
            std::optional<std::uint64_t> size;
            const auto comma = path.rfind(", ");
            const auto field = comma == std::string_view::npos ? std::nullopt : size_field(path.substr(comma + 2));
            if (field) {
                // A size that cannot be read is unknown, never part of the path.
                size = *field;
                path = path.substr(0, comma);
            } else if (const auto end = path.find_last_not_of(" ,") + 1; path.find(", ", end) != std::string_view::npos) {
                path = path.substr(0, path.find(", ", end));  // an empty size after the separator
            }
            plan.files.push_back({std::string(path), size});
            continue;
        }
        if (section == Section::Files && status && status->first == LineStatus::Bullseye) continue;
        if (section == Section::Personal && status) {
            plan.personal_data.emplace_back(status->second);
            continue;
        }
        if (section == Section::Matched) {
            if (const auto dot = line.find(". "); dot != std::string_view::npos &&
                std::all_of(line.begin(), line.begin() + dot, [](char c) { return c >= '0' && c <= '9'; })) {
                plan.matched.emplace_back(text::trim(line.substr(dot + 2)));
                continue;
            }
        }
        if (line.starts_with("D choose")) continue;
        plan.other_lines.emplace_back(line);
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
