#include "pages/doctor/checks.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "kit/actions.hpp"
#include "kit/figures.hpp"
#include "kit/tasks.hpp"
#include "tovel/bound.hpp"
#include "tovel/brew.hpp"
#include "tovel/cli.hpp"
#include "tovel/ops/df.hpp"
#include "tovel/ops/du.hpp"
#include "tovel/parse.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/time.hpp"
#include "tovel/tools.hpp"
#include "tovel/utf8.hpp"

namespace tovel::views::doctor {
namespace {

using text::trim;

constexpr std::uint64_t TWO_WEEKS = 1'209'600;
// 2001-01-01, the start of the Mac's own clock: no Mac booted before it.
constexpr std::uint64_t EARLIEST_BOOT = 978'307'200;
constexpr std::uint64_t TRASH_LIMIT = 5'368'709'120;  // 5 GiB

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// A plain decimal number such as "9", "12.5" or "+7": digits with at most one point, an optional
// leading "+"; nothing else (no minus, exponent, "inf" or "nan").
std::optional<double> parse_decimal(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    const auto point = s.find('.');
    std::string bare(s);
    if (point != std::string_view::npos) bare.erase(point, 1);
    if (bare.empty() || bare.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Up to the first line feed, less the carriage return of a CRLF ending; one that ends the text is
// the line's own. The status line and the first line shown are this one reading.
std::string_view line_one(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r') && line.size() < text.size()) line.remove_suffix(1);
    return line;
}

// The reply's first line when it is the status line that begins with `head`; none otherwise, and
// none when another line begins with it too (a status given twice, alike or not).
std::optional<std::string_view> status_line(std::string_view text, std::string_view head) {
    const std::string_view line = line_one(text);
    if (!line.starts_with(head)) return std::nullopt;
    // The probe's reply comes trimmed, its last line feed gone: only a second line is judged here.
    if (parse::one_line(text, [head](std::string_view l) { return l.starts_with(head); }).kind == parse::Given::Kind::Twice)
        return std::nullopt;
    return line;
}

std::string file_name(std::string_view program) { return std::string(program.substr(program.rfind('/') + 1)); }

Check with_fix(std::string name, Status status, std::string detail, std::string label, Fix::Kind kind,
               std::string_view target) {
    return Check{std::move(name), status, std::move(detail),
                 std::pair{std::move(label), Fix{kind, std::string(target)}}};
}

// A small text file; a FIFO or a device in its place is not waited on or read without end.
std::optional<std::string> read_text_file(const std::string& path) {
    constexpr off_t MAX_SIZE = 1 << 20;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MAX_SIZE) {
        ::close(fd);
        return std::nullopt;
    }
    auto data = proc::read_to_end(fd);
    ::close(fd);
    if (!data || !utf8::is_valid(*data)) return std::nullopt;
    return std::move(*data);
}

}  // namespace

Probe sh(std::string_view program, const std::vector<std::string>& args) {
    auto child = proc::spawn(tools::path(program), args);
    if (!child) return {false, child.error(), false, file_name(program) + " is not available: " + child.error()};
    // Ended past the thread's deadline, or stopped: it said nothing that can be judged.
    auto run = proc::collect(*child);
    if (!run) {
        // A reply past its byte bound is no reply, however it would have ended.
        if (proc::is_too_much(run.error())) return {false, {}, true, run.error()};
        return {false, {}, true, file_name(program) + " did not finish: " + run.error()};
    }
    const std::string err = utf8::decode_lossy(run->err);
    Probe probe{run->code == 0, std::string(trim(utf8::decode_lossy(run->out))), true};
    if (run->signal == 0) probe.exit_code = run->code;
    if (run->code != 0) probe.failed = tools::failure(program, run->code, err);
    // A reply that stops inside its last line was cut short, whatever its exit: nothing in it is
    // judged, and it is no tool's answer either way.
    if (probe.ok && !run->out.empty() && run->out.back() != '\n') {
        probe = {false, probe.text, true, file_name(program) + "'s reply was cut short", std::nullopt};
    }
    return probe;
}

Check unread_check(std::string_view name, std::string_view why) {
    return {std::string(name), Status::Warning, "Could not be read: " + std::string(why), std::nullopt};
}

std::string first_line(std::string_view text) {
    if (text.empty()) return "Unknown";
    return std::string(line_one(text));
}

Check tovel_verdict(const std::expected<std::pair<std::string, std::string>, std::string>& found) {
    if (!found) return {"Tovel CLI", Status::Problem, found.error(), std::nullopt};
    return {"Tovel CLI", Status::Good, "Version " + found->first + " at " + found->second, std::nullopt};
}

Check full_disk_access_verdict(const std::vector<FolderState>& folders) {
    bool any_listable = false;
    bool any_exists = false;
    for (const auto& f : folders) {
        any_listable = any_listable || (f.exists && f.listable);
        any_exists = any_exists || f.exists;
    }
    if (!any_listable && any_exists)
        return with_fix("Full Disk Access", Status::Warning,
                        "Not granted. Some caches (Mail, Safari, Messages) can't be measured or cleaned.",
                        "Open Settings", Fix::Kind::Url, FULL_DISK_ACCESS_URL);
    return {"Full Disk Access", Status::Good, "Granted. Tidyvane can measure and clean every cache folder.",
            std::nullopt};
}

Check disk_verdict(const std::expected<ops::Volume, std::string>& df) {
    constexpr std::string_view NAME = "Startup disk space";
    // A df that failed, even after printing figures, is not a sound disk.
    if (!df) return {std::string(NAME), Status::Warning, "Couldn't read the free space: " + df.error(), std::nullopt};
    const std::uint64_t total = df->total;
    const std::uint64_t available = df->available;
    // free / total < 1 / n, compared in whole numbers so that exactly 10 % and 20 % fall on the
    // better side.
    const auto below = [&](std::uint64_t n) { return available < total / n + (total % n != 0); };
    const Status status = below(10) ? Status::Problem : below(5) ? Status::Warning : Status::Good;
    return Check{std::string(NAME), status,
                 views::kit::format_bytes(available) + " free of " + views::kit::format_bytes(total) + " (" +
                     views::kit::format_percent(double(available) * 100.0 / double(total)) + ")",
                 std::nullopt};
}

std::optional<Check> memory_verdict(std::string_view text) {
    // The share is given once, on its line, as a number and its percent sign: two of them (on two
    // lines or one) are two readings, and one without its sign may have been cut short.
    constexpr std::string_view marker = "free percentage:";
    const auto given = parse::one_place(text, marker).value();
    if (!given) return std::nullopt;
    std::string_view rest = given->substr(0, given->find('\n'));
    rest = trim(rest);
    if (!rest.ends_with('%')) return std::nullopt;
    rest.remove_suffix(1);
    // A share of memory outside 0 to 100, or in another form than a plain number, is no reading.
    const auto read = parse_decimal(trim(rest));
    const auto value = read ? views::kit::sane(*read, 0, 100) : std::nullopt;
    if (!value) return std::nullopt;
    const std::string detail = views::kit::format_percent(*value) + " of memory is free or reclaimable";
    if (*value < 10) return with_fix("Memory", Status::Warning, detail, "Optimize", Fix::Kind::Cli, "optimize");
    return Check{"Memory", Status::Good, detail, std::nullopt};
}

std::optional<Check> uptime_verdict(std::string_view text, std::uint64_t now) {
    // "{ sec = 1700000000, usec = 0 } Mon Nov 14 …": the boot time once, ended by its comma (a
    // reply cut inside it has none), on the one line of the reply.
    constexpr std::string_view marker = "{ sec = ";
    const auto given = parse::one_place(text, marker).value();
    if (!given || trim(text).find('\n') != std::string_view::npos) return std::nullopt;
    const std::string_view rest = *given;
    const auto comma = rest.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto boot = text::parse_unsigned(trim(rest.substr(0, comma)));
    // A boot after now, or before any Mac kept a clock, is a reading that cannot be right: a
    // row of "Up 0 day(s)." would pass it off as a fresh start.
    if (!boot || *boot > now || *boot < EARLIEST_BOOT) return std::nullopt;
    const std::uint64_t up = now - *boot;
    const std::string days = std::to_string(up / 86400);
    if (up < TWO_WEEKS) return Check{"Uptime", Status::Good, "Up " + days + " day(s).", std::nullopt};
    return Check{"Uptime", Status::Warning,
                 "Up " + days + " days. A restart clears memory leaks and applies pending updates.", std::nullopt};
}

std::optional<Check> sip_verdict(std::string_view text) {
    // "status: unknown (Custom Configuration)." followed by a list of parts, some "enabled", is
    // not protection that is on.
    const auto line = status_line(text, "System Integrity Protection status: ");
    if (!line) return std::nullopt;
    const bool on = *line == "System Integrity Protection status: enabled.";
    return Check{"System Integrity Protection", on ? Status::Good : Status::Warning, std::string(*line), std::nullopt};
}

std::optional<Check> filevault_verdict(std::string_view text) {
    const auto line = status_line(text, "FileVault is ");
    if (!line) return std::nullopt;
    if (*line == "FileVault is On.")
        return Check{"FileVault disk encryption", Status::Good, std::string(*line), std::nullopt};
    return with_fix("FileVault disk encryption", Status::Warning, std::string(*line), "Open Settings", Fix::Kind::Url,
                    FILEVAULT_URL);
}

std::optional<Check> firewall_verdict(std::string_view text) {
    // "Firewall is enabled. (State = 1)": the state at the line's end says it; without one, the
    // sentence does.
    const auto line = status_line(text, "Firewall is ");
    if (!line) return std::nullopt;
    std::optional<bool> on;
    if (line->ends_with(")")) {
        const auto open = line->rfind(" (State = ");
        if (open == std::string_view::npos) return std::nullopt;
        const std::string_view state = line->substr(open + 10, line->size() - open - 11);
        if (state == "1" || state == "2") on = true;
        else if (state == "0") on = false;
    } else if (*line == "Firewall is enabled.") {
        on = true;
    } else if (*line == "Firewall is disabled.") {
        on = false;
    }
    if (!on) return std::nullopt;
    if (*on) return Check{"Firewall", Status::Good, "On", std::nullopt};
    return with_fix("Firewall", Status::Info, "Off. Turn it on if you use public networks.", "Open Settings",
                    Fix::Kind::Url, FIREWALL_URL);
}

std::optional<Check> gatekeeper_verdict(std::string_view text) {
    const auto line = status_line(text, "assessments ");
    if (!line) return std::nullopt;
    return Check{"Gatekeeper", *line == "assessments enabled" ? Status::Good : Status::Warning, std::string(*line),
                 std::nullopt};
}

Check touch_id_verdict(const std::optional<std::string>& sudo_local) {
    if (sudo_local) {
        for (auto line : text::lines(*sudo_local)) {
            while (!line.empty() && text::is_space(line.front())) line.remove_prefix(1);
            if (line.starts_with("auth") && contains(line, "pam_tid.so"))
                return {"Touch ID for sudo", Status::Good, "Enabled. Terminal admin prompts accept your fingerprint.",
                        std::nullopt};
        }
    }
    return with_fix("Touch ID for sudo", Status::Info, "Off. Tidyvane can enable it so admin tasks accept Touch ID.",
                    "Enable", Fix::Kind::Cli, "touchid");
}

Check command_line_tools_verdict(const Probe& probe) {
    constexpr std::string_view NAME = "Command Line Tools";
    // A path is the answer, on its one line; an empty reply names no tools, and two lines (a path
    // given twice, alike or not) are no one answer.
    if (probe.ok && !probe.text.empty() && probe.text.find('\n') == std::string::npos)
        return {std::string(NAME), Status::Good, "Installed at " + probe.text, std::nullopt};
    if (probe.ok) return unread_check(NAME, "xcode-select's reply could not be read");
    // xcode-select's own answer that there are none is an exit with a status; one that could not
    // run or did not finish said nothing about them.
    if (probe.exit_code)
        return {std::string(NAME), Status::Info, "Not installed (only needed for development).", std::nullopt};
    return unread_check(NAME, probe.failed.value_or(probe.text));
}

Check homebrew_verdict(const std::optional<std::string>& brew) {
    if (brew)
        return {"Homebrew", Status::Info, "Installed at " + *brew + ". Updates are listed in Apps \u203A Updates.",
                std::nullopt};
    return {"Homebrew", Status::Info, "Not installed.", std::nullopt};
}

std::optional<Check> trash_verdict(std::string_view du_text) {
    // du's line is the count, a tab and the folder: a count with a space or a unit inside is
    // not one, however its first word reads. A second such line is a second reading.
    const auto tab = du_text.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    const auto size_line = [](std::string_view line) {
        const auto at = line.find('\t');
        return at != std::string_view::npos && at > 0 && text::parse_unsigned(line.substr(0, at)).has_value();
    };
    if (parse::one_line(du_text, size_line).kind == parse::Given::Kind::Twice) return std::nullopt;
    const auto blocks = text::parse_unsigned(du_text.substr(0, tab));
    // A size no Trash can hold is no reading.
    const auto bytes = blocks ? bound::bytes(*blocks, 1024) : std::nullopt;
    if (!bytes) return std::nullopt;
    return Check{"Trash", *bytes > TRASH_LIMIT ? Status::Warning : Status::Good,
                 views::kit::format_bytes(*bytes) + " in the Trash", std::nullopt};
}

FolderState folder_state(const std::string& path) {
    struct stat st {};
    FolderState state;
    state.exists = ::stat(path.c_str(), &st) == 0;
    if (DIR* dir = ::opendir(path.c_str())) {
        state.listable = true;
        ::closedir(dir);
    }
    return state;
}

Check unfinished_check(std::string_view name, std::chrono::milliseconds bound) {
    return {std::string(name), Status::Unfinished, "Did not finish: " + proc::timed_out(bound), std::nullopt};
}

namespace {

// One check of the series: its row's name and the probe that gives its row.
struct Step {
    std::string_view name;
    std::function<Check()> probe;
};

// A probe that could not run, failed, or whose reply cannot be read, is said on its row: never a
// verdict, and never a row left out for a summary to read as healthy.
template <class Verdict>
Check judged(std::string_view name, std::string_view tool, const Probe& probe, Verdict verdict) {
    if (probe.failed) return unread_check(name, *probe.failed);
    std::optional<Check> check = verdict(probe.text);
    if (!check) check = unread_check(name, file_name(tool) + "'s reply could not be read");
    return std::move(*check);
}

}  // namespace

std::vector<Check> run_checks(std::chrono::milliseconds probe_bound) {
    namespace fs = std::filesystem;
    const fs::path home = kit::home_or_root();
    std::vector<Step> steps;
    steps.push_back({"Tovel CLI", [] {
                         return tovel_verdict(views::kit::with_cli(
                             [](const cli::TovelCli& tool) -> cli::Result<std::pair<std::string, std::string>> {
                                 auto version = tool.version();
                                 if (!version) return std::unexpected(version.error());
                                 return std::pair{std::move(*version), cli::display_path(tool.root)};
                             }));
                     }});
    steps.push_back({"Full Disk Access", [home] {
                         std::vector<FolderState> folders;
                         for (const char* f : {"Library/Mail", "Library/Safari", "Library/Messages"})
                             folders.push_back(folder_state((home / f).string()));
                         return full_disk_access_verdict(folders);
                     }});
    steps.push_back({"Startup disk space", [] { return disk_verdict(ops::df("/")); }});
    steps.push_back({"Memory", [] {
                         return judged("Memory", tools::memory_pressure, sh(tools::memory_pressure, {"-Q"}),
                                       memory_verdict);
                     }});
    steps.push_back({"Uptime", [] {
                         return judged("Uptime", tools::sysctl, sh(tools::sysctl, {"-n", "kern.boottime"}),
                                       [](std::string_view text) { return uptime_verdict(text, time::now_secs()); });
                     }});
    steps.push_back({"System Integrity Protection", [] {
                         return judged("System Integrity Protection", tools::csrutil, sh(tools::csrutil, {"status"}),
                                       sip_verdict);
                     }});
    steps.push_back({"FileVault disk encryption", [] {
                         return judged("FileVault disk encryption", tools::fdesetup, sh(tools::fdesetup, {"status"}),
                                       filevault_verdict);
                     }});
    steps.push_back({"Firewall", [] {
                         return judged("Firewall", tools::socketfilterfw,
                                       sh(tools::socketfilterfw, {"--getglobalstate"}), firewall_verdict);
                     }});
    steps.push_back({"Gatekeeper", [] {
                         return judged("Gatekeeper", tools::spctl, sh(tools::spctl, {"--status"}), gatekeeper_verdict);
                     }});
    steps.push_back({"Touch ID for sudo", [] { return touch_id_verdict(read_text_file(tools::path(tools::sudo_local))); }});
    steps.push_back({"Command Line Tools", [] { return command_line_tools_verdict(sh(tools::xcode_select, {"-p"})); }});
    steps.push_back({"Homebrew", [] {
                         const auto brew = brew::find_brew(brew::mac_brew_paths);
                         return homebrew_verdict(brew ? std::optional(brew->string()) : std::nullopt);
                     }});
    steps.push_back({"Trash", [home] {
                         const fs::path trash = home / ".Trash";
                         Probe probe = sh(tools::du, {"-sk", trash.string()});
                         if (probe.failed) probe.failed = ops::du_note(std::move(*probe.failed), trash, home);
                         return judged("Trash", tools::du, probe, trash_verdict);
                     }});
    std::vector<std::function<Check()>> probes;
    for (auto& step : steps) probes.push_back(std::move(step.probe));
    auto answers = kit::side_by_side(std::move(probes), probe_bound);
    std::vector<Check> rows;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!answers[i]) rows.push_back(unfinished_check(steps[i].name, probe_bound));
        else if (!*answers[i]) rows.push_back(unread_check(steps[i].name, answers[i]->error()));
        else rows.push_back(std::move(**answers[i]));
    }
    return rows;
}

}  // namespace tovel::views::doctor
