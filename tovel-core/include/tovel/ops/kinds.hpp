#pragma once
// What each road recognises as its own kind: the clean caches, logs, temporary files, package
// caches and firmware downloads, Purge a project's build folders. Each is a table with what its
// row holds; a road ticks a row by itself only where a table recognises it, judged where the row
// really lies.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/ops/place.hpp"

namespace tovel::ops {

// Places that hold caches, logs, temporary files, downloaded packages, firmware downloads or saved
// window state, whatever their names say. Below the home ("Library/Caches"): the place and what
// lies in it (a folder every app shares is refused before, as such); a name ending in "-*" stands
// for that name with anything after its "-" ("Dropbox-*": "Dropbox-Acme"). The system's (a full
// path): only what lies in one, never the folder itself (SYSTEM_PLACES). A place marked `tools`
// holds what its tool downloaded or built (ToolsOwn). One marked `logs` holds logs. One marked
// `in_own_place` lies in one of the user's own places (OWN_PLACES) that does not hold it: it alone
// is the clean's there, nothing beside it.
//
// What lies in a place of a tool's own is the tool's: a folder's name there decides nothing (a
// package may be called "history", "cookies" or "models") and an application is its download or
// product. `Clones`: the tool clones repositories there too, and their history is the tool's.
enum class ToolsOwn { No, Yes, Clones };
struct CachePlace {
    std::string_view where;
    std::string_view what;
    ToolsOwn tools = ToolsOwn::No;
    bool logs = false;
    bool in_own_place = false;
};
inline constexpr CachePlace CACHE_PLACES[] = {
    {"/tmp", "the system's temporary files"},
    {"/var/tmp", "the system's temporary files"},
    {"/var/folders", "the system's temporary files and caches"},
    {"/var/cache", "the system's caches"},
    {.where = "/var/log", .what = "the system's logs", .logs = true},
    {"/Library/Caches", "the system's caches"},
    {.where = "/Library/Logs", .what = "the system's logs", .logs = true},
    {"Library/Caches", "your apps' caches"},
    {.where = "Library/Logs", .what = "your apps' logs", .logs = true},
    {"Library/Saved Application State", "saved window state"},
    {".cache", "your tools' caches"},
    {"Library/Developer/Xcode/DerivedData", "Xcode's build products", ToolsOwn::Clones},
    {"Library/Developer/Xcode/iOS DeviceSupport", "symbols Xcode copied from devices"},
    {"Library/Developer/Xcode/watchOS DeviceSupport", "symbols Xcode copied from devices"},
    {"Library/Developer/Xcode/tvOS DeviceSupport", "symbols Xcode copied from devices"},
    {"Library/Developer/Xcode/visionOS DeviceSupport", "symbols Xcode copied from devices"},
    {"Library/Developer/Xcode/UserData/Previews", "Xcode's preview builds", ToolsOwn::Yes},
    {"Library/Developer/Xcode/Archives", "builds archived by Xcode"},
    {"Library/Developer/CoreSimulator/Caches", "the simulators' caches"},
    // Developer tools' package caches: what they downloaded and can download again.
    {"Library/pnpm/store", "downloaded packages", ToolsOwn::Clones},
    {".pnpm-store", "downloaded packages", ToolsOwn::Clones},
    {".npm/_cacache", "downloaded packages", ToolsOwn::Clones},
    {".npm/_npx", "downloaded packages", ToolsOwn::Clones},
    {.where = ".npm/_logs", .what = "logs", .logs = true},
    {".bun/install/cache", "downloaded packages", ToolsOwn::Clones},
    {".yarn/berry/cache", "downloaded packages", ToolsOwn::Clones},
    {".cargo/registry/cache", "downloaded crate archives", ToolsOwn::Clones},
    {".cargo/registry/src", "unpacked crate sources", ToolsOwn::Clones},
    {".cargo/registry/index", "the crate index", ToolsOwn::Clones},
    {".cargo/git/db", "downloaded crate repositories", ToolsOwn::Clones},
    {".cargo/git/checkouts", "checked-out crate sources", ToolsOwn::Clones},
    {".rustup/downloads", "downloaded Rust toolchains", ToolsOwn::Clones},
    {".rustup/tmp", "temporary files"},
    {"go/pkg/mod", "downloaded Go modules", ToolsOwn::Clones},
    {".nuget/packages", "downloaded NuGet packages", ToolsOwn::Clones},
    {".gradle/caches", "downloaded dependencies and build caches", ToolsOwn::Clones},
    {".gradle/wrapper/dists", "downloaded Gradle versions", ToolsOwn::Clones},
    {".m2/repository", "downloaded Java libraries", ToolsOwn::Clones},
    {".ivy2/cache", "downloaded Java libraries", ToolsOwn::Clones},
    {".conda/pkgs", "downloaded conda packages", ToolsOwn::Clones},
    {"miniconda3/pkgs", "downloaded conda packages", ToolsOwn::Clones},
    {"anaconda3/pkgs", "downloaded conda packages", ToolsOwn::Clones},
    {"miniforge3/pkgs", "downloaded conda packages", ToolsOwn::Clones},
    {".pub-cache/hosted", "downloaded Dart packages", ToolsOwn::Clones},
    {".android/cache", "the Android tools' caches", ToolsOwn::Clones},
    {"Library/Caches/Homebrew", "downloaded packages", ToolsOwn::Clones},
    {".cache/pre-commit", "downloaded hook repositories", ToolsOwn::Clones},
    {"Library/Caches/org.swift.swiftpm", "downloaded Swift packages", ToolsOwn::Clones},
    {"Library/Caches/org.carthage.CarthageKit", "downloaded frameworks", ToolsOwn::Clones},
    {"Library/Caches/CocoaPods", "downloaded pods", ToolsOwn::Clones},
    {"Library/Caches/com.apple.dt.Xcode", "Xcode's downloads", ToolsOwn::Yes},
    {"Library/Caches/Yarn", "downloaded packages", ToolsOwn::Clones},
    {".cache/yarn", "downloaded packages", ToolsOwn::Clones},
    {"Library/Caches/pip", "downloaded Python packages", ToolsOwn::Yes},
    {".cache/pip", "downloaded Python packages", ToolsOwn::Yes},
    {".cache/uv", "downloaded Python packages", ToolsOwn::Clones},
    {"Library/Caches/pypoetry", "downloaded Python packages", ToolsOwn::Clones},
    {".cache/pypoetry", "downloaded Python packages", ToolsOwn::Clones},
    {"Library/Caches/go-build", "Go's build cache", ToolsOwn::Yes},
    {".cache/go-build", "Go's build cache", ToolsOwn::Yes},
    {"Library/Caches/deno", "downloaded modules", ToolsOwn::Yes},
    {".cache/deno", "downloaded modules", ToolsOwn::Yes},
    {"Library/Caches/node-gyp", "downloaded Node.js headers", ToolsOwn::Yes},
    {".cache/node-gyp", "downloaded Node.js headers", ToolsOwn::Yes},
    {"Library/Caches/electron", "downloaded Electron builds", ToolsOwn::Yes},
    {".cache/electron", "downloaded Electron builds", ToolsOwn::Yes},
    {"Library/Caches/Coursier", "downloaded Java libraries", ToolsOwn::Yes},
    {".cache/coursier", "downloaded Java libraries", ToolsOwn::Yes},
    {"Library/Caches/composer", "downloaded PHP packages", ToolsOwn::Clones},
    {".cache/composer", "downloaded PHP packages", ToolsOwn::Clones},
    // Browsers test runners downloaded for themselves.
    {"Library/Caches/ms-playwright", "browsers a test runner downloaded", ToolsOwn::Yes},
    {".cache/ms-playwright", "browsers a test runner downloaded", ToolsOwn::Yes},
    {"Library/Caches/Cypress", "browsers a test runner downloaded", ToolsOwn::Yes},
    {".cache/Cypress", "browsers a test runner downloaded", ToolsOwn::Yes},
    {".cache/puppeteer", "browsers a test runner downloaded", ToolsOwn::Yes},
    {".cache/selenium", "browsers a test runner downloaded", ToolsOwn::Yes},
    // Firmware the Finder and iTunes downloaded for devices.
    {"Library/iTunes/iPhone Software Updates", "downloaded device firmware"},
    {"Library/iTunes/iPad Software Updates", "downloaded device firmware"},
    {"Library/iTunes/iPod Software Updates", "downloaded device firmware"},
    {"Library/iTunes/Apple TV Software Updates", "downloaded device firmware"},
    // Dropbox's own cache beside the files it syncs: in the home, or in the folder it keeps in
    // CloudStorage ("Dropbox", or "Dropbox-<account>" beside another account's).
    {"Dropbox/.dropbox.cache", "Dropbox's cache"},
    {.where = "Library/CloudStorage/Dropbox/.dropbox.cache", .what = "Dropbox's cache", .in_own_place = true},
    {.where = "Library/CloudStorage/Dropbox-*/.dropbox.cache", .what = "Dropbox's cache", .in_own_place = true},
    // AI tools' leftovers the app names.
    {".claude/shell-snapshots", "an AI tool's shell snapshots"},
    {".codex/shell_snapshots", "an AI tool's shell snapshots"},
    {".claude/todos", "an AI tool's stale todo lists"},
    {".claude/statsig", "an AI tool's telemetry cache"},
    {".local/share/claude/versions", "an AI tool's old versions"},
    {".claude/local/versions", "an AI tool's old versions"},
};

// The whole names of the folders apps keep caches, logs, crash reports and temporary files in,
// compared whole as the volume compares names (letter case aside). Only a folder so named inside
// an app's own folder counts, with what lies in it; a name that merely holds one of these
// ("Work Log", "cache-of-my-thesis.docx", "LogMeIn") is none.
struct CacheName {
    std::string_view name;
    std::string_view what;
    bool logs = false;  // a log folder's name
};
inline constexpr CacheName CACHE_NAMES[] = {
    {"Cache", "a cache"},
    {"Caches", "caches"},
    {"Code Cache", "a code cache"},
    {"GPUCache", "a graphics cache"},
    {"ShaderCache", "a graphics cache"},
    {"GrShaderCache", "a graphics cache"},
    {"GraphiteDawnCache", "a graphics cache"},
    {"DawnCache", "a graphics cache"},
    {"DawnGraphiteCache", "a graphics cache"},
    {"DawnWebGPUCache", "a graphics cache"},
    {"shader-cache", "a graphics cache"},
    {"CachedData", "cached data"},
    {"CachedExtensionVSIXs", "cached data"},
    {"CachedProfilesData", "cached data"},
    {"CacheStorage", "a cache"},
    {"ScriptCache", "a script cache"},
    {"htmlcache", "a web cache"},
    {"appcache", "an app cache"},
    {"depotcache", "a download cache"},
    {"cache2", "a web cache"},
    {"startupCache", "a start-up cache"},
    {"component_crx_cache", "downloaded components"},
    {"extensions_crx_cache", "downloaded extensions"},
    {".dropbox.cache", "Dropbox's cache"},
    {"Media Cache", "a media cache"},
    {"Media Cache Files", "a media cache"},
    {"Crash Reports", "crash reports"},
    {"Crashpad", "crash reports"},
    {"DiagnosticReports", "diagnostic reports"},
    {"Logs", "logs", true},
    {"log", "logs", true},
    {"tmp", "temporary files"},
    {"temp", "temporary files"},
};

// The system's own folders. Each is no listing's, nor a folder holding one; what lies in one is
// the system's too where `inside` is set, else it may be a cache place's (CACHE_PLACES). "*"
// stands for any one name.
struct SystemPlace {
    std::string_view where;
    bool inside = false;
};
inline constexpr SystemPlace SYSTEM_PLACES[] = {
    {"/"}, {"/private"}, {"/tmp"}, {"/var"}, {"/var/tmp"}, {"/var/cache"}, {"/var/log"},
    // The per-user roots of the system's temporary files and caches, and their own folders.
    {"/var/folders"}, {"/var/folders/*"}, {"/var/folders/*/*"}, {"/var/folders/*/*/*"},
    {"/Library"}, {"/Library/Caches"}, {"/Library/Logs"}, {"/Applications"}, {"/Users"}, {"/home"},
    {"/Volumes"}, {"/opt"},
    {"/System", true}, {"/bin", true}, {"/sbin", true}, {"/usr", true}, {"/etc", true}, {"/dev", true},
    {"/var/db", true}, {"/Library/Apple", true},
};

// Why `at` is, holds or lies in one of SYSTEM_PLACES, in every spelling volume_key meets: "it is
// /var/log, one of the system's own folders". None for anything else.
std::optional<std::string> system_place(const Spelled& at);

// The application bundle `at` is or lies in (a "….app" folder with its Contents), at or below its
// `from`-th component. Reads the file system.
std::optional<std::filesystem::path> bundle_at(const Spelled& at, std::size_t from = 1);

// A repository's own folder that `at` is or lies in, at or after its `from`-th component, told by
// what git keeps there (a HEAD file, an objects and a refs folder), whatever its name: a bare
// repository's history is a ".git" folder's by another name. Reads the file system.
std::optional<std::filesystem::path> repository_at(const Spelled& at, std::size_t from);

// Whether `folder` is a repository's own folder by what git keeps there (a HEAD file, an objects
// and a refs folder, none a link), whatever it is called. Reads the file system.
bool is_repository(const std::filesystem::path& folder);

// Where what a tool downloaded or built begins on `at`'s way (where a row really lies): the first
// component of its key inside a place of the home's marked `tools`, or inside a recognised build
// folder on the way (the outermost, after what the way shares with the home's, below no
// repository checked out there). `clones`: a repository there is the tool's clone. None where `at`
// lies in neither. Reads the file system.
struct ToolsZone {
    std::size_t from = 0;
    bool clones = false;
};
std::optional<ToolsZone> tools_zone(const Spelled& at, const std::vector<std::vector<std::string>>& homes);
// Whether the `i`-th component of `at` lies inside what a tool downloaded or built (tools_zone).
inline bool in_tools_zone(const std::optional<ToolsZone>& zone, std::size_t i) { return zone && i >= zone->from; }
// Whether `at` (where a row really lies) is or lies in a place of the home's marked `in_own_place`.
bool in_cache_place_in_own(const Spelled& at, const std::vector<std::vector<std::string>>& homes);
// Whether a folded name is one that a place of CACHE_PLACES names, folded as well (`pattern`): the
// same name, or for one ending in "-*" that name with more after its "-".
bool place_name_matches(std::string_view pattern, std::string_view name);

// What a folder whose whole name is one of CACHE_NAMES holds; none for any other name.
std::optional<std::string_view> cache_name(std::string_view name);
// The same for such a folder at or after `at`'s `from`-th component: one on the way, or `at`
// itself when it is a folder (never a file by its name). Reads the file system.
std::optional<std::string_view> cache_folder_on_way(const Spelled& at, std::size_t from);

// Whether `at` (where a row really lies) is a cache, log, temporary, package or firmware place,
// and what it holds: one of CACHE_PLACES or in one; or, inside an app's own folder (below a
// folder of ~/Library or of /Library, or in a hidden folder of the home, `homes` giving the
// home's keys), a folder whose whole name is one of CACHE_NAMES, or what lies in it. Never by a
// name anywhere else (another disk, a visible folder of the home), a file by its own name, a
// name inside a longer one, nor inside an application bundle. Reads the file system.
std::optional<std::string_view> cache_kind(const Spelled& at, const std::vector<std::vector<std::string>>& homes);
// Whether what cache_kind recognises `at` by holds logs: a place marked `logs` or what lies in
// one, or, inside an app's own folder, a folder on the way (`at` itself when it is a folder) whose
// whole name is a log folder's. Reads the file system.
bool holds_logs(const Spelled& at, const std::vector<std::vector<std::string>>& homes);

// A folder a project's build makes, told from a user's folder of the same name. A name only a
// tool uses counts with a file of its project beside it (a name, or "*.ext" for any name ending
// so); a name people use for their own folders too ("build", "dist", "target", "bin", "env", …)
// counts only by what its tool always writes inside it, never by what lies beside it ("venv" with
// its pyvenv.cfg, below). A folder holding a repository (".git") is none, whatever marks it: a
// checkout kept where a build writes (a site's published output). "*" as the
// name: a folder of any name holding such a file of its tool's, unless it is a project's own
// folder (PROJECT_FILES): a tool run in the project itself made it there.
struct BuildFolder {
    std::string_view name;
    std::array<std::string_view, 6> beside;
    std::array<std::string_view, 3> inside;
    std::string_view what;
};
inline constexpr BuildFolder BUILD_FOLDERS[] = {
    {"node_modules", {"package.json"}, {".package-lock.json", ".modules.yaml", ".yarn-integrity"},
     "a Node.js project's packages"},
    {"target", {}, {"CACHEDIR.TAG", ".rustc_info.json"}, "a Rust project's build output"},
    {"target", {}, {"maven-status", "maven-archiver"}, "a Maven project's build output"},
    {"target", {}, {"streams", "config-classes"}, "an sbt project's build output"},
    {"build", {}, {"XCBuildData"}, "an Xcode project's build output"},
    {"obj", {}, {"project.assets.json"}, "a .NET project's intermediate build files"},
    {"*", {}, {"pyvenv.cfg"}, "a Python virtual environment"},
    {"*", {}, {"CMakeCache.txt"}, "a CMake build folder"},
    {"*", {}, {"meson-private"}, "a Meson build folder"},
    {".venv", {"pyproject.toml", "requirements.txt", "setup.py", "setup.cfg", "Pipfile", "poetry.lock"}, {},
     "a Python project's environment"},
    {".next", {"package.json"}, {}, "a web project's build output"},
    {".nuxt", {"package.json"}, {}, "a web project's build output"},
    {".svelte-kit", {"package.json"}, {}, "a web project's build output"},
    {".parcel-cache", {"package.json"}, {}, "a web project's build cache"},
    {".turbo", {"package.json"}, {}, "a web project's build cache"},
    {".angular", {"angular.json"}, {}, "a web project's build cache"},
    {"bower_components", {"bower.json"}, {}, "a web project's packages"},
    {"elm-stuff", {"elm.json"}, {}, "an Elm project's packages"},
    {"__pycache__", {"*.py"}, {}, "a Python project's compiled files"},
    {".pytest_cache", {}, {"CACHEDIR.TAG"}, "a Python project's test cache"},
    {".mypy_cache", {}, {"CACHEDIR.TAG"}, "a Python project's type-check cache"},
    {".ruff_cache", {}, {"CACHEDIR.TAG"}, "a Python project's lint cache"},
    {".tox", {"tox.ini", "pyproject.toml", "setup.py"}, {}, "a Python project's test environments"},
    {".gradle", {"build.gradle", "build.gradle.kts", "settings.gradle", "settings.gradle.kts"}, {},
     "a Gradle project's build cache"},
    {".cxx", {"build.gradle", "build.gradle.kts"}, {}, "an Android project's native build"},
    {".build", {"Package.swift"}, {}, "a Swift package's build output"},
    {"Pods", {"Podfile"}, {"Manifest.lock"}, "an Xcode project's pods"},
    {"DerivedData", {"*.xcodeproj", "*.xcworkspace"}, {}, "an Xcode project's build products"},
    {".dart_tool", {"pubspec.yaml"}, {}, "a Dart project's tool files"},
    {"_build", {"mix.exs", "dune-project", "rebar.config"}, {}, "a project's build output"},
    {".stack-work", {"stack.yaml"}, {}, "a Haskell project's build output"},
    {"dist-newstyle", {"cabal.project", "*.cabal"}, {}, "a Haskell project's build output"},
    {"zig-out", {"build.zig"}, {}, "a Zig project's build output"},
    {"zig-cache", {"build.zig"}, {}, "a Zig project's build cache"},
    {".zig-cache", {"build.zig"}, {}, "a Zig project's build cache"},
};

// What a project's own folder holds and a build folder never does.
inline constexpr std::string_view PROJECT_FILES[] = {
    ".git", "CMakeLists.txt", "meson.build", "pyproject.toml", "setup.py", "Cargo.toml", "package.json",
    "go.mod", "pom.xml", "build.sbt", "build.gradle", "build.gradle.kts", "*.py",
};

// Whether `path` (where it really lies) is a project's build folder, and what it holds: a folder,
// itself no link, that one of BUILD_FOLDERS recognises. Reads the file system.
std::optional<std::string_view> build_folder(const std::filesystem::path& path);
// The same for the nearest build folder `at` is or lies in, after its `from`-th component. None
// where a folder on the way, `at` itself included, holds a repository: a checkout kept in a build
// folder (a package cloned into node_modules to patch it) is the user's. Reads the file system.
std::optional<std::string_view> build_folder_on_way(const Spelled& at, std::size_t from);

}  // namespace tovel::ops
