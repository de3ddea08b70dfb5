#include "tovel/prefs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tovel/files.hpp"
#include "tovel/model/json.hpp"
#include "tovel/process.hpp"
#include "tovel/utf8.hpp"

namespace tovel::prefs {

std::filesystem::path file(const std::filesystem::path& home) {
    return home / "Library/Application Support/Tidyvane/prefs.json";
}

Prefs parse(std::string_view bytes) {
    Prefs prefs;
    if (!utf8::is_valid(bytes)) return prefs;
    // A setting given more than once is no one setting: it keeps its default.
    const auto parsed = model::de::parse(bytes);
    if (!parsed || !parsed->is_object()) return prefs;
    const model::Json& json = *parsed;
    if (auto it = json.find("menu_bar"); it != json.end() && it->is_boolean()) prefs.menu_bar = it->get<bool>();
    if (auto it = json.find("low_space_alert"); it != json.end() && it->is_boolean())
        prefs.low_space_alert = it->get<bool>();
    // Only a plain positive integer: 20.0, 2e1, -5 and "20" are not.
    if (auto it = json.find("alert_gb"); it != json.end() && it->is_number_unsigned()) {
        const auto gb = it->get<std::uint64_t>();
        if (gb != 0) prefs.alert_gb = gb;
    }
    return prefs;
}

std::string to_text(const Prefs& prefs) {
    nlohmann::ordered_json json;
    json["menu_bar"] = prefs.menu_bar;
    json["low_space_alert"] = prefs.low_space_alert;
    json["alert_gb"] = prefs.alert_gb;
    return json.dump();
}

Prefs load(const std::filesystem::path& file) {
    // A link is followed (the file may live in a dotfiles folder); anything but a regular file
    // reads as no file, so a FIFO at the name never holds up the start-up.
    const files::Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    const auto text = proc::read_to_end(fd.get());
    return text ? parse(*text) : Prefs{};
}

// A link is written through, as it is read: the file may live in a dotfiles folder.
std::expected<void, std::error_code> save(const std::filesystem::path& file, const Prefs& prefs) {
    return files::save_file(file, to_text(prefs));
}

}  // namespace tovel::prefs
