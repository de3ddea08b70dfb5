#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "pages/network/network.hpp"
#include "pages/network/readers.hpp"
#include "test_support.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::network;
namespace fs = std::filesystem;

namespace {

std::string fixture(const char* name) {
    return test::read_file(fs::path(TIDYVANE_TESTS_DIR) / "pages/network/fixtures" / name);
}

}  // namespace

TEST(NetworkReaders, RouteKeysAreTheRestOfTheFirstTrimmedLineThatStartsWithThem) {
    const std::string route = fixture("route.txt");
    EXPECT_EQ(key_lookup(route, "interface:"), "en0");
    EXPECT_EQ(key_lookup(route, "gateway:"), "192.168.1.1");
    EXPECT_EQ(key_lookup("destination: default\n", "interface:"), "");
    EXPECT_EQ(key_lookup("  gateway:   10.0.0.1  \r\n", "gateway:"), "10.0.0.1");
    // Given twice, with one value or two, or on a line route cut short: not read, never the
    // first or the last.
    EXPECT_EQ(key_lookup("  gateway:   10.0.0.1  \r\n gateway: 10.0.0.2\n", "gateway:"), std::nullopt);
    EXPECT_EQ(key_lookup("gateway: 10.0.0.1\ngateway: 10.0.0.1\n", "gateway:"), std::nullopt);
    EXPECT_EQ(key_lookup("gateway: 10.0.0.1\ninterface: en", "interface:"), std::nullopt);
    EXPECT_EQ(key_lookup("gateway: 10.0.0.1\ninterface: en", "gateway:"), "10.0.0.1");
    // A line cut short before its key is whole may be that key's: given once more, or at all.
    EXPECT_EQ(key_lookup("gateway: 10.0.0.1\n  interf", "interface:"), std::nullopt);
    EXPECT_EQ(key_lookup("gateway: 10.0.0.1\n  gate", "gateway:"), std::nullopt);
    EXPECT_EQ(key_lookup("gateway: 10.0.0.1\n  ", "gateway:"), std::nullopt);
    EXPECT_EQ(key_lookup("gateway: 10.0.0.1\n  flags: <U", "gateway:"), "10.0.0.1");
}

TEST(NetworkReaders, PortNameFollowsTheDeviceLineOfTheInterface) {
    const std::string listing = fixture("hardware_ports.txt");
    struct Case {
        std::string listing, interface, port;
    } cases[] = {
        {listing, "en0", "Wi-Fi"},  // carriage returns belong to the line ends
        {listing, "en1", "Ethernet"},
        {listing, "en9", "Network"},
        {listing, "", "Network"},
        {"Hardware Port: Wi-Fi\nDevice: \n", "", "Wi-Fi"},
        {"Hardware Port: A\n Device: en0\nDevice: en0 \n", "en0", "Network"},  // lines are not trimmed
        {"Hardware Port: A\nDevice: en0\nHardware Port: B\nDevice: en1\n", "en1", "B"},
        {"Hardware Port: A\nDevice: en0\nHardware Port: B\nDevice: en1", "en0", "A"},
        // Each port is its record: its own device line names it, wherever the port stands.
        {"Hardware Port: A\nDevice: en1\n\nHardware Port: B\nDevice: en0\nEthernet Address: N/A\n", "en0", "B"},
        {"Hardware Port: A\n\nHardware Port: B\nDevice: en0\n", "en0", "B"},
    };
    for (const Case& c : cases) EXPECT_EQ(port_name(c.listing, c.interface), c.port) << c.listing;
    // The interface's device line given twice, under one port or two, or cut short (in its line or
    // in one that may begin it), outside every port, or in a port that names two devices: no port.
    for (const char* twice : {"Hardware Port: A\nDevice: en0\nHardware Port: B\nDevice: en0\n",
                              "Hardware Port: A\nDevice: en0\nDevice: en0\n", "Hardware Port: A\nDevice: en0",
                              "Hardware Port: A\nDevice: en1\n\nHardware Port: B\nDevi",
                              "Hardware Port: A\nDevice: en0\n\nHardware Port: B\nDevice: en",
                              "Device: en0\nHardware Port: Wi-Fi\n", "Hardware Port: A\nDevice: en1\nDevice: en0\n"})
        EXPECT_EQ(port_name(twice, "en0"), std::nullopt) << twice;
}

