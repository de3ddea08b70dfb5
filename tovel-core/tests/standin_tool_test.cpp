// The stand-in tool in vendor/tovel, read by the core library as the app reads the real one.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "test_support.hpp"
#include "tovel/cli.hpp"
#include "tovel/parse.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

// The seed is fixed, so every run writes the same bytes.
std::string random_bytes(std::size_t n) {
    std::string s(n, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : s) {  // incompressible, so allocated sizes are at least the content
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        // Each byte takes the low 8 bits of the generator's state.
        c = static_cast<char>(x);
    }
    return s;
}

// Every file and folder below root with its content, to show that nothing was removed or changed.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out[e.path().string()] = e.is_regular_file() ? test::read_file(e.path()) : "<dir>";
    return out;
}

// Each test gets a fresh temporary home with the same files; `tool_` runs the tool from
// `TOVEL_VENDOR_DIR`.
class StandinTool : public ::testing::Test {
protected:
    void SetUp() override {
        const auto file = [&](const std::string& rel, std::size_t bytes) {
            test::write_file(home() / rel, random_bytes(bytes));
        };
        file(".cache/fontconfig/a", 5000);
        file(".cache/mozilla/x/big", 300000);
        file(".cache/keep/k", 1000);  // protected by the whitelist
        file(".npm/_cacache/index", 20000);
        file("Library/Caches/com.foo/f1", 3000);
        file("Library/Caches/com.foo/f2", 3000);
        // A cache folder name with a space and `#`, both of which have to survive in paths.
        file("Library/Caches/Disk #2/f", 100);
        file("Library/Caches/com.my.app/c", 700);
        file("Library/Application Support/My App/data", 10);
        file("Projects/web/node_modules/lodash/i.js", 100000);
        file("Projects/rs/target/debug/bin", 70000);
        file("Projects/notes/target/x", 10);  // no Cargo.toml beside it: not a build folder
        file("Projects/notes/build/x", 10);   // nor is this build, with nothing beside or in it
        // `CMakeCache.txt` inside makes this a build folder.
        file("Projects/c/cmake-build-debug/CMakeCache.txt", 10);
        // `pyvenv.cfg` inside marks `env` as a project artifact, while `envs` has no marker and is
        // not listed.
        file("Projects/py/env/pyvenv.cfg", 10);
        file("Projects/py/envs/x", 10);
        file("Projects/go/Makefile", 10);
        // The `Makefile` beside it makes `go/build` a build folder.
        file("Projects/go/build/ci/x", 10);
        test::write_file(home() / "Projects/web/package.json", "{}");
        test::write_file(home() / "Projects/rs/Cargo.toml", "");
        // The bundle identifier ties the app to `Library/Caches/com.my.app` in the uninstall plan.
        test::write_file(home() / "Applications/My App.app/Contents/Info.plist",
                         "<plist><dict>\n  <key>CFBundleIdentifier</key>\n  <string>com.my.app</string>\n</dict></plist>\n");
        // The `~` line puts `~/.cache/keep` under protection; the `#` line is a comment.
        test::write_file(home() / ".config/tovel/whitelist", "# protected\n~/.cache/keep\n");
    }

    fs::path home() const { return dir_.path() / "home"; }

    // A measured size holds the content and little more than the file system's blocks.
    void expect_sane(std::optional<std::uint64_t> size, std::uint64_t content_bytes, const std::string& what) {
        ASSERT_TRUE(size) << what;
        EXPECT_GE(*size, content_bytes) << what;
        // Up to 64 KiB over the content is allowed for blocks and folder overhead.
        EXPECT_LE(*size, content_bytes + 64 * 1024) << what;
    }

    test::TempDir dir_;
    // `dir_` is declared first, so it is built before the tool and outlives it.
    cli::TovelCli tool_{TOVEL_VENDOR_DIR};
};

}  // namespace

