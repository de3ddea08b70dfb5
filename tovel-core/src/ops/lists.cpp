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

// The file's text; no value when it does not exist.
std::expected<std::optional<std::string>, error::TovelError> read_text(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        return std::unexpected(io_error(errno, path));
    }
    auto data = proc::read_to_end(fd);
    ::close(fd);
    if (!data) return std::unexpected(io_error(data.error().value(), path));
    if (!utf8::is_valid(*data))
        return std::unexpected(error::TovelError::io(std::make_error_code(std::errc::illegal_byte_sequence),
                                                     cli::display_path(path) + ": stream did not contain valid UTF-8"));
    return std::move(*data);
}

bool is_comment(std::string_view line) { return trim(line).starts_with('#'); }

// Where a save lands: a list file that is a link (into a dotfiles folder, say) is saved to what
// it points to, so the link stays a link.
fs::path save_target(const fs::path& path) {
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::error_code ec;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p;
}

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

// Writes the entries under the leading comment block of `old_text` (the file's text as read
// just before), or under `default_header` when it has none.
std::expected<void, error::TovelError> write_over(const fs::path& path, std::string_view old_text,
                                                  const std::vector<std::string>& entries, std::string_view default_header) {
    std::vector<std::string_view> kept;
    for (const auto line : lines(old_text)) {
        if (is_comment(line))
            kept.push_back(line);
        else if (!trim(line).empty())
            break;
    }
    std::string text;
    for (const auto line : kept.empty() ? lines(default_header) : kept) {
        text += line;
        text += '\n';
    }
    text += '\n';
    for (const auto& e : entries) {
        text += e;
        text += '\n';
    }

    const fs::path target = save_target(path);
    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) return std::unexpected(error::TovelError::io(ec, cli::display_path(target.parent_path()) + ": " + ec.message()));
    }
    // A fresh file of its own renamed over the list, with the old file's permissions: readers see
    // the old list or the new one, and of two saves at once the one renamed last wins whole.
    if (auto saved = files::write_atomic(target, text); !saved)
        return std::unexpected(io_error(saved.error().value(), path));
    return {};
}

}  // namespace

std::expected<void, error::TovelError> write_config_list(const fs::path& path, const std::vector<std::string>& entries,
                                                         std::string_view default_header) {
    // Saving over a list we could not read would throw its entries away.
    auto current = read_text(path);
    if (!current) return std::unexpected(current.error());
    return write_over(path, current->value_or(""), storable(entries), default_header);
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
    const SavedList saved{storable(merge_config_lists(as_read, current, storable(entries))), current != as_read};
    if (auto written = write_over(path, old_text, saved.entries, default_header); !written)
        return std::unexpected(written.error());
    return saved;
}

}  // namespace tovel::ops
