#pragma once
// Readers of the Tovel tool's text replies. Pure functions of the text; none of them fails.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovel::ops {

// The text without terminal escape sequences; of each line only what follows its last carriage
// return (so a redrawn progress line keeps its final state). Lines joined with single line feeds.
std::string strip_ansi(std::string_view text);

// The status glyph that begins a tool line.
class LineStatus {
public:
    enum Value : std::uint8_t { Check, Circle, Bullseye, CircledDot, Dash, Cross, Warning };

    constexpr LineStatus(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // The glyph at the start of a line and the rest of the line (trimmed), or nothing.
    static std::optional<std::pair<LineStatus, std::string_view>> split(std::string_view line);

private:
    Value value_;
};

struct OptimizeLine {
    std::optional<LineStatus> status;
    std::string text;
    bool operator==(const OptimizeLine&) const = default;
    // The line says the tool could not read or learn something ("Free space could not be
    // read"): a failure to report, never a good state, whatever glyph it carries.
    bool unread() const;
};

struct OptimizeSection {
    std::string header;
    std::vector<OptimizeLine> lines;
    bool operator==(const OptimizeSection&) const = default;
};

// The optimisation preview.
struct OptimizeReport {
    std::optional<std::string> title;
    std::vector<OptimizeSection> sections;
    std::vector<OptimizeLine> diagnosis;  // lines outside any section
    std::vector<std::string> banner;      // lines framed between rule lines
    bool dry_run = false;
    // False for a reply that is no report: not text (bytes that are not UTF-8, control
    // characters), or lines of which none has a form of the report while some have none. An
    // empty reply, or one of only the "Optimize" heading, is an empty report.
    bool readable = true;
};

// One project build artifact of a purge reply.
struct PurgeItem {
    std::filesystem::path path;  // with the home folder expanded
    std::string display;         // as printed (its bytes: decode it to show it)
    std::optional<std::uint64_t> size;  // none when not printed, unreadable or beyond any disk
    bool operator==(const PurgeItem&) const = default;
};

struct PurgeReport {
    std::optional<std::uint64_t> freed;
    std::vector<PurgeItem> items;
    std::vector<std::string> skipped;
    std::vector<std::string> summary;
    std::vector<std::string> other_lines;
    bool dry_run = false;
    bool incomplete = false;
    // Set when the tool exited non-zero: what it said, or its exit status. The items are then
    // only what it listed before it failed.
    std::optional<std::string> failure;
};

// One file an uninstall would remove.
struct PlanFile {
    std::string path;
    std::optional<std::uint64_t> size;
    bool operator==(const PlanFile&) const = default;
};

// The dry run of uninstalling one application.
struct UninstallPlan {
    std::vector<std::string> matched;
    std::vector<PlanFile> files;
    std::vector<std::string> personal_data;
    std::vector<std::string> other_lines;
};

OptimizeReport parse_optimize_output(std::string_view text);
// The reply's bytes as the tool wrote them: an item's path is the bytes it printed. Where the
// size separator could belong to a name, the spelling that exists on disk is the path.
PurgeReport parse_purge_output(std::string_view text, const std::filesystem::path& home);
UninstallPlan parse_uninstall_plan(std::string_view text);
// The folders listed under "Default Paths" in the purge command's help text.
std::vector<std::string> parse_purge_default_paths(std::string_view text);
// "path, size": when the last ", " is followed by a size, the text before it (trailing white
// space removed) and that size, none when it cannot be read ("-5 MB", "NaN MB") or is more than
// a disk holds (tovel::bound); otherwise the whole text and no size.
std::pair<std::string_view, std::optional<std::uint64_t>> split_path_size(std::string_view text);

}  // namespace tovel::ops