TEST_F(StandinTool, TextRepliesReadAndNothingIsRemoved) {
    // `HOME` points at the temporary home for this test only, so the tool reads and writes nothing
    // in the real one.
    test::ScopedEnv env("HOME", home().string());
    const auto before = snapshot(home());

    const auto version = tool_.version();
    ASSERT_TRUE(version);
    EXPECT_FALSE(version->empty());
    EXPECT_EQ(version->find("Tovel"), std::string::npos);

    const auto optimize = tool_.optimize_preview();
    ASSERT_TRUE(optimize);
    EXPECT_TRUE(optimize->dry_run);
    EXPECT_TRUE(optimize->title && !optimize->title->empty());
    EXPECT_EQ(optimize->banner.size(), 1u);
    ASSERT_FALSE(optimize->diagnosis.empty());
    EXPECT_TRUE(optimize->diagnosis[0].status);
    ASSERT_EQ(optimize->sections.size(), 1u);
    EXPECT_EQ(optimize->sections[0].header, "Maintenance");

    EXPECT_EQ(tool_.purge_default_paths(), (std::vector<std::string>{"~/Projects", "~/Developer", "~/dev", "~/code", "~/src"}));

    const auto purge = tool_.purge(home());
    ASSERT_TRUE(purge);
    EXPECT_TRUE(purge->dry_run);
    EXPECT_FALSE(purge->incomplete);
    EXPECT_TRUE(purge->skipped.empty());
    std::map<std::string, std::optional<std::uint64_t>> found;
    for (const auto& item : purge->items) found[item.display] = item.size;
    std::set<std::string> listed;
    for (const auto& [display, size] : found) listed.insert(display);
    // Five folders: `notes`, `envs` and the protected cache are not listed.
    EXPECT_EQ(listed, (std::set<std::string>{"~/Projects/web/node_modules", "~/Projects/rs/target",
                                             "~/Projects/c/cmake-build-debug", "~/Projects/py/env",
                                             "~/Projects/go/build"}));
    expect_sane(found["~/Projects/web/node_modules"], 100000, "node_modules");
    expect_sane(found["~/Projects/rs/target"], 70000, "target");
    // 100,000 + 70,000 = 170,000; the three 10-byte items have to fit in the 64 KiB allowance.
    expect_sane(purge->freed, 170000, "freed");
    // The first item lies two levels below `Projects`.
    EXPECT_EQ(purge->items[0].path.parent_path().parent_path(), home() / "Projects");

    // The user's own purge folders replace the default ones.
    test::write_file(home() / ".config/tovel/purge_paths", "# mine\n~/Projects/web\n");
    const auto mine = tool_.purge(home());
    ASSERT_TRUE(mine);
    ASSERT_EQ(mine->items.size(), 1u);
    EXPECT_EQ(mine->items[0].path, home() / "Projects/web/node_modules");
    // Removed again so that later calls use the default folders and the final snapshot matches.
    fs::remove(home() / ".config/tovel/purge_paths");

    const auto plan = tool_.uninstall_plan("My App", home());
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->matched.lines, std::vector<std::string>{"My App"});
    ASSERT_EQ(plan->files.size(), 2u);
    EXPECT_EQ(plan->files[0].path, "~/Applications/My App.app");
    // The cache is found through the bundle identifier in `Info.plist`, not through the app's
    // name.
    EXPECT_EQ(plan->files[1].path, "~/Library/Caches/com.my.app");
    expect_sane(plan->files[1].size, 700, "app cache");
    ASSERT_EQ(plan->personal_data.lines.size(), 1u);
    EXPECT_TRUE(plan->personal_data.lines[0].starts_with("~/Library/Application Support/My App"));

    const auto unknown = tool_.uninstall_plan("Not There", home());
    ASSERT_FALSE(unknown);
    // The error text carries the exit status and the tool's own message.
    EXPECT_EQ(unknown.error().display(), "tovel exited with status 1: tov: no installed application is named Not There");
    const auto dash = tool_.uninstall_plan("-rf", home());  // a name, never an option
    ASSERT_FALSE(dash);
    EXPECT_EQ(dash.error().display(), "tovel exited with status 1: tov: no installed application is named -rf");

    // Even the purge that found five folders removed nothing.
    EXPECT_EQ(snapshot(home()), before);
}

