// Runs a fuzz harness without libFuzzer: each file under the folders given goes once to
// LLVMFuzzerTestOneInput, in name order so that every run is the same. The first folder is the
// harness's seed corpus and must hold inputs; the others (the saved findings) may be missing.
// A broken property aborts and a sanitizer report ends the process, so the last "input:" line
// printed names the input that failed. An input still running past its bound is a hang (what
// libFuzzer saves as timeout-*): the replay fails there and says so, well before the test's own
// limit would end it with no word of which input hung.
//
// Usage: fuzz_<harness> SEEDS [FOLDER|FILE...]
// TOVEL_FUZZ_REPLAY_BOUND: the bound of one input in whole seconds (default 30).
#include <algorithm>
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

constexpr long DEFAULT_BOUND_SECONDS = 30;

long bound_seconds() {
    const char* set = std::getenv("TOVEL_FUZZ_REPLAY_BOUND");
    if (!set || !*set) return DEFAULT_BOUND_SECONDS;
    char* end = nullptr;
    const long seconds = std::strtol(set, &end, 10);
    return *end == '\0' && seconds > 0 ? seconds : DEFAULT_BOUND_SECONDS;
}

// Ends the process when one input runs past the bound; the harness's own thread cannot be
// stopped from outside, so a hang is reported and the replay exits with a failure.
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
            if (wake_.wait_until(lock, deadline, [&] { return quit_ || !running_ || serial_ != serial; })) continue;
            std::fprintf(stderr,
                         "HANG: input %s still running after %lld s, the replay's bound for one input: it does not "
                         "end (libFuzzer saves such an input as timeout-*)\n",
                         file_.c_str(), static_cast<long long>(bound_.count()));
            std::fflush(stderr);
            std::_Exit(3);
        }
    }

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
    watchdog.begin(file);
    LLVMFuzzerTestOneInput(data.get(), std::size_t(size));
    watchdog.end();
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
    Watchdog watchdog(bound_seconds());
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
