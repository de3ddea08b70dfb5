#pragma once
// What each road recognises as its own kind: the clean caches, logs and temporary files, Purge a
// project's build folders. Each is a table with what its row holds; a road offers a row only where
// a table recognises it, judged where the row really lies.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/ops/place.hpp"

namespace tovel::ops {

// The words of a name, lower-cased: its parts between separators (anything but a letter or a
// digit) each whole, and each again split where letters meet digits and where the letter case
// changes ("GPUCache": gpucache, gpu, cache; "cache2": cache2, cache, 2). So a word is met as a
// word, never as letters inside another ("webcache" holds no word "cache").
std::vector<std::string> name_words(std::string_view name);

// A word that names a folder or file for caches, logs or temporary files, wherever it stands on
// the way to a row, and what such a place holds.
struct CacheWord {
    std::string_view word;  // lower-case; a compound ("cacheddata") is met spelled in one case too
    std::string_view what;
};
inline constexpr CacheWord CACHE_WORDS[] = {
    {"cache", "a cache"},
    {"caches", "caches"},
    {"cached", "cached data"},
    {"cacache", "a package cache"},
    {"cachedata", "cached data"},
    {"cacheddata", "cached data"},
    {"cachestorage", "a cache"},
    {"codecache", "a code cache"},
    {"gpucache", "a graphics cache"},
    {"shadercache", "a graphics cache"},
    {"grshadercache", "a graphics cache"},
    {"dawncache", "a graphics cache"},
    {"scriptcache", "a script cache"},
    {"modulecache", "a module cache"},
    {"deriveddata", "build products"},
    {"log", "logs"},
    {"logs", "logs"},
    {"diagnosticreports", "diagnostic reports"},
    {"crashpad", "crash reports"},
    {"crashreporter", "crash reports"},
    {"tmp", "temporary files"},
    {"temp", "temporary files"},
    {"temporary", "temporary files"},
    {"temporaryitems", "temporary files"},
};

// Places that hold caches, logs or temporary files whatever their names say: below the home
// ("Library/Caches": one of them, or in one), or the system's (a full path: only what lies in
// one, never the folder itself, nor one that holds the home).
struct CachePlace {
    std::string_view where;
    std::string_view what;
};
inline constexpr CachePlace CACHE_PLACES[] = {
    {"/tmp", "the system's temporary files"},
    {"/var/tmp", "the system's temporary files"},
    {"/var/folders", "the system's temporary files and caches"},
    {"/var/cache", "the system's caches"},
    {"/var/log", "the system's logs"},
    {"/Library/Caches", "the system's caches"},
    {"/Library/Logs", "the system's logs"},
    {"Library/Caches", "your apps' caches"},
    {"Library/Logs", "your apps' logs"},
    {".cache", "your tools' caches"},
    {"Library/Developer/Xcode/DerivedData", "Xcode's build products"},
    {"Library/Developer/Xcode/iOS DeviceSupport", "symbols Xcode copied from devices"},
    {"Library/Developer/Xcode/watchOS DeviceSupport", "symbols Xcode copied from devices"},
    {"Library/Developer/Xcode/tvOS DeviceSupport", "symbols Xcode copied from devices"},
    {"Library/Developer/Xcode/visionOS DeviceSupport", "symbols Xcode copied from devices"},
    {"Library/Developer/Xcode/UserData/Previews", "Xcode's preview builds"},
    {"Library/Developer/Xcode/Archives", "builds archived by Xcode"},
    {"Library/Developer/CoreSimulator/Caches", "the simulators' caches"},
    {"Library/pnpm/store", "downloaded packages"},
    {".pnpm-store", "downloaded packages"},
    {".npm/_cacache", "downloaded packages"},
    {".npm/_npx", "downloaded packages"},
    {".npm/_logs", "logs"},
    {".bun/install/cache", "downloaded packages"},
    {".cargo/registry/cache", "downloaded crate archives"},
    {".gradle/caches", "downloaded dependencies and build caches"},
    {".m2/repository", "downloaded Java libraries"},
    {".claude/shell-snapshots", "an AI tool's shell snapshots"},
    {".codex/shell_snapshots", "an AI tool's shell snapshots"},
    {".claude/todos", "an AI tool's stale todo lists"},
    {".claude/statsig", "an AI tool's telemetry cache"},
    {".local/share/claude/versions", "an AI tool's old versions"},
    {".claude/local/versions", "an AI tool's old versions"},
};

// Whether `at` is a cache, log or temporary place, and what it holds: in the home (`homes`: the
// home's keys, as spelled and where it really is) only where apps keep their data (below
// ~/Library or in a hidden folder of the home) and never inside an application bundle (a
// "….app" folder with its Contents); on the
// way to it, below the home or below what it shares with the home's own way, a folder or file
// named for caches or logs (CACHE_WORDS), or one of CACHE_PLACES. None for any other place.
std::optional<std::string_view> cache_kind(const Spelled& at, const std::vector<std::vector<std::string>>& homes);

// A folder a project's build makes, told from a user's folder of the same name. A name only a
// tool uses counts with a file of its project beside it (a name, or "*.ext" for any name ending
// so); a name people use for their own folders too ("build", "dist", "target", "bin", "env", …)
// counts only by what its tool always writes inside it, never by what lies beside it. "*" as the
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
    {"venv", {"pyproject.toml", "requirements.txt", "setup.py", "setup.cfg", "Pipfile", "poetry.lock"}, {},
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

}  // namespace tovel::ops
