#include "tovel/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "tovel/utf8.hpp"

namespace tovel::files {

std::string display_path(const std::filesystem::path& path) { return utf8::decode_lossy(path.native()); }

std::optional<std::string_view> extension(std::string_view name) {
    if (name == "..") return std::nullopt;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

bool exists_no_follow(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

Dir open_folder(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) ::close(fd);
    return Dir(dir);
}

}  // namespace tovel::files
