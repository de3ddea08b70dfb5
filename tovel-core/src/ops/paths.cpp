#include "tovel/ops/paths.hpp"

#include <signal.h>
#include <sys/stat.h>

#include "tovel/text.hpp"
#include "tovel/cli.hpp"
#include "tovel/files.hpp"
#include "tovel/process.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/tools.hpp"
#include "tovel/utf8.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {
namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
}


// The components that make two spellings of one path equal: repeated and trailing separators
// and "." references are not components.
std::vector<std::string> components(const fs::path& p) {
    std::vector<std::string> out;
    for (const auto& part : p) {
        const std::string& s = part.native();
        if (s.empty() || (s == "." && !out.empty())) continue;
        // The library hands a path made only of separators over as one element.
        out.push_back(s.find_first_not_of('/') == std::string::npos ? "/" : s);
    }
    return out;
}

bool exists_following(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

std::string finder_delete_script(const fs::path& path) {
    return "tell application \"Finder\" to delete POSIX file " + applescript_string(cli::display_path(path));
}

std::string signal_text(int sig) {
    static const std::pair<int, const char*> names[] = {
        {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
        {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
        {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
        {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
    };
    std::string text = "signal: " + std::to_string(sig);
    for (const auto& [n, name] : names)
        if (n == sig) text += std::string(" (") + name + ")";
    return text;
}

constexpr const char* REFUSED[] = {"/",    "/System", "/Library", "/Applications", "/Users",
                                   "/usr", "/bin",    "/sbin",    "/etc",          "/private",
                                   "/var", "/opt",    "/Volumes"};

}  // namespace

std::string tilde_path(const fs::path& path, const fs::path& home) {
    auto p = path.begin();
    for (auto h = home.begin(); h != home.end(); ++h, ++p) {
        if (h->empty() && std::next(h) == home.end()) break;  // home given with a trailing separator
        if (p == path.end() || *p != *h) return cli::display_path(path);
    }
    fs::path rest;
    for (; p != path.end(); ++p) rest /= *p;
    if (rest.empty()) return "~";
    return "~/" + cli::display_path(rest);
}

fs::path expand_home(std::string_view text, const fs::path& home) {
    std::string s(text::trim(text));
    const std::string home_text = cli::display_path(home);
    replace_all(s, "${HOME}", home_text);
    replace_all(s, "$HOME", home_text);
    if (s == "~") return home;
    if (s.starts_with("~/")) return home / s.substr(2);
    return fs::path(s);
}

std::expected<void, std::string> guard_path(const fs::path& path, const fs::path& home) {
    if (!path.is_absolute()) return std::unexpected("path is not absolute");
    const auto parts = components(path);
    bool refused = !home.empty() && parts == components(home);
    for (const char* folder : REFUSED) refused = refused || parts == components(folder);
    if (refused) return std::unexpected("refusing to remove a top-level system or home directory");
    for (const auto& part : parts)
        if (part == "..") return std::unexpected("path contains `..`");
    if (!files::exists_no_follow(path)) return std::unexpected("no longer exists");
    return {};
}

TrashOutcome move_to_trash(const std::vector<fs::path>& paths, const fs::path& home) {
    TrashOutcome outcome;
    for (const auto& path : paths) {
        if (auto ok = guard_path(path, home); !ok) {
            outcome.failed.emplace_back(path, ok.error());
            continue;
        }
        std::string exe = tools::path(tools::trash);
        std::vector<std::string> args{path.native()};
        if (!exists_following(exe)) {
            exe = tools::path(tools::osascript);
            args = {"-e", finder_delete_script(path)};
        }
        proc::Options options;
        options.input = proc::Input::Null;
        auto run = proc::run(exe, args, options);
        if (!run) {
            outcome.failed.emplace_back(path, run.error());
            continue;
        }
        // The command's word alone is not trusted: the path must really be gone.
        if (run->code == 0 && !files::exists_no_follow(path)) {
            outcome.trashed.push_back(path);
            continue;
        }
        std::string reason(text::trim(utf8::decode_lossy(run->err)));
        if (reason.empty())
            reason = "trash exited with " +
                     (run->signal ? signal_text(run->signal) : "exit status: " + std::to_string(run->code));
        outcome.failed.emplace_back(path, std::move(reason));
    }
    return outcome;
}

}  // namespace tovel::ops
