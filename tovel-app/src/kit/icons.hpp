#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Application icons converted once into small PNG files under the user's cache folder. The
// functions that run tools block: call them from background tasks only.
namespace tovel::views::icons {

// HOME (or "/tmp") joined with "Library/Caches/tidyvane/icons"; not created here.
std::string cache_dir();

// Path of the bundle's cached 64 px icon, converting it on the first request; nothing when the
// bundle has no usable icon or the conversion fails.
std::optional<std::string> app_icon_png(const std::string& bundle);

// One value of the bundle's Contents/Info.plist, trimmed; nothing when missing or blank.
std::optional<std::string> plist_value(const std::string& bundle, const std::string& key);

// The outermost ".app" bundle holding a path; nothing for a path not inside one.
std::optional<std::string> bundle_of(std::string_view path);

// SipHash with c compression and d finalisation rounds over the bytes.
std::uint64_t siphash(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1, std::string_view bytes);

// The cache file's name for a bundle path: 16 lower-case hex digits and ".png". Doubled and
// trailing slashes do not change it.
std::string cache_file_name(std::string_view bundle);

}  // namespace tovel::views::icons
