#include "tovel/ops/place_index.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "tovel/ops/paths.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {
namespace {

using Id = std::pair<std::uint64_t, std::uint64_t>;

std::optional<Id> id_of(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    return Id{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

std::optional<fs::path> real_of(const fs::path& p) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(p, ec);
    if (ec) return std::nullopt;
    return real;
}

// One key for every spelling of a place on a Mac volume.
std::string key_of(const fs::path& p) {
    std::string key;
    for (const auto& part : volume_key(p)) {
        if (!key.empty() && key != "/") key += '/';
        key += part;
    }
    return key;
}

// The path and each folder above it, as spelled.
std::vector<fs::path> chain(const fs::path& path) {
    std::vector<fs::path> out;
    for (fs::path p(path_key(path)); !p.empty(); p = p.parent_path()) {
        out.push_back(p);
        if (p == p.parent_path()) break;
    }
    return out;
}

}  // namespace

void PlaceIndex::add(const fs::path& folder, std::size_t tag) {
    const auto real = real_of(folder);
    self_keys_.try_emplace(key_of(folder), tag);
    if (real) self_keys_.try_emplace(key_of(*real), tag);
    if (const auto id = id_of(folder)) self_ids_.try_emplace(*id, tag);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return;
    std::vector<fs::path> spellings{folder};
    if (real) spellings.push_back(*real);
    for (const auto& spelled : spellings) {
        const auto up = chain(spelled);
        for (std::size_t i = 1; i < up.size(); ++i) {
            above_keys_.try_emplace(key_of(up[i]), tag);
            if (const auto id = id_of(up[i])) above_ids_.try_emplace(*id, tag);
        }
    }
}

std::optional<PlaceIndex::Hit> PlaceIndex::find(const fs::path& path) const {
    if (!path.is_absolute()) return std::nullopt;
    const auto spelled = chain(path);
    const auto real = real_of(path);
    const auto real_chain = real ? chain(*real) : std::vector<fs::path>{};
    std::vector<std::string> keys, real_keys;
    std::vector<std::optional<Id>> ids;
    for (const auto& p : spelled) {
        keys.push_back(key_of(p));
        ids.push_back(id_of(p));
    }
    for (const auto& p : real_chain) real_keys.push_back(key_of(p));

    // The place the i-th of the chain is, as spelled (or what it reaches) or where it really is.
    const auto met = [&](std::size_t i) -> std::optional<std::size_t> {
        if (i < keys.size()) {
            if (const auto k = self_keys_.find(keys[i]); k != self_keys_.end()) return k->second;
            if (ids[i])
                if (const auto k = self_ids_.find(*ids[i]); k != self_ids_.end()) return k->second;
        }
        if (i < real_keys.size())
            if (const auto k = self_keys_.find(real_keys[i]); k != self_keys_.end()) return k->second;
        return std::nullopt;
    };
    if (const auto at = met(0)) return Hit{*at, How::Is};
    for (std::size_t i = 1; i < std::max(keys.size(), real_keys.size()); ++i)
        if (const auto at = met(i)) return Hit{*at, How::Inside};
    if (!keys.empty()) {
        if (const auto k = above_keys_.find(keys[0]); k != above_keys_.end()) return Hit{k->second, How::Holds};
        if (ids[0])
            if (const auto k = above_ids_.find(*ids[0]); k != above_ids_.end()) return Hit{k->second, How::Holds};
    }
    if (!real_keys.empty())
        if (const auto k = above_keys_.find(real_keys[0]); k != above_keys_.end()) return Hit{k->second, How::Holds};
    return std::nullopt;
}

}  // namespace tovel::ops
