#include "tovel/ops/apps.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "tovel/files.hpp"
#include "tovel/names.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/parse.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {
namespace {

using Parts = std::vector<std::string>;

enum class Scope { Own, HomeOrAbove, Shared, Elsewhere };

// Where one spelling stands among the places apps keep their files.
Scope scope_of(const Parts& path, const std::vector<Parts>& homes) {
    for (const auto& home : homes)
        if (parts_start_with(home, path)) return Scope::HomeOrAbove;
    // Below `base`: shared at `shared` components, the app's own deeper.
    const auto level = [&](std::size_t base, std::size_t shared) {
        return path.size() <= base + shared ? Scope::Shared : Scope::Own;
    };
    for (const auto& home : homes) {
        if (!parts_start_with(path, home)) continue;
        const std::size_t h = home.size();
        if (path.size() == h + 1) return Scope::Shared;  // a folder directly in the home
        const std::string& top = path[h];
        if (top == "library" || top == ".local") {
            if (top == ".local" && path[h + 1] != "share" && path[h + 1] != "state") return Scope::Elsewhere;
            return level(h, 2);
        }
        if (top == ".config" || top == ".cache" || top == "applications") return Scope::Own;
        return Scope::Elsewhere;
    }
    if (path.size() >= 2 && path[1] == "library") return level(1, 2);
    if (path.size() >= 2 && path[1] == "applications") return level(1, 1);
    return Scope::Elsewhere;
}

std::optional<std::string> reason(Scope scope) {
    switch (scope) {
        case Scope::Own: return std::nullopt;
        case Scope::HomeOrAbove: return std::string(HOME_OR_ABOVE);
        case Scope::Shared: return std::string(SHARED_FOLDER);
        case Scope::Elsewhere: return std::string(NOT_AN_APP_PLACE);
    }
    return std::string(NOT_AN_APP_PLACE);
}

}  // namespace

std::optional<std::uint64_t> InstalledApp::size_bytes() const { return parse::parse_human_size(size); }

model::DeResult<InstalledApp> InstalledApp::deserialize(model::Json value) {
    using R = InstalledApp;
    using model::de::field;
    constexpr auto refused = model::de::Null::Refused;
    static constexpr model::de::Field<R> fields[] = {
        field<&R::name, refused>("name"),
        field<&R::bundle_id, refused>("bundle_id"),
        field<&R::source, refused>("source"),
        field<&R::uninstall_name, refused>("uninstall_name"),
        field<&R::path, refused>("path"),
        field<&R::size, refused>("size"),
    };
    return model::de::read_record<R>(std::move(value), {"struct InstalledApp", fields});
}

model::DeResult<std::vector<InstalledApp>> read_installed_apps(std::string_view json_text) {
    auto value = model::de::parse(json_text);
    if (!value) return std::unexpected(std::move(value.error()));
    return model::de_value<std::vector<InstalledApp>>(std::move(*value));
}

namespace {

// The worst place any spelling of an entry (`w`, its spellings worked out once) stands in, and
// none when it cannot be judged (a "..", not a full path): as written, with the folders above it
// resolved, and, with `follow`, where a link leads (only a shared place or the home counts there:
// the link moves as the link, but one standing for a shared place is no app's own file).
std::optional<Scope> worst_scope(const Where& w, const std::vector<Parts>& homes, bool bundle, bool follow) {
    if (!w.entry.is_absolute() || std::ranges::find(w.listed.key, "..") != w.listed.key.end()) return std::nullopt;
    Scope worst = Scope::Own;
    const auto rank = [](Scope s) { return s == Scope::HomeOrAbove ? 3 : s == Scope::Shared ? 2 : s == Scope::Elsewhere ? 1 : 0; };
    for (const Spelled* at : {&w.listed, w.real ? &*w.real : nullptr}) {
        if (!at) continue;
        Scope s = scope_of(at->key, homes);
        // A bundle is its own wherever it lies, a folder named like one in a shared place too.
        if (bundle && (s == Scope::Elsewhere || (s == Scope::Shared && at->key.back().ends_with(".app")))) s = Scope::Own;
        if (rank(s) > rank(worst)) worst = s;
    }
    if (worst != Scope::Own || !follow || !w.reaches) return worst;
    const Scope s = scope_of(w.reaches->key, homes);
    return s == Scope::HomeOrAbove || s == Scope::Shared ? s : worst;
}

// An application may be kept among documents; never in the places that hold secrets, mail or cloud files.
constexpr OwnKinds BUNDLE_KEEPS = USERS_FILES & ~own(Own::Documents);

// Whether `id` reads as an application's identifier: three dotted parts or more, none empty, and
// nothing that could name another place ("Cookies" alone names the shared cookie file).
bool app_identifier(std::string_view id) {
    if (std::ranges::count(id, '.') < 2 || id.front() == '.' || id.back() == '.' || id.find("..") != id.npos) return false;
    return std::ranges::none_of(id, [](char c) { return c == '/' || static_cast<unsigned char>(c) < 0x20; });
}

// The app's own cookie file: a file (no link, no folder) named "<app_id>.binarycookies" right in
// ~/Library/Cookies or in ~/Library/HTTPStorages (where the system keeps each app's own), where it
// really lies.
bool own_cookie(const Where& w, const std::vector<Parts>& homes, std::string_view app_id) {
    if (!app_identifier(app_id) || !w.real || w.reaches || w.real->key.empty()) return false;
    if (w.real->key.back() != names::fold(std::string(app_id) + std::string(COOKIE_FILE))) return false;
    return shared_cookie_file(*w.real, homes) && files::is_no_follow(w.real->path, S_IFREG);
}

}  // namespace

