#include "platform/access.hpp"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include <cstdlib>

namespace tovel::platform {
namespace {

std::optional<System> chosen;

}  // namespace

System system() {
    if (chosen) return *chosen;
#ifdef __APPLE__
    return System::Mac;
#else
    return System::Linux;
#endif
}

void set_system_for_tests(std::optional<System> system) { chosen = system; }

namespace mac {

bool has_full_disk_access(const std::string& home) {
    const auto db = std::filesystem::path(home) / "Library/Application Support/com.apple.TCC/TCC.db";
    const int fd = ::open(db.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace mac

// Linux has no such permission: nothing stands between the app and the user's files.
bool has_full_disk_access() {
    const char* home = std::getenv("HOME");
    return system() == System::Mac ? mac::has_full_disk_access(home && *home ? home : "/") : true;
}

}  // namespace tovel::platform
