#pragma once
// Where a listed path really lies. A program lists a path by the way it walked to it; a link on
// that way leads somewhere else, and a move acts on where it leads. A row names that place.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tovel/files.hpp"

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

// A path's components as a Mac volume compares them (volume_key), beside the same components as
// spelled: what a rule that reads names as words, or asks about a folder on the way, reads.
struct Spelled {
    std::filesystem::path path;
    std::vector<std::string> key;  // volume_key(path)
    // The i-th component of `key` as spelled ("Caches" where the key has "caches").
    const std::string& name(std::size_t i) const { return names_[i == 0 ? 0 : i + dropped_]; }
    // The folder of the first `n` components of `key`, as spelled on disk (n >= 1).
    std::filesystem::path head(std::size_t n) const;

    std::vector<std::string> names_;  // every component as spelled, those the key leaves out too
    std::size_t dropped_ = 0;         // the components after "/" the key leaves out (the data volume's, /private)
};
Spelled spelled_of(const std::filesystem::path& path);

// One listed entry's place, worked out once: where it is listed, where it really lies and, for a
// link, where it leads. Every rule of a road's judgement reads this one record.
struct Where {
    std::filesystem::path entry;     // the entry as listed (ops::listed_entry)
    Spelled listed;                  // its spelling as listed
    std::optional<Spelled> real;     // the folders above resolved, its own name kept; none when untold
    std::optional<Spelled> reaches;  // the entry is a link that leads to something: where (every link resolved)
    RealPlace place;                 // where it lies, against the base
    files::Mount mount = files::Mount::No;  // whether the entry where it lies is a mount point
    bool elsewhere = false;  // it really lies elsewhere than it is listed: rows name `place.path`
};
// The place of `entry` (a full path naming the entry, ops::listed_entry), against `base` as
// real_place judges it. Reads the file system.
Where where_of(const std::filesystem::path& entry, const std::filesystem::path& base);
// Only the spellings of `entry` (as listed, where it really lies, where a link leads), for a
// judgement that reads no more; its place is left untold.
Where spellings_of(const std::filesystem::path& entry);

}  // namespace tovel::ops
