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

std::expected<void, error::TovelError> write_config_list(const fs::path& path, const std::vector<std::string>& entries,
                                                         std::string_view default_header) {
    // Saving over a list we could not read would throw its entries away.
    auto current = read_text(path);
    if (!current) return std::unexpected(current.error());

    std::vector<std::string_view> kept;
    const std::string old_text = current->value_or("");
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
    std::set<std::string_view> written;
    for (const auto& entry : entries) {
        const auto e = trim(entry);
        if (e.empty() || e.find('\n') != std::string_view::npos || !written.insert(e).second) continue;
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

}  // namespace tovel::ops
