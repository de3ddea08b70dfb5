#include "pages/network/readers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "tovel/model/json.hpp"
#include "tovel/parse.hpp"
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

}  // namespace

std::optional<std::string> key_lookup(std::string_view text, std::string_view key) {
    const parse::Given line = parse::one_line(
        text, [key](std::string_view l) { return text::trim(l).starts_with(key); },
        [key](std::string_view cut) { return key.starts_with(text::trim(cut)); });
    if (line.unread()) return std::nullopt;
    if (line.absent()) return std::string();
    return std::string(text::trim(text::trim(line.text).substr(key.size())));
}

std::optional<std::string> port_name(std::string_view listing, std::string_view interface) {
    static constexpr std::string_view PORT = "Hardware Port: ", DEVICE = "Device: ";
    const auto names_it = [interface](std::string_view line) {
        return line.starts_with(DEVICE) && line.substr(DEVICE.size()) == interface;
    };
    const std::string named = std::string(DEVICE) + std::string(interface);
    const auto may_name_it = [&named](std::string_view cut) { return std::string_view(named).starts_with(cut); };
    const parse::Given device = parse::one_line(listing, names_it, may_name_it);
    if (device.unread()) return std::nullopt;
    if (device.absent()) return std::string("Network");
    // Each port is a record from its port line on, with its one device: a device line outside
    // every port, or a port that names two devices, gives no port.
    const parse::Records ports = parse::records(listing, [](std::string_view l) { return l.starts_with(PORT); });
    for (const std::string_view port : ports.each) {
        if (parse::one_line(port, names_it, may_name_it).absent()) continue;
        if (!parse::one_line(port, [](std::string_view l) { return l.starts_with(DEVICE); }).once()) return std::nullopt;
        return std::string(parse::reply_lines(port).front().text.substr(PORT.size()));
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> dns_servers(std::string_view report) {
    static constexpr std::string_view FIRST = "nameserver[0] : ";
    const auto names_first = [](std::string_view l) { return text::trim(l).starts_with(FIRST); };
    const auto may_name_first = [](std::string_view cut) { return FIRST.starts_with(text::trim(cut)); };
    // Each resolver is a record with its own first server, which several resolvers may share; one
    // that gives it twice or on a line the report cut short, or a server outside every resolver,
    // leaves the servers unknown.
    const parse::Records resolvers =
        parse::records(report, [](std::string_view l) { return text::trim(l).starts_with("resolver #"); });
    if (!parse::one_line(resolvers.before, names_first, may_name_first).absent()) return std::nullopt;
    std::vector<std::string> servers;
    for (const std::string_view resolver : resolvers.each) {
        const parse::Given first = parse::one_line(resolver, names_first, may_name_first);
        if (first.absent()) continue;
        if (!first.once()) return std::nullopt;
        const std::string_view server = text::trim(first.text).substr(FIRST.size());
        // Only the first three distinct servers are shown.
        if (servers.size() < 3 && std::find(servers.begin(), servers.end(), server) == servers.end())
            servers.emplace_back(server);
    }
    return servers;
}

namespace {

// A round trip as ping prints one: digits with no leading zero, then at most one point followed by
// digits. A comma ("12,300") is a decimal comma to one reader and a thousands mark to the next: no
// reading.
std::optional<double> printed_ms(std::string_view s) {
    const auto point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view("0") : s.substr(point + 1);
    if (!text::all_digits(whole) || (whole.size() > 1 && whole.front() == '0') || !text::all_digits(fraction))
        return std::nullopt;
    return read_double(s);
}

bool holds(std::string_view line, std::string_view part) { return line.find(part) != std::string_view::npos; }

}  // namespace

std::optional<double> ping_average(std::string_view text) {
    const double unread = std::nan("");
    const parse::Given summary = parse::one_line(text, [](std::string_view l) { return holds(l, "min/avg/max"); });
    // The summary is there: from here on, what cannot be read is unknown, not "no reply".
    if (summary.unread()) return unread;
    if (const auto line = summary.value()) {
        const auto eq = line->find('=');
        if (eq == std::string_view::npos) return unread;
        std::string_view figures = line->substr(eq + 1);
        figures = text::trim(figures.substr(0, figures.find('=')));
        const auto slash = figures.find('/');
        if (slash == std::string_view::npos) return unread;
        std::string_view average = figures.substr(slash + 1);
        return printed_ms(text::trim(average.substr(0, average.find('/')))).value_or(unread);
    }
    // No summary: no reply only when ping's statistics line ("3 packets transmitted, 0 packets
    // received, …", or "…, 0 received, …") says none came back, once and whole.
    const parse::Given counts = parse::one_line(text, [](std::string_view l) { return holds(l, " transmitted, "); });
    if (counts.unread()) return unread;
    if (counts.absent()) return std::nullopt;
    const std::string_view rest = counts.text.substr(counts.text.find(" transmitted, ") + 14);
    const auto words = text::fields(rest.substr(0, rest.find(',')));
    return !words.empty() && words.front() == "0" ? std::nullopt : std::optional(unread);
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

namespace {

// The processes of nettop's listing, after its line of column names; `rows` counts the lines that
// have a row's form (a name, then at least one comma).
std::vector<Traffic> listed(std::string_view text, std::size_t& rows) {
    std::vector<Traffic> out;
    std::map<std::string, std::size_t, std::less<>> at;  // each process's row in `out`
    rows = 0;
    const auto lines = parse::reply_lines(text);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i].text;
        if (line == lines[0].text) continue;  // the column names again: the reply given twice
        const auto first = line.find(',');
        if (first == std::string_view::npos) continue;
        ++rows;
        // A count that is missing (the line ends before it) is unknown, as one that cannot be read.
        const auto second = line.find(',', first + 1);
        const std::string_view in_text = line.substr(first + 1, second == std::string_view::npos ? line.npos : second - first - 1);
        std::optional<std::string_view> out_text;
        bool shifted = false;
        if (second != std::string_view::npos) {
            const std::string_view third = line.substr(second + 1);
            const auto end = third.find(',');
            out_text = third.substr(0, end);
            // After the counts a row ends, or has its one closing comma: a column more (a count
            // holding a comma) shifts the counts, and neither is known.
            shifted = end != std::string_view::npos && !text::trim(third.substr(end + 1)).empty();
        }
        auto in = bound::bytes(text::parse_unsigned(text::trim(in_text)));
        auto sent = out_text ? bound::bytes(text::parse_unsigned(text::trim(*out_text))) : std::nullopt;
        // A line the reply cut short may end inside a count.
        if (shifted || !lines[i].ended) in = sent = std::nullopt;
        const std::string_view name = line.substr(0, first);
        // A process given twice, alike or not, is one row whose counts are not known.
        if (const auto seen = at.find(name); seen != at.end()) {
            out[seen->second].bytes_in.reset();
            out[seen->second].bytes_out.reset();
            continue;
        }
        at.emplace(std::string(name), out.size());
        out.push_back({std::string(name.substr(0, std::min(name.rfind('.'), name.size()))), in, sent, std::string(name)});
    }
    std::erase_if(out, [](const Traffic& t) { return t.bytes_in == 0u && t.bytes_out == 0u; });
    sort_traffic(out);
    return out;
}

}  // namespace

std::vector<Traffic> traffic_rows(std::string_view text) {
    std::size_t rows = 0;
    return listed(text, rows);
}

std::expected<std::vector<Traffic>, std::string> traffic_reply(const tools::Run& run) {
    if (!run.started) return std::unexpected("nettop could not be run: " + std::string(text::trim(run.err)));
    if (run.code != 0) return std::unexpected(tools::failure(tools::nettop, run));
    std::size_t rows = 0;
    auto out = listed(run.out, rows);
    // Lines beyond the column names of which none is a row, or not even the column names: a reply
    // in another form than nettop's.
    if (rows == 0 && text::lines(run.out).size() != 1) return std::unexpected(std::string("nettop's reply could not be read"));
    return out;
}

std::vector<Traffic> against(TrafficHistory& history, std::vector<Traffic> now) {
    for (Traffic& t : now) {
        TrafficHistory::Seen& seen = history.by_id[t.id];
        const auto backwards = [](std::optional<std::uint64_t> then, std::optional<std::uint64_t> count) {
            return then && count && *count < *then;
        };
        const bool drop = backwards(seen.in, t.bytes_in) || backwards(seen.out, t.bytes_out);
        // An unknown count neither moves the process on nor back: the next one is judged against
        // the last that could be read.
        if (t.bytes_in) seen.in = t.bytes_in;
        if (t.bytes_out) seen.out = t.bytes_out;
        if (drop) {
            // Its total since it started is not known any more; what it moves from now is.
            seen.reset = true;
            seen.base_in = t.bytes_in;
            seen.base_out = t.bytes_out;
            t.bytes_in.reset();
            t.bytes_out.reset();
            continue;
        }
        if (!seen.reset) continue;
        // Counts never below the base here: the base is a reading, and every later one is at
        // least the last.
        const auto since = [](std::optional<std::uint64_t> count, std::optional<std::uint64_t> base) {
            return count && base ? std::optional(*count - *base) : std::nullopt;
        };
        t.bytes_in = since(t.bytes_in, seen.base_in);
        t.bytes_out = since(t.bytes_out, seen.base_out);
        t.since_reset = true;
    }
    sort_traffic(now);
    return now;
}

namespace {

// A figure of networkQuality's reply: absent when its key is not there (or null); NaN, which no
// reader takes, when it holds what is not a JSON number, or is given more than once.
std::optional<double> figure_at(const model::Json& doc, const char* key) {
    if (!doc.is_object()) return std::nullopt;
    const auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return std::nullopt;
    if (!it->is_number()) return std::nan("");
    return it->get<double>();
}

bool is_number(std::optional<double> v) { return v && !std::isnan(*v); }

}  // namespace

std::expected<SpeedResult, std::string> speed_result(std::string_view out, std::string_view err) {
    const auto failed = [err] { return std::unexpected("speed test failed: " + std::string(text::trim(err))); };
    const auto parsed = model::de::parse(out);
    if (!parsed) return failed();
    const model::Json& doc = *parsed;
    const auto down = figure_at(doc, "dl_throughput");
    const auto up = figure_at(doc, "ul_throughput");
    // A reply without either figure measured nothing; 0 Mbps would read as a result.
    if (!is_number(down) && !is_number(up)) return failed();
    SpeedResult r;
    if (down) r.download_mbps = *down / 1'000'000;
    if (up) r.upload_mbps = *up / 1'000'000;
    r.rpm = figure_at(doc, "responsiveness");
    if (!is_number(r.rpm)) {
        // Another figure of the same test stands in for one that is missing or not a number; with
        // neither, one that is there but unreadable stays unknown.
        if (const auto dl = figure_at(doc, "dl_responsiveness"); is_number(dl) || !r.rpm) r.rpm = dl;
    }
    r.base_rtt = figure_at(doc, "base_rtt");
    if (const auto it = doc.find("interface_name"); doc.is_object() && it != doc.end() && it->is_string())
        r.interface = it->get<std::string>();
    return r;
}

std::optional<double> ping_ms(const std::string& host) {
    const auto r = tools::run(tools::ping, {"-c", "3", "-i", "0.2", "-t", "3", host}, {.input = proc::Input::Null});
    // ping exits 2 when no reply was heard, 0 when one was: only the first is "no reply". Any
    // other end (an error, no ping to run, no end within the bound) says nothing of the network.
    if (r.started && r.code == 2) return std::nullopt;
    const double unread = std::nan("");
    if (!r.ok()) return unread;
    return ping_average(r.out).value_or(unread);
}

Connection read_connection() {
    Connection c;
    const std::string route = run(tools::route, {"-n", "get", "default"});
    const auto interface = key_lookup(route, "interface:");
    const auto router = key_lookup(route, "gateway:");
    if (interface) {
        c.interface = *interface;
        // ipconfig's one line: an address given twice, or cut short, is none of them.
        const std::string ip = run(tools::ipconfig, {"getifaddr", c.interface});
        const parse::Given address = parse::only_line(ip);
        if (address.unread())
            c.unread.emplace_back("IP address");
        else
            c.ip = std::string(text::trim(address.text));
        if (auto port = port_name(run(tools::networksetup, {"-listallhardwareports"}), c.interface))
            c.port_name = std::move(*port);
        else
            c.unread.insert(c.unread.begin(), "interface");
    } else {
        // Which interface carries the route is not known: neither are its port and address.
        c.unread = {"interface", "IP address"};
    }
    if (router)
        c.router = *router;
    else
        c.unread.emplace_back("router");
    if (auto dns = dns_servers(run(tools::scutil, {"--dns"})))
        c.dns = std::move(*dns);
    else
        c.unread.emplace_back("DNS");
    // A router that could not be read is not pinged: its latency is as unknown as it is.
    if (!router)
        c.router_ms = std::nan("");
    else if (!c.router.empty())
        c.router_ms = ping_ms(c.router);
    c.internet_ms = ping_ms(std::string(INTERNET_PROBE));
    return c;
}

std::expected<std::vector<Traffic>, std::string> read_traffic() {
    return traffic_reply(tools::run(tools::nettop, {"-P", "-L", "1", "-J", "bytes_in,bytes_out", "-x"},
                                    {.input = proc::Input::Null}));
}

std::string speed_unfinished(std::chrono::milliseconds bound) {
    const auto secs = std::max<long long>(1, (bound.count() + 500) / 1000);
    return "The speed test did not finish within " + std::to_string(secs) + " s. Try again.";
}

std::expected<SpeedResult, std::string> speed_test(std::chrono::milliseconds bound) {
    auto child = proc::spawn(tools::path(tools::network_quality), {"-c", "-M", "30"},
                             {.input = proc::Input::Null, .timeout = bound});
    if (!child) return std::unexpected("networkQuality is not available: " + child.error());
    auto out = proc::collect(*child);
    if (!out) {
        if (out.error() == proc::STOPPED) return std::unexpected(std::string(out.error()));
        // Past its byte bound it wrote far more than a report: said as such, naming the tool.
        if (proc::is_too_much(out.error())) return std::unexpected("speed test failed: " + out.error());
        // Past its bound, or its output could not be read: no test finished.
        return std::unexpected(speed_unfinished(bound));
    }
    const std::string err = utf8::decode_lossy(out->err);
    // A run that failed measured nothing, whatever figures it printed before it failed.
    if (out->code != 0) return std::unexpected("speed test failed: " + tools::failure(tools::network_quality, out->code, err));
    // The reply is text: a byte that is not UTF-8 in a name it reports must not fail the parse.
    return speed_result(utf8::decode_lossy(out->out), err);
}

}  // namespace tovel::views::network
