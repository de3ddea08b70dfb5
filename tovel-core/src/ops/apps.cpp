#include "tovel/ops/apps.hpp"

#include "tovel/parse.hpp"

namespace tovel::ops {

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

}  // namespace tovel::ops