TEST(NetworkReaders, DnsKeepsTheFirstThreeDistinctFirstServers) {
    EXPECT_EQ(dns_servers(fixture("dns.txt")), (std::vector<std::string>{"192.168.1.1"}));
    std::string five;
    for (const char* s : {"1.1.1.1", "8.8.8.8", "1.1.1.1", "9.9.9.9", "4.4.4.4", "5.5.5.5"})
        five += std::string("resolver #1\n  nameserver[0] : ") + s + "\n  nameserver[1] : 7.7.7.7\n";
    EXPECT_EQ(dns_servers(five), (std::vector<std::string>{"1.1.1.1", "8.8.8.8", "9.9.9.9"}));
    EXPECT_EQ(dns_servers(""), std::vector<std::string>{});
    EXPECT_EQ(dns_servers("resolver #1\n  nameserver[0] : 192.168.1.1\n  flags"), (std::vector<std::string>{"192.168.1.1"}));
    // Each resolver gives its first server once: twice in one resolver (alike or not), on a line
    // scutil cut short or on one that may begin it, or outside every resolver, it is no reading.
    for (const char* unread : {"resolver #1\n  nameserver[0] : 192.168.1.1\n  nameserver[0] : 10.0",
                               "resolver #1\n  nameserver[0] : 192.168.1.1\n  nameserver[0] : 192.168.1.1\n",
                               "resolver #1\n  nameserver[0] : 192.168.1.1\n  nameserver[0] : 10.0.0.1\n",
                               "resolver #1\n  nameserver[0] : 192.168.1.1\nresolver #2\n  names",
                               "resolver #1\n  nameserver[0] : 192.168.1.1\n  nameserver[0] :",
                               "DNS configuration\n  nameserver[0] : 192.168.1.1\nresolver #1\n  nameserver[0] : 10.0.0.1\n"})
        EXPECT_EQ(dns_servers(unread), std::nullopt) << unread;
}

TEST(NetworkReaders, DnsReadsAHugeReportInOnePass) {
    struct Case {
        std::string what;
        std::string report;
        std::vector<std::string> servers;
    } cases[] = {
        {"40,000 distinct servers", {}, {"10.0.0.0", "10.0.0.1", "10.0.0.2"}},
        {"40,000 repeats of one", {}, {"9.9.9.9"}},
        {"repeats, then a second and third far down", {}, {"9.9.9.9", "1.0.0.1", "8.8.4.4"}},
    };
    for (int i = 0; i < 40'000; ++i) {
        cases[0].report += "resolver #1\nnameserver[0] : 10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + "\n";
        cases[1].report += "resolver #1\nnameserver[0] : 9.9.9.9\n";
    }
    cases[2].report = cases[1].report + "resolver #2\nnameserver[0] : 1.0.0.1\n" + cases[1].report +
                      "resolver #3\nnameserver[0] : 8.8.4.4\n";
    for (const Case& c : cases) EXPECT_EQ(dns_servers(c.report), c.servers) << c.what;
}

