#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tovel {

// The user's preferences: the menu-bar item and its low-space notification.
struct Prefs {
    bool menu_bar = true;
    bool low_space_alert = true;
    std::uint64_t alert_gb = 20;  // decimal gigabytes

    bool operator==(const Prefs&) const = default;

    // "Library/Application Support/Tidyvane/prefs.json" under HOME ("/" when unset or empty).
    static std::filesystem::path file();
    // Reads the file once and makes it the app-wide value; a bad file gives the defaults.
    static void load();
    // Writes the file; failures are silent.
    static void save(const Prefs& prefs);

    // The stored text read member by member; anything unusable takes its default.
    static Prefs parse(std::string_view bytes);
    // The compact JSON the file holds.
    std::string to_json() const;
};

// The app-wide value; the defaults before load() has run.
Prefs current_prefs();
// Applies a change to a copy, saves it, makes it the app-wide value and redraws every window.
void update_prefs(const std::function<void(Prefs&)>& change);

}  // namespace tovel
