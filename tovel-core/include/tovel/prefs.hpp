#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// The user's preferences: the menu-bar item and its low-space notification, and their file.
namespace tovel::prefs {

struct Prefs {
    bool menu_bar = true;
    bool low_space_alert = true;
    std::uint64_t alert_gb = 20;  // decimal gigabytes

    bool operator==(const Prefs&) const = default;
};

// "Library/Application Support/Tidyvane/prefs.json" under `home`.
std::filesystem::path file(const std::filesystem::path& home);

// The stored text read member by member; anything unusable takes its default.
Prefs parse(std::string_view bytes);
// The compact JSON the file holds, every member in order.
std::string to_text(const Prefs& prefs);

// The file's value; a missing or unreadable file gives the defaults.
Prefs load(const std::filesystem::path& file);
// Replaces the file whole (its folders made as needed). The error is the system's reason.
std::expected<void, std::error_code> save(const std::filesystem::path& file, const Prefs& prefs);

}  // namespace tovel::prefs
