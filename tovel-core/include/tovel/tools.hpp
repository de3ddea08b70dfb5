#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/process.hpp"

// The fixed paths of the system tools the app runs. Tests point a tool at a fake script with
// set_override; everything else calls path() with the fixed path.
namespace tovel::tools {

inline constexpr std::string_view du = "/usr/bin/du";
inline constexpr std::string_view df = "/bin/df";
inline constexpr std::string_view ps = "/bin/ps";
inline constexpr std::string_view top = "/usr/bin/top";
inline constexpr std::string_view vm_stat = "/usr/bin/vm_stat";
inline constexpr std::string_view sysctl = "/usr/sbin/sysctl";
inline constexpr std::string_view ioreg = "/usr/sbin/ioreg";
inline constexpr std::string_view pmset = "/usr/bin/pmset";
inline constexpr std::string_view mdfind = "/usr/bin/mdfind";
inline constexpr std::string_view mdls = "/usr/bin/mdls";
inline constexpr std::string_view plutil = "/usr/bin/plutil";
inline constexpr std::string_view plistbuddy = "/usr/libexec/PlistBuddy";
inline constexpr std::string_view sips = "/usr/bin/sips";
inline constexpr std::string_view launchctl = "/bin/launchctl";
inline constexpr std::string_view id = "/usr/bin/id";
inline constexpr std::string_view osascript = "/usr/bin/osascript";
inline constexpr std::string_view trash = "/usr/bin/trash";
inline constexpr std::string_view tmutil = "/usr/bin/tmutil";
inline constexpr std::string_view zipinfo = "/usr/bin/zipinfo";
inline constexpr std::string_view kill = "/bin/kill";
inline constexpr std::string_view route = "/sbin/route";
inline constexpr std::string_view ipconfig = "/usr/sbin/ipconfig";
inline constexpr std::string_view networksetup = "/usr/sbin/networksetup";
inline constexpr std::string_view scutil = "/usr/sbin/scutil";
inline constexpr std::string_view ping = "/sbin/ping";
inline constexpr std::string_view nettop = "/usr/bin/nettop";
inline constexpr std::string_view network_quality = "/usr/bin/networkQuality";
inline constexpr std::string_view caffeinate = "/usr/bin/caffeinate";
inline constexpr std::string_view curl = "/usr/bin/curl";
inline constexpr std::string_view shasum = "/usr/bin/shasum";
inline constexpr std::string_view hdiutil = "/usr/bin/hdiutil";
inline constexpr std::string_view codesign = "/usr/bin/codesign";
inline constexpr std::string_view ditto = "/usr/bin/ditto";
inline constexpr std::string_view memory_pressure = "/usr/bin/memory_pressure";
inline constexpr std::string_view csrutil = "/usr/bin/csrutil";
inline constexpr std::string_view fdesetup = "/usr/bin/fdesetup";
inline constexpr std::string_view spctl = "/usr/sbin/spctl";
inline constexpr std::string_view xcode_select = "/usr/bin/xcode-select";
inline constexpr std::string_view socketfilterfw = "/usr/libexec/ApplicationFirewall/socketfilterfw";
// What the script an administrator runs to move an application to the Trash calls.
inline constexpr std::string_view sudo = "/usr/bin/sudo";
inline constexpr std::string_view stat = "/usr/bin/stat";
inline constexpr std::string_view mv = "/bin/mv";
inline constexpr std::string_view rm = "/bin/rm";
inline constexpr std::string_view mkdir = "/bin/mkdir";
inline constexpr std::string_view date = "/bin/date";
// Not a tool but a fixed system file the app reads; tests point it elsewhere the same way.
inline constexpr std::string_view sudo_local = "/etc/pam.d/sudo_local";
inline constexpr std::string_view sh = "/bin/sh";
inline constexpr std::string_view open = "open";

// The path to run for a tool: its fixed path, unless a test replaced it.
std::string path(std::string_view fixed);

// Why a run gave no answer when the tool was there to run: a stop, its time bound, its byte bound.
// That answer is lost, not the tool.
enum class Cut : std::uint8_t { None, Stopped, TimedOut, TooMuch };

// One run of a tool: whether it started (and answered), its exit status and its text.
struct Run {
    bool started = false;
    int code = -1;    // -1 as well when a signal ended it
    std::string out;  // bytes as written
    std::string err;  // lossily decoded UTF-8; when it did not start, the reason
    Cut cut = Cut::None;  // why it gave no answer, when it was not for want of the tool
    bool ok() const { return started && code == 0; }
};

// Why a run that started and failed failed, on one line: the first line the tool wrote on its
// error stream, else "du exited with status 1" by the tool's file name ("was ended by a signal"
// for a code of -1).
std::string failure(std::string_view tool, int code, std::string_view err);
inline std::string failure(std::string_view tool, const Run& run) { return failure(tool, run.code, run.err); }

// Runs a tool at path(tool) and waits for it: the one way the readers run a system tool.
Run run(std::string_view tool, const std::vector<std::string>& args, const proc::Options& options = {});

// Test hooks: run `replacement` wherever `fixed` would run, until cleared.
void set_override(std::string_view fixed, std::string replacement);
void clear_override(std::string_view fixed);
void clear_overrides();

}  // namespace tovel::tools