// The average is the second figure of the summary; no summary and no reply counted is no reply;
// a summary, or replies counted, in another form than ping's is unknown (not a number).
TEST(NetworkReaders, PingAverageIsTheSecondFigureOfTheSummary) {
    const double unread = std::nan("");
    struct Case {
        std::string text;
        std::optional<double> ms;
    } cases[] = {
        {fixture("ping.txt"), 5.678},
        {"round-trip min/avg/max/stddev = 1/2/3/4 ms\n", 2},
        {"rtt min/avg/max/mdev = 0.040/ 0.055 /0.070/0.012 ms\n", 0.055},
        {"round-trip min/avg/max = 1/2/3 = 9/8/7\n", 2},
        {"round-trip min/avg/max/stddev = 1.5\n", unread},  // no "/"
        {"round-trip min/avg/max/stddev 1/2/3\n", unread},  // no "="
        {"round-trip min/avg/max = 1/x/3 ms\n", unread},
        {"3 packets transmitted, 3 packets received, 0.0% packet loss\n"
         "round-trip min/avg/max/stddev = 10,100/12,300/14,500/1,200 ms\n", unread},
        {"round-trip min/avg/max/stddev = 10,1/12,3/14,5/1,2 ms\n", unread},
        {"round-trip min/avg/max/stddev = 1/1e1/3/4 ms\n", unread},
        {"round-trip min/avg/max/stddev = 1/+2/3/4 ms\n", unread},
        {"round-trip min/avg/max/stddev = 1/2./3/4 ms\n", unread},
        {"3 packets transmitted, 2 packets received, 33.3% packet loss\n", unread},  // replies, no summary
        {"3 packets transmitted, 3 received, 0% packet loss, time 402ms\n", unread},
        {"3 packets transmitted, lots packets received\n", unread},
        {"3 packets transmitted, 0 packets received, 100.0% packet loss\n", std::nullopt},
        {"3 packets transmitted, 0 received, +3 errors, 100% packet loss\n", std::nullopt},
        // Two summaries, alike or not, or one cut short: unknown, never the first or the last.
        {"round-trip min/avg/max/stddev = 1/2/3/4 ms\nround-trip min/avg/max/stddev = 1/2/3/4 ms\n", unread},
        {"round-trip min/avg/max/stddev = 1/2/3/4 ms\nround-trip min/avg/max/stddev = 1/90/300/4 ms\n", unread},
        {"3 packets transmitted, 3 packets received\nround-trip min/avg/max/stddev = 1/2", unread},
        {"3 packets transmitted, 3 packets received\nround-trip min/avg/max/stddev = 1/2/3/4 ms", unread},
        // No summary: the count of replies is read the same way.
        {"3 packets transmitted, 0 packets received\n3 packets transmitted, 0 packets received\n", unread},
        {"3 packets transmitted, 0 packets received\n3 packets transmitted, 2 packets received\n", unread},
        {"3 packets transmitted, 0 packets received", unread},
        {"Request timeout for icmp_seq 0\n100.0% packet loss\n", std::nullopt},
        {"", std::nullopt},
        // The lines of each packet are records of their own, a lost one too; a reply that stops
        // inside one may have lost the summary: unknown, never "no reply".
        {"PING 1.1.1.1 (1.1.1.1): 56 data bytes\n64 bytes from 1.1.1.1: icmp_seq=0 ttl=57 time=11.2 ms\n"
         "Request timeout for icmp_seq 1\n64 bytes from 1.1.1.1: icmp_seq=2 ttl=57 time=13.8 ms\n\n"
         "--- 1.1.1.1 ping statistics ---\n3 packets transmitted, 2 packets received, 33.3% packet loss\n"
         "round-trip min/avg/max/stddev = 11.2/12.5/13.8/1.3 ms\n", 12.5},
        {"PING 1.1.1.1 (1.1.1.1): 56 data bytes\n64 bytes from 1.1.1.1: icmp_seq=0 ttl=57 time=11", unread},
        {"PING 1.1.1.1 (1.1.1.1): 56 data bytes\nRequest timeout for icmp_seq 0\n--- 1.1.1.1 ping stat", unread},
    };
    for (const Case& c : cases) {
        const auto got = ping_average(c.text);
        ASSERT_EQ(got.has_value(), c.ms.has_value()) << c.text;
        if (got && std::isnan(*c.ms)) {
            EXPECT_TRUE(std::isnan(*got)) << c.text;
        } else if (got) {
            EXPECT_EQ(*got, *c.ms) << c.text;
        }
    }
}

namespace {
// A row as read from nettop's first column and counts.
Traffic row(std::string id, std::optional<std::uint64_t> in, std::optional<std::uint64_t> out) {
    const auto dot = id.rfind('.');
    return {id.substr(0, dot == std::string::npos ? id.size() : dot), in, out, id};
}
}  // namespace

TEST(NetworkReaders, TrafficKeepsUnreadRowsAndSortsStablyByTotal) {
    // Counts that cannot be read keep their rows, after the rest, in the tool's order.
    const std::vector<Traffic> expected{
        row("Safari.733", 50000, 2000), row("Mail.512", 1200, 300), row("Music.88", 1000, 500),
        row("a.b.c.7", 700, 100),       row("plus.8", 40, 2),
        row("broken.3", 12, std::nullopt),  // its second count is missing: unknown, not a skipped line
        row("minus.4", std::nullopt, 10),
        row("letters.5", std::nullopt, 10), row("empty.6", std::nullopt, 10), row("huge.10", std::nullopt, 1)};
    EXPECT_EQ(traffic_rows(fixture("nettop.txt")), expected);
    EXPECT_TRUE(traffic_rows(",bytes_in,bytes_out,\n").empty());
    EXPECT_TRUE(traffic_rows("").empty());
    // Names keep their spaces; only the text after the last dot goes.
    EXPECT_EQ(traffic_rows("h\n Google Chrome H.77,1,2,\nnodot,3,0\n"),
              (std::vector<Traffic>{row(" Google Chrome H.77", 1, 2), row("nodot", 3, 0)}));
    // A process given twice, alike or not (the whole reply twice too), is one row whose counts are
    // unknown; so is one on a line nettop cut short. The other rows read as before.
    const std::optional<std::uint64_t> none;
    const struct {
        const char* what;
        std::string text;
        std::vector<Traffic> rows;
    } forms[] = {
        {"twice alike", "h\nMail.5,10,2,\nSafari.7,90,1,\nMail.5,10,2,\n", {row("Safari.7", 90, 1), row("Mail.5", none, none)}},
        {"twice differing", "h\nMail.5,10,2,\nMail.5,900,2,\n", {row("Mail.5", none, none)}},
        {"twice, once at zero", "h\nMail.5,0,0,\nMail.5,9,2,\n", {row("Mail.5", none, none)}},
        {"the reply twice", "h\nMail.5,10,2,\nSafari.7,90,1,\nh\nMail.5,10,2,\nSafari.7,90,1,\n",
         {row("Mail.5", none, none), row("Safari.7", none, none)}},
        {"cut inside a count", "h\nSafari.7,90,1,\nMail.5,10,2", {row("Safari.7", 90, 1), row("Mail.5", none, none)}},
        {"cut at the line's end", "h\nSafari.7,90,1,\nMail.5,10,2,", {row("Safari.7", 90, 1), row("Mail.5", none, none)}},
        {"once", "h\nSafari.7,90,1,\nMail.5,10,2,\n", {row("Safari.7", 90, 1), row("Mail.5", 10, 2)}},
    };
    for (const auto& f : forms) EXPECT_EQ(traffic_rows(f.text), f.rows) << f.what;
}

