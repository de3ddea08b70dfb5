#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/ops/lists.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>

#include "tovel/cli.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/utf8.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {
namespace {

using text::lines;
using text::trim;

error::TovelError io_error(int errnum, const fs::path& path) {
    const std::error_code ec(errnum, std::generic_category());
    return error::TovelError::io(ec, cli::display_path(path) + ": " + ec.message());
}

// The file's text; no value when it does not exist. A link is followed (a list may live in a
// dotfiles folder), but only a regular file is read: a FIFO or a device at the name (or behind the
// link) is refused before it is opened, and the open never waits, so a read never blocks or runs
// on without end.
std::expected<std::optional<std::string>, error::TovelError> read_text(const fs::path& path) {
    const auto not_a_file = [&] {
        return error::TovelError::io(std::make_error_code(std::errc::invalid_argument),
                                     cli::display_path(path) + ": not a regular file");
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return std::unexpected(io_error(errno, path));
    }
    if (!S_ISREG(st.st_mode)) return std::unexpected(not_a_file());
    const files::Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return std::nullopt;
        return std::unexpected(io_error(errno, path));
    }
    // What was opened may have been swapped in after the check.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(not_a_file());
    auto data = proc::read_to_end(fd.get());
    if (!data) return std::unexpected(io_error(data.error().value(), path));
    if (!utf8::is_valid(*data))
        return std::unexpected(error::TovelError::io(std::make_error_code(std::errc::illegal_byte_sequence),
                                                     cli::display_path(path) + ": stream did not contain valid UTF-8"));
    return std::move(*data);
}

bool is_comment(std::string_view line) { return trim(line).starts_with('#'); }

}  // namespace

fs::path whitelist_file(const fs::path& home) { return home / ".config/tovel/whitelist"; }
fs::path purge_paths_file(const fs::path& home) { return home / ".config/tovel/purge_paths"; }

std::vector<std::string> parse_config_list(std::string_view text) {
    std::vector<std::string> out;
    std::set<std::string_view> seen;
    for (const auto raw : lines(text)) {
        const auto line = trim(raw);
        if (line.empty() || line.front() == '#' || !seen.insert(line).second) continue;
        out.emplace_back(line);
    }
    return out;
}

std::expected<std::vector<std::string>, error::TovelError> read_config_list(const fs::path& path) {
    auto text = read_text(path);
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::vector<std::string>{};
    return parse_config_list(**text);
}

std::optional<std::string> entry_refusal(std::string_view entry) {
    if (entry.find('\n') != std::string_view::npos) return std::string(LINE_BREAK_REFUSED);
    if (!utf8::is_valid(entry)) return "A path that is not valid UTF-8 text can't be stored in the list.";
    if (entry.starts_with('#')) return "A path starting with # would read as a comment.";
    return std::nullopt;
}

namespace {

// The entries as a save writes them: trimmed, storable, each once, in order.
std::vector<std::string> storable(const std::vector<std::string>& entries) {
    std::vector<std::string> out;
    std::set<std::string_view> seen;
    for (const auto& entry : entries) {
        const auto e = trim(entry);
        if (e.empty() || entry_refusal(e) || !seen.insert(e).second) continue;
        out.emplace_back(e);
    }
    return out;
}

// The lines of a text cut at line feeds, a carriage return kept with its line, so a line is
// written back exactly as it was.
std::vector<std::string_view> raw_lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        out.push_back(text.substr(0, nl));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

// The file's text with `entries` saved in it: every line of `old_text` stays where it was,
// comments and blank lines anywhere included, except the entries no longer listed; the entries it
// did not hold follow at the end. A file without a single comment gets `default_header` on top.
std::string rewritten(std::string_view old_text, const std::vector<std::string>& entries, std::string_view default_header) {
    const std::set<std::string_view> wanted(entries.begin(), entries.end());
    std::set<std::string_view> held;
    std::string text;
    bool any_comment = false;
    bool any_entry = false;
    for (const auto line : raw_lines(old_text)) {
        const auto t = trim(line);
        if (is_comment(line)) {
            any_comment = true;
        } else if (!t.empty()) {
            if (!wanted.contains(t)) continue;  // removed in the app
            held.insert(t);
            any_entry = true;
        }
        text += line;
        text += '\n';
    }
    if (!any_comment) {
        text.insert(0, std::string(default_header) + "\n\n");
    }
    // Entries below a file of comments only stand apart from them, as under the default header.
    bool apart = any_entry || text.ends_with("\n\n");
    for (const auto& e : entries) {
        if (held.contains(e)) continue;
        if (!apart) text += '\n';
        apart = true;
        text += e;
        text += '\n';
    }
    return text;
}

// A fresh file of its own renamed over the list (through a link, to what it points to), with the
// old file's permissions: readers see the old list or the new one, and of two saves at once the
// one renamed last wins whole.
std::expected<void, error::TovelError> write_over(const fs::path& path, const std::string& text) {
    if (auto saved = files::save_file(path, text); !saved) return std::unexpected(io_error(saved.error().value(), path));
    return {};
}

}  // namespace

