#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace tovel::ops {

// A path as shown on screen: "~" for the home folder, "~/rest" under it, else unchanged.
std::string tilde_path(const std::filesystem::path& path, const std::filesystem::path& home);

// A typed path with "$HOME", "${HOME}" or a leading "~" made real.
std::filesystem::path expand_home(std::string_view text, const std::filesystem::path& home);

}  // namespace tovel::ops