// A count no process moves is unknown: never a figure, never the largest.
TEST(NetworkReaders, ImpossibleCountsAreUnknown) {
    const std::uint64_t bound = tovel::bound::MAX_BYTES;
    struct Case {
        std::string what;
        std::string text;
        std::vector<Traffic> rows;
    } cases[] = {
        {"near 2^64", "h\nsmall.1,5,5\nhuge.2,18446744073709551615,2\n",
         {row("small.1", 5, 5), row("huge.2", std::nullopt, 2)}},
        {"1e20", "h\nsci.1,1e20,2\n", {row("sci.1", std::nullopt, 2)}},
        {"negative", "h\nneg.1,4,-5\n", {row("neg.1", 4, std::nullopt)}},
        {"NaN", "h\nnan.1,NaN,NaN\n", {row("nan.1", std::nullopt, std::nullopt)}},
        {"just past the bound", "h\nb.1," + std::to_string(bound + 1) + ",0\nc.2," + std::to_string(bound) + ",0\n",
         {row("c.2", bound, 0), row("b.1", std::nullopt, 0)}},
        {"a sum past the bound", "h\nsum.1," + std::to_string(bound) + ",1\n", {row("sum.1", bound, 1)}},
        {"both zero is still skipped", "h\nzero.1,0,0\n", {}},
        // A column more shifts the counts: neither is known, the row is kept and named.
        {"a column more", "h\nmore.1,1,5,300,\nfine.2,4,4,\n", {row("fine.2", 4, 4), row("more.1", std::nullopt, std::nullopt)}},
    };
    for (const Case& c : cases) EXPECT_EQ(traffic_rows(c.text), c.rows) << c.what;
    EXPECT_EQ(row("t", bound, 1).total(), std::nullopt);
    EXPECT_EQ(row("t", 3, 4).total(), 7u);
}

// A count that went backwards is no reading that time; from then on the process's counts are
// those since that reading, and say so. A reading that cannot be read moves nothing.
TEST(NetworkReaders, AfterACountGoesBackwardsTheRowCountsSinceThen) {
    const auto since = [](Traffic t) {
        t.since_reset = true;
        return t;
    };
    const std::optional<std::uint64_t> none;
    struct Step {
        const char* what;
        std::vector<Traffic> reading;
        std::vector<Traffic> shown;
    } steps[] = {
        {"first", {row("Mail.5", 1000, 500), row("Safari.7", 9000, 10), row("odd.9", none, 4)},
         {row("Safari.7", 9000, 10), row("Mail.5", 1000, 500), row("odd.9", none, 4)}},
        {"Mail went back", {row("Mail.5", 900, 600), row("Safari.7", 9500, 10), row("Mail.6", 10, 1), row("odd.9", 3, 2)},
         {row("Safari.7", 9500, 10), row("Mail.6", 10, 1), row("Mail.5", none, none), row("odd.9", none, none)}},
        {"Mail's next, low reading is since then", {row("Mail.5", 950, 640), row("Safari.7", 9600, 10)},
         {row("Safari.7", 9600, 10), since(row("Mail.5", 50, 40))}},
        {"an unreadable reading moves nothing", {row("Mail.5", none, 700)}, {since(row("Mail.5", none, 100))}},
        {"and the next is judged against the last read", {row("Mail.5", 960, 700)}, {since(row("Mail.5", 60, 100))}},
        {"back again: a new base", {row("Mail.5", 5, 700), row("odd.9", 4, 3)},
         {since(row("odd.9", 1, 1)), row("Mail.5", none, none)}},
        {"since the new base", {row("Mail.5", 7, 701)}, {since(row("Mail.5", 2, 1))}},
    };
    TrafficHistory history;
    for (const Step& s : steps) EXPECT_EQ(against(history, s.reading), s.shown) << s.what;
    TrafficHistory fresh;
    const auto now = traffic_rows("h\nMail.5,900,600\nSafari.7,9500,10\nMail.6,10,1\nodd.9,3,2\n");
    EXPECT_EQ(against(fresh, now), now);
}

