#pragma once
// Where a listed path really lies. A program lists a path by the way it walked to it; a link on
// that way leads somewhere else, and a move acts on where it leads. A row names that place.
#include <filesystem>

namespace tovel::ops {

struct RealPlace {
    // Where it lies: the real location of the folder above it (every link on the way resolved)
    // with its own name kept as itself, never followed; spelled from the base when it lies in it.
    std::filesystem::path path;
    bool linked = false;        // a link lies on the way: `path` is not the place as listed
    bool outside = false;       // it does not lie inside the base
    bool other_volume = false;  // it lies on another volume than the base (a mount point itself included)
    bool mount_point = false;   // the entry itself is a mount point
    bool known = true;          // false when the folder above it cannot be resolved: `path` is as listed
    // Shown where it lies, never ticked for the user.
    bool held_back() const { return !known || outside || other_volume; }
};

// Where `listed` lies, judged against `base`, the place it was listed under (its own links
// trusted: the home folder is wherever the system keeps it). Reads the file system; a place that
// cannot be told counts as outside and on another volume.
RealPlace real_place(const std::filesystem::path& listed, const std::filesystem::path& base);

}  // namespace tovel::ops
