// The tool's text replies, and the line buffer that cuts its streams, checked against a plain
// split of the whole text. One reading or none: a reply built around a name reads back as
// exactly the name's bytes, or as a row refused with its reason.
#include <stdlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/ops/replies.hpp"
#include "tovel/text.hpp"

using namespace tovel;

namespace {

// What the line buffer must hand on: every raw line cut to `max` bytes, then one carriage
// return dropped from its end.
std::vector<std::string> expected_lines(std::string_view text, std::size_t max) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string line(text.substr(0, std::min(nl, text.size())).substr(0, max));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(std::move(line));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

void check_line_buffer(std::string_view text, std::size_t chunk, std::size_t max) {
    text::LineBuffer buffer(max);
    std::vector<std::string> got;
    const auto sink = [&](std::string_view line) {
        got.emplace_back(line);
        return true;
    };
    for (std::size_t at = 0; at < text.size(); at += chunk) buffer.feed(text.substr(at, chunk), sink);
    buffer.finish(sink);
    if (got != expected_lines(text, max)) std::abort();
}

// The places the tool writes an item under (below the home, as "~" or spelled out), and the sizes
// it appends after ", " (none at all too). A unit of one letter closes a sequence a name leaves
// open at its end; one of two letters closes it before its last.
constexpr std::array<std::string_view, 3> PREFIXES = {"~/", "~/Projects/", "HOME/"};
struct Size {
    std::string_view text;
    std::optional<std::uint64_t> bytes;
};
constexpr std::array<Size, 5> SIZES = {
    Size{"2 KB", 2048}, Size{"12.5 MB", 13107200}, Size{"0 B", 0}, Size{"7 B", 7}, Size{"", std::nullopt}};

// A home of the harness's own, where each name is made as the tool would have found it; removed
// when the process ends.
std::filesystem::path make_home() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tovel-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    return tmpl;
}
const std::filesystem::path& home();
void remove_home() {
    std::error_code ec;
    std::filesystem::remove_all(home(), ec);
}
const std::filesystem::path& home() {
    static const std::filesystem::path made = make_home();
    static const bool removed_at_exit = std::atexit(remove_home) == 0;
    (void)removed_at_exit;
    return made;
}

// A purge reply and an uninstall plan, each listing `name` under a prefix with a size, as the tool
// writes them, with the name there on disk: the one row each gives is the name's own bytes and that
// size, or refused with its reason.
void check_one_reading(std::uint8_t pick, std::string_view name) {
    // A line cannot carry a line feed: such a name is two lines, and no reply of one item.
    if (name.find('\n') != std::string_view::npos) return;
    std::string_view prefix = PREFIXES[pick % PREFIXES.size()];
    const Size& sized = SIZES[(pick / PREFIXES.size()) % SIZES.size()];
    const std::optional<std::uint64_t> size = sized.bytes;
    const std::string listed = (prefix == "HOME/" ? home().native() + "/" : std::string(prefix)) + std::string(name);
    const std::filesystem::path path = ops::join_home(listed, home());

    // The listed entry exists, as a folder (a name may end in "/"); what could lie outside the
    // home, or cannot be made, is not made, and then only a refusal's reason is checked.
    std::error_code ec;
    std::filesystem::remove_all(home(), ec);
    std::filesystem::create_directories(home(), ec);
    bool made = name.find('\0') == std::string_view::npos;
    for (const auto& part : path) made = made && part != "..";
    if (made) {
        std::filesystem::create_directories(path, ec);
        made = std::filesystem::is_directory(std::filesystem::symlink_status(path, ec));
    }

    // The tool's colour around the glyph, as it draws it.
    const std::string glyph = (pick & 0x40) ? "\x1b[32m\u2713\x1b[0m " : "\u2713 ";
    const std::string line = glyph + std::string((pick & 0x80) ? "[DRY RUN] " : "") + listed +
                             (sized.text.empty() ? std::string() : ", " + std::string(sized.text)) + "\n";
    const auto purge = ops::parse_purge_output("Purge Project Artifacts\n" + line, home());
    if (purge.items.size() != 1) std::abort();
    const auto& item = purge.items[0];
    if (item.refused) {
        if (item.refused->empty()) std::abort();
    } else if (made && (item.path != path || item.display != listed || item.size != size)) {
        std::abort();
    }

    if (pick & 0x80) return;  // the plan's lines carry no tag
    const auto plan = ops::parse_uninstall_plan("Files to be removed:\n" + line, home());
    if (plan.files.size() != 1) std::abort();
    const auto& file = plan.files[0];
    if (file.refused) {
        if (file.refused->empty()) std::abort();
    } else if (made && (file.path != listed || file.size != size)) {
        std::abort();
    }
}

// What a reader may not drop: in a plan's files section every line that holds a check item is a
// file, refused or not, whatever it shows once drawn (nothing at all, a heading) until a heading
// that ends the section; in a purge reply every line whose item text begins with a path is an item
// or, under a skipped heading, a skipped line, and no other line is an item.
void check_no_item_dropped(std::string_view text) {
    std::size_t files = 0;
    bool in_files = true;
    std::size_t items_at_most = 0, paths = 0;
    for (const auto& each : ops::listed_lines(text)) {
        const auto item = ops::LineStatus::split_item(each.line);
        if (item && item->first == ops::LineStatus::Check) {
            files += in_files;
            ++items_at_most;
            paths += item->second.starts_with('~') || item->second.starts_with('/');
            continue;
        }
        // The headings that end the files section, read as the plan reader reads them.
        const std::string plain = ops::strip_ansi(each.line);
        const std::string_view line = text::trim(plain);
        if (line.find("DRY RUN MODE") != std::string_view::npos) continue;
        const auto status = ops::LineStatus::split(line);
        if (text::starts_with_ascii_ci(line, "files to be removed")) in_files = true;
        else if (text::starts_with_ascii_ci(line, "personal data") ||
            (status && status->first == ops::LineStatus::Bullseye && status->second.starts_with("Matched")))
            in_files = false;
    }
    const auto plan = ops::parse_uninstall_plan("Files to be removed:\n" + std::string(text), "/Users/ann");
    if (plan.files.size() != files) std::abort();
    const auto purge = ops::parse_purge_output(text, "/Users/ann");
    if (purge.items.size() > items_at_most || paths > purge.items.size() + purge.skipped.count()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ops::strip_ansi(text);
    (void)ops::parse_optimize_output(text);
    (void)ops::parse_purge_output(text, "/Users/ann");
    (void)ops::parse_uninstall_plan(text, "/Users/ann");
    (void)ops::parse_purge_default_paths(text);
    for (const auto line : text::lines(text)) {
        (void)ops::split_path_size(line);
        (void)ops::LineStatus::split(line);
        (void)ops::LineStatus::split_item(line);
        (void)ops::read_item_text(line);
    }
    check_no_item_dropped(text);
    if (size > 0) check_line_buffer(text.substr(1), 1 + data[0] % 17, 1 + data[0] % 61);
    if (size > 0) check_one_reading(data[0], text.substr(1));
    check_line_buffer(text, 4096, text::LineBuffer::default_max_line);
    return 0;
}
