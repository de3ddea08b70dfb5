/*
 * Turns /proc/PID/stat texts into each process's processor percentage over an interval.
 * read_proc_stats gathers the raw texts with a steady-clock time. parse_proc_stat pulls out pid,
 * name, tick counts and resident pages. recent_cpu pairs two readings by pid and scales tick
 * differences with percent_per_tick. ProcCpuSampler keeps the previous reading between calls, so
 * its first sample returns no shares.
 */
#include "platform/proc_cpu.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <unordered_map>

namespace tovel::platform {
namespace {

// The whole word must parse: "12x", "" or an out-of-range value gives nothing, and for unsigned
// types a leading "-" fails too.
template <typename T>
std::optional<T> number(std::string_view word) {
    T value{};
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// The whole small file, or nothing when it cannot be read (the process ended meanwhile).
std::optional<std::string> read_small(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of any child process started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buf[1024];
    // Reads until end of file instead of trusting a reported size; an interrupted read is retried.
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace

std::optional<ProcStat> parse_proc_stat(std::string_view text) {
    // The name is the only field that may hold spaces or ")": it ends at the last ")".
    const auto open = text.find(" (");
    const auto close = text.rfind(')');
    // Also rejects a ")" that comes before the "(".
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2) return std::nullopt;
    ProcStat stat;
    const auto pid = number<int>(text.substr(0, open));
    // A zero or negative pid makes the line unreadable.
    if (!pid || *pid <= 0) return std::nullopt;
    stat.pid = *pid;
    stat.name = std::string(text.substr(open + 2, close - open - 2));

    // Fields from the state (field 3) on, split at spaces.
    std::vector<std::string_view> fields;
    // fields[0] is field 3, so field N is fields[N-3]: utime 14→11, stime 15→12, start 22→19, rss
    // 24→21. At least 22 fields are needed to reach rss.
    std::string_view rest = text.substr(close + 1);
    while (!rest.empty()) {
        const auto start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const auto end = rest.find_first_of(" \n");
        fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    if (fields.size() < 22) return std::nullopt;
    const auto utime = number<std::uint64_t>(fields[11]);
    const auto stime = number<std::uint64_t>(fields[12]);
    const auto start = number<std::uint64_t>(fields[19]);
    // The kernel writes rss as a signed long; a negative one reads as none.
    const auto rss = number<std::int64_t>(fields[21]);
    if (!utime || !stime || !start || !rss) return std::nullopt;
    // The sum saturates at UINT64_MAX instead of wrapping around.
    stat.cpu_ticks = *stime > UINT64_MAX - *utime ? UINT64_MAX : *utime + *stime;
    stat.start_ticks = *start;
    stat.rss_pages = *rss > 0 ? std::uint64_t(*rss) : 0;
    return stat;
}

std::uint64_t ticks_since(const ProcStat* before, const ProcStat& now) {
    // A changed start time means a new process under the same pid, so all its ticks count: before
    // 500 and now 120 give 120.
    if (!before || before->start_ticks != now.start_ticks) return now.cpu_ticks;
    // Before 500 and now 620 give 120. A counter that went back, such as 500 then 480, gives 0
    // instead of wrapping.
    return now.cpu_ticks - std::min(before->cpu_ticks, now.cpu_ticks);
}

double percent_per_tick(long ticks_per_second, double elapsed_seconds) {
    // At 100 ticks per second over 2 s, one tick is 100/100/2 = 0.5 percent, so 120 ticks make 60
    // percent.
    return elapsed_seconds > 0 && ticks_per_second > 0 ? 100.0 / static_cast<double>(ticks_per_second) / elapsed_seconds
                                                       : 0;
}

std::vector<CpuShare> recent_cpu(const std::vector<std::string>& before, const std::vector<std::string>& now,
                                 long ticks_per_second, double elapsed_seconds) {
    std::unordered_map<int, ProcStat> earlier;
    // If `before` names a pid twice, emplace keeps its first text.
    for (const auto& text : before)
        if (auto stat = parse_proc_stat(text)) earlier.emplace(stat->pid, std::move(*stat));
    const double scale = percent_per_tick(ticks_per_second, elapsed_seconds);
    std::vector<CpuShare> shares;
    shares.reserve(now.size());
    for (const auto& text : now) {
        const auto stat = parse_proc_stat(text);
        if (!stat) continue;
        const auto it = earlier.find(stat->pid);
        // A pid absent from `before` is treated as newly started and charged all its ticks.
        const std::uint64_t ticks = ticks_since(it == earlier.end() ? nullptr : &it->second, *stat);
        shares.push_back(CpuShare{stat->pid, static_cast<double>(ticks) * scale});
    }
    return shares;
}

ProcStatReading read_proc_stats(const std::filesystem::path& proc) {
    ProcStatReading reading;
    // An unopenable directory still gives a reading, with no texts and a time.
    if (DIR* dir = ::opendir(proc.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            // Only all-digit names are process directories; ".", ".." and "self" are skipped.
            if (!number<int>(entry->d_name)) continue;
            // A process that exits between listing and reading is left out.
            if (auto text = read_small((proc / entry->d_name / "stat").native())) reading.texts.push_back(std::move(*text));
        }
        ::closedir(dir);
    }
    // The time is taken after every text has been read.
    reading.taken = std::chrono::steady_clock::now();
    return reading;
}

long clock_ticks_per_second() {
    const long ticks = ::sysconf(_SC_CLK_TCK);
    // Falls back to 100 when sysconf reports no value or an error.
    return ticks > 0 ? ticks : 100;
}

std::vector<CpuShare> ProcCpuSampler::sample() {
    ProcStatReading reading = read_proc_stats(proc_);
    std::vector<CpuShare> shares;
    if (last_) {
        // Elapsed time comes from the steady clock, so wall-clock changes do not distort shares.
        const double elapsed = std::chrono::duration<double>(reading.taken - last_->taken).count();
        shares = recent_cpu(last_->texts, reading.texts, clock_ticks_per_second(), elapsed);
    }
    // Stored on every call, the first included, so the next sample has a baseline.
    last_ = std::move(reading);
    return shares;
}

}  // namespace tovel::platform
