#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/bound.hpp"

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
    bool operator==(const Connection&) const = default;
};

struct Traffic {
    std::string name;
    // None when nettop printed what no process moves (past the one bound, negative, not a number)
    // or, against the reading before, a count that went backwards.
    std::optional<std::uint64_t> bytes_in;
    std::optional<std::uint64_t> bytes_out;
    std::string id;  // the tool's whole first column ("Mail.512"): one process across readings
    // In plus out; none when either is unknown or the sum passes the bound.
    std::optional<std::uint64_t> total() const { return bound::sum(bytes_in, bytes_out); }
    bool operator==(const Traffic&) const = default;
};

struct SpeedResult {
    double download_mbps = 0;
    double upload_mbps = 0;
    std::optional<double> rpm;
    std::optional<double> base_rtt;
    std::string interface;
    bool operator==(const SpeedResult&) const = default;
};

// Pinged for the internet latency: a public DNS resolver that answers ping.
inline constexpr std::string_view INTERNET_PROBE = "1.1.1.1";

// Parsers over the tools' text.
// The rest of the first trimmed line that starts with the key, trimmed; empty when none does.
std::string key_lookup(std::string_view text, std::string_view key);
// The hardware port whose device line names the interface, from networksetup's listing.
std::string port_name(std::string_view listing, std::string_view interface);
// The resolvers' first servers from scutil's report.
std::vector<std::string> dns_servers(std::string_view report);
// The average round trip of ping's summary line, in milliseconds.
std::optional<double> ping_average(std::string_view text);
// nettop's comma-separated listing, largest total first, then the rows with a count that cannot
// be read (kept, so the page can say so).
std::vector<Traffic> traffic_rows(std::string_view text);
// A new reading judged against the one before: a process whose count went backwards has that
// count unknown for this reading (reset or misread), sorted as traffic_rows sorts.
std::vector<Traffic> against(const std::vector<Traffic>& before, std::vector<Traffic> now);
// networkQuality's JSON reply; err is its standard error.
std::expected<SpeedResult, std::string> speed_result(std::string_view out, std::string_view err);

std::optional<double> ping_ms(const std::string& host);
Connection read_connection();
std::vector<Traffic> read_traffic();
// A run that exits non-zero or is ended by a signal failed: "speed test failed: " and the first
// line of its standard error, else its exit.
std::expected<SpeedResult, std::string> speed_test();

}  // namespace tovel::views::network
