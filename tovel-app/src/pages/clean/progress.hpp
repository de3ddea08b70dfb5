#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Estimates how far the tool's clean preview has got from the section headers it prints, and
// learns how long each section takes for the next scan.
namespace tovel::views::clean_progress {

using Weights = std::vector<std::pair<std::string, float>>;

const Weights& default_weights();

std::filesystem::path weights_file();
Weights load_weights(std::string_view text);
std::string save_weights(const Weights& weights);

// Most section names a scan keeps (the tool writes about fifteen): a tool that writes headers
// without end keeps the estimate's state, and the work on each frame, this small.
inline constexpr std::size_t MAX_SECTIONS = 64;

struct Inner {
    using Clock = std::chrono::steady_clock;
    // A section, once however often its header comes: when its latest header came and how long
    // it ran before that, in seconds since `start`.
    struct Mark {
        std::string name;
        float began = 0;
        float before = 0;
    };
    std::vector<Mark> marks;  // in the order the names first came
    std::size_t current = 0;  // the mark of the latest header
    float first = 0;          // when the first header came
    Weights weights;
    Clock::time_point start;
    float best = 0;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

// Shared between the page (which draws the estimate) and the scan worker (which feeds it).
class DryRunTracker {
public:
    // Reads the timing file. `now` replaces the monotonic clock (tests).
    static DryRunTracker create(std::function<Inner::Clock::time_point()> now = {});

    void on_line(std::string_view line) const;
    std::pair<float, std::optional<std::string>> progress() const;
    void finish() const;
    // How many sections it keeps: one per name, however many headers came.
    std::size_t sections() const;

private:
    struct Shared {
        std::mutex lock;
        Inner inner;
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace tovel::views::clean_progress
