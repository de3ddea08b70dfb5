/*
 * Turns the preview tool's streamed output into a progress estimate and learns section timings for
 * the next scan. `create` reads a tab-separated weight table from the user's cache folder, or uses
 * the built-in table when fewer than two rows load. `on_line`, fed by the scan worker, and
 * `progress`, read by the page, share one mutex-guarded `Inner`, so both may run from different
 * threads. `finish` turns the measured seconds into new weights, blends each with its old value
 * and writes the table.
 */
#include "pages/clean/progress.hpp"

#include "tovel/files.hpp"
#include "tovel/text.hpp"
#include "kit/actions.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tovel::views::clean_progress {
namespace {

// START_WEIGHT and UNKNOWN_WEIGHT stand in for weights the table lacks. FILL_SHARE limits how much
// of a section's weight its running time may fill. CAP keeps the estimate below 1. SHORTEST is the
// least time a measured section saves, and BLEND averages new and old times.
constexpr float START_WEIGHT = 1.5f;
constexpr float UNKNOWN_WEIGHT = 2.0f;
constexpr float FILL_SHARE = 0.95f;
constexpr float UNKNOWN_ALLOWANCE = 1.9f;
constexpr float CAP = 0.99f;
constexpr float SHORTEST = 0.05f;
constexpr float BLEND = 0.5f;
constexpr const char* START = "__start__";
constexpr std::string_view ARROW = "\xE2\x9E\xA4";  // U+27A4

// Linear search where the first match wins, so a table with a duplicate name uses its first
// weight.
std::optional<float> weight_of(const Weights& weights, std::string_view name) {
    for (const auto& [n, w] : weights)
        if (n == name) return w;
    return std::nullopt;
}

std::optional<float> read_float(std::string_view s) {
    // One leading "+" is allowed, as a decimal number may be written; from_chars takes only "-".
    if (s.starts_with('+')) {
        s.remove_prefix(1);
        if (s.starts_with('+') || s.starts_with('-')) return std::nullopt;
    }
    float v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Trailing text is refused: "1.5x" and "++2" give nothing, while "+2" gives 2.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string strip_escapes(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\x1b') {
            out += line[i];
            continue;
        }
        // An ESC followed by '[' drops everything up to and including the first ASCII letter, so
        // colour codes vanish. A lone ESC is dropped by itself.
        if (i + 1 < line.size() && line[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < line.size() && !((line[j] >= 'A' && line[j] <= 'Z') || (line[j] >= 'a' && line[j] <= 'z'))) ++j;
            i = j;  // the letter (or the end) goes too
        }
    }
    return out;
}

float seconds_since(const Inner& in) {
    const auto d = in.now() - in.start;
    // A clock that reads before `start`, as a test clock may, counts as zero seconds.
    return std::chrono::duration<float>(d < Inner::Clock::duration::zero() ? Inner::Clock::duration::zero() : d).count();
}

}  // namespace

const Weights& default_weights() {
    static const Weights table = {
        {"__start__", 1.5f},
        {"User essentials", 9.5f},
        {"App caches", 17.0f},
        {"Browsers", 1.0f},
        {"Cloud & Office", 1.5f},
        {"Developer tools", 45.0f},
        {"Apps & utilities", 3.0f},
        {"Virtualization", 0.5f},
        {"Application Support", 1.0f},
        {"App leftovers", 0.5f},
        {"Apple Silicon updates", 0.2f},
        {"Device backups & firmware", 0.2f},
        {"Time Machine", 0.2f},
        {"Large files", 16.0f},
        {"Project artifacts", 3.5f},
    };
    return table;
}

std::filesystem::path weights_file() {
    return std::filesystem::path(kit::home_or_root()) / "Library/Caches/Tidyvane/clean-sections.tsv";
}

// Each line is "weight<TAB>name". The name is everything after the first tab. A line with no tab
// or an unreadable weight is skipped, and a CR before the newline is dropped.
Weights load_weights(std::string_view text) {
    Weights out;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        if (auto w = read_float(line.substr(0, tab))) out.emplace_back(std::string(line.substr(tab + 1)), *w);
    }
    return out;
}

std::string save_weights(const Weights& weights) {
    std::string out;
    char buf[64];
    for (const auto& [name, w] : weights) {
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(w));
        out += buf;
        out += '\t';
        out += name;
        out += '\n';
    }
    return out;
}

DryRunTracker DryRunTracker::create(std::function<Inner::Clock::time_point()> now) {
    DryRunTracker t;
    t.shared_ = std::make_shared<Shared>();
    Inner& in = t.shared_->inner;
    if (now) in.now = std::move(now);
    in.start = in.now();
    std::ifstream file(weights_file(), std::ios::binary);
    const std::string text = file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string();
    in.weights = load_weights(text);
    // A missing or empty file loads no rows, so the built-in table is used.
    if (in.weights.size() < 2) in.weights = default_weights();
    return t;
}

