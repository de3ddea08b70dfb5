/*
 * Loads, parses, serialises and saves the user's preferences as JSON, and keeps the loaded copy in
 * a process-wide optional. load() reads the file into CURRENT; current_prefs() returns that copy,
 * or defaults before any load; update_prefs() changes a copy, writes it to disk, then replaces
 * CURRENT and asks every top-level window to redraw. Parsing is lenient: invalid UTF-8 or bad JSON
 * gives all defaults, and a missing or wrongly typed key leaves only that field at its default.
 */
#include "frame/prefs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "kit/actions.hpp"
#include "tovel/utf8.hpp"
#include <nlohmann/json.hpp>

namespace tovel {
namespace {

// Read and written on the UI thread only.
std::optional<Prefs> CURRENT;


// Loops because write may take fewer bytes than asked; for example, 100 bytes written as 60 and
// then 40. EINTR is retried, and any other error returns false.
bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

std::filesystem::path Prefs::file() {
    return std::filesystem::path(views::kit::home_or_root()) / "Library/Application Support/Tidyvane/prefs.json";
}

Prefs Prefs::parse(std::string_view bytes) {
    Prefs prefs;
    // Invalid UTF-8 returns every field at its default.
    if (!utf8::is_valid(bytes)) return prefs;
    // With exceptions off, malformed JSON yields a discarded value instead of throwing.
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return prefs;
    if (auto it = json.find("menu_bar"); it != json.end() && it->is_boolean()) prefs.menu_bar = it->get<bool>();
    if (auto it = json.find("low_space_alert"); it != json.end() && it->is_boolean())
        prefs.low_space_alert = it->get<bool>();
    // Only a plain positive integer: 20.0, 2e1, -5 and "20" are not.
    if (auto it = json.find("alert_gb"); it != json.end() && it->is_number_unsigned()) {
        const auto gb = it->get<std::uint64_t>();
        // Zero is ignored, so the default alert_gb stays.
        if (gb != 0) prefs.alert_gb = gb;
    }
    return prefs;
}

std::string Prefs::to_json() const {
    // ordered_json keeps the keys in insertion order: menu_bar, low_space_alert, alert_gb.
    nlohmann::ordered_json json;
    json["menu_bar"] = menu_bar;
    json["low_space_alert"] = low_space_alert;
    json["alert_gb"] = alert_gb;
    return json.dump();
}

void Prefs::load() {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // A missing or unreadable file leaves every field at its default rather than keeping an older
    // CURRENT.
    CURRENT = (in && !in.bad()) ? parse(text.str()) : Prefs{};
}

void Prefs::save(const Prefs& prefs) {
    const std::filesystem::path path = file();
    std::error_code ec;
    // Errors are ignored; if the directory is still missing, the open below fails and the save
    // does nothing.
    std::filesystem::create_directories(path.parent_path(), ec);
    // A whole new file renamed over the old one: a crash never leaves half a file.
    const std::string tmp = path.string() + ".tmp";
    // O_TRUNC discards any leftover temp file, and O_NOFOLLOW refuses a symlink at the temp path.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return;
    const bool written = write_all(fd, prefs.to_json());
    const bool closed = ::close(fd) == 0;
    // Any failed step removes the temp file and leaves the existing prefs file as it was.
    if (!written || !closed || ::rename(tmp.c_str(), path.c_str()) != 0) ::unlink(tmp.c_str());
}

Prefs current_prefs() { return CURRENT.value_or(Prefs{}); }

void update_prefs(const std::function<void(Prefs&)>& change) {
    Prefs copy = current_prefs();
    change(copy);
    // Saved before CURRENT changes, but a failed save is silent: the change still takes effect in
    // memory.
    Prefs::save(copy);
    CURRENT = copy;
    // Asks every top-level window to redraw so the changed prefs show at once.
    for (QWindow* window : QGuiApplication::topLevelWindows()) window->requestUpdate();
}

}  // namespace tovel
