#include <sys/stat.h>
#include <unistd.h>

#include "tovel/text.hpp"
#include "tovel/files.hpp"
#include "tovel/launchd.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/outcome.hpp"
#include "tovel/process.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/tools.hpp"

namespace tovel::launchd {
namespace fs = std::filesystem;
namespace {

using text::trim;


// Where Remove puts the property list: "<name>.<pid>" in the user's Trash, or, when that is
// taken (an earlier removal of a file with the same name), "<name>.<pid>-2", "-3" and so on, so
// that nothing already in the Trash is overwritten.
fs::path trash_destination(const fs::path& plist, const fs::path& home) {
    const fs::path trash = home / ".Trash";
    const std::string base = plist.filename().native() + "." + std::to_string(::getpid());
    fs::path candidate = trash / base;
    for (unsigned n = 2; files::exists_no_follow(candidate); ++n) candidate = trash / (base + "-" + std::to_string(n));
    return candidate;
}

// One command of an action, run directly: the program, its verb (shown bare in a command line)
// and its other words. `quiet`: what it says on failure is not shown.
struct Step {
    std::string program;
    std::string verb;
    std::vector<std::string> args;
    bool quiet = false;
};

// The commands of an action in order; with `last_counts`, the last one's failure is the
// action's, else none is (a service already stopped or disabled is fine).
struct Steps {
    std::vector<Step> list;
    bool last_counts = false;
};

// Every word is the exact bytes of its label or path, whether run directly or in a command line.
// A label the file is not known to carry (unread), or that another property list carries too
// (one launchctl cannot tell apart), is never sent: a removal is the move alone.
Steps steps_of(const Service& service, Action action, std::string_view uid, const fs::path& home) {
    const std::string domain = service.scope == Scope::SystemDaemon ? "system" : "gui/" + std::string(uid);
    const std::string L = tools::path(tools::launchctl);
    const std::string T = domain + "/" + service.label;
    const std::string& P = service.plist.native();
    const auto lc = [&](std::string verb, std::vector<std::string> args, bool quiet = false) {
        return Step{L, std::move(verb), std::move(args), quiet};
    };
    if (!service.askable()) {
        if (action != Action::Remove) return {};
        return {{Step{"/bin/mv", {}, {P, trash_destination(service.plist, home).native()}}}, true};
    }
    switch (action) {
        case Action::Stop: return {{lc("bootout", {T}, true)}, false};
        case Action::Start: return {{lc("enable", {T}), lc("bootstrap", {domain, P}, true), lc("kickstart", {T})}, true};
        case Action::Disable: return {{lc("disable", {T}), lc("bootout", {T}, true)}, false};
        case Action::Enable: return {{lc("enable", {T}), lc("bootstrap", {domain, P}, true)}, false};
        case Action::Remove:
            return {{lc("bootout", {T}, true), lc("disable", {T}),
                     Step{"/bin/mv", {}, {P, trash_destination(service.plist, home).native()}}},
                    true};
    }
    return {};
}

// None when a word cannot be carried by any shell word.
std::optional<std::string> command_line(const Steps& steps) {
    std::vector<std::string> lines;
    for (const auto& step : steps.list) {
        std::string line = step.program;
        if (!step.verb.empty()) line += " " + step.verb;
        for (const auto& arg : step.args) {
            const auto word = shell_quote_text(arg);
            if (!word) return std::nullopt;
            line += " " + *word;
        }
        if (step.quiet) line += " 2>/dev/null";
        lines.push_back(std::move(line));
    }
    if (!steps.last_counts) lines.emplace_back("true");
    return text::join(lines, "; ");
}

std::string shown(const Step& step) { return step.verb.empty() ? fs::path(step.program).filename().string() : "launchctl " + step.verb; }

// What a stop left: the steps that ran, the one it cut and those it kept from starting.
std::string stopped_sentence(const Steps& steps, std::size_t ran, bool cut) {
    std::vector<std::string> done, partly, not_started;
    for (std::size_t i = 0; i < steps.list.size(); ++i)
        (i < ran ? done : (i == ran && cut) ? partly : not_started).push_back(shown(steps.list[i]));
    return outcome::stopped_line(done, partly, not_started);
}

// The user's own agents: each step as its own process, so that a stop ends the one under way
// and starts no other, and the outcome can say which ran.
std::expected<void, std::string> run_steps(const Steps& steps) {
    for (std::size_t i = 0; i < steps.list.size(); ++i) {
        const Step& step = steps.list[i];
        std::vector<std::string> args;
        if (!step.verb.empty()) args.push_back(step.verb);
        args.insert(args.end(), step.args.begin(), step.args.end());
        // A stop before the step starts none of it; one that ends it while it runs cuts it.
        if (proc::current_stop().stop_requested()) return std::unexpected(stopped_sentence(steps, i, false));
        auto r = proc::run_text(step.program, args);
        if (!r && r.error() == proc::STOPPED) return std::unexpected(stopped_sentence(steps, i, true));
        const bool last = i + 1 == steps.list.size();
        if (!r) {
            if (last && steps.last_counts) return std::unexpected(r.error());
            continue;
        }
        if (last && steps.last_counts && r->code != 0) {
            const auto said = trim(r->err);
            return std::unexpected(said.empty() ? std::string("launchctl refused the change.") : std::string(said));
        }
    }
    return {};
}

}  // namespace

std::optional<std::string> script(const Service& service, Action action, std::string_view uid, const fs::path& home) {
    const Steps steps = steps_of(service, action, uid, home);
    if (steps.list.empty()) return std::nullopt;
    return command_line(steps);
}

std::string admin_script(std::string_view command_line) {
    return "do shell script " + applescript_string(command_line) + " with administrator privileges";
}

std::expected<void, std::string> apply(const Service& service, Action action, const fs::path& home) {
    if (service.refused) return std::unexpected("Nothing was changed: " + *service.refused + ".");
    if (action != Action::Remove)
        if (auto why = service.unasked(home)) return std::unexpected("Nothing was changed: " + *why + ".");
    // A word no command line can carry holds a NUL byte: a control character too. Line breaks
    // and other control characters have no business in a label and would change how the line reads.
    const auto line = script(service, action, uid(), home);
    if (!line || ops::holds_control(*line))
        return std::unexpected(std::string("The service's label or file path holds a control character; nothing was changed."));

    const bool prompt = service.scope != Scope::UserAgent;
    if (!prompt) return run_steps(steps_of(service, action, uid(), home));
    if (proc::current_stop().stop_requested()) return std::unexpected(stopped_sentence({}, 0, false));
    auto r = proc::run_text(tools::path(tools::osascript), {"-e", admin_script(*line)});
    // One prompt runs every step at once: a stop there cannot tell which of them ran.
    if (!r && r.error() == proc::STOPPED)
        return std::unexpected(std::string(
            "Stopped while the administrator's commands ran; what they changed is not known. The list shows the service as it is now."));
    // Without osascript (any system but macOS) there is no prompt to ask through.
    if (!r) return std::unexpected(std::string(NO_ADMIN_PROMPT));
    if (r->code == 0) return {};
    const auto err = trim(r->err);
    if (err.find("-128") != std::string_view::npos) return std::unexpected(std::string("Cancelled."));
    if (err.empty()) return std::unexpected(std::string("launchctl refused the change."));
    return std::unexpected(std::string(err));
}

}  // namespace tovel::launchd
