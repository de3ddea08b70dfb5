#include "tovel/ops/kinds.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "tovel/files.hpp"
#include "tovel/names.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/text.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {
namespace {

using Key = std::vector<std::string>;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
// Bytes of characters beyond ASCII count as letters of no case.
bool in_word(char c) { return is_digit(c) || is_upper(c) || is_lower(c) || static_cast<unsigned char>(c) >= 0x80; }

std::optional<std::string_view> word_kind(std::string_view name) {
    for (const auto& word : name_words(name))
        for (const auto& w : CACHE_WORDS)
            if (word == w.word) return w.what;
    return std::nullopt;
}

struct PlaceKey {
    Key key;
    bool system;
    std::string_view what;
};

const std::vector<PlaceKey>& place_keys() {
    static const std::vector<PlaceKey> keys = [] {
        std::vector<PlaceKey> out;
        for (const auto& p : CACHE_PLACES) {
            const bool system = p.where.starts_with('/');
            out.push_back({system ? volume_key(fs::path(p.where)) : names::fold_parts(fs::path(p.where)), system, p.what});
        }
        return out;
    }();
    return keys;
}

// Whether a folder between `from` and the entry is an application bundle (named "….app", with
// its Contents): what lies in one is the app's, whatever it is named. A folder merely named for
// an app's identifier ("com.example.app") is none.
bool in_bundle(const Spelled& at, std::size_t from) {
    for (std::size_t i = from; i + 1 < at.key.size(); ++i)
        if (at.key[i].size() > 4 && at.key[i].ends_with(".app")) {
            struct stat st {};
            if (::stat((at.head(i + 1) / "Contents").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
        }
    return false;
}

bool any_ending(const fs::path& folder, std::string_view ending) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    const std::string end = names::fold(ending);
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = names::fold(e->d_name);
        if (name.size() > end.size() && name.ends_with(end)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::vector<std::string> name_words(std::string_view name) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < name.size();) {
        if (!in_word(name[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < name.size() && in_word(name[end])) ++end;
        const std::string_view part = name.substr(at, end - at);
        out.push_back(text::ascii_lower(part));
        // Split again where letters meet digits and where the case changes: "GPUCache", "cache2".
        std::vector<std::string> words_in;
        std::size_t from = 0;
        for (std::size_t i = 1; i < part.size(); ++i) {
            const char a = part[i - 1], b = part[i];
            const bool digits = is_digit(a) != is_digit(b);
            const bool camel = is_lower(a) && is_upper(b);
            const bool acronym = is_upper(a) && is_upper(b) && i + 1 < part.size() && is_lower(part[i + 1]);
            if (digits || camel || acronym) {
                words_in.push_back(text::ascii_lower(part.substr(from, i - from)));
                from = i;
            }
        }
        if (from > 0) {
            words_in.push_back(text::ascii_lower(part.substr(from)));
            out.insert(out.end(), words_in.begin(), words_in.end());
        }
        at = end;
    }
    return out;
}

std::optional<std::string_view> cache_kind(const Spelled& at, const std::vector<std::vector<std::string>>& homes) {
    const Key& key = at.key;
    for (const auto& home : homes) {
        if (!parts_start_with(key, home) || key.size() == home.size()) continue;
        // In the home: only where apps keep their data.
        const std::size_t h = home.size();
        const std::string& top = key[h];
        if (top != "library" && !(top.size() > 1 && top.front() == '.')) return std::nullopt;
        if (in_bundle(at, h)) return std::nullopt;
        for (const auto& place : place_keys()) {
            if (place.system || key.size() < h + place.key.size()) continue;
            if (std::equal(place.key.begin(), place.key.end(), key.begin() + std::ptrdiff_t(h))) return place.what;
        }
        for (std::size_t i = h; i < key.size(); ++i)
            if (const auto what = word_kind(at.name(i))) return what;
        return std::nullopt;
    }
    // Elsewhere: what it shares with the home's own way (a home kept in a temporary folder) says
    // nothing of it.
    const std::size_t start = names_from(key, homes);
    if (in_bundle(at, 1)) return std::nullopt;
    for (const auto& place : place_keys())
        if (place.system && place.key.size() > start && key.size() > place.key.size() &&
            parts_start_with(key, place.key))
            return place.what;
    for (std::size_t i = start; i < key.size(); ++i)
        if (const auto what = word_kind(at.name(i))) return what;
    return std::nullopt;
}

std::optional<std::string_view> build_folder(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    const std::string name = names::fold(path.filename().native());
    const fs::path beside = path.parent_path();
    // A marker inside is the tool's own only where it is no link: a link could name anything.
    const auto holds = [](const fs::path& folder, std::string_view marker) {
        if (marker.empty()) return false;
        if (marker.starts_with("*.")) return any_ending(folder, marker.substr(1));
        struct stat m {};
        return ::lstat((folder / marker).c_str(), &m) == 0 && !S_ISLNK(m.st_mode);
    };
    for (const auto& b : BUILD_FOLDERS) {
        const bool any_name = b.name == "*";
        if (!any_name && names::fold(b.name) != name) continue;
        bool known = std::ranges::any_of(b.inside, [&](std::string_view m) { return holds(path, m); });
        for (const auto marker : b.beside) {
            if (known || marker.empty()) continue;
            known = marker.starts_with("*.") ? any_ending(beside, marker.substr(1))
                                             : files::exists_no_follow(beside / marker);
        }
        if (!known) continue;
        if (any_name && std::ranges::any_of(PROJECT_FILES, [&](std::string_view m) { return holds(path, m); }))
            continue;
        return b.what;
    }
    return std::nullopt;
}

}  // namespace tovel::ops
