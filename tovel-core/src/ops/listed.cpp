#include "tovel/ops/listed.hpp"

#include <algorithm>

#include "tovel/files.hpp"
#include "tovel/ops/paths.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {

bool holds_control(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return true;
        // U+0080 to U+009F are C2 80 to C2 9F; a lone byte of that range is not UTF-8 and names
        // no control character.
        if (c == 0xc2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9f) return true;
        }
    }
    return false;
}

fs::path join_home(std::string_view text, const fs::path& home) {
    if (home.empty() || (text != "~" && !text.starts_with("~/"))) return fs::path(std::string(text));
    if (text == "~") return home;
    // Bytes, not path joining: the library lets an absolute right side replace the home.
    std::string joined = home.native();
    while (!joined.empty() && joined.back() == '/') joined.pop_back();
    joined.append(text.substr(1));
    return fs::path(std::move(joined));
}

std::vector<ListedLine> listed_lines(std::string_view text) {
    std::vector<ListedLine> out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view whole = text.substr(0, nl);
        std::string_view line = whole;
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        out.push_back({line, whole});
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

namespace {

void add_spelling(PathReadings& readings, std::vector<std::string>& list, std::string_view spelling) {
    if (readings.countless || spelling == readings.path || std::ranges::find(list, spelling) != list.end()) return;
    if (readings.others.size() + readings.repairs.size() == PathReadings::MAX_OTHERS) {
        readings.countless = true;
        return;
    }
    list.emplace_back(spelling);
}

}  // namespace

void PathReadings::add_other(std::string_view other) { add_spelling(*this, others, other); }

void PathReadings::add_repair(std::string_view repair) { add_spelling(*this, repairs, repair); }

namespace {

ListedPath read(const PathReadings& readings, const fs::path* home) {
    const auto join = [&](std::string_view text) { return home ? join_home(text, *home) : fs::path(std::string(text)); };
    ListedPath out{join(readings.path), refused_listing(join(readings.path))};
    if (out.refused) return out;
    if (readings.countless) {
        out.refused = std::string(READ_TWO_WAYS);
        return out;
    }
    // A relative spelling would be looked up wherever the app happens to run.
    const auto there = [&](const std::string& spelling) {
        const fs::path p = join(spelling);
        return p.is_absolute() && p != out.path && files::exists_no_follow(p);
    };
    if (std::ranges::any_of(readings.others, there))
        out.refused = std::string(files::exists_no_follow(out.path) ? READ_TWO_WAYS : ONLY_OTHER_READING);
    else if (std::ranges::any_of(readings.repairs, there) && !files::exists_no_follow(out.path))
        out.refused = std::string(ONLY_OTHER_READING);
    return out;
}

}  // namespace

ListedPath read_listed(const PathReadings& readings, const fs::path& home) { return read(readings, &home); }

ListedPath read_listed(const PathReadings& readings) { return read(readings, nullptr); }

}  // namespace tovel::ops
