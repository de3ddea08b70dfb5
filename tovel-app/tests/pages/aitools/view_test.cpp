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
    std::vector<std::vector<AiItem>> replies;
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);

    AiToolsView::Scan scan() const {
        return [replies = replies, open = open, runs = runs] {
            while (!*open) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const int n = (*runs)++;
            return replies[std::min<std::size_t>(std::size_t(n), replies.size() - 1)];
        };
    }
};

AiItem item(std::string_view tool, std::string label, fs::path path, std::uint64_t bytes, bool pre = true) {
    return AiItem{tool, std::move(label), std::move(path), bytes, pre};
}

std::set<std::string> keys(std::initializer_list<fs::path> paths) {
    std::set<std::string> out;
    for (const auto& p : paths) out.insert(ops::path_key(p));
    return out;
}

}  // namespace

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

    auto* rows = qobject_cast<views::kit::ListModel*>(v.rowModel());
    std::vector<std::string> shown;
    for (int r = 0; r < rows->count(); ++r) shown.push_back(rows->row(r).value("key").toString().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{"tool:Claude", "path:/h/.claude/worktrees",
                                               "path:/h/.local/share/claude/versions/1.0", "tool:Codex",
                                               "path:/h/.codex/log", "tool:Skills & plugins",
                                               "path:/h/.claude/skills/big"}));

    v.toggle(1);
    v.toggle(2);
    v.toggle(0);
    EXPECT_EQ(v.selected(), keys({"/h/.claude/worktrees"}));  // the check boxes' own states are not read
    EXPECT_EQ(v.trashLabel().toStdString(), "Move 68.4 KB to Trash");
    EXPECT_TRUE(v.trashEnabled());
    v.toggle(0);
    EXPECT_FALSE(v.trashEnabled());
}

TEST(AiToolsView, ATickWithOnlyAScanPendingDrawsNothing) {
    Lists lists{{{}}};
    lists.open->store(false);
    AiToolsView v(lists.scan());
    v.scan();
    QSignalSpy drawn(&v, &AiToolsView::changed);
    EXPECT_TRUE(v.tick());
    EXPECT_EQ(drawn.size(), 0);
    v.scan();  // already running
    lists.open->store(true);
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }));
    EXPECT_GE(drawn.size(), 1);
    EXPECT_EQ(*lists.runs, 1);
}

// Three ticked items, one of which the fake trash refuses; the rescan after the move shows
// the introduction until the new list comes.
TEST(AiToolsView, MoveReportsFreedAndSkippedThenRescans) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ToolsReset reset;
    tools::set_override(tools::trash, test::write_script(home / "bin/trash",
        "case \"$1\" in *stuck*) echo 'in use' >&2; exit 1;; esac\nrm -rf \"$1\"\n").string());
    const fs::path a = home / ".claude/todos", b = home / ".codex/log", c = home / ".gemini/tmp-stuck";
    for (const auto& p : {a, b, c}) test::write_file(p / "f", "x");
    Lists lists{{{item("Claude", "Stale todo lists", a, 100 * 1024), item("Codex", "Logs", b, 200 * 1024),
                  item("Gemini", "Temp files", c, 300 * 1024)},
                 {item("Gemini", "Temp files", c, 300 * 1024)}}};
    AiToolsView v(lists.scan());
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }));

    QSignalSpy asked(&v, &AiToolsView::confirmRequested);
    v.confirm();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toString().toStdString(), "Move 600 KB to the Trash?");
    EXPECT_EQ(asked[0][1].toString().toStdString(),
              "3 AI tool item(s). Conversations, projects and models are not touched. Quit the tools first for best "
              "results.");
    lists.open->store(false);  // hold the rescan
    v.acceptTrash();
    EXPECT_TRUE(v.moving());
    v.confirm();  // refused while moving
    EXPECT_EQ(asked.size(), 1);
    ASSERT_TRUE(wait_until([&] { return !v.moving(); }));

    EXPECT_EQ(v.status().value_or(""), "Moved 2 item(s), 300 KB, to the Trash; 1 skipped.");
    EXPECT_FALSE(v.showResults());  // the introduction while the rescan runs
    EXPECT_TRUE(v.scanning());
    lists.open->store(true);
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    ASSERT_EQ(v.items()->size(), 1u);
    EXPECT_EQ(v.items()->at(0).path, c);
    EXPECT_EQ(v.status().value_or(""), "Moved 2 item(s), 300 KB, to the Trash; 1 skipped.");  // stays
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(c));
}

TEST(AiToolsView, MovedLineTable) {
    EXPECT_EQ(moved_text(3, 2048, 0), "Moved 3 item(s), 2.0 KB, to the Trash.");
    EXPECT_EQ(moved_text(0, 0, 2), "Moved 0 item(s), 0 B, to the Trash; 2 skipped.");
}
