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

std::expected<void, error::TovelError> write_all(int fd, std::string_view text, const fs::path& path) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(io_error(errno, path));
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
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

    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) return std::unexpected(error::TovelError::io(ec, cli::display_path(path.parent_path()) + ": " + ec.message()));
    }
    fs::path tmp = path;
    tmp.replace_extension(".tovel-gui.tmp");
    struct stat old {};
    const bool had_old = ::stat(path.c_str(), &old) == 0;
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(io_error(errno, tmp));
    auto written_ok = write_all(fd, text, tmp);
    if (written_ok && had_old && ::fchmod(fd, old.st_mode & 07777) != 0) written_ok = std::unexpected(io_error(errno, tmp));
    if (written_ok && ::fsync(fd) != 0) written_ok = std::unexpected(io_error(errno, tmp));
    if (::close(fd) != 0 && written_ok) written_ok = std::unexpected(io_error(errno, tmp));
    if (!written_ok) {
        ::unlink(tmp.c_str());
        return written_ok;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) return std::unexpected(io_error(errno, path));
    return {};
}

}  // namespace tovel::ops
