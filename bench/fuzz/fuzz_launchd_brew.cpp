// The launch-service, Homebrew and leftovers readers of tool output. Property: a label read
// from "launchctl list" is a row's exact bytes, so listing it again reads back the same label.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tovel/brew.hpp"
#include "tovel/launchd.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/text.hpp"

using namespace tovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto running = launchd::parse_running(text)) {
        for (const auto& label : *running) {
            if (label.find('\n') != std::string::npos) continue;
            if (launchd::parse_running("PID\tStatus\tLabel\n1\t0\t" + label + "\n") != std::set<std::string>{label})
                std::abort();
        }
    }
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
