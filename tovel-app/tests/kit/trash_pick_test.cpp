/*
 * Checks that moving ticked items to Trash through TrashPick gives each outcome its own reason
 * line, tick and record count. The test records items from a temporary folder and disturbs some of
 * them after the scan. It then moves them with a mover that blocks on one file, so Stop can be
 * pressed mid-run. Finally it reads the page's summary line and the redraw count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "app_test_support.hpp"
#include "kit/page_view.hpp"
#include "kit/trash_pick.hpp"
#include "test_support.hpp"

using namespace tovel;
using namespace tovel::views::kit;
namespace fs = std::filesystem;
using tovel::testing::wait_until;

// One ticked key per outcome, moved in this order; the mover holds on "failed" until the test has
// pressed Stop, so "stopped" is never reached.
TEST(KitTrashPick, EachOutcomeKeepsItsReasonTickAndRecord) {
    test::TempDir dir;
    const struct {
        std::string key;
        std::vector<std::string> files;
        // Runs on the folder after every item is recorded, so the pick meets files that changed or
        // vanished since they were found.
        std::function<void(const fs::path&)> after_found;  // between the scan and the move
        std::string reason;                                // empty: moved whole
        std::size_t records_left;
    } cases[] = {
        {"moved", {"moved"}, {}, "", 0},
        {"changed", {"changed"}, [](const fs::path& d) { std::ofstream(d / "changed", std::ios::app) << "more"; },
         std::string(CHANGED_SINCE_FOUND), 1},
        {"gone", {"gone"}, [](const fs::path& d) { fs::remove(d / "gone"); }, std::string(NO_LONGER_EXISTS), 1},
        {"half", {"half-a", "half-b"}, [](const fs::path& d) { fs::remove(d / "half-b"); },
         std::string(NO_LONGER_EXISTS), 1},
        {"failed", {"failed"}, {}, "Operation not permitted", 1},
        {"stopped", {"stopped"}, {}, std::string(STOPPED_BEFORE_MOVE), 1},
    };
    std::vector<TrashItem> found;
    for (const auto& c : cases) {
        std::vector<fs::path> paths;
        for (const auto& f : c.files) {
            test::write_file(dir / f, "data");
            paths.push_back(dir / f);
        }
        // Each file holds "data", four bytes, so the ticked sizes add up to 4+4+4+8+4+4 = 28; the
        // unticked item counts for nothing.
        add_found_shares(found, c.key, paths, 4 * paths.size());
    }
    test::write_file(dir / "unticked", "data");
    found.push_back(found_item("unticked", dir / "unticked", 4));
    for (const auto& c : cases)
        if (c.after_found) c.after_found(dir.path());

    views::PageView page;
    TrashFlow flow(&page);
    int redraws = 0;
    TrashPick pick(page, flow, TrashWording::Counted, [&] { ++redraws; });
    pick.record(found);
    for (const auto& c : cases) pick.tick(c.key, true);
    EXPECT_EQ(pick.bytes(), 28u);
    EXPECT_EQ(trash_label(pick.bytes()).toStdString(), "Move 28 B to Trash");
    // A stale line that starting the move has to clear.
    page.set_message("an old line");

    std::promise<void> reached, release;
    auto released = release.get_future().share();
    // Renames each file to "<name>.trashed" in the same folder. For "failed" it first signals,
    // then blocks until released and reports a failure.
    const TrashMover mover = [&, released](const fs::path& path, const fs::path&) {
        ops::TrashOutcome out;
        if (path.filename() == "failed") {
            reached.set_value();
            released.wait();
            out.failed.emplace_back(path, "Operation not permitted");
            return out;
        }
        fs::rename(path, dir / (path.filename().string() + ".trashed"));
        out.trashed.push_back(path);
        return out;
    };
    std::optional<TrashReport> got;
    ASSERT_TRUE(pick.move(pick.items(), [&](const TrashReport& r) { got = r; }, mover));
    EXPECT_TRUE(page.message().isEmpty());
    EXPECT_FALSE(pick.can_move());
    EXPECT_FALSE(pick.move(pick.items(), {}));  // one at a time
    // Stop is pressed while the mover holds "failed" and only then released, so "stopped", next in
    // order, never starts.
    reached.get_future().wait();
    flow.cancel();  // the user's Stop
    release.set_value();
    ASSERT_TRUE(wait_until([&] { return got.has_value(); }));

    // 2 moved ("moved", and "half-a", still on disk), 4 not moved (changed, gone, half-b, failed),
    // 1 not started.
    EXPECT_EQ(page.message().toStdString(), "Moved 2; 4 couldn't be moved; 1 not started (stopped).");
    EXPECT_EQ(redraws, 2);  // as it started and as it ended
    for (const auto& c : cases) {
        const auto* reason = pick.reason(c.key);
        EXPECT_EQ(reason ? reason->line : "", c.reason) << c.key;
        // Only keys that kept a reason stay ticked; a key moved whole loses its tick and its
        // record.
        EXPECT_EQ(pick.ticked(c.key), !c.reason.empty()) << c.key;
        std::size_t left = 0;
        for (const auto& r : pick.records()) left += r.key == c.key;
        EXPECT_EQ(left, c.records_left) << c.key;
    }
    EXPECT_TRUE(fs::exists(dir / "unticked"));
    EXPECT_EQ(pick.reason("unticked"), nullptr);
    EXPECT_TRUE(pick.can_move());  // what stayed is still ticked and recorded

    // A fresh record of a key drops its old reason; the others keep theirs.
    pick.record_more({found_item("failed", dir / "failed", 4)});
    EXPECT_EQ(pick.reason("failed"), nullptr);
    EXPECT_NE(pick.reason("gone"), nullptr);
}
