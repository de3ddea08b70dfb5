// Readers of a tool's text reply given the forms a Mac writes that their fixtures lack, beside the
// same replies cut short: every ordinary form gives its figure, a cut line gives none.
#include <gtest/gtest.h>

#include <cmath>

#include "menubar/sampler.hpp"
#include "pages/network/readers.hpp"
#include "tovel/text.hpp"

using namespace tovel;

namespace {

// A real vm_stat reply with every line it prints, including a quoted key and keys with no "Pages"
// prefix. Each figure ends in a period, and a 16384-byte page size is given in the header.
const std::string VM_STAT =
    "Mach Virtual Memory Statistics: (page size of 16384 bytes)\n"
    "Pages free:                                3393.\n"
    "Pages active:                            244003.\n"
    "Pages inactive:                          240489.\n"
    "Pages speculative:                         2026.\n"
    "Pages throttled:                              0.\n"
    "Pages wired down:                         99226.\n"
    "Pages purgeable:                           6069.\n"
    "\"Translation faults\":                 1175866735.\n"
    "Pages copy-on-write:                   37513330.\n"
    "Pages zero filled:                    483050627.\n"
    "Pages reactivated:                      8858227.\n"
    "Pages purged:                           2614389.\n"
    "File-backed pages:                       145071.\n"
    "Anonymous pages:                         341447.\n"
    "Pages stored in compressor:              800165.\n"
    "Pages occupied by compressor:            205386.\n"
    "Decompressions:                        20316829.\n"
    "Compressions:                          30282316.\n"
    "Pageins:                               15017453.\n"
    "Pageouts:                                180197.\n"
    "Swapins:                                1064543.\n"
    "Swapouts:                               1312385.\n";
// Used memory is the sum of the active, wired-down and compressor-occupied page counts times the
// page size: (244003 + 99226 + 205386) × 16384 = 548615 × 16384 = 8988508160 bytes.
constexpr std::uint64_t VM_USED = (244003ull + 99226 + 205386) * 16384;

// Puts a '\r' before every '\n', so "a\nb\n" becomes "a\r\nb\r\n", to show that each reader
// accepts CRLF line ends as well as LF.
std::string crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

TEST(MacForms, VmStatWithEveryLineOfARealMac) {
    // Keeps the reply up to `past` bytes beyond the start of `key`, so the cut lands inside that
    // line and its trailing newline is lost.
    const auto cut_in = [](std::string_view key, std::size_t past) {
        return VM_STAT.substr(0, VM_STAT.find(key) + past);
    };
    // An expected value of 0 means memory_used found the reply unreadable. A reply missing only
    // its final newline still reads, because Swapouts is not one of the summed lines.
    const std::pair<std::string, std::uint64_t> cases[] = {
        {VM_STAT, VM_USED},
        {crlf(VM_STAT), VM_USED},
        {VM_STAT.substr(0, VM_STAT.size() - 1), VM_USED},  // the last line is no figure of the sum
        // Cut inside a line the sum needs, or inside one that may begin it.
        {cut_in("Pages occupied", 40), 0},
        {cut_in("Pages occupied", 10), 0},
        {cut_in("Pages wired down", 44), 0},
        {"", 0},
        {"\xEF\xBB\xBF" + VM_STAT, 0},
        // A figure the sum needs given twice, alike or not.
        {VM_STAT + "Pages active:                            244003.\n", 0},
        {VM_STAT + "Pages active:                                 1.\n", 0},
        // Impossible counts.
        {std::string(VM_STAT).replace(VM_STAT.find("244003."), 7, "-244003."), 0},
        {std::string(VM_STAT).replace(VM_STAT.find("244003."), 7, "nan."), 0},
        {std::string(VM_STAT).replace(VM_STAT.find("244003."), 7, "99999999999999999999."), 0},
    };
    // On failure, the reply is printed through text::visible so the case that failed can be
    // identified.
    for (const auto& [reply, used] : cases) EXPECT_EQ(menubar::memory_used(reply), used) << text::visible(reply);
}

TEST(MacForms, SysctlValues) {
    // cpu_count needs exactly one line with its newline, holding a positive whole number. A
    // missing newline, an inner space, zero, a negative, a repeated line or an empty reply all
    // give nullopt.
    const std::pair<std::string, std::optional<float>> cpus[] = {
        {"10\n", 10.0f}, {"10\r\n", 10.0f}, {"10", std::nullopt}, {"1 0\n", std::nullopt},
        {"-8\n", std::nullopt}, {"0\n", std::nullopt}, {"8\n8\n", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [reply, n] : cpus) EXPECT_EQ(menubar::cpu_count(reply), n) << text::visible(reply);
    // memory_total uses 0 instead of nullopt for any reply it cannot read: a figure with no
    // newline, two lines, a unit suffix or a negative.
    const std::pair<std::string, std::uint64_t> memory[] = {
        {"17179869184\n", 17179869184ull}, {"17179869184\r\n", 17179869184ull},
        {"1717986", 0},  // cut inside the figure
        {"17179869184\n17179869184\n", 0}, {"16 GB\n", 0}, {"-1\n", 0},
    };
    for (const auto& [reply, bytes] : memory) EXPECT_EQ(menubar::memory_total(reply), bytes) << text::visible(reply);
}

TEST(MacForms, PingWithDuplicatesTimeoutsAndLinuxSummaries) {
    const std::string head = "PING 192.168.1.1 (192.168.1.1): 56 data bytes\n";
    const std::string stats = "\n--- 192.168.1.1 ping statistics ---\n";
    // NaN marks a reply cut or damaged inside its summary. This is kept apart from nullopt, which
    // means the summary reports no replies at all.
    const double unread = std::nan("");
    // The average comes from the summary's min/avg/max line, so duplicate (DUP!) replies and
    // timeout lines before it do not change the result. The Linux "rtt min/avg/max/mdev" form is
    // read the same way.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {head + "64 bytes from 192.168.1.1: icmp_seq=0 ttl=64 time=3.101 ms\n"
                "64 bytes from 192.168.1.1: icmp_seq=0 ttl=64 time=3.512 ms (DUP!)\n"
                "Request timeout for icmp_seq 1\n"
                "64 bytes from 192.168.1.1: icmp_seq=2 ttl=64 time=4.000 ms\n" +
             stats + "3 packets transmitted, 2 packets received, +1 duplicates, 33.3% packet loss\n"
                     "round-trip min/avg/max/stddev = 3.101/3.538/4.000/0.367 ms\n",
         3.538},
        {crlf(head + stats + "3 packets transmitted, 3 packets received, 0.0% packet loss\n"
                             "round-trip min/avg/max/stddev = 1.0/2.5/4.0/1.0 ms\n"),
         2.5},
        {head + stats + "3 packets transmitted, 3 received, 0% packet loss, time 402ms\n"
                        "rtt min/avg/max/mdev = 0.040/0.051/0.060/0.008 ms\n",
         0.051},
        // No reply at all, said once: none; cut inside the count of replies: unknown.
        {head + "Request timeout for icmp_seq 0\n" + stats + "3 packets transmitted, 0 packets received, 100.0% packet loss\n",
         std::nullopt},
        {head + stats + "3 packets transmitted, 0", unread},
        {head + stats + "3 packets transmitted, 3 packets received, 0.0% packet loss\nround-trip min/avg/max/stddev = 1.0/2.", unread},
        {head + stats + "3 packets transmitted, 3 packets received, 0.0% packet loss\nround-trip min/avg/max/stddev = 1.0/-2.5/4.0/1.0 ms\n",
         unread},
    };
    for (const auto& [reply, ms] : cases) {
        const auto got = views::network::ping_average(reply);
        // The assertion stops the case before `*ms` is dereferenced, so the two optionals always
        // agree on being empty.
        ASSERT_EQ(got.has_value(), ms.has_value()) << text::visible(reply);
        if (!got) continue;
        // NaN never compares equal to itself, so an unread result is checked with isnan rather
        // than EXPECT_DOUBLE_EQ.
        if (std::isnan(*ms)) {
            EXPECT_TRUE(std::isnan(*got)) << text::visible(reply);
        } else {
            EXPECT_DOUBLE_EQ(*got, *ms) << text::visible(reply);
        }
    }
}

