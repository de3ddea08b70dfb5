#include <cstdlib>

#include "tovel/text.hpp"
#include "tovel/cli.hpp"

namespace fs = std::filesystem;

namespace tovel::cli {
namespace {

// Both streams as one reply, the output moved rather than copied: a long one is not held twice.
std::string both_streams(CommandOutput& output) {
    std::string reply = std::move(output.stdout_);
    reply += '\n';
    reply += output.stderr_;
    return reply;
}

}  // namespace

Result<std::string> TovelCli::version() const {
    auto output = run({"--version"});
    if (!output) return std::unexpected(output.error());
    if (auto ok = require_success(*output); !ok) return std::unexpected(ok.error());
    const std::string plain = ops::strip_ansi(output->stdout_);
    const auto lines = text::lines(plain);
    for (std::string_view line : lines) {
        line = text::trim(line);
        if (line.starts_with("Tovel version ")) return std::string(text::trim(line.substr(14)));
    }
    if (lines.empty()) return std::string();
    return std::string(text::trim(lines.front()));
}

Result<ops::UninstallPlan> TovelCli::uninstall_plan(const std::string& name, const fs::path& home) const {
    auto output = run({"uninstall", "--dry-run", "--", name});  // no name is read as an option
    if (!output) return std::unexpected(output.error());
    // A plan from a run that failed may be cut short: nothing of it is acted on.
    if (auto ok = require_success(*output); !ok) return std::unexpected(ok.error());
    return ops::parse_uninstall_plan(both_streams(*output), home);
}

Result<ops::OptimizeReport> TovelCli::optimize_preview() const {
    auto output = run({"optimize", "--dry-run"});
    if (!output) return std::unexpected(output.error());
    // A preview that failed says nothing about the system, whatever it printed first.
    if (auto ok = require_success(*output); !ok) return std::unexpected(ok.error());
    auto report = ops::parse_optimize_output(output->stdout_);
    // Noise is no report: taken as one, it would read as nothing to improve.
    if (!report.readable) return std::unexpected(error::TovelError::Parse{"the optimize preview is not a report"});
    return report;
}

Result<std::vector<std::string>> TovelCli::purge_default_paths() const {
    auto output = run({"purge", "--help"});
    if (!output) return std::unexpected(output.error());
    if (auto ok = require_success(*output); !ok) return std::unexpected(ok.error());
    return ops::parse_purge_default_paths(output->stdout_);
}

Result<ops::PurgeReport> TovelCli::purge(const fs::path& home) const {
    auto output = run({"purge", "--dry-run"});
    if (!output) return std::unexpected(output.error());
    // What it listed is read whatever the exit status, but a failed run says so beside it.
    const auto ok = require_success(*output);
    auto report = ops::parse_purge_output(both_streams(*output), home);
    if (!ok) report.failure = ok.error().display();
    return report;
}

fs::path TovelCli::clean_list_path(const std::optional<fs::path>& home) {
    fs::path base = ".";
    if (home) {
        base = *home;
    } else if (const char* env = std::getenv("HOME"); env && *env) {
        base = env;
    }
    return base / ".config" / "tovel" / "clean-list.txt";
}

}  // namespace tovel::cli
