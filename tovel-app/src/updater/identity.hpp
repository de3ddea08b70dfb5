#pragma once
#include <string_view>

// Who this app is, for the update check and installation.
namespace tovel::updater {

inline constexpr std::string_view VERSION = "1.0.2";
inline constexpr std::string_view BUNDLE_ID = "app.tidyvane.Tidyvane";
inline constexpr std::string_view UPDATE_HOST = "downloads.tidyvane.app";
inline constexpr std::string_view WEB_ADDRESS = "https://tidyvane.app";

}  // namespace tovel::updater
