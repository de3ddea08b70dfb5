#include "pages/settings/activity.hpp"

#include <algorithm>

namespace tovel::views::settings {
namespace {

std::string text_of(const model::Json& run, const char* key) {
    if (!run.is_object()) return {};
    const auto it = run.find(key);
    return it != run.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A whole number of at least 0; fractions, negatives and texts count as 0.
std::uint64_t count_of(const model::Json& run, const char* key) {
    if (!run.is_object()) return 0;
    const auto it = run.find(key);
    if (it == run.end()) return 0;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return std::uint64_t(it->get<std::int64_t>());
    return 0;
}

}  // namespace

std::vector<ActivityRow> activity_rows(const model::HistoryReport& report) {
    std::vector<ActivityRow> rows;
    const std::size_t shown = std::min(report.sessions.size(), SHOWN_RUNS);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& run = report.sessions[i];
        ActivityRow row{text_of(run, "command"), text_of(run, "started_at"), count_of(run, "items"),
                        text_of(run, "size"), count_of(run, "failed_tasks"), false};
        row.preview = row.command.find("dry-run") != std::string::npos;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::string> operations_log(const model::HistoryReport& report) {
    const auto it = report.logs.find("operations");
    if (it == report.logs.end() || !it->second.is_string()) return std::nullopt;
    return it->second.get<std::string>();
}

}  // namespace tovel::views::settings
