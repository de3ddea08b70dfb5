// The JSON replies: history, status samples, the uninstall list and brew's package info.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovel/brew.hpp"
#include "tovel/model/records.hpp"
#include "tovel/ops/apps.hpp"

using namespace tovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto history = model::read_history_report(text)) {
        for (const auto& s : history->sessions) (void)s.dump(-1, ' ', false, model::Json::error_handler_t::replace);
    }
    if (auto value = model::de::parse(text)) {
        if (auto sample = model::StatusSnapshot::deserialize(*value)) (void)sample;
        (void)model::de::any(std::move(*value));
    }
    if (auto apps = ops::read_installed_apps(text))
        for (const auto& app : *apps) (void)app.size_bytes();
    (void)brew::parse_info(text);
    return 0;
}