TEST(MacForms, RouteAndResolvers) {
    const std::string route = "   route to: default\ndestination: default\n       mask: default\n    gateway: 192.168.1.1\n"
                              "  interface: en0\n      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING,GLOBAL>\n"
                              " recvpipe  sendpipe  ssthresh  rtt,msec    rttvar  hopcount      mtu     expire\n"
                              "       0         0         0         0         0         0      1500         0 \n";
    // route prints each key padded with leading spaces. key_lookup takes the text after the key on
    // its line.
    EXPECT_EQ(views::network::key_lookup(route, "interface:"), "en0");
    EXPECT_EQ(views::network::key_lookup(crlf(route), "gateway:"), "192.168.1.1");
    EXPECT_EQ(views::network::key_lookup(route.substr(0, route.find("en0") + 2), "interface:"), std::nullopt);
    EXPECT_EQ(views::network::key_lookup(route.substr(0, route.find("192.168") + 6), "gateway:"), std::nullopt);

    const std::string dns = "DNS configuration\n\nresolver #1\n  search domain[0] : lan\n  nameserver[0] : 192.168.1.1\n"
                            "  nameserver[1] : 1.1.1.1\n  if_index : 14 (en0)\n  flags    : Request A records\n"
                            "  reach    : 0x00020002 (Reachable,Directly Reachable Address)\n\n"
                            "resolver #2\n  domain   : local\n  options  : mdns\n  timeout  : 5\n  order    : 300000\n\n"
                            "resolver #3\n  nameserver[0] : 9.9.9.9\n\n"
                            "DNS configuration (for scoped queries)\n\nresolver #1\n  nameserver[0] : 192.168.1.1\n";
    using Servers = std::vector<std::string>;
    EXPECT_EQ(views::network::dns_servers(dns), (Servers{"192.168.1.1", "9.9.9.9"}));
    EXPECT_EQ(views::network::dns_servers(crlf(dns)), (Servers{"192.168.1.1", "9.9.9.9"}));
    EXPECT_EQ(views::network::dns_servers(dns.substr(0, dns.find("9.9.9.9") + 3)), std::nullopt);
}
