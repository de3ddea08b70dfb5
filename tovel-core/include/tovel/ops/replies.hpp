#pragma once
// Readers of the Tovel tool's text replies. Pure functions of the text; none of them fails.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/ops/listed.hpp"

namespace tovel::ops {

// The text without terminal escape sequences; of each line only what follows its last carriage
// return (so a redrawn progress line keeps its final state). Lines joined with single line feeds.
// The text is split at line feeds first, so no sequence reaches from one line into the next.
// For text to show; a path is read from a line's own bytes (LineStatus::split_item).
std::string strip_ansi(std::string_view text);
// Where the terminal escape sequence that begins at text[at] (an ESC) ends, as strip_ansi reads
// it: one past its last byte, or the text's end for a sequence cut off by it.
std::size_t escape_end(std::string_view text, std::size_t at);

// The status glyph that begins a tool line.
class LineStatus {
public:
    enum Value : std::uint8_t { Check, Circle, Bullseye, CircledDot, Dash, Cross, Warning };

    constexpr LineStatus(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // The glyph at the start of a line and the rest of the line (trimmed), or nothing.
    static std::optional<std::pair<LineStatus, std::string_view>> split(std::string_view line);
    // The same for a line as the tool wrote it (split at line feeds, nothing removed), read for
    // an item: what a redraw put before the glyph (each part up to a carriage return that starts
    // with no glyph) and the spaces and escape sequences around the glyph are left out. The rest
    // runs to the line's end untouched, so a carriage return after the glyph stays in it.
    static std::optional<std::pair<LineStatus, std::string_view>> split_item(std::string_view line);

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

// Lines of a reply that are no item, kept as far as a page shows them: the first LINES_KEPT, each
// cut after LINE_BYTES_KEPT bytes (ending in "…" then), and how many more there were. However
// much the tool writes, what is kept stays this small.
struct FirstLines {
    static constexpr std::size_t LINES_KEPT = 20;
    static constexpr std::size_t LINE_BYTES_KEPT = 4096;
    std::vector<std::string> lines;
    std::size_t more = 0;  // lines met and not kept
    void add(std::string_view line);
    bool empty() const { return lines.empty(); }
    // Every line met, kept or not.
    std::size_t count() const { return lines.size() + more; }
    bool operator==(const FirstLines&) const = default;
};

// One project build artifact of a purge reply.
struct PurgeItem {
    std::filesystem::path path;  // the bytes printed, a leading "~" joined to the home folder (join_home)
    std::string display;         // as printed (its bytes: decode it to show it)
    std::optional<std::uint64_t> size;  // none when not printed, unreadable or beyond any disk
    // Why its line gives no one path to act on (read_listed): shown, never offered.
    std::optional<std::string> refused;
    bool operator==(const PurgeItem&) const = default;
};

struct PurgeReport {
    std::optional<std::uint64_t> freed;
    std::vector<PurgeItem> items;
    FirstLines skipped;
    FirstLines summary;
    FirstLines other_lines;
    bool dry_run = false;
    bool incomplete = false;
    // Set when the tool exited non-zero: what it said, or its exit status. The items are then
    // only what it listed before it failed.
    std::optional<std::string> failure;
};

// One file an uninstall would remove.
struct PlanFile {
    std::string path;  // the bytes printed
    std::optional<std::uint64_t> size;
    // Why its line gives no one path to act on (read_listed): never removed.
    std::optional<std::string> refused;
    bool operator==(const PlanFile&) const = default;
};

// The dry run of uninstalling one application.
struct UninstallPlan {
    FirstLines matched;
    std::vector<PlanFile> files;
    FirstLines personal_data;
    FirstLines other_lines;
};

// An item's text after its status glyph, "path" or "path, size", as read_item_text reads it.
struct ItemText {
    PathReadings readings;
    std::optional<std::uint64_t> size;  // none when not printed, unreadable or beyond any disk
};
// The path is the bytes before the last ", " that a size follows (split_path_size), escape
// sequences right before that separator or at the line's end left out; nothing inside it is
// removed, cut or trimmed. Every other way the line could be split, or its path spelled without
// what was left out, is among the other readings.
ItemText read_item_text(std::string_view text);

OptimizeReport parse_optimize_output(std::string_view text);
// The reply's bytes as the tool wrote them: an item's path is the bytes it printed (read_item_text),
// judged by read_listed against the home folder.
PurgeReport parse_purge_output(std::string_view text, const std::filesystem::path& home);
// The same for the files of a plan; `home` joins "~" for judging them.
UninstallPlan parse_uninstall_plan(std::string_view text, const std::filesystem::path& home);
// The folders listed under "Default Paths" in the purge command's help text.
std::vector<std::string> parse_purge_default_paths(std::string_view text);
// "path, size": when the last ", " is followed by a size, the text before it and that size, none
// when it cannot be read ("-5 MB", "NaN MB") or is more than a disk holds (tovel::bound); when
// only spaces and commas follow a ", ", the text before it and no size; otherwise the whole text
// and no size. Escape sequences at the path's end are left out; nothing is trimmed.
std::pair<std::string_view, std::optional<std::uint64_t>> split_path_size(std::string_view text);

}  // namespace tovel::ops