std::expected<void, error::TovelError> write_config_list(const fs::path& path, const std::vector<std::string>& entries,
                                                         std::string_view default_header) {
    // Saving over a list we could not read would throw its entries away.
    auto current = read_text(path);
    if (!current) return std::unexpected(current.error());
    return write_over(path, rewritten(current->value_or(""), storable(entries), default_header));
}

std::vector<std::string> merge_config_lists(const std::vector<std::string>& base, const std::vector<std::string>& current,
                                            const std::vector<std::string>& mine) {
    if (current == base) return mine;
    const std::set<std::string_view> in_base(base.begin(), base.end());
    const std::set<std::string_view> in_mine(mine.begin(), mine.end());
    std::vector<std::string> out;
    std::set<std::string_view> seen;
    for (const auto& e : current)
        if ((in_mine.contains(e) || !in_base.contains(e)) && seen.insert(e).second) out.push_back(e);
    for (const auto& e : mine)
        if (!in_base.contains(e) && seen.insert(e).second) out.push_back(e);
    return out;
}

std::expected<SavedList, error::TovelError> save_config_list(const fs::path& path, const std::vector<std::string>& base,
                                                             const std::vector<std::string>& entries,
                                                             std::string_view default_header) {
    auto text = read_text(path);
    if (!text) return std::unexpected(text.error());
    const std::string old_text = text->value_or("");
    const auto current = parse_config_list(old_text);
    const auto as_read = storable(base);
    const std::string new_text =
        rewritten(old_text, storable(merge_config_lists(as_read, current, storable(entries))), default_header);
    if (auto written = write_over(path, new_text); !written) return std::unexpected(written.error());
    // The list as the file now holds it: entries it had keep their places there.
    return SavedList{parse_config_list(new_text), current != as_read, unclear_entries(new_text)};
}

std::optional<std::string> two_readings(std::string_view line) {
    // Spaces and tabs at the ends are white space to every reader; any other control byte, or a
    // tab inside, is one a reader may trim, keep or show as something else.
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    if (holds_control(line)) return std::string(TWO_READINGS);
    return std::nullopt;
}

std::map<std::string, std::string> unclear_entries(std::string_view text) {
    // An entry stands for something when one of its lines reads one way.
    std::map<std::string, std::string> doubted;
    std::set<std::string_view> clear;
    for (const auto line : lines(text)) {
        const auto entry = trim(line);
        if (entry.empty() || entry.front() == '#') continue;
        if (auto why = two_readings(line))
            doubted.try_emplace(std::string(entry), std::move(*why));
        else
            clear.insert(entry);
    }
    std::erase_if(doubted, [&](const auto& e) { return clear.contains(e.first); });
    return doubted;
}

std::expected<ConfigList, error::TovelError> read_config_entries(const fs::path& path) {
    auto text = read_text(path);
    if (!text) return std::unexpected(text.error());
    if (!*text) return ConfigList{};
    return ConfigList{parse_config_list(**text), unclear_entries(**text)};
}

}  // namespace tovel::ops
