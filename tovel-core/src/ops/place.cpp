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

}  // namespace

RealPlace real_place(const fs::path& listed, const fs::path& base) {
    RealPlace place{listed, false, true, true, false, false};
    const auto parts = parts_of(listed);
    if (!listed.is_absolute() || parts.size() < 2 || parts.back() == "..") return place;
    const auto resolved = real_parents(listed);
    if (!resolved) return place;
    const fs::path real = *resolved;
    const fs::path real_parent = real.parent_path();
    const fs::path real_base = real_path(base).value_or(base);

    place.known = true;
    place.mount_point = files::is_mount_point(real) != files::Mount::No;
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

}  // namespace tovel::ops
