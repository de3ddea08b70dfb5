/*
 * Finds the tov executable and runs it. discover collects the places to look: the
 * TOVEL_GUI_CLI_ROOT variable, the running executable's path, the working folder and the build
 * folder. discover_in tries them in that order and keeps each candidate it checks, so a NotFound
 * error can name them all. run_os and run_streaming check again that the root still holds tov
 * before spawning it, and report spawn failures as Spawn errors. require_success turns a nonzero
 * exit into Failed, with a trimmed message of bounded length.
 */
#include "tovel/cli.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/utf8.hpp"

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace fs = std::filesystem;

namespace tovel::cli {
namespace {

// True only when the folder directly holds a regular file named tov. stat follows links, so a link
// to a regular file also counts. A missing entry or a folder named tov gives false.
bool holds_tool(const fs::path& folder) {
    struct stat st {};
    return ::stat((folder / "tov").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Without a path, discovery skips the places relative to the executable. On Apple the first call
// only reports the size needed and the second fills the buffer. Elsewhere the link /proc/self/exe
// is read, and any error gives nullopt.
std::optional<fs::path> executable_path() {
#if defined(__APPLE__)
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buf(size, '\0');
    if (_NSGetExecutablePath(buf.data(), &size) != 0) return std::nullopt;
    // The buffer may hold a terminating NUL and padding, so the string is cut at the first NUL to
    // keep them out of the path.
    buf.resize(std::strlen(buf.c_str()));
    return fs::path(buf);
#else
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return p;
#endif
}

// Puts the displayed executable path before the reason, so the message says which binary could not
// be started.
error::TovelError spawn_error(const fs::path& exe, const std::string& reason) {
    return error::TovelError::Spawn{display_path(exe) + ": " + reason};
}

}  // namespace

fs::path build_folder() { return fs::path(TOVEL_CORE_SOURCE_DIR); }

// Resolves . and .. by text alone, without touching the disk, so links are not followed. A .. that
// cannot climb is kept: at the start, at the root, or after another kept .. . Example: a/../../b
// becomes a, then empty, then .., then ../b.
fs::path lexical_normalize(const fs::path& path) {
    fs::path out;
    for (const auto& part : path) {
        if (part == ".") continue;
        if (part == "..") {
            if (out.empty() || out == out.root_path() || out.filename() == "..") {
                out /= part;
            } else {
                out = out.parent_path();
            }
            continue;
        }
        // Iterating a/b/ yields an empty last element; skipping it drops the trailing separator.
        if (part.empty()) continue;  // a trailing separator
        out /= part;
    }
    return out;
}

// Checks start/vendor/tovel, then the same under each parent in turn, and returns the first folder
// that holds tov. Example: /p/q tries /p/q/vendor/tovel, then /p/vendor/tovel, then /vendor/tovel.
std::optional<fs::path> find_upwards(const fs::path& start) {
    fs::path dir = start;
    for (;;) {
        const fs::path candidate = dir / "vendor" / "tovel";
        if (holds_tool(candidate)) return candidate;
        // Stops at the root or at an empty path, and also when parent_path no longer shortens the
        // path, so the loop always ends.
        if (!dir.has_relative_path() || dir.parent_path() == dir) return std::nullopt;
        dir = dir.parent_path();
    }
}

Result<TovelCli> TovelCli::discover() {
    DiscoveryInputs in;
    if (const char* env = std::getenv("TOVEL_GUI_CLI_ROOT")) in.env_root = env;
    in.executable = executable_path();
    std::error_code ec;
    // If the working folder cannot be read, that place is simply left out and discovery does not
    // fail.
    if (fs::path cwd = fs::current_path(ec); !ec) in.working_folder = std::move(cwd);
    in.build_folder = build_folder();
    return discover_in(in);
}

// The first place that holds tov wins. accept records each candidate before testing it. The upward
// searches record only their starting candidate, not each parent they tried.
Result<TovelCli> discover_in(const DiscoveryInputs& in) {
    std::vector<fs::path> tried;
    const auto accept = [&](const fs::path& candidate) -> bool {
        tried.push_back(candidate);
        return holds_tool(candidate);
    };

    if (in.env_root) {
        const fs::path candidate = lexical_normalize(*in.env_root);
        // The root from the environment is used as given, after normalizing. It is not searched
        // upward.
        if (accept(candidate)) return TovelCli{candidate};
    }
    if (in.executable && in.executable->has_parent_path()) {
        const fs::path dir = in.executable->parent_path();
        // Example: an executable at /X/App.app/Contents/MacOS/gui gives
        // /X/App.app/Contents/Resources/tovel first, then /X/vendor/tovel.
        for (const char* rel : {"../Resources/tovel", "../../../vendor/tovel"}) {
            const fs::path candidate = lexical_normalize(dir / rel);
            if (accept(candidate)) return TovelCli{candidate};
        }
    }
    if (in.working_folder) {
        if (auto hit = find_upwards(*in.working_folder)) return TovelCli{*hit};
        tried.push_back(lexical_normalize(*in.working_folder / "vendor" / "tovel"));
    }
    if (auto hit = find_upwards(in.build_folder)) return TovelCli{*hit};
    // Unlike the working-folder entry, this entry is listed without normalizing.
    tried.push_back(in.build_folder / "vendor" / "tovel");

    std::string text;
    for (std::size_t i = 0; i < tried.size(); ++i) {
        if (i) text += ", ";
        text += display_path(tried[i]);
    }
    return std::unexpected(error::TovelError::NotFound{text});
}

Result<CommandOutput> TovelCli::run(const std::vector<std::string>& args) const { return run_os(args); }

Result<CommandOutput> TovelCli::run_os(const std::vector<std::string>& args) const {
    const fs::path exe = executable();
    // Because the root is checked again at each call, a tool removed after discovery gives
    // NotFound instead of a spawn failure.
    if (!holds_tool(root)) return std::unexpected(error::TovelError::NotFound{display_path(exe)});
    auto raw = proc::run(exe.native(), args, {.max_bytes = proc::LISTING_BYTES});
    if (!raw) return std::unexpected(spawn_error(exe, raw.error()));
    return CommandOutput{std::move(raw->out), std::move(raw->err), raw->code};
}

Result<CommandOutput> TovelCli::run_streaming(const std::vector<std::string>& args,
                                              const std::function<void(const std::string&)>& on_line) const {
    const fs::path exe = executable();
    if (!holds_tool(root)) return std::unexpected(error::TovelError::NotFound{display_path(exe)});
    proc::Options options;
    options.input = proc::Input::Null;
    options.max_bytes = proc::LISTING_BYTES;  // every line is kept, as well as shown
    auto child = proc::spawn(exe.native(), args, options);
    if (!child) return std::unexpected(spawn_error(exe, child.error()));

    std::string collected;
    const auto emit = [&](std::string_view raw_line) {
        // A stray invalid byte must not end the reading: the tool would then die of SIGPIPE. The
        // line is shown decoded, and kept as written.
        on_line(utf8::decode_lossy(raw_line));
        collected += raw_line;
        collected += '\n';
        return true;
    };
    text::LineBuffer lines;
    auto raw = proc::collect(*child, [&](std::string_view bytes) { return lines.feed(bytes, emit); });
    if (!raw) return std::unexpected(error::TovelError::Spawn{raw.error()});
    // Called after collect, so a last line with no newline still reaches on_line and the collected
    // text.
    lines.finish(emit);
    // The collected lines stand in for standard output. Standard error and the exit code come from
    // collect.
    return CommandOutput{std::move(collected), std::move(raw->err), raw->code};
}

// An exit code of zero passes. Otherwise the message is standard error, or standard output if
// standard error is blank after trimming. It is cut to MAX_FAILURE_BYTES and then decoded lossily.
Result<void> require_success(const CommandOutput& output) {
    if (output.code == 0) return {};
    // What it said is shown beside the failure and kept as long as the page is: never the whole
    // of a flood.
    std::string_view said = text::trim(output.stderr_);
    if (said.empty()) said = text::trim(output.stdout_);
    std::string message = utf8::decode_lossy(text::cut_after(said, MAX_FAILURE_BYTES));
    return std::unexpected(error::TovelError::Failed{std::move(message), output.code});
}

}  // namespace tovel::cli
