#include "platform/processes.hpp"

#include <unistd.h>

#include <charconv>
#include <limits>
#include <thread>

#include "tovel/parse.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

namespace tovel::platform {
namespace {

std::uint64_t page_kb() {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size >= 1024 ? std::uint64_t(size) / 1024 : 4;
}

}  // namespace

namespace {
// Digits as a tool writes a whole number: no sign, no leading zero before another digit.
bool plain_digits(std::string_view s) {
    return text::all_digits(s) && (s.size() == 1 || s.front() != '0');
}
}  // namespace

std::optional<double> parse_decimal(std::string_view s) {
    const std::string_view number = s.starts_with('-') ? s.substr(1) : s;
    const auto point = number.find('.');
    if (!plain_digits(number.substr(0, point))) return std::nullopt;
    if (point != std::string_view::npos) {
        if (!text::all_digits(number.substr(point + 1))) return std::nullopt;
    }
    double v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v + 0.0;  // -0 reads as 0
}

std::optional<std::int32_t> parse_int32(std::string_view s) {
    if (!plain_digits(s.starts_with('-') ? s.substr(1) : s)) return std::nullopt;
    std::int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<std::uint64_t> parse_count(std::string_view s) {
    if (!plain_digits(s)) return std::nullopt;
    return text::parse_unsigned(s);
}

std::vector<ProcessInfo> parse_ps_listing(std::string_view output) {
    std::vector<ProcessInfo> procs;
    std::map<std::int32_t, std::size_t> at;  // each process's place in `procs`
    for (const parse::ReplyLine& listed : parse::reply_lines(output)) {
        const std::string_view line = listed.text;
        // A listing cut short may have lost any of its processes: none of it is taken, as of a ps
        // that failed.
        if (!listed.ended) return text::trim(line).empty() ? procs : std::vector<ProcessInfo>{};
        const auto f = text::fields(line);
        if (f.size() < 5) continue;
        // The four figures stand apart by blanks only: a control byte among them (a carriage
        // return splits a column in two) makes the line another one than ps wrote.
        const std::string_view figures = line.substr(0, std::size_t(f[3].data() + f[3].size() - line.data()));
        if (figures.find_first_of("\r\n\v\f") != std::string_view::npos) continue;
        const auto pid = parse_int32(f[0]);
        const auto ppid = parse_int32(f[1]);
        const auto cpu = parse_decimal(f[2]);
        const auto rss = parse_count(f[3]);
        // Only real process ids: 0 is none, and a negative id would name a process group.
        if (!pid || *pid <= 0 || !ppid || *ppid < 0 || !cpu || !rss) continue;
        ProcessInfo p;
        p.comm = std::string(f[4]);
        for (std::size_t i = 5; i < f.size(); ++i) {
            p.comm += ' ';
            p.comm += f[i];
        }
        p.pid = *pid;
        p.cpu = *cpu;
        p.rss_kb = *rss;
        // ps lists a process once: given twice, alike or not, its share and size are not known
        // (figures no process has), and it is listed once.
        if (const auto [it, fresh] = at.try_emplace(p.pid, procs.size()); !fresh) {
            procs[it->second].cpu = std::numeric_limits<double>::quiet_NaN();
            procs[it->second].rss_kb = UNREAD_RSS;
            continue;
        }
        procs.push_back(std::move(p));
    }
    return procs;
}

std::vector<ProcessInfo> read_ps_listing() {
    const auto ps = tools::run(tools::ps, {"-axo", "pid=,ppid=,pcpu=,rss=,comm="});
    // A listing from a ps that failed may be cut anywhere: none of it is taken.
    return ps.ok() ? parse_ps_listing(ps.out) : std::vector<ProcessInfo>{};
}

ProcListing::ProcListing(std::filesystem::path proc, std::chrono::milliseconds first_wait)
    : proc_(std::move(proc)), first_wait_(first_wait) {}

ProcListing::Reading ProcListing::take() const {
    ProcStatReading texts = read_proc_stats(proc_);
    Reading reading;
    reading.taken = texts.taken;
    for (const auto& text : texts.texts)
        if (auto stat = parse_proc_stat(text)) reading.stats.emplace(stat->pid, std::move(*stat));
    return reading;
}

std::vector<ProcessInfo> ProcListing::read() {
    if (!last_) {
        last_ = take();
        if (first_wait_.count() > 0) std::this_thread::sleep_for(first_wait_);
    }
    Reading now = take();
    const double elapsed = std::chrono::duration<double>(now.taken - last_->taken).count();
    const double scale = percent_per_tick(clock_ticks_per_second(), elapsed);
    const std::uint64_t kb = page_kb();
    std::vector<ProcessInfo> procs;
    procs.reserve(now.stats.size());
    for (const auto& [pid, stat] : now.stats) {
        const auto before = last_->stats.find(pid);
        ProcessInfo p;
        p.pid = pid;
        p.comm = stat.name;
        p.cpu = static_cast<double>(ticks_since(before == last_->stats.end() ? nullptr : &before->second, stat)) * scale;
        p.rss_kb = stat.rss_pages > UINT64_MAX / kb ? UINT64_MAX : stat.rss_pages * kb;
        procs.push_back(std::move(p));
    }
    last_ = std::move(now);
    return procs;
}

ProcessSampler::ProcessSampler(Reader read, std::function<Clock::time_point()> clock)
    : read_(std::move(read)), clock_(std::move(clock)) {}

std::shared_ptr<const ProcessListing> ProcessSampler::listing(Clock::duration max_age) {
    std::lock_guard g(lock_);
    if (last_ && now() - last_->taken < max_age) return last_;
    auto fresh = std::make_shared<ProcessListing>();
    fresh->procs = read_();
    fresh->taken = now();
    ++readings_;
    last_ = std::move(fresh);
    return last_;
}

std::size_t ProcessSampler::readings() const {
    std::lock_guard g(lock_);
    return readings_;
}

ProcessSampler::Reader system_process_reader() {
    std::error_code ec;
    if (std::filesystem::exists("/proc/self/stat", ec)) {
        auto proc = std::make_shared<ProcListing>();
        return [proc] { return proc->read(); };
    }
    return read_ps_listing;
}

ProcessSampler& shared_processes() {
    static ProcessSampler sampler(system_process_reader());
    return sampler;
}

}  // namespace tovel::platform