AppScope::AppScope(const fs::path& home) : home_(home), own_(home, APP_ENTRY_KEEPS), bundles_(home, BUNDLE_KEEPS) {}

std::optional<std::string> AppScope::judge(const Where& w, bool bundle, std::string_view app_id) const {
    if (!w.entry.is_absolute()) return std::string(NOT_AN_APP_PLACE);
    const auto scope = worst_scope(w, own_.homes(), bundle, true);
    if (!scope) return std::string("path contains `..`");
    if (*scope == Scope::Shared) return shared_reason(w, own_);
    if (auto why = reason(*scope)) return why;
    if (!bundle) return own_cookie(w, own_.homes(), app_id) ? std::nullopt : own_.reason(w);
    // A bundle is an application's folder, whatever else a list calls its path.
    struct stat st {};
    const bool there = ::lstat(w.entry.c_str(), &st) == 0;
    if (!names::fold(w.entry.filename().native()).ends_with(".app") || (there && !S_ISDIR(st.st_mode)))
        return std::string(NOT_AN_APP_BUNDLE);
    return bundles_.reason(w);
}

std::optional<std::string> AppScope::outside(const fs::path& path, bool bundle) const {
    // "Foo/", "Foo/." and "Foo//" name the entry Foo: a link there is judged, and moves, as the link.
    return judge(spellings_of(listed_entry(path)), bundle, {});
}

bool own_cookie_file(const fs::path& path, const fs::path& home, std::string_view app_id) {
    const fs::path entry = listed_entry(path);
    return entry.is_absolute() && own_cookie(spellings_of(entry), homes_of(home), app_id);
}

std::optional<std::string> AppScope::outside_of(const fs::path& path, std::string_view app_id) const {
    return judge(spellings_of(listed_entry(path)), false, app_id);
}

std::vector<BundleRow> AppScope::bundle_rows(const fs::path& listed) const {
    const fs::path bundle = listed_entry(listed);
    const bool link = bundle.is_absolute() && files::is_no_follow(bundle, S_IFLNK);
    const Where w = spellings_of(bundle);
    if (!link) return {{bundle, judge(w, true, {})}};

    // The link moves as itself: judged where it lies, as a bundle's place.
    BundleRow row{bundle, std::nullopt};
    if (!names::fold(bundle.filename().native()).ends_with(".app")) {
        row.refused = std::string(NOT_AN_APP_BUNDLE);
        return {row};
    }
    if (const auto scope = worst_scope(w, own_.homes(), true, false); !scope)
        row.refused = std::string("path contains `..`");
    else if (auto why = reason(*scope))
        row.refused = std::move(why);
    else
        row.refused = bundles_.reason(w);
    const auto target = real_path(bundle);
    if (!target || !is_application_bundle(*target)) {
        if (!row.refused)
            row.refused = target ? "it is a link to " + tilde_path(*target, home_) + ", which is not an application bundle"
                                 : std::string(LINK_TO_NOTHING);
        return {row};
    }
    // What it leads to is a bundle of its own place, and never among the user's own files.
    const Where to_w = spellings_of(*target);
    BundleRow to{*target, judge(to_w, true, {}), true};
    if (!to.refused) to.refused = own_.reason(to_w);
    return {row, to};
}