TEST_F(StandinTool, JsonRepliesHaveTheirForms) {
    test::ScopedEnv env("HOME", home().string());
    const auto history = tool_.run({"history", "--json"});
    ASSERT_TRUE(history);
    EXPECT_EQ(history->code, 0);
    const auto report = nlohmann::ordered_json::parse(history->stdout_);
    // With no history, the reply is empty sections in this exact form.
    EXPECT_EQ(report, nlohmann::ordered_json::parse(R"({"limit": 0, "sessions": [], "deletions": [], "logs": {}})"));

    const auto apps = tool_.run({"uninstall", "--list"});
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->code, 0);
    const auto list = nlohmann::ordered_json::parse(apps->stdout_);
    ASSERT_TRUE(list.is_array());
    bool seen = false;
    for (const auto& app : list) {
        for (const char* key : {"name", "bundle_id", "source", "uninstall_name", "path", "size"})
            EXPECT_TRUE(app.contains(key) && app[key].is_string()) << key;
        // Other installed apps may be listed; only the one in this home is checked.
        if (app["path"] != (home() / "Applications/My App.app").string()) continue;
        seen = true;
        EXPECT_EQ(app["name"], "My App");
        EXPECT_EQ(app["uninstall_name"], "My App");
        EXPECT_EQ(app["bundle_id"], "com.my.app");
        EXPECT_EQ(app["source"], "~/Applications");
        expect_sane(parse::parse_human_size(app["size"].get<std::string>()), 300, "app size");
    }
    EXPECT_TRUE(seen);
}

TEST_F(StandinTool, CleanPreviewStreamsSectionsAndWritesTheList) {
    test::ScopedEnv env("HOME", home().string());
    // The cache of an app that is gone is an app cache and a leftover: listed, and counted, once.
    test::write_file(home() / "Library/Caches/com.gone.tool/blob", std::string(300, 'g'));
    const auto before = snapshot(home());
    // A large file, its bytes never written: kept out of the snapshots.
    const fs::path large = home() / "Projects/disk.iso";
    test::write_file(large, "");
    // 600 << 20 is 629,145,600 bytes, set by resizing, so few blocks are allocated; the file is
    // made after the snapshot and is never read.
    fs::resize_file(large, 600ull << 20);
    std::vector<std::string> headers;
    const auto output = tool_.run_streaming({"clean", "--dry-run"}, [&](const std::string& line) {
        // The header mark is three UTF-8 bytes plus a space, so `substr(4)` leaves only the title.
        if (line.starts_with("\u27A4 ")) headers.push_back(line.substr(4));
    });
    ASSERT_TRUE(output);
    ASSERT_TRUE(cli::require_success(*output));
    const std::vector<std::string> sections{
        "User essentials", "App caches",    "Browsers",    "Cloud & Office",        "Developer tools",
        "Apps & utilities", "Virtualization", "Application Support", "App leftovers", "Apple Silicon updates",
        "Device backups & firmware", "Time Machine", "Large files", "Project artifacts"};
    // All 14 headers stream in this order, even for sections with nothing in them.
    EXPECT_EQ(headers, sections);

    const fs::path list_path = cli::TovelCli::clean_list_path();
    ASSERT_EQ(list_path, home() / ".config/tovel/clean-list.txt");
    const auto preview = parse::parse_clean_list(test::read_file(list_path));
    // Only the sections this home has something for.
    EXPECT_EQ(preview.sections,
              (std::vector<std::string>{"App caches", "Browsers", "Developer tools", "Large files", "Project artifacts"}));
    EXPECT_FALSE(preview.has_unknown);

    std::map<std::string, model::CleanPreviewItem> items;
    std::uint64_t sum = 0;
    for (const auto& item : preview.items) {
        // `emplace` returns false for a path already seen, which fails the check.
        EXPECT_TRUE(items.emplace(item.path, item).second) << item.path << " listed twice";
        sum += *item.size;
    }
    EXPECT_EQ(preview.total_bytes, sum);
    const auto expect_item = [&](const std::string& rel, const std::string& section, std::uint64_t bytes,
                                 std::optional<std::uint64_t> count = std::nullopt) {
        const auto it = items.find((home() / rel).string());
        ASSERT_NE(it, items.end()) << rel;
        EXPECT_EQ(it->second.section, section) << rel;
        expect_sane(it->second.size, bytes, rel);
        EXPECT_EQ(it->second.item_count, count) << rel;
        items.erase(it);
    };
    expect_item(".cache/fontconfig", "App caches", 5000);
    // Two files inside give an item count of 2.
    expect_item("Library/Caches/com.foo", "App caches", 6000, 2);
    expect_item("Library/Caches/Disk #2", "App caches", 100);
    expect_item("Library/Caches/com.my.app", "App caches", 700);
    expect_item("Library/Caches/com.gone.tool", "App caches", 300);
    expect_item(".cache/mozilla", "Browsers", 300000);
    expect_item(".npm/_cacache", "Developer tools", 20000);
    // The lower bound is 0 because the resized file has almost no blocks.
    expect_item("Projects/disk.iso", "Large files", 0);
    expect_item("Projects/web/node_modules", "Project artifacts", 100000);
    expect_item("Projects/rs/target", "Project artifacts", 70000);
    for (const char* rel : {"Projects/c/cmake-build-debug", "Projects/py/env", "Projects/go/build"})
        expect_item(rel, "Project artifacts", 10);
    EXPECT_TRUE(items.empty()) << items.begin()->first;  // nothing else, the protected folder neither

    fs::remove(large);
    auto after = snapshot(home());
    // The list file is the only new file allowed, so it is taken out before comparing.
    after.erase(list_path.string());
    EXPECT_EQ(after, before);
}

