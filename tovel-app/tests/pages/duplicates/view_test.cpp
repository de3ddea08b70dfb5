#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "test_support.hpp"
#include "tovel/files.hpp"
#include "pages/duplicates/duplicates.hpp"

using namespace tovel;
using namespace tovel::views::duplicates;
namespace fs = std::filesystem;
using Poll = views::kit::TaskPoll<Groups>;
using TrashPoll = views::kit::TaskPoll<ops::TrashOutcome>;

namespace {

dupes::DupeGroup group(std::uint64_t size, std::vector<std::string> paths) {
    dupes::DupeGroup g;
    g.size = size;
    std::uint64_t t = 1000;
    for (auto& p : paths) g.files.push_back({fs::path(p), t++});
    return g;
}

// a: three copies, b: two copies.
Groups sample() { return {group(300, {"/a/1", "/a/2", "/a/3"}), group(100, {"/b/1", "/b/2"})}; }

std::set<std::string> ticked(const DuplicatesView& v) { return {v.selection().begin(), v.selection().end()}; }

void found(DuplicatesView& v, Groups groups) { v.take_scan(Poll{Poll::Ready{std::move(groups)}}); }

// Holds a worker until released.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void wait() {
        std::unique_lock l(m);
        cv.wait(l, [&] { return open; });
    }
    void release() {
        {
            std::lock_guard l(m);
            open = true;
        }
        cv.notify_all();
    }
};

}  // namespace

TEST(DuplicatesRoots, TheFoldersThatExistInOrder) {
    test::TempDir home;
    test::ScopedEnv env("HOME", home.path().string());
    fs::create_directories(home / "Pictures");
    fs::create_directories(home / "Desktop");
    fs::create_directories(home / "elsewhere");
    fs::create_directory_symlink(home / "elsewhere", home / "Movies");
    test::write_file(home / "Music", "a file, not a folder");
    fs::create_directories(home / "Library/Mobile Documents/com~apple~CloudDocs");
    EXPECT_EQ(search_roots(), (std::vector<fs::path>{home / "Desktop", home / "Movies", home / "Pictures",
                                                     home / "Library/Mobile Documents/com~apple~CloudDocs"}));
    test::TempDir empty;
    test::ScopedEnv env2("HOME", empty.path().string());
    EXPECT_TRUE(search_roots().empty());
}

TEST(DuplicatesView, SelectionKeepsOneCopyOfEveryGroup) {
    using Set = std::set<std::string>;
    const std::string keep = "Keep at least one copy of each file.";
    struct Step {
        const char* what;
        std::function<void(DuplicatesView&)> act;
        Set selection;
        std::string message;
    };
    const Step steps[] = {
        {"a finished search ticks all but the oldest", [](DuplicatesView&) {}, {"/a/2", "/a/3", "/b/2"}, ""},
        {"unticking is always allowed", [](DuplicatesView& v) { v.toggle(0, "/a/2"); }, {"/a/3", "/b/2"}, ""},
        {"the last unticked copy stays unticked", [](DuplicatesView& v) { v.toggle(1, "/b/1"); }, {"/a/3", "/b/2"},
         keep},
        {"unticking keeps the message", [](DuplicatesView& v) { v.toggle(1, "/b/2"); }, {"/a/3"}, keep},
        {"ticking with a copy left clears it", [](DuplicatesView& v) { v.toggle(0, "/a/1"); }, {"/a/1", "/a/3"}, ""},
        {"with /a/2 the only one left", [](DuplicatesView& v) { v.toggle(0, "/a/2"); }, {"/a/1", "/a/3"}, keep},
        {"a group out of range", [](DuplicatesView& v) { v.toggle(7, "/b/1"); }, {"/a/1", "/a/3"}, keep},
        {"None keeps the message", [](DuplicatesView& v) { v.selectNone(); }, {}, keep},
        {"Select extras restores the preselection", [](DuplicatesView& v) { v.selectExtras(); },
         {"/a/2", "/a/3", "/b/2"}, keep},
        {"a new result replaces every choice",
         [](DuplicatesView& v) {
             v.toggle(0, "/a/2");
             found(v, {group(50, {"/c/1", "/c/2"})});
         },
         {"/c/2"}, keep},
    };
    DuplicatesView v;
    found(v, sample());
    for (const auto& s : steps) {
        s.act(v);
        EXPECT_EQ(ticked(v), s.selection) << s.what;
        EXPECT_EQ(v.message().toStdString(), s.message) << s.what;
    }
}

