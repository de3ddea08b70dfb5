#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/bound.hpp"
#include "tovel/tools.hpp"

// What the network page shows, read from the macOS tools. Every reader blocks and runs on a
// worker; only the speed test reports a failure.
namespace tovel::views::network {

struct Connection {
    std::string interface;
    std::string port_name;  // "Network" when the interface is not listed
    std::string ip;
    std::string router;
    std::vector<std::string> dns;  // at most three, each once, in the order first seen
    std::optional<double> router_ms;
    std::optional<double> internet_ms;
    // What could not be read, in the page's order ("interface", "IP address", "router", "DNS"): given
    // twice or cut short by its tool. Its text is then empty, never the first or the last of two.
    std::vector<std::string> unread;
    bool operator==(const Connection&) const = default;
};

struct Traffic {
    std::string name;
    // None when nettop printed what no process moves (past the one bound, negative, not a number)
    // or, against the reading before, a count that went backwards.
    std::optional<std::uint64_t> bytes_in;
    std::optional<std::uint64_t> bytes_out;
    std::string id;  // the tool's whole first column ("Mail.512"): one process across readings
    // The counts are since the reading in which a count of this process went backwards (a reset,
    // or another process under its id), not since it started.
    bool since_reset = false;
    // In plus out; none when either is unknown or the sum passes the bound.
    std::optional<std::uint64_t> total() const { return bound::sum(bytes_in, bytes_out); }
    bool operator==(const Traffic&) const = default;
};

// A figure of the test: absent when the reply does not give it; not a number when the reply gives
// something else than a number in its place.
struct SpeedResult {
    std::optional<double> download_mbps;
    std::optional<double> upload_mbps;
    std::optional<double> rpm;
    std::optional<double> base_rtt;
    std::string interface;
    bool operator==(const SpeedResult&) const = default;
};

// Pinged for the internet latency: a public DNS resolver that answers ping.
inline constexpr std::string_view INTERNET_PROBE = "1.1.1.1";
// networkQuality is asked to end within 30 s; past this it is ended and said not to have finished.
inline constexpr std::chrono::milliseconds SPEED_BOUND{40000};

// What the page knows of each process across readings, by its id: its last counts that could be
// read, and once a count went backwards, the counts of that reading, which later ones count from.
struct TrafficHistory {
    struct Seen {
        std::optional<std::uint64_t> in, out;
        bool reset = false;
        std::optional<std::uint64_t> base_in, base_out;
    };
    std::map<std::string, Seen> by_id;
};

// Parsers over the tools' text. A value given twice (two lines, alike or not) or on a line its
// tool cut short (the last, without its line feed) is unread: never the first or the last of two.
// The rest of the trimmed line that starts with the key, trimmed; empty when none does; none when
// it is unread.
std::optional<std::string> key_lookup(std::string_view text, std::string_view key);
// The hardware port whose device line names the interface, from networksetup's listing; none
// when two device lines name it (alike or not), its line was cut short, or it stands in no port's
// record or in one that names two devices.
std::optional<std::string> port_name(std::string_view listing, std::string_view interface);
// The resolvers' first servers from scutil's report (a server several resolvers list is one);
// none when a resolver gives its first server twice or on a line cut short, or one stands outside
// every resolver.
std::optional<std::vector<std::string>> dns_servers(std::string_view report);
// The average round trip of ping's summary line, in milliseconds; none when no reply came (no
// summary, and no count of replies but 0); not a number (unknown) when replies came and the
// summary is missing or in another form than ping's ("12,300": a decimal comma or a thousands
// mark), or when the summary or the count is given twice or cut short.
std::optional<double> ping_average(std::string_view text);
// nettop's comma-separated listing, largest total first, then the rows with a count that cannot
// be read or is missing (kept, so the page can say so). A process given twice (alike or not) is
// one row with neither count known; so is one on a line the reply cut short.
std::vector<Traffic> traffic_rows(std::string_view text);
// nettop's run judged whole: one that could not run, failed or did not finish, or whose reply has
// lines of which none is a row, is no reading; the reason is one line.
std::expected<std::vector<Traffic>, std::string> traffic_reply(const tools::Run& run);
// A new reading judged against what came before, sorted as traffic_rows sorts. A process whose
// count went backwards is unknown in that reading; from then on its counts are those since that
// reading, marked so.
std::vector<Traffic> against(TrafficHistory& history, std::vector<Traffic> now);
// networkQuality's JSON reply; err is its standard error.
std::expected<SpeedResult, std::string> speed_result(std::string_view out, std::string_view err);

// The average round trip to the host: none when ping says no reply was heard; not a number
// (unknown) when it heard one that cannot be read, failed otherwise or could not run.
std::optional<double> ping_ms(const std::string& host);
Connection read_connection();
std::expected<std::vector<Traffic>, std::string> read_traffic();
// A run that exits non-zero or is ended by a signal failed: "speed test failed: " and the first
// line of its standard error, else its exit; one still running after `bound` is ended and did not
// finish.
std::expected<SpeedResult, std::string> speed_test(std::chrono::milliseconds bound = SPEED_BOUND);
// "The speed test did not finish within 40 s. Try again."
std::string speed_unfinished(std::chrono::milliseconds bound);

}  // namespace tovel::views::network
