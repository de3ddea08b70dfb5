#include <sys/stat.h>
#include <unistd.h>

#include "tovel/text.hpp"
#include "tovel/files.hpp"
#include "tovel/launchd.hpp"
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

// Line breaks and other control characters (C0, DEL, C1) in labels or paths are refused: they
// have no business in a launchd label and would change how the command line reads.
bool has_control(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto n = static_cast<unsigned char>(text[i + 1]);
            if (n >= 0x80 && n <= 0x9F) return true;
        }
    }
    return false;
}

}  // namespace

std::string script(const Service& service, Action action, std::string_view uid, const fs::path& home) {
    const std::string domain = service.scope == Scope::SystemDaemon ? "system" : "gui/" + std::string(uid);
    const std::string L = tools::path(tools::launchctl);
    const std::string T = shell_quote(domain + "/" + service.label);
    const std::string D = shell_quote(domain);
    const std::string P = shell_quote(files::display_path(service.plist));
    switch (action) {
        case Action::Stop:
            return L + " bootout " + T + " 2>/dev/null; true";
        case Action::Start:
            return L + " enable " + T + "; " + L + " bootstrap " + D + " " + P + " 2>/dev/null; " + L + " kickstart " + T;
        case Action::Disable:
            return L + " disable " + T + "; " + L + " bootout " + T + " 2>/dev/null; true";
        case Action::Enable:
            return L + " enable " + T + "; " + L + " bootstrap " + D + " " + P + " 2>/dev/null; true";
        case Action::Remove: {
            const std::string Q = shell_quote(files::display_path(trash_destination(service.plist, home)));
            return L + " bootout " + T + " 2>/dev/null; " + L + " disable " + T + "; /bin/mv " + P + " " + Q;
        }
    }
    return {};
}

std::string admin_script(std::string_view command_line) {
    return "do shell script " + applescript_string(command_line) + " with administrator privileges";
}

std::expected<void, std::string> apply(const Service& service, Action action, const fs::path& home) {
    const std::string line = script(service, action, uid(), home);
    if (has_control(line))
        return std::unexpected(std::string("The service's label or file path holds a control character; nothing was changed."));

    const bool prompt = service.scope != Scope::UserAgent;
    auto r = prompt ? proc::run_text(tools::path(tools::osascript), {"-e", admin_script(line)})
                    : proc::run_text(tools::path(tools::sh), {"-c", line});
    // Without osascript (any system but macOS) there is no prompt to ask through.
    if (!r && prompt) return std::unexpected(std::string(NO_ADMIN_PROMPT));
    if (!r) return std::unexpected(r.error());
    if (r->code == 0) return {};
    const auto err = trim(r->err);
    if (err.find("-128") != std::string_view::npos) return std::unexpected(std::string("Cancelled."));
    if (err.empty()) return std::unexpected(std::string("launchctl refused the change."));
    return std::unexpected(std::string(err));
}

}  // namespace tovel::launchd
