#pragma once
#include <expected>
#include <string>
#include <vector>

// Handing files, folders, addresses and scripts to the desktop: "open" on macOS, the freedesktop
// tools and an installed terminal emulator elsewhere.
namespace tovel::platform {

// Starts a program without waiting for it or reading its output (its streams go to the null
// device); a bare name is looked up in PATH. The error is the system's reason.
std::expected<void, std::string> start_detached(const std::string& exe, const std::vector<std::string>& args);

// Opens an executable script in a terminal window. The error is the reason it could not start.
std::expected<void, std::string> open_in_terminal(const std::string& script);
// Shows the item selected in the file manager.
void reveal(const std::string& path);
// Opens a file, folder or address with its default application.
void open(const std::string& path_or_url);

namespace mac {
std::expected<void, std::string> open_in_terminal(const std::string& script);
void reveal(const std::string& path);
void open(const std::string& path_or_url);
}  // namespace mac

namespace xdg {
std::expected<void, std::string> open_in_terminal(const std::string& script);
void reveal(const std::string& path);
void open(const std::string& path_or_url);
}  // namespace xdg

}  // namespace tovel::platform