// nettop's run judged whole: a failed, missing or unfinished run, or a reply in another form (an
// empty one too), is no reading and says why; a header alone is no traffic.
TEST(NetworkReaders, ATrafficReplyThatCannotBeReadSaysWhy) {
    const std::string good = ",bytes_in,bytes_out,\nMail.5,10,2,\n";
    struct Case {
        const char* what;
        tovel::tools::Run run;
        std::optional<std::size_t> rows;  // none: a failure
        std::string why = {};
    } cases[] = {
        {"sound", {true, 0, good, ""}, 1},
        {"a header alone", {true, 0, ",bytes_in,bytes_out,\n", ""}, 0},
        // nettop always writes its column names: without them the reply is not nettop's.
        {"nothing", {true, 0, "", ""}, {}, "nettop's reply could not be read"},
        {"figures, then exit 1", {true, 1, good, ""}, {}, "nettop exited with status 1"},
        {"a reason", {true, 2, good, "nettop: no access\n"}, {}, "nettop: no access"},
        {"not there", {false, -1, "", "No such file or directory"}, {}, "nettop could not be run: No such file or directory"},
        {"ended past its bound", {false, -1, "", "timed out after 20 s"}, {}, "nettop could not be run: timed out after 20 s"},
        {"no line of its own", {true, 0, "usage: nettop\nsee the manual\n", ""}, {}, "nettop's reply could not be read"},
    };
    for (const Case& c : cases) {
        const auto got = traffic_reply(c.run);
        ASSERT_EQ(got.has_value(), c.rows.has_value()) << c.what;
        if (got) EXPECT_EQ(got->size(), *c.rows) << c.what;
        else EXPECT_EQ(got.error(), c.why) << c.what;
    }
}

TEST(NetworkReaders, SpeedResultReadsTheReplyOrFailsWithStandardError) {
    const auto full = speed_result(fixture("quality.json"), "");
    ASSERT_TRUE(full.has_value());
    EXPECT_DOUBLE_EQ(*full->download_mbps, 412.345678);
    EXPECT_DOUBLE_EQ(*full->upload_mbps, 40.5);
    EXPECT_EQ(full->rpm, 1250.5);
    EXPECT_EQ(full->base_rtt, 21.5);
    EXPECT_EQ(full->interface, "en0");

    const std::optional<double> none;
    struct Case {
        std::string out, err;
        std::optional<SpeedResult> result;
        std::string failure;
    } cases[] = {
        // A figure the reply does not give is absent, never 0.
        {R"({"dl_throughput": 1000000, "dl_responsiveness": 300})", "", SpeedResult{1, none, 300, {}, ""}, ""},
        {R"({"ul_throughput": 2e6, "responsiveness": "high", "dl_responsiveness": 12})", "",
         SpeedResult{none, 2, 12, {}, ""}, ""},
        {R"({"dl_throughput": 1, "interface_name": 5, "base_rtt": null})", "", SpeedResult{0.000001, none, {}, {}, ""}, ""},
        {"", "  no network\n", {}, "speed test failed: no network"},
        {"", "", {}, "speed test failed: "},
        {R"({"dl_throughput": 1} trailing)", "bad", {}, "speed test failed: bad"},
        // Nothing measured is a failure, not 0 Mbps.
        {R"({"error_code": 7, "error_domain": "NSURLErrorDomain"})", " offline ", {}, "speed test failed: offline"},
        {R"({"dl_throughput": "fast"})", "", {}, "speed test failed: "},
        {"[1, 2]", "", {}, "speed test failed: "},
    };
    for (const Case& c : cases) {
        const auto r = speed_result(c.out, c.err);
        if (c.result) {
            ASSERT_TRUE(r.has_value()) << c.out;
            EXPECT_EQ(*r, *c.result) << c.out;
        } else {
            EXPECT_EQ(r.error(), c.failure) << c.out;
        }
    }
    // A figure that is there and is no number is unknown (not a number), never absent or 0.
    const auto odd = speed_result(R"({"dl_throughput": 5e6, "ul_throughput": "n/a", "responsiveness": "fast",
                                      "base_rtt": [1]})", "");
    ASSERT_TRUE(odd.has_value());
    EXPECT_EQ(odd->download_mbps, 5);
    for (const auto& unknown : {odd->upload_mbps, odd->rpm, odd->base_rtt}) {
        ASSERT_TRUE(unknown.has_value());
        EXPECT_TRUE(std::isnan(*unknown));
    }
}