void DryRunTracker::on_line(std::string_view line) const {
    if (line.find(ARROW) == std::string_view::npos) return;  // cheap test first: most lines are not headers
    const std::string clean = strip_escapes(line);
    const std::string_view t = text::trim(clean);
    // The arrow must lead the line once escapes and spaces are gone; an arrow mid-line is not a
    // header.
    if (!t.starts_with(ARROW)) return;
    const std::string_view name = text::trim(t.substr(ARROW.size()));
    if (name.empty()) return;
    std::lock_guard lock(shared_->lock);
    Inner& in = shared_->inner;
    const auto known = std::ranges::find(in.marks, name, &Inner::Mark::name);
    // Past the bound a new name counts for nothing: the estimate stays where it is.
    if (known == in.marks.end() && in.marks.size() >= MAX_SECTIONS) return;
    const float now = seconds_since(in);
    // The first header sets `first`. Each later header closes the section that was running, adding
    // its time to that section's `before`, so a section whose header repeats keeps its total.
    if (in.marks.empty()) {
        in.first = now;
    } else {
        Inner::Mark& left = in.marks[in.current];
        left.before += std::max(now - left.began, 0.0f);
    }
    if (known == in.marks.end()) {
        in.marks.push_back({std::string(name), now, 0});
        in.current = in.marks.size() - 1;
    } else {
        // A repeated name restarts its clock but keeps its earlier `before`.
        known->began = now;
        in.current = static_cast<std::size_t>(known - in.marks.begin());
    }
}

std::size_t DryRunTracker::sections() const {
    std::lock_guard lock(shared_->lock);
    return shared_->inner.marks.size();
}

std::pair<float, std::optional<std::string>> DryRunTracker::progress() const {
    std::lock_guard lock(shared_->lock);
    Inner& in = shared_->inner;
    const float now = seconds_since(in);
    const auto w = [&](std::string_view n) { return weight_of(in.weights, n); };
    const float start_weight = w(START).value_or(START_WEIGHT);
    float total = 0;
    // The total is the whole table plus UNKNOWN_WEIGHT for each section seen that the table lacks.
    for (const auto& [n, v] : in.weights) total += v;
    for (const auto& mark : in.marks)
        if (!w(mark.name)) total += UNKNOWN_WEIGHT;

    float fraction = 0;
    std::optional<std::string> section;
    if (in.marks.empty()) {
        // Before any header, time fills at most 95% of the start weight. With a start weight of
        // 1.5 and a total of 100, ten seconds gives 1.425/100.
        if (total > 0) fraction = std::min(std::clamp(now, 0.0f, FILL_SHARE * start_weight) / total, CAP);
    } else {
        const std::string& current = in.marks[in.current].name;
        const float began = in.marks[in.current].began;
        // `done` counts the start weight, every other section seen, and each table entry before
        // the current one not yet counted, as sections the tool skipped. If sections A(3) and B(5)
        // are listed before C, and only C has come, `done` = 1.5+3+5.
        float done = start_weight;
        std::vector<std::string_view> counted = {START};
        for (std::size_t i = 0; i < in.marks.size(); ++i) {
            if (i == in.current) continue;
            done += w(in.marks[i].name).value_or(UNKNOWN_WEIGHT);
            counted.push_back(in.marks[i].name);
        }
        const auto at = std::find_if(in.weights.begin(), in.weights.end(), [&](const auto& p) { return p.first == current; });
        if (at != in.weights.end() && at != in.weights.begin()) {
            for (auto it = in.weights.begin(); it != at; ++it)
                if (std::find(counted.begin(), counted.end(), it->first) == counted.end()) done += it->second;
        }
        const auto cw = w(current);
        // A section from the table may fill 95% of its weight in seconds; an unknown one may fill
        // 1.9.
        const float allowance = cw ? FILL_SHARE * *cw : UNKNOWN_ALLOWANCE;
        const float spent = std::clamp(now - began, 0.0f, allowance);
        if (total > 0) fraction = std::min((done + spent) / total, CAP);
        section = current;
    }
    // The highest value so far is returned, so the estimate never moves back when a header repeats
    // or the current section changes.
    in.best = std::max(in.best, fraction);
    return {in.best, section};
}

void DryRunTracker::finish() const {
    std::lock_guard lock(shared_->lock);
    Inner& in = shared_->inner;
    if (in.marks.empty()) return;
    const float now = seconds_since(in);
    // The time before the first header becomes the new start weight.
    Weights measured = {{START, in.first}};
    for (std::size_t i = 0; i < in.marks.size(); ++i) {
        const Inner::Mark& mark = in.marks[i];
        // Only the running section adds the time since its latest header.
        const float spent = mark.before + (i == in.current ? std::max(now - mark.began, 0.0f) : 0.0f);
        measured.emplace_back(mark.name, std::max(spent, SHORTEST));
    }
    for (auto& [name, value] : measured)
        if (auto old = weight_of(in.weights, name)) value = BLEND * value + BLEND * *old;
    // Replaced whole or not at all: a crash mid-write never leaves a half table for the next clean.
    (void)files::save_file(weights_file(), save_weights(measured));
}

}  // namespace tovel::views::clean_progress