TEST(DuplicatesView, PickedFollowsGroupOrderAndIgnoresStrayPaths) {
    DuplicatesView v;
    found(v, sample());
    v.toggle(0, "/a/2");
    EXPECT_EQ(v.picked(), (views::kit::TrashItems{{"/a/3", 300}, {"/b/2", 100}}));
    EXPECT_EQ(v.selectedCount(), 2);
    EXPECT_EQ(v.trashLabel().toStdString(), "Move 400 B to Trash");
    EXPECT_EQ(v.summary().toStdString(), "2 groups \u00B7 700 B in extra copies");
    found(v, {});
    EXPECT_EQ(v.summary().toStdString(), "No duplicates of 1 MB or more. Nice and tidy.");
    EXPECT_EQ(v.trashLabel().toStdString(), "Move 0 B to Trash");
    EXPECT_EQ(v.mode().toStdString(), "results");
}

TEST(DuplicatesView, AMoveOutcomePrunesGroupsAndReports) {
    struct Case {
        const char* what;
        std::vector<std::string> moved;
        std::vector<std::string> failed;
        std::vector<std::vector<std::string>> groups;
        std::set<std::string> selection;
        std::string message;
    };
    const Case cases[] = {
        {"all moved", {"/a/2", "/a/3", "/b/2"}, {}, {}, {}, "Moved 3 duplicate(s) to the Trash."},
        {"partly", {"/a/3"}, {"/a/2", "/b/2"}, {{"/a/1", "/a/2"}, {"/b/1", "/b/2"}}, {"/a/2", "/b/2"},
         "Moved 1; 2 couldn't be moved."},
        {"none", {}, {"/a/2", "/a/3", "/b/2"}, {{"/a/1", "/a/2", "/a/3"}, {"/b/1", "/b/2"}}, {"/a/2", "/a/3", "/b/2"},
         "Moved 0; 3 couldn't be moved."},
    };
    for (const auto& c : cases) {
        DuplicatesView v;
        found(v, sample());
        ops::TrashOutcome out;
        for (const auto& p : c.moved) out.trashed.emplace_back(p);
        for (const auto& p : c.failed) out.failed.emplace_back(p, "busy");
        v.take_trash(TrashPoll{TrashPoll::Ready{out}});
        std::vector<std::vector<std::string>> left;
        for (const auto& g : *v.groups()) {
            left.emplace_back();
            for (const auto& f : g.files) left.back().push_back(f.path);
        }
        EXPECT_EQ(left, c.groups) << c.what;
        EXPECT_EQ(ticked(v), c.selection) << c.what;
        EXPECT_EQ(v.message().toStdString(), c.message) << c.what;
    }
}

TEST(DuplicatesView, FailedTasksLeaveGroupsAndTicks) {
    DuplicatesView v;
    v.take_scan(Poll{Poll::Failed{"the background task panicked"}});
    EXPECT_EQ(v.mode().toStdString(), "idle");
    EXPECT_EQ(v.message().toStdString(), "the background task panicked");

    found(v, sample());
    v.toggle(0, "/a/2");
    v.take_scan(Poll{Poll::Failed{"cannot start a background task: no"}});
    v.take_trash(TrashPoll{TrashPoll::Failed{"the background task panicked"}});
    EXPECT_EQ(v.groups()->size(), 2u);
    EXPECT_EQ(ticked(v), (std::set<std::string>{"/a/3", "/b/2"}));
    EXPECT_EQ(v.message().toStdString(), "the background task panicked");
}