std::optional<std::string> outside_app_scope(const fs::path& listed, const fs::path& home, bool bundle) {
    return AppScope(home).outside(listed, bundle);
}

bool is_application_bundle(const fs::path& listed) {
    const fs::path path = listed_entry(listed);
    if (!path.is_absolute() || !names::fold(path.filename().native()).ends_with(".app")) return false;
    if (!files::is_folder_no_follow(path)) return false;
    return std::ranges::any_of(std::initializer_list<const char*>{"Contents", "Wrapper"},
                               [&](const char* inner) { return files::is_folder_no_follow(path / inner); });
}

std::optional<std::string> AppScope::held(const fs::path& listed, const IsRemoved& removed,
                                         const StayingFolders* staying) const {
    const fs::path path = listed_entry(listed);
    if (!path.is_absolute()) return std::nullopt;
    const auto other = [&](const fs::path& p) { return is_application_bundle(p) && !(removed && removed(p)); };
    const auto said = [&](const char* how, const fs::path& bundle) {
        return how + tilde_path(bundle, home_) + ", " + std::string(ANOTHER_APPLICATION);
    };
    // Where it really lies, the folders above resolved, and as spelled; its last name never followed.
    const fs::path real = real_parents(path).value_or(path);
    std::vector<fs::path> places{real};
    if (path_key(real) != path_key(path)) places.push_back(path);
    for (const auto& place : places) {
        if (other(place)) return said("it is ", place);
        for (fs::path up = place.parent_path(); up.has_relative_path(); up = up.parent_path())
            if (other(up)) return said("it is in ", up);
    }
    // A bundle that goes takes what it holds, judged where it really lies; anything else is looked
    // inside there.
    for (fs::path at = real; at.has_relative_path(); at = at.parent_path())
        if (removed && is_application_bundle(at) && removed(at)) return std::nullopt;
    return held_back(real, own_, {.going = removed, .application = ANOTHER_APPLICATION, .staying = staying});
}

std::vector<BundleRow> bundle_rows(const fs::path& listed, const fs::path& home) {
    return AppScope(home).bundle_rows(listed);
}

StayingFolders::StayingFolders(const std::vector<App>& apps) {
    for (const auto& app : apps) {
        if (!app.id.empty()) by_name_.emplace_back(names::fold(app.id), app.name);
        if (!app.apple && !app.name.empty()) by_name_.emplace_back(names::fold(app.name), app.name);
        for (const auto& p : PROFILE_FOLDERS)
            if (!app.id.empty() && names::same(p.id, app.id)) profiles_.push_back({names::fold_parts(fs::path(p.folder)), app.name});
    }
    std::ranges::sort(by_name_);
}

std::optional<std::string> StayingFolders::ending(const std::vector<std::string>& parts, std::size_t end) const {
    const std::string& last = parts[end - 1];
    const auto hit = std::ranges::lower_bound(by_name_, last, {}, &std::pair<std::string, std::string>::first);
    if (hit != by_name_.end() && hit->first == last) return hit->second;
    for (const auto& p : profiles_)
        if (p.parts.size() <= end && std::equal(p.parts.begin(), p.parts.end(), parts.begin() + std::ptrdiff_t(end - p.parts.size())))
            return p.app;
    return std::nullopt;
}

std::optional<std::string> StayingFolders::owner(const fs::path& folder) const {
    if (empty()) return std::nullopt;
    const auto parts = names::fold_parts(folder);
    return parts.empty() ? std::nullopt : ending(parts, parts.size());
}

std::optional<std::string> StayingFolders::owner_on_way(const fs::path& path, std::size_t from) const {
    if (empty()) return std::nullopt;
    const auto parts = names::fold_parts(path);
    for (std::size_t end = from + 1; end <= parts.size(); ++end)
        if (auto app = ending(parts, end)) return app;
    return std::nullopt;
}

std::optional<std::string> shared_place(const fs::path& path, const fs::path& home) {
    const auto scope = worst_scope(spellings_of(listed_entry(path)), homes_of(home), false, false);
    if (scope == Scope::HomeOrAbove || scope == Scope::Shared) return reason(*scope);
    return std::nullopt;
}

}  // namespace tovel::ops
