// Runs a fuzz harness without libFuzzer: each file under the folders given goes once to
// LLVMFuzzerTestOneInput, in name order so that every run is the same. The first folder is the
// harness's seed corpus and must hold inputs; the others (the saved findings) may be missing.
// A broken property aborts and a sanitizer report ends the process, so the last "input:" line
// printed names the input that failed. The fuzzing run's bounds hold here too (bounds.env): an
// input still running past its time is a hang (what libFuzzer saves as timeout-*), and one whose
// process grows past its memory, or that asks for more in one allocation, is what libFuzzer saves
// as oom-*. The replay fails there and names the input, well before the test's own limit would
// end it with no word of which input it was.
//
// Usage: fuzz_<harness> SEEDS [FOLDER|FILE...]
// TOVEL_FUZZ_REPLAY_BOUND: the time of one input in whole seconds (default FUZZ_TIMEOUT_SECONDS).
// TOVEL_FUZZ_REPLAY_MEMORY_MB: the memory bound in MB (default FUZZ_RSS_LIMIT_MB), checked on the
// process's peak resident size while and after each input runs, and, under a sanitizer, on each
// single allocation (libFuzzer's -malloc_limit_mb, which defaults to its -rss_limit_mb).
// The fuzzing run's sanitizer checks hold here too: what g++'s sanitizers leave out by default
// and clang's do not is asked for, here and in the build's flags.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// The sanitizers' allocation hook, which libFuzzer uses for its own bound; absent without one.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

// clang's AddressSanitizer looks for a read of a returned frame's locals by default; g++'s only
// when asked. What ASAN_OPTIONS says still comes after this.
extern "C" const char* __asan_default_options() { return "detect_stack_use_after_return=1"; }

#if !defined(FUZZ_TIMEOUT_SECONDS) || !defined(FUZZ_RSS_LIMIT_MB)
#error "the bounds of bench/fuzz/bounds.env are given by the build"
#endif

namespace fs = std::filesystem;

namespace {

// The regular files under the folder, sorted; none when it does not exist. A file stands for itself.
std::vector<fs::path> inputs_under(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::exists(folder, ec)) return out;
    if (!fs::is_directory(folder)) return {folder};
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        if (it->is_regular_file()) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

// A whole number above zero from the environment, else the default.
long bound_from(const char* variable, long fallback) {
    const char* set = std::getenv(variable);
    if (!set || !*set) return fallback;
    char* end = nullptr;
    const long value = std::strtol(set, &end, 10);
    return *end == '\0' && value > 0 ? value : fallback;
}

constexpr int HANG_STATUS = 3;
constexpr int MEMORY_STATUS = 4;

std::atomic<const char*> current_input{""};
std::atomic<std::size_t> memory_bound_mb{FUZZ_RSS_LIMIT_MB};

std::size_t peak_memory_mb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return std::size_t(usage.ru_maxrss) >> 10;  // kilobytes on Linux
}

// Ends the replay when the process has grown past the bound while `file` ran.
void check_memory(const char* file) {
    const std::size_t peak = peak_memory_mb();
    if (peak <= memory_bound_mb.load()) return;
    std::fprintf(stderr,
                 "MEMORY: input %s took %zu MB at its peak, past the replay's bound of %zu MB (libFuzzer saves such an "
                 "input as oom-*)\n",
                 file, peak, memory_bound_mb.load());
    std::fflush(stderr);
    std::_Exit(MEMORY_STATUS);
}

// Runs inside the allocator, so it writes with no allocation of its own.
void on_allocation(const volatile void*, std::size_t size) {
    const std::size_t bound = memory_bound_mb.load(std::memory_order_relaxed);
    if (size >> 20 < bound) return;
    char line[4096];
    const int n = std::snprintf(line, sizeof line,
                                "MEMORY: input %s asked for %zu MB in one allocation, past the replay's bound of %zu "
                                "MB (libFuzzer saves such an input as oom-*)\n",
                                current_input.load(), size >> 20, bound);
    if (n > 0) (void)!::write(STDERR_FILENO, line, std::min(std::size_t(n), sizeof line - 1));
    std::_Exit(MEMORY_STATUS);
}
void on_release(const volatile void*) {}  // the hooks are installed as a pair

