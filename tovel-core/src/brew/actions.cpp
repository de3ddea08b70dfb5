#include <unistd.h>

#include <deque>

#include "tovel/brew.hpp"
#include "tovel/process.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"
#include "tovel/utf8.hpp"

namespace tovel::brew {
namespace fs = std::filesystem;

namespace {

// The shell only joins brew's standard error to its output, then becomes brew.
constexpr const char* MERGE_SCRIPT = "exec \"$0\" \"$@\" 2>&1";
// How many of the last output lines a failure names.
constexpr std::size_t FAILURE_LINES = 3;

// "verb -- names…" for the formulae, then "verb --cask -- names…" for the casks; an empty group
// gives nothing. After the end-of-options marker a name that begins with "-" is a name to brew.
void split_by_kind(std::vector<std::vector<std::string>>& out, const std::string& verb,
                   const std::vector<Package>& packages) {
    std::vector<std::string> formulae = {verb, std::string(END_OF_OPTIONS)};
    std::vector<std::string> casks = {verb, "--cask", std::string(END_OF_OPTIONS)};
    const std::size_t no_names = casks.size();
    for (const auto& p : packages) (p.cask ? casks : formulae).push_back(p.name);
    if (formulae.size() > 2) out.push_back(std::move(formulae));
    if (casks.size() > no_names) out.push_back(std::move(casks));
}

template <class... F> struct Overloaded : F... { using F::operator()...; };

}  // namespace

std::vector<std::vector<std::string>> Action::commands() const {
    std::vector<std::vector<std::string>> out;
    std::visit(Overloaded{
                   [&](const Upgrade& a) { split_by_kind(out, "upgrade", a.packages); },
                   [&](const UpgradeAll&) { out.push_back({"upgrade"}); },
                   [&](const Uninstall& a) { split_by_kind(out, "uninstall", a.packages); },
                   [&](const Autoremove&) { out.push_back({"autoremove"}); },
                   [&](const Cleanup&) { out.push_back({"cleanup", "--prune=all"}); },
               },
               value);
    return out;
}

std::string Action::shell_line(const fs::path& brew) const {
    // Package names come from brew's own listing; quoted, no name can change the command. The
    // line stays text for the clipboard and still runs brew's exact path.
    const auto exe = shell_quote_text(brew.native());
    if (!exe) return {};
    std::vector<std::string> lines;
    for (const auto& args : commands()) lines.push_back(*exe + " " + text::join(shell_quote_all(args), " "));
    return text::join(lines, " && ");
}

std::expected<void, std::string> run(const fs::path& brew, const Action& action,
                                     const std::function<void(std::string)>& on_line) {
    const proc::Options options{
        .input = proc::Input::Null,
        .env = {{"HOMEBREW_NO_ENV_HINTS", "1"}, {"HOMEBREW_COLOR", "0"}, {"NONINTERACTIVE", "1"}},
        .max_bytes = proc::LISTING_BYTES,  // its log keeps every line
    };
    for (const auto& args : action.commands()) {
        on_line("$ brew " + text::join(args, " "));
        std::vector<std::string> sh_args = {"-c", MERGE_SCRIPT, brew.native()};
        sh_args.insert(sh_args.end(), args.begin(), args.end());
        auto child = proc::spawn(tools::path(tools::sh), sh_args, options);
        if (!child) return std::unexpected("couldn't run brew: " + child.error());

        // Each line is passed on, a stray byte shown as a replacement character: stopping at one
        // would close the pipe and kill brew on its next write, mid-upgrade.
        std::deque<std::string> last;  // the last lines, for the reason of a failure
        const auto emit = [&](std::string_view raw_line) {
            std::string line = utf8::is_valid(raw_line) ? std::string(raw_line) : utf8::decode_lossy(raw_line);
            if (text::trim(line).empty()) return true;
            last.emplace_back(text::trim(line));
            if (last.size() > FAILURE_LINES) last.pop_front();
            on_line(std::move(line));
            return true;
        };
        text::LineBuffer lines;
        auto raw = proc::collect(*child, [&](std::string_view bytes) { return lines.feed(bytes, emit); });
        if (!raw) return std::unexpected(raw.error());
        lines.finish(emit);
        // Only the shell's own complaints arrive here (brew's go to the output); pass them on as
        // our standard error would have shown them.
        if (!raw->err.empty()) (void)!::write(STDERR_FILENO, raw->err.data(), raw->err.size());
        if (raw->code != 0) {
            std::string why = "brew " + args.front() + " stopped with an error.";
            if (!last.empty()) why += " " + text::join(std::vector<std::string>(last.begin(), last.end()), " \u00B7 ");
            return std::unexpected(why);
        }
    }
    return {};
}

}  // namespace tovel::brew
