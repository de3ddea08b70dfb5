#pragma once
#include <expected>
#include <string>
#include <vector>

// Handing files, folders, addresses and scripts to the desktop: "open" on macOS, the freedesktop
// tools and an installed terminal emulator elsewhere.
namespace tovel::platform {

// Each waits the short launch bound for the launcher's exit status (call them from a worker);
// the error is the reason it could not start or why it failed.
// Opens an executable script in a terminal window.
std::expected<void, std::string> open_in_terminal(const std::string& script);
// Shows the item selected in the file manager.
std::expected<void, std::string> reveal(const std::string& path);
// Opens a file, folder or address with its default application.
std::expected<void, std::string> open(const std::string& path_or_url);

namespace mac {
std::expected<void, std::string> open_in_terminal(const std::string& script);
std::expected<void, std::string> reveal(const std::string& path);
std::expected<void, std::string> open(const std::string& path_or_url);
}  // namespace mac

namespace xdg {
std::expected<void, std::string> open_in_terminal(const std::string& script);
std::expected<void, std::string> reveal(const std::string& path);
std::expected<void, std::string> open(const std::string& path_or_url);
}  // namespace xdg

}  // namespace tovel::platform
