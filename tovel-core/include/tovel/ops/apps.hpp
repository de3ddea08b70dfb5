#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/model/json.hpp"

namespace tovel::ops {

// One application of the tool's uninstall list. Every member is a JSON text; null is refused.
struct InstalledApp {
    std::string name;
    std::string bundle_id;
    std::string source;
    std::string uninstall_name;
    std::string path;
    std::string size;  // as the tool words it, e.g. "1.5 GB"

    // The size text in bytes, or nothing when it is empty or unreadable.
    std::optional<std::uint64_t> size_bytes() const;

    bool operator==(const InstalledApp&) const = default;
    static model::DeResult<InstalledApp> deserialize(model::Json value);
};

// Reads the uninstall list: one JSON array of applications, kept in order.
model::DeResult<std::vector<InstalledApp>> read_installed_apps(std::string_view json_text);

}  // namespace tovel::ops
