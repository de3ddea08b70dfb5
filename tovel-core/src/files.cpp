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

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

Fd open_regular(const char* path, struct stat* st, int dir) {
    Fd fd(::openat(dir, path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return fd;
    struct stat own {};
    if (::fstat(fd.get(), &own) != 0 || !S_ISREG(own.st_mode)) return Fd();
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Fd();
    if (st) *st = own;
    return fd;
}

Dir open_folder(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) ::close(fd);
    return Dir(dir);
}

}  // namespace tovel::files
