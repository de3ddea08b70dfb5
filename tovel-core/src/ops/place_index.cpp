/*
 * Maps folders to tags by volume key and by file id, so that a path can be matched against them
 * however it is spelled. add records each folder under its own keys, both as given and as
 * resolved, and records separately the keys of every folder above it. find walks a path's chain
 * from itself upward and reports the first match: the path is a folder, lies inside one, or holds
 * one.
 */
#include "tovel/ops/place_index.hpp"

#include <algorithm>
#include <vector>

#include "tovel/names.hpp"
#include "tovel/ops/paths.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {
namespace {

std::string joined(const std::vector<std::string>& parts) {
    std::string key;
    for (const auto& part : parts) {
        // No separator is added after a root part, so {"/", "a", "b"} joins to "/a/b" rather than
        // "//a/b".
        if (!key.empty() && key != "/") key += '/';
        key += part;
    }
    return key;
}

// One key for every spelling of a place on a Mac volume.
std::string key_of(const fs::path& p) { return joined(volume_key(p)); }

// The keys of path_and_above(path), in its order, each name folded once.
std::vector<std::string> chain_keys(const fs::path& path, const std::vector<fs::path>& up) {
    std::vector<std::string> keys;
    if (path.is_absolute()) {
        const auto parts = names::fold_parts(path);
        // Prefixes are taken longest first, so keys[0] is the whole path and each later key is one
        // folder higher, matching the order of up.
        for (std::size_t n = parts.size(); n >= 1 && keys.size() < up.size(); --n)
            keys.push_back(joined(volume_key_of(std::vector<std::string>(parts.begin(), parts.begin() + std::ptrdiff_t(n)))));
    }
    // This covers a relative path, or folding that gives a different number of parts than up: each
    // entry is then keyed on its own.
    if (keys.size() != up.size()) {
        keys.clear();
        for (const auto& p : up) keys.push_back(key_of(p));
    }
    return keys;
}

}  // namespace

void PlaceIndex::add(const fs::path& folder, std::size_t tag) {
    const auto real = resolved_as_far(folder);
    // try_emplace keeps the first tag, so a folder added twice, or two folders sharing a key,
    // resolve to the earliest add.
    self_keys_.try_emplace(key_of(folder), tag);
    if (real) self_keys_.try_emplace(key_of(*real), tag);
    if (const auto id = file_id(folder)) self_ids_.try_emplace(*id, tag);
    // When this call yields no id, only the folder's own keys are kept and nothing above it is
    // recorded.
    if (!file_id(folder, false)) return;
    std::vector<fs::path> spellings{folder};
    if (real) spellings.push_back(*real);
    for (const auto& spelled : spellings) {
        const auto up = path_and_above(spelled);
        const auto up_keys = chain_keys(spelled, up);
        // Index 0 is the folder itself, already recorded as a self key.
        for (std::size_t i = 1; i < up.size(); ++i) {
            above_keys_.try_emplace(up_keys[i], tag);
            if (const auto id = file_id(up[i])) above_ids_.try_emplace(*id, tag);
        }
    }
}

std::optional<PlaceIndex::Hit> PlaceIndex::find(const fs::path& path) const {
    if (!path.is_absolute()) return std::nullopt;
    const auto spelled = path_and_above(path);
    const auto keys_of = [](const std::optional<fs::path>& p) {
        return p ? chain_keys(*p, path_and_above(*p)) : std::vector<std::string>{};
    };
    const std::vector<std::string> keys = chain_keys(path, spelled);
    // Where it really is: every link resolved, a final one by what it reaches; and where a final
    // link itself lies, the folders above it resolved.
    const std::vector<std::string> real_keys = keys_of(resolved_as_far(path));
    // Emptied when it repeats another chain, so that met never looks up the same keys twice.
    const std::vector<std::string> lies_keys = [&] {
        auto lies = keys_of(real_parents(path));
        return lies == real_keys || lies == keys ? std::vector<std::string>{} : lies;
    }();
    std::vector<std::optional<FileId>> ids;
    for (const auto& p : spelled) ids.push_back(file_id(p));

    // The place the i-th of the chain is, as spelled (or what it reaches) or where it really is.
    const auto met = [&](std::size_t i) -> std::optional<std::size_t> {
        if (i < keys.size()) {
            if (const auto k = self_keys_.find(keys[i]); k != self_keys_.end()) return k->second;
            if (ids[i])
                if (const auto k = self_ids_.find(*ids[i]); k != self_ids_.end()) return k->second;
        }
        for (const auto* chain : {&real_keys, &lies_keys})
            if (i < chain->size())
                if (const auto k = self_keys_.find((*chain)[i]); k != self_keys_.end()) return k->second;
        return std::nullopt;
    };
    if (const auto at = met(0)) return Hit{*at, How::Is};
    // The loop runs to the longest chain, because the resolved chains can be longer or shorter
    // than the spelled one.
    for (std::size_t i = 1; i < std::max({keys.size(), real_keys.size(), lies_keys.size()}); ++i)
        if (const auto at = met(i)) return Hit{*at, How::Inside};
    // Holds is tried only once Is and Inside have failed, so being inside a folder outranks
    // containing one.
    if (!keys.empty()) {
        if (const auto k = above_keys_.find(keys[0]); k != above_keys_.end()) return Hit{k->second, How::Holds};
        if (ids[0])
            if (const auto k = above_ids_.find(*ids[0]); k != above_ids_.end()) return Hit{k->second, How::Holds};
    }
    for (const auto* chain : {&real_keys, &lies_keys})
        if (!chain->empty())
            if (const auto k = above_keys_.find(chain->front()); k != above_keys_.end()) return Hit{k->second, How::Holds};
    return std::nullopt;
}

}  // namespace tovel::ops
