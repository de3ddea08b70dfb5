#pragma once
// Places met by what they reach. A path is one of them, lies in one or holds one in whatever
// spelling it comes (letter case, Unicode form, "//", "/.", the data volume's) and wherever it
// really is: the folders above resolved and, for what exists, by device and inode.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "tovel/ops/paths.hpp"

namespace tovel::ops {

class PlaceIndex {
public:
    enum class How { Is, Inside, Holds };
    struct Hit {
        std::size_t place;  // the tag it was added with
        How how;
    };

    // Adds `folder` under `tag`; the first place added wins where two meet. A place that is not
    // there holds nothing: only one that exists is met by a folder above it.
    void add(const std::filesystem::path& folder, std::size_t tag);

    // Which place `path` is, lies in or holds, judged as spelled, where it really is (a final
    // link both where it itself lies and by what it reaches) and by device and inode; Is before
    // Inside before Holds. None for a path that is not a full path.
    std::optional<Hit> find(const std::filesystem::path& path) const;

private:
    std::map<std::string, std::size_t> self_keys_, above_keys_;
    std::map<FileId, std::size_t> self_ids_, above_ids_;
};

}  // namespace tovel::ops
