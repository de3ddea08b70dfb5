#include "platform/trash.hpp"

#include <cstdlib>

#include "platform/access.hpp"

namespace tovel::platform {

std::filesystem::path trash_folder(const std::filesystem::path& home) {
    if (system() == System::Mac) return home / ".Trash";
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && std::filesystem::path(data).is_absolute()) return std::filesystem::path(data) / "Trash";
    return home / ".local/share/Trash";
}

}  // namespace tovel::platform
