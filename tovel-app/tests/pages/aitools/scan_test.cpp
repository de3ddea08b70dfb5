/*
 * Tests scan_ai and its helpers over a fake home folder: which places under HOME become rows, with
 * what tool, label, size and preselection, and when the installed plugins index is refused.
 * FakeHome writes a du script that answers from a tab-separated table, so each path's size is set
 * without real disk use; folder adds a directory and its reply together. Each table case gets a
 * fresh FakeHome with HOME pointed at it, runs its setup, and compares the resulting rows,
 * flattened to strings, with the expected ones. Links, ages and hard links are arranged to check
 * which versions, browsers and plugin copies count as old, and that nothing is reached through a
 * link.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "kit/actions.hpp"
#include "pages/aitools/scan.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::aitools;
namespace fs = std::filesystem;

namespace {

// A home folder with a fake du that answers from a table of (path, reply) lines.
struct FakeHome {
    test::TempDir dir;
    test::ToolsReset reset;
    // The reply table: one line per path, then a tab, then du's reply in KiB.
    fs::path sizes = dir / "du-sizes";

    FakeHome() {
        test::write_file(sizes, "");
        // The script looks up its second argument in the table and prints the reply with escapes
        // expanded, or 0 when the path has no line. It exits 1 when the reply holds the word
        // error.
        tools::set_override(tools::du, test::write_script(dir / "bin/du",
            "reply=$(awk -F '\\t' -v p=\"$2\" '$1 == p { print $2 }' '" + sizes.string() + "')\n"
            "printf '%b\\n' \"${reply:-0}\"\n"
            "case \"$reply\" in *error*) exit 1;; esac\n").string());
    }
    // Home is a subfolder of the temporary dir, so the table and bin/du lie outside it.
    fs::path home() const { return dir / "home"; }
    // A folder du reports with this reply ("64" is 64 KiB; a written \t or \n is a tab or line feed).
    fs::path folder(const std::string& rel, const std::string& reply) const {
        const fs::path p = home() / rel;
        fs::create_directories(p);
        // Appends one table line per call, with the path spelled out in full; it matches only when
        // du is asked about exactly that spelling, which is why the linked-home test adds its own
        // line.
        std::ofstream(sizes, std::ios::app) << p.string() << '\t' << reply << '\n';
        return p;
    }
    // Makes a symbolic link at rel below home pointing to target, creating the parent folders;
    // target need not exist.
    void link(const std::string& rel, const fs::path& target) const {
        fs::create_directories((home() / rel).parent_path());
        fs::create_symlink(target, home() / rel);
    }
};

// An entry's modification time, in seconds.
void age(const fs::path& p, time_t seconds) {
    // AT_SYMLINK_NOFOLLOW sets the times on a link itself rather than on what it points to, so a
    // dangling link can be aged too.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// "tool|label|path below home|bytes|preselected"
std::vector<std::string> rows(const std::vector<AiItem>& items, const fs::path& home) {
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(std::string(i.tool) + "|" + i.label + "|" + i.path.lexically_relative(home).string() + "|" +
                      std::to_string(i.bytes) + "|" + (i.preselected ? "1" : "0"));
    return out;
}

std::string plugin_index(const fs::path& home) {
    std::string text = test::read_file(fs::path(TIDYVANE_TESTS_DIR) / "pages/aitools/fixtures/installed_plugins.json");
    // Every "$HOME" in the fixture (5 characters long) becomes the fake home's path.
    for (std::size_t at; (at = text.find("$HOME")) != std::string::npos;) text.replace(at, 5, home.string());
    return text;
}

}  // namespace

// A table of cases, each with its own home, setup and expected rows; a case with a plugin_note
// also expects that reason for the plugin index.
TEST(AiScan, PlacesAndTheirSizes) {
    struct Case {
        const char* name;
        std::function<void(const FakeHome&)> setup;
        std::vector<std::string> expected;
        // Why the plugin index was not read, as the scan says it; empty when it was.
        std::string plugin_note = {};
    };
    // Expected sizes are the du replies in KiB times 1024; for example, "64" gives 65536 and "100"
    // gives 102400.
    const Case cases[] = {
        {"64 KiB is listed, 63 KiB and missing places are not",
         [](const FakeHome& h) {
             // 64 KiB is listed and 63 is not, so 64 KiB is the smallest size kept.
             h.folder(".claude/todos", "64");
             h.folder(".claude/statsig", "63");
         },
         {"Claude|Stale todo lists|.claude/todos|65536|1"}},
        {"a dangling link is listed at 0 bytes with its row's preselection",
         [](const FakeHome& h) {
             // Both links point nowhere; worktrees is listed unticked and the Codex log ticked,
             // each at 0 bytes.
             h.link(".claude/worktrees", "/nonexistent/worktrees");
             h.link(".codex/log", "/nonexistent/log");
         },
         {"Claude|Agent worktrees|.claude/worktrees|0|0", "Codex|Logs|.codex/log|0|1"}},
        {"a du reply that cannot be read, or a size no disk holds, is listed unmeasured, never dropped",
         [](const FakeHome& h) {
             h.folder(".claude/shell-snapshots", "n/a");
             // Neither reply yields a size, yet each row still appears, with 0 bytes.
             h.folder(".gemini/tmp", "18000000000000000");
         },
         {"Claude|Shell snapshots|.claude/shell-snapshots|0|1", "Gemini|Temp files|.gemini/tmp|0|1"}},
        {"du's first word counts even with an error after it",
         [](const FakeHome& h) { h.folder(".gemini/tmp", "128\\t/x\\ndu: cannot read /x/y: error"); },
         {"Gemini|Temp files|.gemini/tmp|131072|1"}},
        {"the two newest Claude Code versions stay; files count too",
         [](const FakeHome& h) {
             // 1.0.3 is a file aged 3000 and the newest; with 1.0.2 at 2000 it is kept, which
             // leaves 1.0.1 at 1000 as the only old version.
             const auto old = h.folder(".local/share/claude/versions/1.0.1", "100");
             const auto mid = h.folder(".local/share/claude/versions/1.0.2", "100");
             const fs::path file = h.home() / ".local/share/claude/versions/1.0.3";
             test::write_file(file, "x");
             std::ofstream(h.sizes, std::ios::app) << file.string() << "\t100\n";
             age(old, 1000);
             age(mid, 2000);
             age(file, 3000);
             // Only two versions exist under .claude/local, so both are kept whatever their age.
             h.folder(".claude/local/versions/2.0.0", "100");
             h.folder(".claude/local/versions/2.0.1", "100");
         },
         {"Claude|Old Claude Code version 1.0.1|.local/share/claude/versions/1.0.1|102400|1"}},
        {"the version the launcher reaches through its links is never offered, however old",
         [](const FakeHome& h) {
             const fs::path versions = h.home() / ".local/share/claude/versions";
             for (const char* v : {"1.0.1", "1.0.2", "1.0.3", "1.0.4"}) h.folder(".local/share/claude/versions/" + std::string(v), "100");
             test::write_file(versions / "1.0.1/claude", "x");
             // .local/bin/claude leads to current, which leads to 1.0.1/claude; following both
             // links keeps 1.0.1 even though it is the oldest.
             h.link(".local/bin/current", versions / "1.0.1/claude");
             h.link(".local/bin/claude", h.home() / ".local/bin/current");
             time_t t = 1000;
             // t += 1000 runs before each use, giving 1.0.1 an age of 2000 and 1.0.4 an age of
             // 5000. 1.0.3 and 1.0.4 are the newest two and 1.0.1 is the launcher's, so only 1.0.2
             // is old.
             for (const char* v : {"1.0.1", "1.0.2", "1.0.3", "1.0.4"}) age(versions / v, t += 1000);
         },
         {"Claude|Old Claude Code version 1.0.2|.local/share/claude/versions/1.0.2|102400|1"}},
        {"a launcher hard-linked to a version's program keeps that version",
         [](const FakeHome& h) {
             const fs::path versions = h.home() / ".claude/local/versions";
             for (const char* v : {"2.0.1", "2.0.2", "2.0.3", "2.0.4"}) h.folder(".claude/local/versions/" + std::string(v), "100");
             test::write_file(versions / "2.0.1/claude", "x");
             fs::create_directories(h.home() / ".local/bin");
             // The launcher is the same file as 2.0.1/claude through a hard link rather than a
             // symlink, and it still keeps 2.0.1.
             fs::create_hard_link(versions / "2.0.1/claude", h.home() / ".local/bin/claude");
             time_t t = 1000;
             for (const char* v : {"2.0.1", "2.0.2", "2.0.3", "2.0.4"}) age(versions / v, t += 1000);
         },
         {"Claude|Old Claude Code version 2.0.2|.claude/local/versions/2.0.2|102400|1"}},
        {"Playwright keeps each browser's highest revision",
         [](const FakeHome& h) {
             // chromium-1097 is chromium's highest revision, so 1091 and +1090 are old, with +1090
             // read as 1090. chromium_headless_shell and ffmpeg have one revision each and webkit
             // has none, so none of those three is listed.
             for (const char* name : {"chromium-1091", "chromium-1097", "chromium_headless_shell-1091",
                                      "ffmpeg-1009", "webkit", "chromium-+1090"})
                 h.folder(std::string("Library/Caches/ms-playwright/") + name, "100");
         },
         {"MCP servers|Old Playwright browser chromium-+1090|Library/Caches/ms-playwright/chromium-+1090|102400|1",
          "MCP servers|Old Playwright browser chromium-1091|Library/Caches/ms-playwright/chromium-1091|102400|1"}},
        {"Puppeteer keeps each browser's newest version; links are not versions",
         [](const FakeHome& h) {
             h.folder(".cache/puppeteer/chrome/131.0", "100");
             // latest links to 131.0; a link is not a version, so chrome has one version and
             // nothing of it is old.
             h.link(".cache/puppeteer/chrome/latest", h.home() / ".cache/puppeteer/chrome/131.0");
             const auto old = h.folder(".cache/puppeteer/firefox/v1", "100");
             const auto fresh = h.folder(".cache/puppeteer/firefox/v2", "100");
             // Firefox has v1 aged 1000 and v2 aged 2000, plus a link that is not counted as a
             // version, so v1 is old.
             h.link(".cache/puppeteer/firefox/newest-link", fresh);
             age(old, 1000);
             age(fresh, 2000);
         },
         {"MCP servers|Old Puppeteer firefox v1|.cache/puppeteer/firefox/v1|102400|1"}},
        {"npx and uv caches",
         [](const FakeHome& h) {
             h.folder(".npm/_npx", "64");
             h.folder(".cache/uv", "64");
         },
         {"MCP servers|npx package cache (servers re-download on next start)|.npm/_npx|65536|1",
          "MCP servers|uv / uvx package cache|.cache/uv|65536|1"}},
        {"without a plugin index no plugin copy is listed",
         [](const FakeHome& h) { h.folder(".claude/plugins/cache/tools/review/1.0.0", "100"); },
         {},
         "it is not there"},
        {"a plugin index that is not JSON lists nothing",
         [](const FakeHome& h) {
             // The index exists but does not parse, so the cached copy is not listed and the note
             // says why.
             h.folder(".claude/plugins/cache/tools/review/1.0.0", "100");
             test::write_file(h.home() / ".claude/plugins/installed_plugins.json", "{ not json");
         },
         {},
         "it is not JSON"},
        {"an index that is no object lists nothing",
         [](const FakeHome& h) {
             h.folder(".claude/plugins/cache/tools/review/1.0.0", "100");
             // Valid JSON, but an array rather than an object.
             test::write_file(h.home() / ".claude/plugins/installed_plugins.json", "[]");
         },
         {},
         "it is no index of plugins"},
        {"an index with a key written twice in one object lists nothing",
         [](const FakeHome& h) {
             h.folder(".claude/plugins/cache/tools/review/1.0.0", "100");
             h.folder(".claude/plugins/cache/tools/lint/1.0.0", "100");
             const std::string cache = (h.home() / ".claude/plugins/cache/tools/").string();
             // review@tools names installPath twice in one object, and the whole index is refused
             // rather than one of the two being picked.
             test::write_file(h.home() / ".claude/plugins/installed_plugins.json",
                              R"({"plugins": {"review@tools": [{"installPath": ")" + cache + R"(review/1.0.0", "installPath": ")" +
                                  cache + R"(lint/1.0.0"}]}})");
         },
         {},
         "a key is written twice in one place"},
        {"an install path that is not a full path lists nothing",
         [](const FakeHome& h) {
             h.folder(".claude/plugins/cache/tools/review/1.0.0", "100");
             h.folder(".claude/plugins/cache/tools/lint/1.0.0", "100");
             // A path starting with ~ is not absolute.
             test::write_file(h.home() / ".claude/plugins/installed_plugins.json",
                              R"({"plugins": {"review@tools": [{"installPath": "~/.claude/plugins/cache/tools/review/1.0.0"}]}})");
         },
         {},
         "an installPath is not a full path"},
        {"an install path holding a control character lists nothing",
         [](const FakeHome& h) {
             h.folder(".claude/plugins/cache/tools/review/1.0.0", "100");
             // "\r" in the raw string stays a backslash-r pair in the file, which JSON reads as a
             // carriage return.
             test::write_file(h.home() / ".claude/plugins/installed_plugins.json",
                              R"({"plugins": {"a": [{"installPath": "/x\r/y"}]}})");
         },
         {},
         "an installPath holds a control character"},
        {"an index without install paths lists every cached version",
         [](const FakeHome& h) {
             h.folder(".claude/plugins/cache/tools/review/1.0.0", "100");
             h.folder(".claude/plugins/cache/tools/lint/0.3.0", "100");
             // An empty plugins object means nothing is installed, so both cached copies are
             // offered as uninstalled, with no note.
             test::write_file(h.home() / ".claude/plugins/installed_plugins.json", R"({"version": 2, "plugins": {}})");
         },
         {"Skills & plugins|Uninstalled plugin review 1.0.0|.claude/plugins/cache/tools/review/1.0.0|102400|1",
          "Skills & plugins|Uninstalled plugin lint 0.3.0|.claude/plugins/cache/tools/lint/0.3.0|102400|1"}},
        {"an install path that is a number or an object leaves every plugin's state unknown: none is listed",
         [](const FakeHome& h) {
             h.folder(".claude/plugins/cache/tools/review/1.2.0", "100");
             h.folder(".claude/plugins/cache/tools/format/2.0.0", "100");
             // The fixture's install paths already carry the fake home through plugin_index's
             // replacement.
             test::write_file(h.home() / ".claude/plugins/installed_plugins.json", plugin_index(h.home()));
         },
         {},
         "an installPath is not a path"},
        {"an install path through a link, with \"..\" or a trailing separator names the copy it reaches",
         [](const FakeHome& h) {
             const std::string cache = ".claude/plugins/cache/tools/";
             for (const char* p : {"linked/1.0", "dotted/1.0", "slashed/1.0", "gone/1.0"}) h.folder(cache + p, "100");
             const fs::path via = h.dir.path() / "home-link";
             // home-link points at home, so an install path through it names the same copy as one
             // written through home.
             fs::create_symlink(h.home(), via);
             // linked, dotted and slashed are each named by an install path written a different
             // way; gone is named by none, so it is the only row.
             const nlohmann::ordered_json index = {{"plugins",
                 {{"a", {{{"installPath", (via / cache / "linked/1.0").string()}}}},
                  {"b", {{{"installPath", (h.home() / cache / "dotted/../dotted/1.0").string()}}}},
                  {"c", {{{"installPath", (h.home() / cache / "slashed/1.0/").string()}}}}}}};
             test::write_file(h.home() / ".claude/plugins/installed_plugins.json", index.dump());
         },
         {"Skills & plugins|Uninstalled plugin gone 1.0|.claude/plugins/cache/tools/gone/1.0|102400|1"}},
        {"skills: 100 MiB is large and unticked, smaller is not listed, links are another's",
         [](const FakeHome& h) {
             // 102400 KiB is 104857600 bytes, or 100 MiB, which is listed but unticked; 102399 KiB
             // falls below and is not listed.
             const auto big = h.folder(".claude/skills/big", "102400");
             h.folder(".agents/skills/small", "102399");
             // A link to another skill's folder is not listed, while a link to nowhere is listed
             // as broken at 0 bytes.
             h.link(".codex/skills/linked", big);
             h.link(".codex/skills/gone", "/nonexistent/skill");
         },
         {"Skills & plugins|Large skill big (review before removing)|.claude/skills/big|104857600|0",
          "Skills & plugins|Broken skill link gone|.codex/skills/gone|0|1"}},
    };
    for (const auto& c : cases) {
        FakeHome h;
        // HOME is set after FakeHome so it names the fresh home; ScopedEnv restores it at the end
        // of each case.
        test::ScopedEnv env("HOME", h.home().string());
        c.setup(h);
        // scan_ai reads HOME itself, so the ScopedEnv above decides which home is scanned.
        const Scanned scanned = scan_ai();
        EXPECT_EQ(rows(scanned.items, h.home()), c.expected) << c.name;
        std::vector<std::string> notes;
        // Only notes about the plugin index are compared; reasons for any other unread place are
        // ignored here.
        for (const auto& u : scanned.unread)
            if (u.path == h.home() / ".claude/plugins/installed_plugins.json") notes.push_back(u.reason);
        // The expected note is the case's reason followed by PLUGINS_UNKNOWN.
        EXPECT_EQ(notes, c.plugin_note.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{c.plugin_note + std::string(PLUGINS_UNKNOWN)})
            << c.name;
    }
}

// Links at a place or on the way to it, pointing outside the home folder or inside it: nothing
// beyond a link is listed, though du would answer for every path asked (a broken link at a place
// is still listed, as the link). A home folder reached through a link is looked into as usual.
TEST(AiScan, NothingBeyondALinkIsListed) {
    struct Case {
        const char* name;
        std::function<void(const FakeHome&, const fs::path& outside)> setup;
        std::vector<std::string> expected;
    };
    // A folder at `target` that du would measure under the linked name `rel` too.
    const auto real = [](const FakeHome& h, const fs::path& target, const std::string& rel) {
        // The target gets a file, and both the target and the linked name get a table line, so du
        // would answer 100 KiB for either; only the scan's own link checks keep the place out.
        fs::create_directories(target);
        test::write_file(target / "f", "x");
        std::ofstream(h.sizes, std::ios::app) << target.string() << "\t100\n" << (h.home() / rel).string() << "\t100\n";
    };
    const Case cases[] = {
        {"the place is a link out of home",
         [&](const FakeHome& h, const fs::path& out) {
             real(h, out / "todos", ".claude/todos");
             // The link is made after the target, so the place itself is the link.
             h.link(".claude/todos", out / "todos");
         },
         {}},
        {"the place is a link inside home",
         [&](const FakeHome& h, const fs::path&) {
             real(h, h.home() / "projects/log", ".codex/log");
             h.link(".codex/log", h.home() / "projects/log");
         },
         {}},
        {"a parent is a link out of home",
         [&](const FakeHome& h, const fs::path& out) {
             real(h, out / "Windsurf/Cache", "Library/Application Support/Windsurf/Cache");
             // Here the link is Windsurf, a parent of the Cache place, rather than the place
             // itself.
             h.link("Library/Application Support/Windsurf", out / "Windsurf");
         },
         {}},
        {"a parent is a link inside home",
         [&](const FakeHome& h, const fs::path&) {
             real(h, h.home() / "dotfiles/claude/statsig", ".claude/statsig");
             h.link(".claude", h.home() / "dotfiles/claude");
         },
         {}},
        {"a plugin cache linked to a projects folder",
         [&](const FakeHome& h, const fs::path&) {
             real(h, h.home() / "projects/work/app/src", ".claude/plugins/cache/work/app/src");
             real(h, h.home() / "projects/work/site/src", ".claude/plugins/cache/work/site/src");
             test::write_file(h.home() / ".claude/plugins/installed_plugins.json", R"({"plugins": {}})");
             // Under an empty index both copies would count as uninstalled, yet neither is listed
             // because the cache folder is a link.
             h.link(".claude/plugins/cache", h.home() / "projects");
         },
         {}},
        {"a plugins folder linked out of home",
         [&](const FakeHome& h, const fs::path& out) {
             real(h, out / "plugins/cache/m/p/1.0", ".claude/plugins/cache/m/p/1.0");
             test::write_file(out / "plugins/installed_plugins.json", R"({"plugins": {}})");
             h.link(".claude/plugins", out / "plugins");
         },
         {}},
        {"a skills folder linked out of home",
         [&](const FakeHome& h, const fs::path& out) {
             fs::create_directories(out / "skills/big");
             // Only the path below home is given a size, and big lies behind the linked skills
             // folder.
             std::ofstream(h.sizes, std::ios::app) << (h.home() / ".claude/skills/big").string() << "\t102400\n";
             h.link(".claude/skills", out / "skills");
         },
         {}},
        {"a linked caches folder holds Playwright and a fixed place",
         [&](const FakeHome& h, const fs::path& out) {
             real(h, out / "Caches/ms-playwright/chromium-1", "Library/Caches/ms-playwright/chromium-1");
             real(h, out / "Caches/ms-playwright/chromium-2", "Library/Caches/ms-playwright/chromium-2");
             real(h, out / "Caches/claude-cli-nodejs", "Library/Caches/claude-cli-nodejs");
             // Library/Caches being a link hides both the Playwright revisions and
             // claude-cli-nodejs.
             h.link("Library/Caches", out / "Caches");
         },
         {}},
        {"a linked versions folder",
         [&](const FakeHome& h, const fs::path& out) {
             for (const char* v : {"1.0", "2.0", "3.0"})
                 real(h, out / "versions" / v, std::string(".local/share/claude/versions/") + v);
             h.link(".local/share/claude/versions", out / "versions");
         },
         {}},
        {"a link among versions is not measured; a broken one goes as a link",
         [&](const FakeHome& h, const fs::path& out) {
             real(h, out / "big", ".local/share/claude/versions/0.1");
             // 0.1 links to a real folder and is among the oldest, yet only the broken 0.2 is
             // listed, as a link at 0 bytes.
             h.link(".local/share/claude/versions/0.1", out / "big");
             h.link(".local/share/claude/versions/0.2", "/nonexistent/0.2");
             // 1.0 and 2.0 are the newest two and are kept.
             for (const char* v : {"1.0", "2.0"}) h.folder(std::string(".local/share/claude/versions/") + v, "1");
             age(h.home() / ".local/share/claude/versions/0.1", 1000);
             age(h.home() / ".local/share/claude/versions/0.2", 1000);
         },
         {"Claude|Old Claude Code version 0.2|.local/share/claude/versions/0.2|0|1"}},
    };
    for (const auto& c : cases) {
        FakeHome h;
        test::ScopedEnv env("HOME", h.home().string());
        // outside lies beside home in the temporary dir, so links to it lead out of the home
        // folder.
        const fs::path outside = h.dir / "outside";
        // Home is created even for a case whose setup writes nothing into it.
        fs::create_directories(h.home());
        c.setup(h, outside);
        EXPECT_EQ(rows(scan_ai().items, h.home()), c.expected) << c.name;
    }

    // The home folder itself reached through a link.
    FakeHome h;
    h.folder(".claude/todos", "64");
    fs::create_symlink(h.home(), h.dir / "home-link");
    // HOME now names the link, so the scan asks du about paths that begin with home-link.
    test::ScopedEnv env("HOME", (h.dir / "home-link").string());
    std::ofstream(h.sizes, std::ios::app) << (h.dir / "home-link/.claude/todos").string() << "\t64\n";
    // Rows are made relative to the link path, matching HOME.
    EXPECT_EQ(rows(scan_ai().items, h.dir / "home-link"), std::vector<std::string>{"Claude|Stale todo lists|.claude/todos|65536|1"});
}

TEST(AiScan, RealDuMeasuresWrittenBytes) {
    test::TempDir home;
    test::ScopedEnv env("HOME", home.path().string());
    // Real du reports disk usage, so the check allows more than the 200 KiB written.
    test::write_file(home / ".ollama/logs/server.log", std::string(200 * 1024, 'x'));
    const auto items = scan_ai().items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, "Logs");
    EXPECT_GE(items[0].bytes, 200u * 1024);
}

TEST(AiScan, WithoutHomeEverythingIsLookedForUnderRoot) {
    // HOME is missing in one pass and empty in the other.
    for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>("")}) {
        test::ScopedEnv env("HOME", value);
        const auto found = candidates(views::kit::home_or_root());
        ASSERT_GE(found.size(), 3u);
        // With no home, candidate places start at /, with /Library/Caches/claude-cli-nodejs first.
        EXPECT_EQ(found[0].path, "/Library/Caches/claude-cli-nodejs");
        EXPECT_EQ(found[2].path, "/.claude/todos");
    }
}

TEST(AiScan, SupersededRevisions) {
    // Within each name, every revision below the highest is superseded, compared as numbers: a-10
    // supersedes a-2 and a-3, though as text "a-10" would sort first, and e-6 supersedes e-+5. b-1
    // stands alone, and none of c, c-, d-x or a revision too long to read as a number is returned.
    EXPECT_EQ(superseded_revisions({"a-3", "a-10", "a-2", "b-1", "c", "c-", "d-x", "e-+5", "e-6", "f-99999999999999999999"}),
              (std::vector<std::string>{"a-2", "a-3", "e-+5"}));
}

// Every AI tool's local models and conversations, kept beside the caches the page lists: no row
// names one, lies in one or holds one, though each is large and the caches beside are listed.
TEST(AiScan, ModelsAndConversationsAreNeverARow) {
    FakeHome h;
    const char* kept[] = {".ollama/models", ".cache/lm-studio/models", ".cache/lm-studio/conversations",
                          ".lmstudio/models", ".claude/projects", ".codex/sessions",
                          "Library/Application Support/Claude/conversations", "Library/Application Support/Jan/models",
                          "Library/Application Support/Cursor/User/workspaceStorage", ".gemini/history",
                          "Library/Caches/huggingface/hub/models--x"};
    // Each kept place is reported at 9000000 KiB, far above the size at which caches are listed.
    for (const char* rel : kept) h.folder(rel, "9000000");
    for (const char* rel : {".ollama/logs", ".claude/todos", ".codex/log", ".gemini/tmp", "Library/Application Support/Claude/Cache",
                            "Library/Application Support/Cursor/Cache"})
        h.folder(rel, "64");
    // keep is applied to the candidates directly; six rows are expected, one for each cache folder
    // written above.
    const auto items = keep(candidates(h.home()));
    EXPECT_EQ(items.size(), 6u);
    for (const auto& i : items)
        for (const char* rel : kept) {
            // A "/" is appended to both paths so the prefix test matches whole path parts; for
            // example, .ollama/log/ is not a prefix of .ollama/logs/.
            const std::string place = (h.home() / rel).native() + "/", row = i.path.native() + "/";
            EXPECT_FALSE(place.starts_with(row) || row.starts_with(place)) << row << " and " << place;
        }
}
