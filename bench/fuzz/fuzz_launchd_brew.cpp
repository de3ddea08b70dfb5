// The launch-service, Homebrew and leftovers readers of tool output.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovel/brew.hpp"
#include "tovel/launchd.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/text.hpp"

using namespace tovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)launchd::parse_running(text);
    (void)launchd::parse_disabled(text);
    (void)brew::parse_autoremove(text);
    (void)brew::parse_cleanup(text);
    (void)brew::parse_du_sizes(text);
    (void)leftovers::parse_spotlight_ids(text);
    for (const auto line : text::lines(text)) {
        if (auto id = leftovers::bundle_id_of(line)) (void)leftovers::vendor(*id);
    }
    return 0;
}
