// The network page's readers: route and networksetup listings, scutil's resolvers, ping's
// summary, nettop's traffic and networkQuality's reply. Properties: at most three distinct
// servers; traffic rows come largest known total first, then those that cannot be read; every
// count is within the one bound; ping's average, when read, is a round trip as ping prints one,
// and "no reply" is never said beside a summary line nor by a reply cut short.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "pages/network/readers.hpp"

using namespace tovel::views::network;

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)key_lookup(text, "interface:");
    (void)key_lookup(text, "");
    (void)port_name(text, "en0");
    const auto dns = dns_servers(text).value_or(std::vector<std::string>{});
    check(dns.size() <= 3);
    check(std::set(dns.begin(), dns.end()).size() == dns.size());
    if (const auto ms = ping_average(text); !ms) {
        // "No reply" is said only by a whole reply.
        check(text.find("min/avg/max") == std::string_view::npos && (text.empty() || text.ends_with('\n')));
    } else if (!std::isnan(*ms)) {
        check(std::isfinite(*ms) && *ms >= 0);
    }
    const auto rows = traffic_rows(text);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        check(rows[i].bytes_in != 0u || rows[i].bytes_out != 0u);
        check(rows[i].bytes_in.value_or(0) <= tovel::bound::MAX_BYTES && rows[i].bytes_out.value_or(0) <= tovel::bound::MAX_BYTES);
        if (i > 0) check(!rows[i].total() || (rows[i - 1].total() && *rows[i - 1].total() >= *rows[i].total()));
    }
    (void)speed_result(text, text);
    return 0;
}