TEST(DuplicatesView, OneSearchOrOneMoveAtATime) {
    test::TempDir home;
    test::ScopedEnv env("HOME", home.path().string());
    DuplicatesView v;
    Gate search_gate;
    std::atomic<int> searches{0};
    v.set_finder([&](const std::vector<fs::path>&, std::uint64_t min, dupes::DupeProgress p) {
        EXPECT_EQ(min, 1'048'576u);
        ++searches;
        search_gate.wait();
        return p.stopped() ? Groups{} : sample();
    });
    QSignalSpy asked(&v, &DuplicatesView::confirmRequested);

    v.confirmTrash();  // nothing picked
    EXPECT_EQ(asked.count(), 0);
    v.startScan();
    v.startScan();
    EXPECT_EQ(v.mode().toStdString(), "searching");
    search_gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.searching(); }));
    EXPECT_EQ(searches.load(), 1);

    // The files the groups name do not exist, so the guarded move refuses them all; what counts
    // here is when a move may start.
    v.confirmTrash();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toString().toStdString(), "Move 3 duplicate(s) to the Trash?");
    EXPECT_EQ(asked[0][1].toString().toStdString(),
              "About 700 B is freed when you empty the Trash. One copy of every file stays where it is.");
    v.startScan();  // the dialog is open: a search may still start, and then the confirm is refused
    search_gate.release();
    v.acceptTrash();
    EXPECT_FALSE(v.moving());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.searching(); }));
    EXPECT_EQ(searches.load(), 2);

    v.confirmTrash();
    v.acceptTrash();
    EXPECT_TRUE(v.moving());
    v.startScan();
    EXPECT_FALSE(v.searching());
    v.confirmTrash();
    EXPECT_EQ(asked.count(), 2);  // not asked again while moving
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.moving(); }));
    EXPECT_EQ(v.message().toStdString(), "Moved 0; 3 couldn't be moved.");
}

TEST(DuplicatesView, DroppingTheViewStopsItsSearch) {
    Gate gate;
    std::atomic<bool> stopped{false};
    std::atomic<bool> finished{false};
    {
        DuplicatesView v;
        v.set_finder([&](const std::vector<fs::path>&, std::uint64_t, dupes::DupeProgress p) {
            gate.wait();
            stopped = p.stopped();
            finished = true;
            return Groups{};
        });
        v.startScan();
    }
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.load(); }));
    EXPECT_TRUE(stopped.load());
}

TEST(DuplicatesCards, RowsCarryIdsTicksAndAges) {
    const std::uint64_t now = 10'000'000;
    Groups groups{group(2 * 1048576, {"/h/Documents/a.mov", "/h/Desktop/b.mov", "/elsewhere/c.mov"})};
    groups[0].files[0].modified = now - 3 * 86400;
    groups[0].files[1].modified = now - 100;
    groups[0].files[2].modified = now + 500;  // in the future
    const auto rows = card_rows(groups, {"/h/Desktop/b.mov"}, "/h", now);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["title"].toString().toStdString(), "a.mov");
    EXPECT_EQ(rows[0]["meta"].toString().toStdString(), "3 copies \u00B7 2.0 MB each");
    const auto files = rows[0]["files"].toList();
    const auto ticks = rows[0]["ticks"].toList();
    struct Want {
        int id;
        const char* shown;
        const char* age;
        bool ticked;
    };
    const Want want[] = {
        {0, "~/Documents/a.mov", "modified 3 days ago \u00B7 oldest, kept by default", false},
        {1, "~/Desktop/b.mov", "modified today", true},
        {2, "/elsewhere/c.mov", "modified today", false},
    };
    ASSERT_EQ(files.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto f = files[i].toMap();
        EXPECT_EQ(f["id"].toInt(), want[i].id);
        EXPECT_EQ(f["shown"].toString().toStdString(), want[i].shown);
        EXPECT_EQ(f["age"].toString().toStdString(), want[i].age);
        EXPECT_EQ(ticks[i].toBool(), want[i].ticked);
    }
}

TEST(DuplicatesCards, FiveHundredCardsButEverySelectedFileCounts) {
    Groups groups;
    for (int g = 0; g < 501; ++g)
        groups.push_back(group(1048576, {"/x/" + std::to_string(g) + "/a", "/x/" + std::to_string(g) + "/b"}));
    const auto rows = card_rows(groups, {}, "/h", 0);
    ASSERT_EQ(rows.size(), 500);
    EXPECT_EQ(rows[499]["files"].toList()[1].toMap()["id"].toInt(), 499001);

    DuplicatesView v;
    found(v, groups);
    EXPECT_EQ(v.cards()->rowCount(), 500);
    EXPECT_EQ(v.selectedCount(), 501);
    EXPECT_EQ(v.trashLabel().toStdString(), "Move 501 MB to Trash");
    EXPECT_EQ(v.summary().toStdString(), "501 groups \u00B7 501 MB in extra copies");
}
