#include "pages/network/readers.hpp"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"
#include "tovel/utf8.hpp"

namespace tovel::views::network {
namespace {

// The tool's standard output; empty when it cannot be started or fails (what a failed run
// printed is no reading).
std::string run(std::string_view tool, const std::vector<std::string>& args) {
    auto r = tools::run(tool, args, {.input = proc::Input::Null});
    return r.ok() ? std::move(r.out) : std::string();
}

std::optional<double> read_double(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<double> number_at(const nlohmann::json& doc, const char* key) {
    if (!doc.is_object()) return std::nullopt;
    const auto it = doc.find(key);
    if (it == doc.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

std::string key_lookup(std::string_view text, std::string_view key) {
    for (std::string_view line : text::lines(text)) {
        line = text::trim(line);
        if (line.starts_with(key)) return std::string(text::trim(line.substr(key.size())));
    }
    return {};
}

std::string port_name(std::string_view listing, std::string_view interface) {
    constexpr std::string_view PORT = "Hardware Port: ";
    std::string port = "Network";
    std::string current;
    for (std::string_view line : text::lines(listing)) {
        if (line.starts_with(PORT))
            current = line.substr(PORT.size());
        else if (line.starts_with("Device: ") && line.substr(8) == interface)
            port = current;
    }
    return port;
}

std::vector<std::string> dns_servers(std::string_view report) {
    constexpr std::string_view FIRST = "nameserver[0] : ";
    std::vector<std::string> servers;
    for (std::string_view line : text::lines(report)) {
        line = text::trim(line);
        if (!line.starts_with(FIRST)) continue;
        const std::string_view server = line.substr(FIRST.size());
        if (std::find(servers.begin(), servers.end(), server) == servers.end()) servers.emplace_back(server);
        // Only the first three distinct servers are kept: later lines cannot change them, and
        // stopping here keeps each look-up to three comparisons.
        if (servers.size() == 3) break;
    }
    return servers;
}

std::optional<double> ping_average(std::string_view text) {
    for (std::string_view line : text::lines(text)) {
        if (line.find("min/avg/max") == std::string_view::npos) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        std::string_view figures = line.substr(eq + 1);
        figures = text::trim(figures.substr(0, figures.find('=')));
        const auto slash = figures.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        std::string_view average = figures.substr(slash + 1);
        return read_double(text::trim(average.substr(0, average.find('/'))));
    }
    return std::nullopt;
}

namespace {

// Largest known total first; rows with an unknown total after them, in the tool's order.
void sort_traffic(std::vector<Traffic>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Traffic& a, const Traffic& b) {
        const auto x = a.total(), y = b.total();
        return x && (!y || *x > *y);
    });
}

}  // namespace

std::vector<Traffic> traffic_rows(std::string_view text) {
    std::vector<Traffic> rows;
    const auto lines = text::lines(text);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const auto first = line.find(',');
        if (first == std::string_view::npos) continue;
        const auto second = line.find(',', first + 1);
        if (second == std::string_view::npos) continue;
        std::string_view third = line.substr(second + 1);
        third = third.substr(0, third.find(','));
        const auto in = bound::bytes(text::parse_unsigned(text::trim(line.substr(first + 1, second - first - 1))));
        const auto out = bound::bytes(text::parse_unsigned(text::trim(third)));
        if (in == 0u && out == 0u) continue;
        const std::string_view name = line.substr(0, first);
        rows.push_back({std::string(name.substr(0, std::min(name.rfind('.'), name.size()))), in, out, std::string(name)});
    }
    sort_traffic(rows);
    return rows;
}

std::vector<Traffic> against(const std::vector<Traffic>& before, std::vector<Traffic> now) {
    for (Traffic& t : now) {
        const auto was = std::find_if(before.begin(), before.end(), [&t](const Traffic& b) { return b.id == t.id; });
        if (was == before.end()) continue;
        const auto backwards = [](std::optional<std::uint64_t> then, std::optional<std::uint64_t> count) {
            return then && count && *count < *then;
        };
        if (backwards(was->bytes_in, t.bytes_in)) t.bytes_in.reset();
        if (backwards(was->bytes_out, t.bytes_out)) t.bytes_out.reset();
    }
    sort_traffic(now);
    return now;
}

std::expected<SpeedResult, std::string> speed_result(std::string_view out, std::string_view err) {
    const auto failed = [err] { return std::unexpected("speed test failed: " + std::string(text::trim(err))); };
    const auto doc = nlohmann::json::parse(out.begin(), out.end(), nullptr, false);
    if (doc.is_discarded()) return failed();
    const auto down = number_at(doc, "dl_throughput");
    const auto up = number_at(doc, "ul_throughput");
    // A reply without either figure measured nothing; 0 Mbps would read as a result.
    if (!down && !up) return failed();
    SpeedResult r;
    r.download_mbps = down.value_or(0) / 1'000'000;
    r.upload_mbps = up.value_or(0) / 1'000'000;
    r.rpm = number_at(doc, "responsiveness");
    if (!r.rpm) r.rpm = number_at(doc, "dl_responsiveness");
    r.base_rtt = number_at(doc, "base_rtt");
    if (const auto it = doc.find("interface_name"); doc.is_object() && it != doc.end() && it->is_string())
        r.interface = it->get<std::string>();
    return r;
}

std::optional<double> ping_ms(const std::string& host) {
    return ping_average(run(tools::ping, {"-c", "3", "-i", "0.2", "-t", "3", host}));
}

Connection read_connection() {
    Connection c;
    const std::string route = run(tools::route, {"-n", "get", "default"});
    c.interface = key_lookup(route, "interface:");
    c.router = key_lookup(route, "gateway:");
    c.ip = std::string(text::trim(run(tools::ipconfig, {"getifaddr", c.interface})));
    c.port_name = port_name(run(tools::networksetup, {"-listallhardwareports"}), c.interface);
    c.dns = dns_servers(run(tools::scutil, {"--dns"}));
    if (!c.router.empty()) c.router_ms = ping_ms(c.router);
    c.internet_ms = ping_ms(std::string(INTERNET_PROBE));
    return c;
}

std::vector<Traffic> read_traffic() {
    return traffic_rows(run(tools::nettop, {"-P", "-L", "1", "-J", "bytes_in,bytes_out", "-x"}));
}

std::expected<SpeedResult, std::string> speed_test() {
    auto out = proc::run_text(tools::path(tools::network_quality), {"-c", "-M", "30"}, {.input = proc::Input::Null});
    if (!out) return std::unexpected("networkQuality is not available: " + out.error());
    // A run that failed measured nothing, whatever figures it printed before it failed.
    if (out->code != 0)
        return std::unexpected("speed test failed: " + tools::failure(tools::network_quality, out->code, out->err));
    // The reply is text: a byte that is not UTF-8 in a name it reports must not fail the parse.
    return speed_result(utf8::decode_lossy(out->out), out->err);
}

}  // namespace tovel::views::network
