#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "kit/tasks.hpp"
#include "tovel/ops/apps.hpp"

// The installed applications: the Tovel tool's list with Spotlight dates and Info.plist facts,
// and their measured sizes and last activity. The loaders block: call them from workers only.
namespace tovel::views::apps {

struct AppInfo {
    ops::InstalledApp app;
    std::string version;
    std::optional<std::string> icon;
    std::optional<std::int64_t> last_used;
    std::optional<std::int64_t> added;
    std::optional<std::uint64_t> app_size;
    std::optional<std::uint64_t> data_size;
    std::optional<std::int64_t> activity;
    bool app_partial = false;  // app_size is a lower bound
    bool data_partial = false;  // so is data_size
    bool menu_bar_app = false;
};

// What measuring found for one application; each part may be unknown.
struct Measured {
    std::optional<std::uint64_t> app_size;
    std::optional<std::uint64_t> data_size;
    std::optional<std::int64_t> activity;
    // du could not read all of the app (or of its data): that size is only a lower bound.
    bool app_partial = false;
    bool data_partial = false;
    bool operator==(const Measured&) const = default;
};

// (path, bundle identifier, name) of one application to measure.
using MeasureInput = std::tuple<std::string, std::string, std::string>;
using MeasureMap = std::map<std::string, Measured>;

// Spotlight's two dates of one application.
struct Dates {
    std::optional<std::int64_t> added;
    std::optional<std::int64_t> last_used;
    bool operator==(const Dates&) const = default;
};

// "2024-03-05 09:07:02 +0000" in seconds since 1970; nothing for anything else or out of range.
std::optional<std::int64_t> parse_mdls_date(std::string_view text);

// mdls's NUL-separated values; the empty piece after a final NUL is not a value.
std::vector<std::string> split_mdls(std::string_view output);

// Runs mdls over some bundles; nothing when it cannot start.
using MdlsRun = std::function<std::optional<std::string>(const std::vector<std::string>& paths)>;
MdlsRun mdls_runner();

// The dates of each path, asked of Spotlight in one run. When that run does not give two values
// per application, one value missing would shift every later application's dates, so each
// application is asked on its own instead; one that still does not give two stays unknown.
std::vector<Dates> spotlight_dates(const std::vector<std::string>& paths, const MdlsRun& run);

// The tool's list with dates, versions, icons and the menu-bar flag; the failure is the sentence.
views::kit::TaskResult<std::vector<AppInfo>> load_apps();

// Sizes and activity of each application under the given home folder (HOME, else "/").
MeasureMap measure(std::vector<MeasureInput> inputs);
MeasureMap measure(std::vector<MeasureInput> inputs, const std::filesystem::path& home);

// "just now", "3 hours ago", "yesterday", "2 weeks ago"; a time ahead of now is "just now".
std::string ago(std::int64_t time, std::int64_t now);

}  // namespace tovel::views::apps
