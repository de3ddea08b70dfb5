// The menu-bar sampler's readers of sysctl, ps, vm_stat and df. Property: the CPU figure stays
// within 0 to 100 whatever ps prints and whatever CPU count it is divided by.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "menubar/sampler.hpp"

using namespace tovel;

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
bool within(float v) { return v >= 0 && v <= 100; }  // false for NaN
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const float cpus = menubar::cpu_count(text);
    check(cpus >= 1 && std::isfinite(cpus));
    check(within(menubar::cpu_percent(text, cpus)));
    check(within(menubar::cpu_percent(text, 1)));
    // Any count at all, raw from the input's first bytes.
    if (size >= sizeof(float)) {
        float raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        check(within(menubar::cpu_percent(text.substr(sizeof raw), raw)));
    }
    (void)menubar::memory_total(text);
    (void)menubar::memory_used(text);
    const auto disk = menubar::disk(text);
    (void)menubar::size_text(disk.total);
    (void)menubar::size_text(disk.free);
    return 0;
}