TEST(NetworkReaders, ReadConnectionRunsTheToolsInTurn) {
    test::TempDir bin;
    test::ToolsReset reset;
    const fs::path log = bin / "log";
    const auto fake = [&](std::string_view tool, const std::string& name, const std::string& fixture_name) {
        const fs::path out = bin / (name + ".out");
        test::write_file(out, fixture_name.empty() ? "" : fixture(fixture_name.c_str()));
        tools::set_override(tool, test::write_script(bin / name, "echo " + name + " >> '" + log.string() + "'\n" +
                                                               test::log_args(log) + "cat '" + out.string() + "'\n")
                                      .string());
    };
    fake(tools::route, "route", "route.txt");
    fake(tools::networksetup, "networksetup", "hardware_ports.txt");
    fake(tools::scutil, "scutil", "dns.txt");
    fake(tools::ping, "ping", "ping.txt");
    tools::set_override(tools::ipconfig, test::write_script(bin / "ipconfig", "echo '  192.168.1.20 '\n").string());

    const Connection c = read_connection();
    EXPECT_EQ(c, (Connection{"en0", "Wi-Fi", "192.168.1.20", "192.168.1.1", {"192.168.1.1"}, 5.678, 5.678}));
    EXPECT_EQ(test::read_file(log),
              "route\n[-n][get][default]\nnetworksetup\n[-listallhardwareports]\nscutil\n[--dns]\n"
              "ping\n[-c][3][-i][0.2][-t][3][192.168.1.1]\nping\n[-c][3][-i][0.2][-t][3][" +
                  std::string(INTERNET_PROBE) + "]\n");

    // No route: ipconfig still asked (with an empty name), no ping of the router.
    fake(tools::route, "route", "");
    tools::set_override(tools::ipconfig, test::write_script(bin / "ipconfig", test::log_args(log)).string());
    fs::remove(log);
    const Connection bare = read_connection();
    EXPECT_EQ(bare.interface, "");
    EXPECT_EQ(bare.port_name, "Network");
    EXPECT_FALSE(bare.router_ms);
    EXPECT_EQ(test::read_file(log).find("[getifaddr][]\n"), std::string("route\n[-n][get][default]\n").size());
    EXPECT_EQ(test::read_file(log).find("[192.168.1.1]"), std::string::npos);
}

