// The menu-bar sampler's readers of sysctl, ps, vm_stat and df. Properties: a CPU count is whole;
// the CPU figure stays within 0 to 100 whatever ps prints and whatever CPU count it is divided
// by, and is none without a count; df's figures are within the one bound, free within total; a
// reply that reads gives no figure when it is given twice.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "menubar/sampler.hpp"
#include "tovel/bound.hpp"
#include "tovel/ops/df.hpp"

using namespace tovel;

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
bool within(std::optional<float> v) { return !v || (*v >= 0 && *v <= 100); }  // false for NaN
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<float> cpus = menubar::cpu_count(text);
    check(!cpus || (*cpus >= 1 && *cpus == std::floor(*cpus)));
    check(!menubar::cpu_percent(text, cpus) || cpus);
    check(within(menubar::cpu_percent(text, cpus)));
    check(within(menubar::cpu_percent(text, 1)));
    // Any count at all, raw from the input's first bytes.
    if (size >= sizeof(float)) {
        float raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        check(within(menubar::cpu_percent(text.substr(sizeof raw), raw)));
    }
    check(menubar::memory_total(text) <= bound::MAX_BYTES);
    check(menubar::memory_used(text) <= bound::MAX_BYTES);
    if (const auto disk = ops::parse_df(text)) {
        check(disk->total > 0 && disk->total <= bound::MAX_BYTES && disk->available <= disk->total);
        (void)menubar::size_text(disk->total);
    }
    // A reply that reads, given twice, does not: each figure is then given twice.
    if (text.ends_with('\n')) {
        const std::string twice = std::string(text) + std::string(text);
        check(!cpus || !menubar::cpu_count(twice));
        check(menubar::memory_used(text) == 0 || menubar::memory_used(twice) == 0);
        check(!ops::parse_df(text) || !ops::parse_df(twice));
    }
    return 0;
}