TEST_F(StandinTool, RefusesWhatItDoesNotAnswerWithAReason) {
    test::ScopedEnv env("HOME", home().string());
    const auto before = snapshot(home());
    // Every one of these must end with status 2 and a message that starts with `tov: `.
    const std::vector<std::string> refused[] = {
        {}, {"bogus"}, {"clean"}, {"purge"}, {"purge", "--yes"}, {"uninstall", "--yes"}, {"optimize", "--yes"}, {"touchid", "--yes"},
        {"history"},
        // Before "--" a word that starts with "-" is an option, never a name.
        {"uninstall", "-rf"}, {"uninstall", "--dry-run", "-rf"}, {"uninstall", "My App", "-rf"}, {"uninstall", "--"},
    };
    for (const auto& args : refused) {
        const auto out = tool_.run(args);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->code, 2) << testing::PrintToString(args);
        EXPECT_TRUE(out->stderr_.starts_with("tov: ")) << out->stderr_;
    }
    EXPECT_EQ(snapshot(home()), before);
}

TEST_F(StandinTool, TerminalCommandsSayWhatTheyWouldChangeAndFail) {
    test::ScopedEnv env("HOME", home().string());
    const auto before = snapshot(home());
    // Each command prints what it would change, then fails with status 1 and changes nothing.
    const std::pair<std::vector<std::string>, const char*> commands[] = {
        {{"optimize"}, "maintenance tasks"},
        {{"touchid"}, "Touch ID"},
        {{"uninstall", "My App"}, "~/Applications/My App.app"},
        {{"uninstall", "--", "My App"}, "~/Applications/My App.app"},
    };
    for (const auto& [args, subject] : commands) {
        const auto out = tool_.run(args);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->code, 1) << args[0];
        EXPECT_NE(out->stdout_.find(subject), std::string::npos) << out->stdout_;
        EXPECT_NE(out->stdout_.find("nothing was changed"), std::string::npos) << out->stdout_;
        // The error prefix names the subcommand that was refused.
        EXPECT_TRUE(out->stderr_.starts_with("tov: " + args[0] + ": ")) << out->stderr_;
    }
    EXPECT_EQ(snapshot(home()), before);
}