// A connection detail given twice, alike or not, or cut short by its tool, is named unread and
// shown as "--"; what depends on it is not asked about it (the address and port of an unread
// interface, the latency of an unread router); the rest reads as before.
TEST(NetworkReaders, AConnectionDetailGivenTwiceOrCutShortIsUnread) {
    test::TempDir bin;
    test::ToolsReset reset;
    const fs::path log = bin / "log";
    const auto fake = [&](std::string_view tool, const std::string& name, const std::string& reply) {
        test::write_file(bin / (name + ".out"), reply);
        tools::set_override(tool, test::write_script(bin / name, test::log_args(log) + "cat '" + (bin / (name + ".out")).string() + "'\n")
                                      .string());
    };
    const std::string route = "   route to: default\n    gateway: 192.168.1.1\n  interface: en0\n      flags: <UP>\n";
    fake(tools::networksetup, "networksetup", fixture("hardware_ports.txt"));
    fake(tools::scutil, "scutil", fixture("dns.txt"));
    fake(tools::ping, "ping", fixture("ping.txt"));
    fake(tools::ipconfig, "ipconfig", "192.168.1.20\n");
    const std::string dashes = "--";
    const struct {
        const char* what;
        std::string route, ipconfig, networksetup, scutil;
        std::vector<std::string> unread;
        std::vector<std::string> values;  // the first four rows
    } cases[] = {
        {"once", route, "192.168.1.20\n", fixture("hardware_ports.txt"), fixture("dns.txt"), {},
         {"Wi-Fi (en0)", "192.168.1.20", "192.168.1.1", "192.168.1.1"}},
        {"interface twice, two values", route + "  interface: en1\n", "", "", "", {"interface", "IP address"},
         {dashes, dashes, "192.168.1.1", "192.168.1.1"}},
        {"route twice", route + route, "", "", "", {"interface", "IP address", "router"}, {dashes, dashes, dashes, "192.168.1.1"}},
        {"router cut short", "  interface: en0\n    gateway: 192.168", "", "", "", {"router"},
         {"Wi-Fi (en0)", "192.168.1.20", dashes, "192.168.1.1"}},
        {"address twice", route, "192.168.1.20\n192.168.1.20\n", "", "", {"IP address"},
         {"Wi-Fi (en0)", dashes, "192.168.1.1", "192.168.1.1"}},
        {"address cut short", route, "192.168", "", "", {"IP address"}, {"Wi-Fi (en0)", dashes, "192.168.1.1", "192.168.1.1"}},
        {"port twice", route, "", "Hardware Port: Wi-Fi\nDevice: en0\nHardware Port: USB\nDevice: en0\n", "", {"interface"},
         {dashes, "192.168.1.20", "192.168.1.1", "192.168.1.1"}},
        {"DNS cut short", route, "", "", "  nameserver[0] : 192.168.1.1\n  nameserver[0] : 10.0", {"DNS"},
         {"Wi-Fi (en0)", "192.168.1.20", "192.168.1.1", dashes}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake(tools::route, "route", c.route);
        fake(tools::ipconfig, "ipconfig", c.ipconfig.empty() ? "192.168.1.20\n" : c.ipconfig);
        fake(tools::networksetup, "networksetup", c.networksetup.empty() ? fixture("hardware_ports.txt") : c.networksetup);
        fake(tools::scutil, "scutil", c.scutil.empty() ? fixture("dns.txt") : c.scutil);
        fs::remove(log);
        const Connection got = read_connection();
        EXPECT_EQ(got.unread, c.unread);
        const auto values = connection_values(got);
        ASSERT_EQ(values.size(), 6u);
        EXPECT_EQ(std::vector<std::string>(values.begin(), values.begin() + 4), c.values);
        const bool interface_read = std::ranges::find(c.unread, "interface") == c.unread.end() || c.what == std::string("port twice");
        EXPECT_EQ(test::read_file(log).find("[getifaddr]") != std::string::npos, interface_read);
        const bool router_read = std::ranges::find(c.unread, "router") == c.unread.end();
        EXPECT_EQ(test::read_file(log).find("[192.168.1.1]") != std::string::npos, router_read);
        EXPECT_EQ(values[4], router_read ? "6 ms \u00B7 Low lag" : "--");
        std::vector<std::string> named = c.unread;
        if (!router_read) named.emplace_back("router latency");
        EXPECT_EQ(connection_unread(got), named.empty() ? "" : "Couldn't read: " + text::join(named, ", "));
    }
}

TEST(NetworkReaders, MissingToolsGiveEmptyReadingsAndTheSpeedTestSaysSo) {
    test::ToolsReset reset;
    for (std::string_view tool : {tools::route, tools::ipconfig, tools::networksetup, tools::scutil, tools::ping,
                                  tools::nettop, tools::network_quality})
        tools::set_override(tool, "/nonexistent/" + std::string(tool.substr(tool.rfind('/') + 1)));
    // No ping to run says nothing of the network: the latency is unknown, not "no reply".
    Connection bare = read_connection();
    ASSERT_TRUE(bare.internet_ms && std::isnan(*bare.internet_ms));
    bare.internet_ms.reset();
    EXPECT_EQ(bare, (Connection{"", "Network", "", "", {}, std::nullopt, std::nullopt}));
    EXPECT_EQ(read_traffic(), std::unexpected(std::string("nettop could not be run: No such file or directory")));
    const auto speed = speed_test();
    ASSERT_FALSE(speed.has_value());
    EXPECT_EQ(speed.error(), "networkQuality is not available: No such file or directory");
}

// A tool that printed its reply and then failed gives no reading from it.
TEST(NetworkReaders, ToolsThatFailGiveNoReading) {
    test::TempDir bin;
    test::ToolsReset reset;
    const auto failing = [&](std::string_view tool, const std::string& name, const char* fixture_name) {
        test::write_file(bin / (name + ".out"), fixture(fixture_name));
        tools::set_override(tool, test::write_script(bin / name, "cat '" + (bin / (name + ".out")).string() + "'\nexit 1\n").string());
    };
    failing(tools::route, "route", "route.txt");
    failing(tools::networksetup, "networksetup", "hardware_ports.txt");
    failing(tools::scutil, "scutil", "dns.txt");
    failing(tools::ping, "ping", "ping.txt");
    tools::set_override(tools::ipconfig, test::write_script(bin / "ipconfig", "echo '192.168.1.20'\nexit 1\n").string());
    Connection bare = read_connection();
    ASSERT_TRUE(bare.internet_ms && std::isnan(*bare.internet_ms));
    bare.internet_ms.reset();
    EXPECT_EQ(bare, (Connection{"", "Network", "", "", {}, std::nullopt, std::nullopt}));
    // A ping that failed otherwise than with no reply heard (exit 2) tells nothing of the network.
    const auto failed = ping_ms("192.168.1.1");
    ASSERT_TRUE(failed.has_value());
    EXPECT_TRUE(std::isnan(*failed));
    tools::set_override(tools::ping, test::write_script(bin / "silent", "echo '3 packets transmitted, 0 packets received'\nexit 2\n").string());
    EXPECT_EQ(ping_ms("192.168.1.1"), std::nullopt);
    // One that heard a reply and wrote no summary: unknown.
    tools::set_override(tools::ping, test::write_script(bin / "quiet", "exit 0\n").string());
    const auto quiet = ping_ms("192.168.1.1");
    ASSERT_TRUE(quiet.has_value());
    EXPECT_TRUE(std::isnan(*quiet));
}

TEST(NetworkReaders, SpeedTestAsksForTheJsonReport) {
    test::TempDir bin;
    test::ToolsReset reset;
    tools::set_override(tools::network_quality,
                        test::write_script(bin / "nq", "[ \"$*\" = '-c -M 30' ] || exit 3\n"
                                                       "printf '{\"dl_throughput\": 5e6, \"ul_throughput\": 1e6, "
                                                       "\"interface_name\": \"en\\377\"}\\n'\n"
                                                       "echo chatter >&2\n")
                            .string());
    const auto speed = speed_test();
    ASSERT_TRUE(speed.has_value()) << speed.error();
    // A name holding a byte that is not UTF-8 is shown with a replacement, never a failed test.
    EXPECT_EQ(*speed, (SpeedResult{5, 1, std::nullopt, std::nullopt, "en\uFFFD"}));
    // One that never ends is ended a little past its bound and said not to have finished,
    // whatever it printed.
    tools::set_override(tools::network_quality,
                        test::write_script(bin / "nq", "echo '{\"dl_throughput\": 5e6}'\nexec sleep 100000\n").string());
    EXPECT_EQ(speed_test(std::chrono::milliseconds(300)),
              std::unexpected(std::string("The speed test did not finish within 1 s. Try again.")));
}

// A run that printed a whole report and then failed measured nothing: no figure comes from it.
TEST(NetworkReaders, ASpeedTestThatFailsGivesNoFiguresWhateverItPrinted) {
    const std::string report = "printf '{\"dl_throughput\": 25e7, \"ul_throughput\": 4e7, \"responsiveness\": 1200}\\n'\n";
    const struct {
        const char* what;
        std::string tail;
        std::string failure;  // empty: a result
    } cases[] = {
        {"exit 0", "exit 0", ""},
        {"exit 1", "exit 1", "speed test failed: networkQuality exited with status 1"},
        {"exit 255", "exit 255", "speed test failed: networkQuality exited with status 255"},
        {"exit 1 with a reason", "echo '  no route to host ' >&2\nexit 1", "speed test failed: no route to host"},
        {"blank lines, then a reason", "printf '\\n  \\nquota\\n' >&2\nexit 4", "speed test failed: quota"},
        {"killed", "kill -9 $$", "speed test failed: networkQuality was ended by a signal"},
        {"terminated", "kill -TERM $$", "speed test failed: networkQuality was ended by a signal"},
        {"aborted after a reason", "echo crashed >&2\nkill -ABRT $$", "speed test failed: crashed"},
    };
    for (const auto& c : cases) {
        test::TempDir bin;
        test::ToolsReset reset;
        tools::set_override(tools::network_quality, test::write_script(bin / "nq", report + c.tail + "\n").string());
        const auto speed = speed_test();
        if (c.failure.empty()) {
            ASSERT_TRUE(speed.has_value()) << c.what << ": " << speed.error();
            EXPECT_EQ(*speed, (SpeedResult{250, 40, 1200, std::nullopt, ""})) << c.what;
        } else {
            ASSERT_FALSE(speed.has_value()) << c.what;
            EXPECT_EQ(speed.error(), c.failure) << c.what;
        }
    }
}