// Ends the process when one input runs past the time bound or grows past the memory bound; the
// harness's own thread cannot be stopped from outside, so the replay reports it and exits with a
// failure. While an input runs, memory is looked at every POLL.
class Watchdog {
public:
    explicit Watchdog(long seconds) : bound_(seconds), thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void begin(const fs::path& file) {
        std::lock_guard lock(mutex_);
        file_ = file;
        deadline_ = std::chrono::steady_clock::now() + bound_;
        ++serial_;
        running_ = true;
        wake_.notify_all();
    }
    void end() {
        std::lock_guard lock(mutex_);
        running_ = false;
        wake_.notify_all();
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (!running_) {
                wake_.wait(lock);
                continue;
            }
            const auto serial = serial_;
            const auto deadline = deadline_;
            const auto until = std::min(deadline, std::chrono::steady_clock::now() + POLL);
            if (wake_.wait_until(lock, until, [&] { return quit_ || !running_ || serial_ != serial; })) continue;
            check_memory(file_.c_str());
            if (std::chrono::steady_clock::now() < deadline) continue;
            std::fprintf(stderr,
                         "HANG: input %s still running after %lld s, the replay's bound for one input: it does not "
                         "end (libFuzzer saves such an input as timeout-*)\n",
                         file_.c_str(), static_cast<long long>(bound_.count()));
            std::fflush(stderr);
            std::_Exit(HANG_STATUS);
        }
    }

    static constexpr auto POLL = std::chrono::milliseconds(100);
    const std::chrono::seconds bound_;
    std::mutex mutex_;
    std::condition_variable wake_;
    fs::path file_;
    std::chrono::steady_clock::time_point deadline_;
    unsigned long serial_ = 0;
    bool running_ = false;
    bool quit_ = false;
    std::thread thread_;  // last: it starts once the rest is set up
};

void replay(const fs::path& file, Watchdog& watchdog) {
    std::fprintf(stderr, "input: %s\n", file.c_str());
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
    // A buffer of exactly the input's size, so that AddressSanitizer sees any read past its end.
    const auto data = std::make_unique<std::uint8_t[]>(std::size_t(std::max<std::streamoff>(size, 0)));
    if (size < 0 || !in.seekg(0) || !in.read(reinterpret_cast<char*>(data.get()), size)) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        std::exit(2);
    }
    current_input = file.c_str();
    watchdog.begin(file);
    LLVMFuzzerTestOneInput(data.get(), std::size_t(size));
    watchdog.end();
    check_memory(file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SEEDS [FOLDER|FILE...]\n", argv[0]);
        return 2;
    }
    const auto seeds = inputs_under(argv[1]);
    if (seeds.empty()) {
        std::fprintf(stderr, "no seed inputs in %s\n", argv[1]);
        return 2;
    }
    memory_bound_mb = std::size_t(bound_from("TOVEL_FUZZ_REPLAY_MEMORY_MB", FUZZ_RSS_LIMIT_MB));
    if (__sanitizer_install_malloc_and_free_hooks) __sanitizer_install_malloc_and_free_hooks(on_allocation, on_release);
    Watchdog watchdog(bound_from("TOVEL_FUZZ_REPLAY_BOUND", FUZZ_TIMEOUT_SECONDS));
    std::size_t saved = 0;
    for (const auto& file : seeds) replay(file, watchdog);
    for (int i = 2; i < argc; ++i) {
        for (const auto& file : inputs_under(argv[i])) {
            replay(file, watchdog);
            ++saved;
        }
    }
    std::printf("replayed %zu seeds and %zu saved inputs\n", seeds.size(), saved);
    return 0;
}
