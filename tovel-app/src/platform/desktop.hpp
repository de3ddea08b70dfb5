#pragma once
#include <expected>
#include <string>
#include <vector>

// Handing files, folders, addresses and scripts to the desktop: "open" on macOS, the freedesktop
// tools and an installed terminal emulator elsewhere.
namespace tovel::platform {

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
