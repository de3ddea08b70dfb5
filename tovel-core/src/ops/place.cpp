#include "tovel/ops/place.hpp"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "tovel/files.hpp"
#include "tovel/ops/paths.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {
namespace {

// The components of a path; repeated and trailing separators and "." are none.
std::vector<fs::path> parts_of(const fs::path& p) {
    std::vector<fs::path> out;
    for (const auto& part : p)
        if (!part.empty() && part != ".") out.push_back(part);
    return out;
}

// `inner` below `outer` (both resolved): the components after `outer`'s; none when it is not.
std::optional<std::vector<fs::path>> below(const fs::path& inner, const fs::path& outer) {
    const auto in = parts_of(inner), out = parts_of(outer);
    if (in.size() <= out.size()) return std::nullopt;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (in[i] != out[i]) return std::nullopt;
    return std::vector<fs::path>(in.begin() + std::ptrdiff_t(out.size()), in.end());
}

// Whether the folders above `listed` can be resolved at all: a full path naming an entry.
bool judgeable(const fs::path& listed) {
    const auto parts = parts_of(listed);
    return listed.is_absolute() && parts.size() >= 2 && parts.back() != "..";
}

// real_place, given where the folders above `listed` resolve to (none when they do not).
RealPlace place_at(const fs::path& listed, const std::optional<fs::path>& resolved, const fs::path& base,
                   files::Mount& mount) {
    RealPlace place{listed, false, true, true, false, false};
    mount = files::Mount::Unknown;
    if (!resolved) return place;
    const fs::path& real = *resolved;
    const fs::path real_parent = real.parent_path();
    const fs::path real_base = real_path(base).value_or(base);

    place.known = true;
    mount = files::is_mount_point(real);
    place.mount_point = mount != files::Mount::No;
    const auto rest = below(real, real_base);
    place.outside = !rest;
    if (rest) {
        // Spelled from the base as given, so the home shows as "~" whatever its own links are.
        place.path = base;
        for (const auto& part : *rest) place.path /= part;
    } else {
        place.path = real;
    }
    place.linked = path_key(place.path) != path_key(listed);

    struct stat own {
    }, at_base{};
    const bool readable = ::lstat(real.c_str(), &own) == 0 && ::stat(real_base.c_str(), &at_base) == 0;
    place.other_volume = !readable || place.mount_point || own.st_dev != at_base.st_dev;
    // A bind mount keeps the device of what it shows: every folder between counts by its mount.
    if (rest && !place.other_volume)
        for (fs::path at = real_parent; below(at, real_base); at = at.parent_path())
            if (files::is_mount_point(at) != files::Mount::No) {
                place.other_volume = true;
                break;
            }
    return place;
}

}  // namespace

RealPlace real_place(const fs::path& listed, const fs::path& base) {
    files::Mount mount{};
    return place_at(listed, judgeable(listed) ? real_parents(listed) : std::nullopt, base, mount);
}

fs::path Spelled::head(std::size_t n) const {
    fs::path out;
    const std::size_t upto = n <= 1 ? n : n + dropped_;
    for (std::size_t i = 0; i < upto && i < names_.size(); ++i) out /= names_[i];
    return out;
}

Spelled spelled_of(const fs::path& path) {
    Spelled s;
    s.path = path;
    s.key = volume_key(path);
    // As volume_key splits it: separators alone are the root, "." and empty parts are none.
    for (const auto& part : path) {
        const std::string& name = part.native();
        if (name.empty() || name == ".") continue;
        s.names_.push_back(name.find_first_not_of('/') == std::string::npos ? std::string("/") : name);
    }
    // What the key leaves out lies right after the root.
    s.dropped_ = s.names_.size() > s.key.size() ? s.names_.size() - s.key.size() : 0;
    return s;
}

namespace {

// The spellings of `entry`, given where the folders above it resolve to (none when they do not).
Where spelled_where(const fs::path& entry, const std::optional<fs::path>& resolved) {
    Where w;
    w.entry = entry;
    w.listed = spelled_of(entry);
    if (!resolved) return w;
    w.real = spelled_of(*resolved);
    struct stat st {};
    if (::lstat(resolved->c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        if (const auto to = real_path(*resolved)) w.reaches = spelled_of(*to);
    return w;
}

}  // namespace

Where spellings_of(const fs::path& entry) {
    return spelled_where(entry, entry.is_absolute() ? real_parents(entry) : std::nullopt);
}

Where where_of(const fs::path& entry, const fs::path& base) {
    const auto resolved = judgeable(entry) ? real_parents(entry) : std::nullopt;
    Where w = spelled_where(entry, resolved);
    w.place = place_at(entry, resolved, base, w.mount);
    w.elsewhere = w.place.known && volume_key(w.place.path) != w.listed.key;
    return w;
}

}  // namespace tovel::ops
