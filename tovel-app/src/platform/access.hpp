#pragma once
#include <optional>
#include <string>

// Privacy permissions the app asks the system about.
namespace tovel::platform {

enum class System { Mac, Linux };

// The system whose rules apply: the one the app was built for, unless a test chose another.
System system();
void set_system_for_tests(std::optional<System> system);

// Whether the app may look inside other apps' protected data without the system asking.
bool has_full_disk_access();

namespace mac {
// Granted when the system's privacy database in the home folder can be opened for reading.
bool has_full_disk_access(const std::string& home);
}  // namespace mac

}  // namespace tovel::platform
