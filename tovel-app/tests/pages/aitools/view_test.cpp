/*
 * Tests AiToolsView's row model, selection, labels, confirmation question and move outcome. Most
 * tests feed the view prepared item lists through Lists, whose gate can hold a scan running; the
 * last tests use the real scan over a crafted temporary home. Scans and moves finish after the
 * call that starts them returns, so each test polls scanning(), moving() or showResults() with
 * wait_until before it reads anything. The usual order is scan, wait, toggle items, then confirm()
 * and answer(true), which moves and then rescans. Move tests override the trash tool with a shell
 * script, so that a refusal and its stderr text can be staged.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app_test_support.hpp"
#include "kit/list_model.hpp"
#include "pages/aitools/aitools.hpp"
#include "test_support.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::aitools;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// A scan that hands out the next list once the gate opens; it counts its runs.
struct Lists {
    // One list per run. Runs past the last list get the last list again.
    std::vector<std::vector<AiItem>> replies;
    // The closures made by scan() share this gate. Storing false before a scan starts keeps that
    // run in its sleep loop until the test stores true. The default, true, lets runs go at once.
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(true);
    // Counts runs that got past the gate. The closures share it, so the test can still read it
    // after the view has taken its copy of the closure.
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);

    // replies is copied into the closure, so any change to the lists must come before scan() is
    // called. The gate and the counter stay shared through their pointers.
    AiToolsView::Scan scan() const {
        return [replies = replies, open = open, runs = runs] {
            while (!*open) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The post-increment gives the first run index 0.
            const int n = (*runs)++;
            // The index is clamped to the last list. With two lists, runs 0, 1 and 2 read lists 0,
            // 1 and 1.
            return replies[std::min<std::size_t>(std::size_t(n), replies.size() - 1)];
        };
    }
};

// The last argument defaults to true. The tests show that items built with false are left out of
// selected() after a scan.
AiItem item(std::string_view tool, std::string label, fs::path path, std::uint64_t bytes, bool pre = true) {
    return AiItem{tool, std::move(label), std::move(path), bytes, pre};
}

// A row as "tool:<name>" or "path:<shown path>", in list order.
std::vector<std::string> shown_rows(const AiToolsView& v) {
    // The model holds group rows (kind "group", carrying a name) and item rows (carrying a path),
    // in the order the view draws them.
    auto* rows = qobject_cast<views::kit::ListModel*>(v.rowModel());
    std::vector<std::string> out;
    for (int r = 0; r < rows->count(); ++r) {
        const QVariantMap row = rows->row(r);
        out.push_back(row.value("kind") == "group" ? "tool:" + row.value("name").toString().toStdString()
                                                   : "path:" + row.value("path").toString().toStdString());
    }
    return out;
}

// selected() is a set of ops::path_key strings, so expected selections are keyed the same way.
// Duplicate paths fold into one key.
std::set<std::string> keys(std::initializer_list<fs::path> paths) {
    std::set<std::string> out;
    for (const auto& p : paths) out.insert(ops::path_key(p));
    return out;
}

}  // namespace

// One reply holding an empty list. A finished scan that finds nothing shows results with no list,
// so the introduction is not shown.
TEST(AiToolsView, NothingFoundIsAnEmptyListNotTheIntroduction) {
    Lists lists{{{}}};
    AiToolsView v(lists.scan());
    EXPECT_FALSE(v.showResults());  // nothing asked yet
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }));
    EXPECT_TRUE(v.showResults());
    EXPECT_FALSE(v.showList());
    EXPECT_EQ(v.summary().toStdString(), "0 B found \u00B7 conversations, projects and local models are kept");
    EXPECT_EQ(v.selectedLine().toStdString(), "0 selected");
    EXPECT_EQ(v.trashLabel().toStdString(), "Move 0 B to Trash");
    EXPECT_FALSE(v.trashEnabled());
}

// A row shows its place as the user reads paths: below the home with ~, elsewhere whole; its
// controls are still named by the whole path.
TEST(AiToolsView, ARowShowsItsPlaceBelowTheHomeWithATilde) {
    // HOME is set to a known value so that paths below it can be shortened to ~. The /Volumes item
    // lies outside that home and keeps its whole path.
    test::ScopedEnv home_env("HOME", "/Users/me");
    Lists lists{{{item("Claude", "Agent worktrees", "/Users/me/.claude/worktrees", 70000),
                  item("MCP servers", "uv / uvx package cache", "/Users/me/.cache/uv", 80000),
                  item("Codex", "Logs", "/Volumes/Work/me/.codex/log", 90000)}}};
    AiToolsView v(lists.scan());
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }));
    auto* rows = qobject_cast<views::kit::ListModel*>(v.rowModel());
    std::vector<std::pair<std::string, std::string>> shown;
    for (int r = 0; r < rows->count(); ++r)
        if (rows->row(r).value("kind") == "item")
            shown.emplace_back(rows->row(r).value("place").toString().toStdString(),
                               rows->row(r).value("path").toString().toStdString());
    // Each pair is (place, path): place is what the row shows, and path is the name its controls
    // use.
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                         {"~/.claude/worktrees", "/Users/me/.claude/worktrees"},
                         {"~/.cache/uv", "/Users/me/.cache/uv"},
                         {"/Volumes/Work/me/.codex/log", "/Volumes/Work/me/.codex/log"}}));
}

// Items 0 and 3 are built unticked. The second Claude item joins the first Claude group, ahead of
// Codex, although Codex came second in the list.
TEST(AiToolsView, PreselectionTogglesAndGroupsInFirstAppearance) {
    Lists lists{{{item("Claude", "Agent worktrees", "/h/.claude/worktrees", 70000, false),
                  item("Codex", "Logs", "/h/.codex/log", 80000),
                  item("Claude", "Old Claude Code version 1.0", "/h/.local/share/claude/versions/1.0", 90000),
                  item("Skills & plugins", "Large skill big (review before removing)", "/h/.claude/skills/big",
                       104857600, false)}}};
    AiToolsView v(lists.scan());
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }));
    EXPECT_EQ(v.selected(), keys({"/h/.codex/log", "/h/.local/share/claude/versions/1.0"}));

    EXPECT_EQ(shown_rows(v), (std::vector<std::string>{"tool:Claude", "path:/h/.claude/worktrees",
                                               "path:/h/.local/share/claude/versions/1.0", "tool:Codex",
                                               "path:/h/.codex/log", "tool:Skills & plugins",
                                               "path:/h/.claude/skills/big"}));

    // toggle takes an index into the scanned list, not a row number. These calls untick Codex (1)
    // and the old version (2), then tick the worktrees (0).
    v.toggle(1);
    v.toggle(2);
    v.toggle(0);
    EXPECT_EQ(v.selected(), keys({"/h/.claude/worktrees"}));  // the check boxes' own states are not read
    // 70000 bytes / 1024 = 68.36, shown as 68.4 KB.
    EXPECT_EQ(v.trashLabel().toStdString(), "Move 68.4 KB to Trash");
    EXPECT_TRUE(v.trashEnabled());
    // Unticking the last ticked item leaves nothing to move, so the button turns off.
    v.toggle(0);
    EXPECT_FALSE(v.trashEnabled());
}

// An item du could not wholly read is "at least" in the sum it joins once ticked.
TEST(AiToolsView, TickingAPartlyReadItemMakesTheSumAtLeast) {
    // 1 << 20 bytes is shown as 1.0 MB. Setting unread marks this item's size as only partly read.
    AiItem todos = item("Claude", "Stale todo lists", "/h/.claude/todos", 1 << 20, false);
    todos.unread = "du: cannot read directory 'x': Permission denied";
    Lists lists{{{item("Codex", "Logs", "/h/.codex/log", 1 << 20), todos}}};
    AiToolsView v(lists.scan());
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }));
    // Only the preselected Codex logs count at first. Ticking the partly read item raises the sum
    // to 2.0 MB and adds "at least".
    EXPECT_EQ(v.trashLabel().toStdString(), "Move 1.0 MB to Trash");
    v.toggle(1);
    EXPECT_EQ(v.trashLabel().toStdString(), "Move at least 2.0 MB to Trash");
}

// A size no disk can hold is unknown: "--" on its row, never ticked, and "at least" in the sums.
TEST(AiToolsView, AnImpossibleSizeIsUnknown) {
    // Rows are the Codex group (0), Logs (1) and Cache (2). The group size says "at least" because
    // it includes the unknown Cache.
    Lists lists{{{item("Codex", "Logs", "/h/.codex/log", 1 << 20), item("Codex", "Cache", "/h/.codex/cache", UINT64_MAX)}}};
    AiToolsView v(lists.scan());
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }));
    auto* rows = qobject_cast<views::kit::ListModel*>(v.rowModel());
    ASSERT_EQ(rows->count(), 3);
    EXPECT_EQ(rows->row(0).value("size").toString().toStdString(), "at least 1.0 MB");
    EXPECT_EQ(rows->row(2).value("size").toString().toStdString(), "--");
    EXPECT_FALSE(rows->row(2).value("checked").toBool());
    // Cache was built preselected but starts unticked, so only the 1.0 MB of Logs counts.
    EXPECT_EQ(v.trashLabel().toStdString(), "Move 1.0 MB to Trash");
    // Toggling the unknown item adds no bytes, but it turns the sum into "at least".
    v.toggle(1);
    EXPECT_EQ(v.trashLabel().toStdString(), "Move at least 1.0 MB to Trash");
}

TEST(AiToolsView, AScanDrawsOnlyWhenItEndsAndRunsOnceAtATime) {
    Lists lists{{{}}};
    // The gate is closed before the first scan, so that run stays busy until the test opens it.
    lists.open->store(false);
    AiToolsView v(lists.scan());
    v.scan();
    EXPECT_TRUE(v.scanning());
    // The spy starts after the first scan() call, so it counts only what the second call and the
    // finished run emit.
    QSignalSpy drawn(&v, &AiToolsView::changed);
    v.scan();  // already running
    EXPECT_EQ(drawn.size(), 0);
    lists.open->store(true);
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }));
    EXPECT_GE(drawn.size(), 1);
    // A single run shows that the second scan() neither started nor queued another.
    EXPECT_EQ(*lists.runs, 1);
}

// Three ticked items, one of which the fake trash refuses; the rescan after the move shows
// the introduction until the new list comes.
TEST(AiToolsView, MoveReportsFreedAndSkippedThenRescans) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ToolsReset reset;
    // The fake trash fails with "in use" on stderr and exit status 1 for any path containing
    // "stuck". Every other path it removes.
    tools::set_override(tools::trash, test::write_script(home / "bin/trash",
        "case \"$1\" in *stuck*) echo 'in use' >&2; exit 1;; esac\nrm -rf \"$1\"\n").string());
    const fs::path a = home / ".claude/todos", b = home / ".codex/log", c = home / ".gemini/tmp-stuck";
    // Each place gets a real file, so the script has something to remove.
    for (const auto& p : {a, b, c}) test::write_file(p / "f", "x");
    // The second list is what the rescan after the move returns: only the refused Gemini folder
    // remains.
    Lists lists{{{item("Claude", "Stale todo lists", a, 100 * 1024), item("Codex", "Logs", b, 200 * 1024),
                  item("Gemini", "Temp files", c, 300 * 1024)},
                 {item("Gemini", "Temp files", c, 300 * 1024)}}};
    AiToolsView v(lists.scan());
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }));

    QSignalSpy asked(&v, &AiToolsView::askRequested);
    v.confirm();
    ASSERT_EQ(asked.size(), 1);
    const QVariantMap q = asked[0][0].toMap();
    EXPECT_EQ(q["id"].toString(), "ai-confirm");
    EXPECT_TRUE(q["destructive"].toBool());
    // 100 + 200 + 300 KB of preselected items gives 600 KB.
    EXPECT_EQ(q["title"].toString().toStdString(), "Move 600 KB to the Trash?");
    EXPECT_EQ(q["body"].toString().toStdString(),
              "3 AI tool item(s). Conversations, projects and models are not touched. Quit the tools first for best "
              "results.");
    EXPECT_EQ(q["ok"].toString(), "Move to Trash");
    lists.open->store(false);  // hold the rescan
    // moving() is true as soon as answer(true) returns, and confirm() asks nothing while it lasts.
    v.answer(true);
    EXPECT_TRUE(v.moving());
    v.confirm();  // refused while moving
    EXPECT_EQ(asked.size(), 1);
    ASSERT_TRUE(wait_until([&] { return !v.moving(); }));

    // Only the moved items count toward the freed size: 100 + 200 = 300 KB. The refused one is
    // counted as skipped.
    EXPECT_EQ(v.message().toStdString(), "Moved 2 item(s), 300 KB, to the Trash; 1 skipped.");
    EXPECT_FALSE(v.showResults());  // the introduction while the rescan runs
    EXPECT_TRUE(v.scanning());
    lists.open->store(true);
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    ASSERT_EQ(v.items()->size(), 1u);
    EXPECT_EQ(v.items()->at(0).path, c);
    EXPECT_EQ(v.message().toStdString(), "Moved 2 item(s), 300 KB, to the Trash; 1 skipped.");  // stays
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(c));
    // The item left behind says why, in the fresh list.
    auto* rows = qobject_cast<views::kit::ListModel*>(v.rowModel());
    // Two rows: the Gemini group and the one item left. That item's reason is the trash script's
    // stderr text.
    ASSERT_EQ(rows->count(), 2);
    EXPECT_EQ(rows->row(1).value("reason").toString(), "in use");
}

// What the user ticked is what moves, and only while it is still what was found: a look-alike
// name beside it stays, a folder swapped for a link is refused, and a long multi-line failure is
// one line in its row with the whole text kept for its tool tip.
TEST(AiToolsView, MovesOnlyTheTickedItemAsFound) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::TempDir outside;
    test::ToolsReset reset;
    tools::set_override(tools::trash, test::write_script(home / "bin/trash",
        "case \"$1\" in *refused*) printf 'Traceback (most recent call last):\\n  File x\\nOSError: busy\\n' >&2; exit 1;; esac\n"
        "rm -rf \"$1\"\n").string());
    // One name holds a raw 0xff byte. The other holds U+FFFD, the character a lossy UTF-8 decoding
    // shows for that byte. Ticking the first must not touch the second.
    const fs::path invalid = home / "bad\xffutf8.bin", lookalike = home / "bad\uFFFDutf8.bin";
    const fs::path swapped = home / ".cache/swapped", refused = home / ".cache/refused";
    const fs::path linked = home / ".cache/linked";
    test::write_file(invalid, std::string(6000, 'x'));
    test::write_file(lookalike, std::string(1000, 'x'));
    test::write_file(swapped / "f", "x");
    test::write_file(refused / "f", "x");
    test::write_file(outside / "keep/f", "x");
    test::write_file(outside / "target/f", "x");
    // This place is a link from the moment it is found, unlike swapped, which becomes a link only
    // after the scan.
    fs::create_directory_symlink(outside / "target", linked);

    struct Case {
        const char* name;
        std::vector<AiItem> list;
        std::function<void()> before_move;
        std::set<fs::path> gone, kept;
        std::string message;
        std::string reason;  // of the first item left, in the list after the move
        std::string detail_end;  // how its whole text ends
    };
    // Case 1: 6000 / 1024 = 5.86, shown as 5.9 KB, and the unticked look-alike stays. Case 2 swaps
    // the found folder for a link before the move, so the move is refused with CHANGED_SINCE_FOUND
    // and the link's target survives. Case 3 removes the link itself and keeps its target. Case
    // 4's row shows the last line of the script's output, and the detail keeps the earlier lines.
    const std::vector<Case> cases = {
        {"look-alike names",
         {item("Files", "invalid", invalid, 6000), item("Files", "look-alike", lookalike, 1000, false)},
         [] {}, {invalid}, {lookalike}, "Moved 1 item(s), 5.9 KB, to the Trash.", ""},
        {"a link swapped in",
         {item("Caches", "swapped", swapped, 1000)},
         [&] {
             fs::remove_all(swapped);
             fs::create_directory_symlink(outside / "keep", swapped);
         },
         {}, {outside / "keep/f"}, "Moved 0 item(s), 0 B, to the Trash; 1 skipped.",
         std::string(views::kit::CHANGED_SINCE_FOUND), std::string(views::kit::CHANGED_SINCE_FOUND)},
        {"a link found as a link goes as the link",
         {item("Caches", "linked", linked, 0)},
         [] {}, {linked}, {outside / "target/f"}, "Moved 1 item(s), 0 B, to the Trash.", ""},
        {"a long multi-line reason",
         {item("Caches", "refused", refused, 1000)},
         [] {}, {}, {refused}, "Moved 0 item(s), 0 B, to the Trash; 1 skipped.",
         "OSError: busy", "File x\nOSError: busy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second list is filled in before scan() copies the lists into its closure.
        Lists lists{{c.list, {}}};
        // The rescan after the move finds what is still there.
        lists.replies[1] = c.list;
        std::erase_if(lists.replies[1], [&](const AiItem& i) { return c.gone.contains(i.path); });
        AiToolsView v(lists.scan());
        v.scan();
        ASSERT_TRUE(wait_until([&] { return !v.scanning(); }));
        // Every case's items share one tool, so the rows are one group row plus one row per item.
        ASSERT_EQ(qobject_cast<views::kit::ListModel*>(v.rowModel())->count(), int(c.list.size()) + 1);
        c.before_move();
        v.confirm();
        v.answer(true);
        // Waits until both the move and the rescan that follows it have finished.
        ASSERT_TRUE(wait_until([&] { return !v.moving() && !v.scanning() && v.showResults(); }));
        EXPECT_EQ(v.message().toStdString(), c.message);
        // symlink_status checks the link entry itself, so a removed link counts as gone even when
        // its target still exists.
        for (const auto& p : c.gone) EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
        for (const auto& p : c.kept) EXPECT_TRUE(fs::exists(p)) << p;
        auto* rows = qobject_cast<views::kit::ListModel*>(v.rowModel());
        if (!c.reason.empty()) {
            ASSERT_GE(rows->count(), 2);
            EXPECT_EQ(rows->row(1).value("reason").toString().toStdString(), c.reason);
            EXPECT_TRUE(rows->row(1).value("detail").toString().endsWith(QString::fromStdString(c.detail_end)));
        }
    }
}

// The real scan of a crafted home: a folder linked out of home, a plugin cache linked to a
// projects folder and a place that is a live link are not listed, so nothing they point to can
// be ticked or moved; the real cache beside them is.
TEST(AiToolsView, LinkedPlacesAreNeitherListedNorMoved) {
    // The default-constructed view uses the real scan of HOME, so timeouts are raised to 30
    // seconds.
    test::TempDir root;
    const fs::path home = root / "home", outside = root / "outside";
    test::ScopedEnv home_env("HOME", home.string());
    test::ToolsReset reset;
    tools::set_override(tools::trash, test::write_script(root / "bin/trash", "rm -rf \"$1\"\n").string());
    const std::string big(200 * 1024, 'x');
    test::write_file(outside / "Windsurf/Cache/data", big);
    test::write_file(outside / "log/data", big);
    test::write_file(home / "projects/work/app/src/main.c", big);
    test::write_file(home / "projects/work/site/src/index.html", big);
    test::write_file(home / ".claude/plugins/installed_plugins.json", R"({"plugins": {}})");
    test::write_file(home / ".claude/todos/data", big);
    fs::create_directories(home / "Library/Application Support");
    fs::create_directory_symlink(outside / "Windsurf", home / "Library/Application Support/Windsurf");
    fs::create_directory_symlink(home / "projects", home / ".claude/plugins/cache");
    fs::create_directories(home / ".codex");
    fs::create_directory_symlink(outside / "log", home / ".codex/log");

    AiToolsView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return v.showResults() && !v.scanning(); }, 30000));
    EXPECT_EQ(shown_rows(v), (std::vector<std::string>{"tool:Claude", "path:" + (home / ".claude/todos").string()}));
    v.confirm();
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.moving() && !v.scanning() && v.showResults(); }, 30000));
    const std::string said = v.message().toStdString();
    // Only the start and the end of the message are checked, because the real scan measures the
    // size.
    EXPECT_TRUE(said.starts_with("Moved 1 item(s), ") && said.ends_with(" to the Trash.")) << said;
    EXPECT_FALSE(fs::exists(home / ".claude/todos"));
    for (const auto& kept : {outside / "Windsurf/Cache/data", outside / "log/data", home / "projects/work/app/src/main.c",
                             home / "projects/work/site/src/index.html"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    // The plugin cache link is neither moved nor followed, and it is still a link.
    EXPECT_TRUE(fs::is_symlink(home / ".claude/plugins/cache"));
}

// The real scan of a home where Gemini keeps saved chats and checkpoints in its temporary
// folder: that row shows with why, is never ticked and stays when the rest moves; the logs beside
// it go.
TEST(AiToolsView, ConversationsStayWhateverTheRowCallsThem) {
    test::TempDir root;
    const fs::path home = root / "home";
    test::ScopedEnv home_env("HOME", home.string());
    test::ToolsReset reset;
    tools::set_override(tools::trash, test::write_script(root / "bin/trash", "rm -rf \"$1\"\n").string());
    const std::string big(200 * 1024, 'x');
    const fs::path chats = home / ".gemini/tmp/9f86d081884c7d65";
    for (const char* f : {"chats/session-2025-06-01T10-00.json", "checkpoint-fix-login.json", "logs.json"})
        test::write_file(chats / f, big);
    test::write_file(home / ".ollama/logs/server.log", big);

    AiToolsView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return v.showResults() && !v.scanning(); }, 30000));
    // Only the Ollama logs are preselected. The Gemini folder holding chats and checkpoints is
    // not.
    EXPECT_EQ(v.selected(), keys({home / ".ollama/logs"}));
    auto* rows = qobject_cast<views::kit::ListModel*>(v.rowModel());
    bool shown = false;
    for (int r = 0; r < rows->count(); ++r) {
        const QVariantMap row = rows->row(r);
        // The Gemini row is found by its path, compared as the platform's native path string.
        if (row.value("path").toString().toStdString() != (home / ".gemini/tmp").native()) continue;
        shown = true;
        EXPECT_FALSE(row.value("checked").toBool());
        EXPECT_TRUE(row.value("reason").toString().contains("which holds your conversations")) << row.value("reason").toString().toStdString();
        // Toggling by the row's item index must not tick this protected item, which the next check
        // confirms.
        v.toggle(row.value("item").toInt());
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(v.selected(), keys({home / ".ollama/logs"}));
    v.confirm();
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.moving() && !v.scanning() && v.showResults(); }, 30000));
    EXPECT_FALSE(fs::exists(home / ".ollama/logs"));
    // All three Gemini files remain, including logs.json, which lies inside the protected folder.
    for (const char* f : {"chats/session-2025-06-01T10-00.json", "checkpoint-fix-login.json", "logs.json"})
        EXPECT_EQ(test::read_file(chats / f), big) << f;
}

// Each place has its own du: a file hard-linked into two of them counts once in the button, the
// question and the outcome, while each row keeps its own size.
TEST(AiToolsView, AFileLinkedIntoTwoPlacesCountsOnceInWhatIsFreed) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ToolsReset reset;
    tools::set_override(tools::trash, test::write_script(home / "bin/trash", "rm -rf \"$1\"\n").string());
    const fs::path a = home / ".claude/todos", b = home / ".codex/log", c = home / ".ollama/logs";
    for (const auto& p : {a, b, c}) test::write_file(p / "f", "x");
    const files::LinkedFile shared{1, 42, 1 << 20};
    AiItem todos = item("Claude", "Stale todo lists", a, 3 << 20), logs = item("Codex", "Logs", b, 2 << 20);
    todos.linked = logs.linked = {shared};
    Lists lists{{{todos, logs, item("Ollama", "Logs", c, 4 << 20)}, {}}};
    AiToolsView v(lists.scan());
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }));
    auto* rows = qobject_cast<views::kit::ListModel*>(v.rowModel());
    EXPECT_EQ(rows->row(1).value("size").toString().toStdString(), "3.0 MB");
    // 3 + 2 + 4 MB = 9 MB, less the shared 1 MB counted a second time, gives 8.0 MB.
    EXPECT_EQ(v.trashLabel().toStdString(), "Move 8.0 MB to Trash");
    v.toggle(0);
    EXPECT_EQ(v.trashLabel().toStdString(), "Move 6.0 MB to Trash");
    v.toggle(0);

    QSignalSpy asked(&v, &AiToolsView::askRequested);
    v.confirm();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toMap()["title"].toString().toStdString(), "Move 8.0 MB to the Trash?");
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.moving(); }));
    // The outcome uses the same deduplicated 8.0 MB as the button and the question.
    EXPECT_EQ(v.message().toStdString(), "Moved 3 item(s), 8.0 MB, to the Trash.");
}
