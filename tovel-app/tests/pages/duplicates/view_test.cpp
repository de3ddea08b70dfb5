/*
 * Tests the duplicates view's state without a window: search roots, tick rules, what a finished
 * move does to groups and selection, the one-job-at-a-time rule, and how cards are built. Results
 * are fed straight into take_scan or take_trash, or come from a finder or mover the test sets, so
 * each outcome can be chosen case by case. Groups from group() date their files in list order,
 * which makes the first path the oldest copy and the one left unticked. Copies are addressed by
 * key, and the helpers map paths to keys and back.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app_test_support.hpp"
#include "test_support.hpp"
#include "tovel/files.hpp"
#include "kit/list_model.hpp"
#include "kit/tasks.hpp"
#include "pages/duplicates/duplicates.hpp"

using namespace tovel;
using namespace tovel::views::duplicates;
using tovel::testing::wait_until;
namespace fs = std::filesystem;
using views::kit::TrashReport;

namespace {

dupes::DupeGroup group(std::uint64_t size, std::vector<std::string> paths) {
    dupes::DupeGroup g;
    g.size = size;
    // Modified times run 1000, 1001, … in list order, so the first path is the oldest.
    std::uint64_t t = 1000;
    for (auto& p : paths) g.files.push_back({fs::path(p), t++});
    return g;
}

// a: three copies, b: two copies.
Groups sample() { return {group(300, {"/a/1", "/a/2", "/a/3"}), group(100, {"/b/1", "/b/2"})}; }

// The path of a copy, by its id, and the id of a path.
std::string path_of(const DuplicatesView& v, const std::string& id) {
    for (const auto& g : *v.groups())
        for (const auto& c : g.copies)
            if (c.item.key == id) return c.file.path;
    // "?" stands for an id that no copy has.
    return "?";
}
QString id_of(const DuplicatesView& v, const std::string& path) {
    for (const auto& g : *v.groups())
        for (const auto& c : g.copies)
            if (c.file.path == path) return QString::fromStdString(c.item.key);
    // "none" stands for a path that no copy has.
    return QStringLiteral("none");
}

// The ticked copies by path.
std::set<std::string> ticked(const DuplicatesView& v) {
    std::set<std::string> out;
    // Maps the selection's ids back to paths; any unknown ids would all collapse into "?".
    for (const auto& id : v.selection()) out.insert(path_of(v, id));
    return out;
}

// Feeds a result as if a background search had finished, which replaces the groups and ticks.
void found(DuplicatesView& v, Groups groups) { v.take_scan(record(std::move(groups))); }

// Moves into a folder of the test, as the Trash would.
views::kit::TrashMover into(const fs::path& bin) {
    // Moves by renaming into bin, so bin must be on the same filesystem as the file. It reports
    // the path as moved with no failures.
    return [bin](const fs::path& path, const fs::path&) {
        fs::create_directories(bin);
        fs::rename(path, bin / path.filename());
        return ops::TrashOutcome{{path}, {}};
    };
}

// Holds a worker until released.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    // release may come before wait; the flag keeps it from being lost.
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
    // Only folders count, a symlink to one included. The order is fixed by the list of names, not
    // by creation: Pictures was made before Desktop yet comes after it.
    EXPECT_EQ(search_roots(), (std::vector<fs::path>{home / "Desktop", home / "Movies", home / "Pictures",
                                                     home / "Library/Mobile Documents/com~apple~CloudDocs"}));
    test::TempDir empty;
    test::ScopedEnv env2("HOME", empty.path().string());
    // With none of the folders present, the list is empty.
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
    // The steps run in order on one view, each starting from the state the last one left. Example:
    // step 5 ticks /a/1 while /a/2 is still unticked, so it is allowed and clears the message.
    // Step 6 then tries /a/2, the last unticked copy of a, and is refused.
    const Step steps[] = {
        {"a finished search ticks all but the oldest", [](DuplicatesView&) {}, {"/a/2", "/a/3", "/b/2"}, ""},
        {"unticking is always allowed", [](DuplicatesView& v) { v.toggle(id_of(v, "/a/2")); }, {"/a/3", "/b/2"}, ""},
        {"the last unticked copy stays unticked", [](DuplicatesView& v) { v.toggle(id_of(v, "/b/1")); }, {"/a/3", "/b/2"},
         keep},
        {"unticking keeps the message", [](DuplicatesView& v) { v.toggle(id_of(v, "/b/2")); }, {"/a/3"}, keep},
        {"ticking with a copy left clears it", [](DuplicatesView& v) { v.toggle(id_of(v, "/a/1")); }, {"/a/1", "/a/3"}, ""},
        {"with /a/2 the only one left", [](DuplicatesView& v) { v.toggle(id_of(v, "/a/2")); }, {"/a/1", "/a/3"}, keep},
        {"an unknown id", [](DuplicatesView& v) { v.toggle("77"); }, {"/a/1", "/a/3"}, keep},
        {"None keeps the message", [](DuplicatesView& v) { v.selectNone(); }, {}, keep},
        {"Select extras restores the preselection", [](DuplicatesView& v) { v.selectExtras(); },
         {"/a/2", "/a/3", "/b/2"}, keep},
        {"a new result replaces every choice",
         [](DuplicatesView& v) {
             v.toggle(id_of(v, "/a/2"));
             // A new result replaces groups and ticks with its own defaults: only /c/2, the newer
             // copy.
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
    v.toggle(id_of(v, "/a/2"));
    std::vector<std::pair<std::string, std::uint64_t>> picked;
    for (const auto& item : v.picked()) picked.emplace_back(item.path, item.bytes);
    // Picked copies come in group order with each copy's size: /a/3 at 300 B, then /b/2 at 100 B,
    // 400 B in all. The summary counts every extra whatever is ticked: 2 × 300 + 100 = 700 B.
    EXPECT_EQ(picked, (std::vector<std::pair<std::string, std::uint64_t>>{{"/a/3", 300}, {"/b/2", 100}}));
    EXPECT_EQ(v.selectedCount(), 2);
    EXPECT_EQ(v.trashLabel().toStdString(), "Move 400 B to Trash");
    EXPECT_EQ(v.summary().toStdString(), "2 groups \u00B7 700 B in extra copies");
    // An empty result is still a result: the mode stays "results" and the tidy summary shows.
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
        TrashReport out;
        // Report items carry the copy's key and path, a byte count, whether it moved, and for
        // failures a short line and a detail.
        for (const auto& p : c.moved) out.items.push_back({id_of(v, p).toStdString(), p, 1, true, {}, {}});
        for (const auto& p : c.failed) out.items.push_back({id_of(v, p).toStdString(), p, 1, false, "busy", "busy\nat once"});
        v.take_trash(out);
        std::vector<std::vector<std::string>> left;
        // Moved copies leave their groups, and a group left with one copy goes. In "all moved", a
        // keeps only /a/1 and b only /b/1, so no group remains.
        for (const auto& g : *v.groups()) {
            left.emplace_back();
            for (const auto& copy : g.copies) {
                left.back().push_back(copy.file.path);
                // A copy that failed keeps its reason; the others have none.
                const bool failed = std::find(c.failed.begin(), c.failed.end(), copy.file.path.string()) != c.failed.end();
                // Failed copies stay ticked and keep the reason line and detail the report gave;
                // other copies have none.
                const auto* reason = v.pick().reason(copy.item.key);
                EXPECT_EQ(reason ? reason->line : "", failed ? "busy" : "") << c.what << " " << copy.file.path;
                EXPECT_EQ(reason ? reason->detail : "", failed ? "busy\nat once" : "") << c.what;
            }
        }
        EXPECT_EQ(left, c.groups) << c.what;
        EXPECT_EQ(ticked(v), c.selection) << c.what;
        EXPECT_EQ(v.message().toStdString(), c.message) << c.what;
    }
}

TEST(DuplicatesView, AFailedSearchLeavesGroupsAndTicks) {
    DuplicatesView v;
    // A failure before any result leaves the view idle, with the error shown.
    v.take_scan(std::unexpected(std::string("the background task panicked")));
    EXPECT_EQ(v.mode().toStdString(), "idle");
    EXPECT_EQ(v.error().toStdString(), "the background task panicked");

    found(v, sample());
    v.toggle(id_of(v, "/a/2"));
    // A later failure keeps the earlier groups and the unticking of /a/2.
    v.take_scan(std::unexpected(std::string("cannot start a background task: no")));
    EXPECT_EQ(v.groups()->size(), 2u);
    EXPECT_EQ(ticked(v), (std::set<std::string>{"/a/3", "/b/2"}));
    EXPECT_EQ(v.error().toStdString(), "cannot start a background task: no");
}

TEST(DuplicatesView, OneSearchOrOneMoveAtATime) {
    test::TempDir home;
    test::ScopedEnv env("HOME", home.path().string());
    DuplicatesView v;
    Gate search_gate;
    std::atomic<int> searches{0};
    // The finder checks the 1 MiB floor, counts its runs and blocks on the gate. It returns no
    // groups when it has been stopped.
    v.set_finder([&](const std::vector<fs::path>&, std::uint64_t min, dupes::DupeProgress p) {
        EXPECT_EQ(min, 1'048'576u);
        ++searches;
        search_gate.wait();
        return p.stopped() ? Groups{} : sample();
    });
    QSignalSpy asked(&v, &DuplicatesView::askRequested);

    // With nothing picked, confirmTrash asks nothing.
    v.confirmTrash();  // nothing picked
    EXPECT_EQ(asked.count(), 0);
    v.startScan();
    // The second start, made while the first search is blocked, is ignored, so the finder runs
    // once.
    v.startScan();
    EXPECT_EQ(v.mode().toStdString(), "searching");
    search_gate.release();
    ASSERT_TRUE(wait_until([&] { return !v.searching(); }));
    EXPECT_EQ(searches.load(), 1);

    // The files the groups name do not exist, so the guarded move refuses them all; what counts
    // here is when a move may start.
    v.confirmTrash();
    ASSERT_EQ(asked.count(), 1);
    const auto q = asked[0][0].toMap();
    EXPECT_EQ(q["id"].toString(), "dupes-confirm");
    EXPECT_EQ(q["title"].toString().toStdString(), "Move 3 duplicate(s) to the Trash?");
    // 700 B is what all the ticked extras free: 300 + 300 + 100.
    EXPECT_EQ(q["body"].toString().toStdString(),
              "About 700 B is freed when you empty the Trash. One copy of every file stays where it is.");
    EXPECT_EQ(q["ok"].toString(), "Move to Trash");
    EXPECT_TRUE(q["destructive"].toBool());
    // The gate is already open, so this second search finishes on its own. Answering yes while it
    // runs does not start the move.
    v.startScan();  // the dialog is open: a search may still start, and then the confirm is refused
    v.answer(true);
    EXPECT_FALSE(v.moving());
    ASSERT_TRUE(wait_until([&] { return !v.searching(); }));
    EXPECT_EQ(searches.load(), 2);

    v.confirmTrash();
    // With no search running, yes starts the move. While it runs, a new search does not start and
    // confirmTrash does not ask again.
    v.answer(true);
    EXPECT_TRUE(v.moving());
    v.startScan();
    EXPECT_FALSE(v.searching());
    v.confirmTrash();
    EXPECT_EQ(asked.count(), 2);  // not asked again while moving
    ASSERT_TRUE(wait_until([&] { return !v.moving(); }));
    EXPECT_EQ(v.message().toStdString(), "Moved 0; 3 couldn't be moved.");
    // copies[1] of the first group is a ticked extra at a path that was never created, so the move
    // records that it no longer exists.
    const auto* reason = v.pick().reason(v.groups()->at(0).copies[1].item.key);
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->line, views::kit::NO_LONGER_EXISTS);
}

TEST(DuplicatesView, DroppingTheViewStopsItsSearch) {
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
    {
        DuplicatesView v;
        // The finder spins until its progress reports stopped, so the test ends only if the view's
        // destruction stops the search.
        v.set_finder([&](const std::vector<fs::path>&, std::uint64_t, dupes::DupeProgress p) {
            started = true;
            while (!p.stopped()) std::this_thread::yield();
            stopped = true;
            return Groups{};
        });
        v.startScan();
        ASSERT_TRUE(wait_until([&] { return started.load(); }));
    }
    // stopped is set before the finder returns, so seeing it here means the destructor waited for
    // the search to end.
    EXPECT_TRUE(stopped.load());  // the view waited for its search to end
}

// Copies are named by their ids: of two names that look alike, the one ticked is the one moved.
TEST(DuplicatesView, LookAlikeNamesTickAndMoveOnTheirOwn) {
    test::TempDir dir;
    // Two names whose bytes differ but which, as the test checks, show the same text on the page.
    const std::string bad = "bad\xff" "utf8.bin", look_alike = "bad\xef\xbf\xbd" "utf8.bin";
    dupes::DupeGroup g;
    g.size = 5;
    for (const auto& name : {std::string("keep.bin"), bad, look_alike}) {
        test::write_file(dir / name, "abcde");
        // keep.bin gets the oldest time and so stays unticked; both look-alike names start ticked.
        test::set_mtime(dir / name, 1'000 + g.files.size());
        g.files.push_back({dir / name, 1'000 + g.files.size()});
    }
    DuplicatesView v;
    found(v, {g});
    const auto files = static_cast<views::kit::ListModel*>(v.cards())->row(0)["files"].toList();
    ASSERT_EQ(files.size(), 3);
    // Equal shown text, distinct keys: ticks and moves go by key.
    EXPECT_EQ(files[1].toMap()["shown"], files[2].toMap()["shown"]);
    EXPECT_NE(files[1].toMap()["key"], files[2].toMap()["key"]);

    // The first toggle unticks the look-alike. The next two tick it again and then untick it,
    // leaving only the bad name ticked.
    v.toggle(files[2].toMap()["key"].toString());  // unticks the look-alike
    EXPECT_EQ(ticked(v), (std::set<std::string>{(dir / bad).string()}));
    v.toggle(files[2].toMap()["key"].toString());
    v.toggle(files[2].toMap()["key"].toString());
    EXPECT_EQ(ticked(v), (std::set<std::string>{(dir / bad).string()}));

    // Only the bad name is moved. The look-alike stays, so the group keeps two copies and is still
    // listed.
    v.start_trash(v.picked(), into(dir / "bin"));
    ASSERT_TRUE(wait_until([&] { return !v.moving(); }));
    EXPECT_TRUE(fs::exists(dir / "bin" / bad));
    EXPECT_TRUE(fs::exists(dir / look_alike));
    EXPECT_EQ(v.message().toStdString(), "Moved 1 duplicate(s) to the Trash.");
    ASSERT_EQ(v.groups()->size(), 1u);
    EXPECT_EQ(v.groups()->at(0).copies.size(), 2u);
}

TEST(DuplicatesCards, RowsCarryIdsTicksAndAges) {
    const std::uint64_t now = 10'000'000;
    Groups groups{group(2 * 1048576, {"/h/Documents/a.mov", "/h/Desktop/b.mov", "/elsewhere/c.mov"})};
    // Ages are measured from now = 10,000,000. Three days back shows "3 days ago", while 100 s
    // back and 500 s in the future both show "today".
    groups[0].files[0].modified = now - 3 * 86400;
    groups[0].files[1].modified = now - 100;
    groups[0].files[2].modified = now + 500;  // in the future
    // The selection {"1"} is passed in, so only copy 1 is ticked, not the default extras. The home
    // "/h" becomes "~" in shown paths, while /elsewhere stays absolute.
    const auto rows = card_rows(record(groups), {"1"}, {}, "/h", now);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["title"].toString().toStdString(), "a.mov");
    // The card's title is the first file's name, and 2 × 1048576 bytes shows as 2.0 MB.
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
        EXPECT_EQ(f["key"].toString(), QString::number(i));
        EXPECT_FALSE(f.contains("path"));  // a path never goes to the page
        EXPECT_EQ(f["shown"].toString().toStdString(), want[i].shown);
        EXPECT_EQ(f["age"].toString().toStdString(), want[i].age);
        EXPECT_EQ(ticks[i].toBool(), want[i].ticked);
    }
}

TEST(DuplicatesCards, FiveHundredCardsButEverySelectedFileCounts) {
    Groups groups;
    for (int g = 0; g < 501; ++g)
        groups.push_back(group(1048576, {"/x/" + std::to_string(g) + "/a", "/x/" + std::to_string(g) + "/b"}));
    // card_rows stops at 500 cards. Id 499001 is group 499, copy 1.
    const auto rows = card_rows(record(groups), {}, {}, "/h", 0);
    ASSERT_EQ(rows.size(), 500);
    EXPECT_EQ(rows[499]["files"].toList()[1].toMap()["id"].toInt(), 499001);

    DuplicatesView v;
    found(v, groups);
    EXPECT_EQ(v.cards()->rowCount(), 500);
    // The view still counts every group's extra: 501 × 1 MiB.
    EXPECT_EQ(v.selectedCount(), 501);
    EXPECT_EQ(v.trashLabel().toStdString(), "Move 501 MB to Trash");
    EXPECT_EQ(v.summary().toStdString(), "501 groups \u00B7 501 MB in extra copies");
}

// A file with several names is one copy: its row shows every name, ticking it takes them all, and
// it frees its bytes only when no name of it stays, here or outside the searched places. Should one
// of its names not go, the copy stays in its group, which is still shown while two copies remain.
TEST(DuplicatesView, AFileWithSeveralNamesIsOneCopy) {
    // data is 300,000 bytes, below 1 MB, so find_duplicates is called with a floor of 1 to see it.
    const std::string data = test::noise(300'000, 7);
    const std::string size = views::kit::format_bytes(data.size());
    const auto freeing = [](const std::string& bytes) {
        return "About " + bytes + " is freed when you empty the Trash. One copy of every file stays where it is.";
    };
    const std::string freed_all = freeing(size), freed_none = freeing("0 B");
    struct Case {
        const char* what;
        bool linked_outside;           // ~/kept/copy.bin is a third name
        std::string refuse;            // the mover will not take the name ending in this
        std::string body;              // the question's second line
        std::vector<std::string> gone;  // below the home, once the move ended
        std::string message;
        std::vector<std::string> left;  // the group's copies after the move, names joined by " = "
    };
    // Refusing copy-link.bin leaves both names in place and the copy unmoved. Refusing copy.bin
    // lets copy-link.bin go and counts the copy as partly moved. With the outside link, the
    // question frees 0 B because ~/kept/copy.bin keeps the bytes.
    const Case cases[] = {
        {"every name in the searched places", false, "", freed_all, {"Desktop/copy.bin", "Downloads/copy-link.bin"},
         "Moved 1 duplicate(s) to the Trash.", {}},
        {"a name outside them", true, "", freed_none, {"Desktop/copy.bin", "Downloads/copy-link.bin"},
         "Moved 1 duplicate(s) to the Trash.", {}},
        {"its other name will not go", false, "copy-link.bin", freed_all, {}, "Moved 0; 1 couldn't be moved.",
         {"~/Documents/orig.bin", "~/Desktop/copy.bin = ~/Downloads/copy-link.bin"}},
        // Its other name went: the move counts it, in part.
        {"its first name will not go", false, "/copy.bin", freed_all, {"Downloads/copy-link.bin"},
         "Moved 0; 1 partly moved (some of it may already be in the Trash).",
         {"~/Documents/orig.bin", "~/Desktop/copy.bin"}},
    };
    for (const auto& c : cases) {
        test::TempDir home;
        test::ScopedEnv env("HOME", home.path().string());
        const fs::path h = home.path();
        test::write_file(h / "Documents/orig.bin", data);
        test::set_mtime(h / "Documents/orig.bin", 1'000);
        test::write_file(h / "Desktop/copy.bin", data);
        fs::create_directories(h / "Downloads");
        // copy.bin and copy-link.bin are one file with two names. orig.bin is dated 1000 and is
        // the copy kept.
        fs::create_hard_link(h / "Desktop/copy.bin", h / "Downloads/copy-link.bin");
        if (c.linked_outside) {
            fs::create_directories(h / "kept");
            fs::create_hard_link(h / "Desktop/copy.bin", h / "kept/copy.bin");
        }
        DuplicatesView v;
        // The search runs over the temporary home through search_roots. The kept folder is not
        // among the roots, so ~/kept/copy.bin is a name outside them.
        found(v, dupes::find_duplicates(search_roots(), 1, {}));
        ASSERT_EQ(v.groups()->size(), 1u) << c.what;

        // The row of the copy: its first name, its other name, and when a name lies elsewhere, that.
        const auto files = static_cast<views::kit::ListModel*>(v.cards())->row(0)["files"].toList();
        ASSERT_EQ(files.size(), 2) << c.what;
        const auto copy = files[1].toMap();
        EXPECT_EQ(copy["shown"].toString().toStdString(), "~/Desktop/copy.bin") << c.what;
        // The first name is shown, and the other names are listed under names, with ~ for the
        // home.
        EXPECT_EQ(copy["names"].toStringList(), QStringList{"~/Downloads/copy-link.bin"}) << c.what;
        EXPECT_EQ(copy["age"].toString().contains("also named outside these folders, frees nothing"),
                  c.linked_outside)
            << c.what;
        EXPECT_EQ(ticked(v), (std::set<std::string>{(h / "Desktop/copy.bin").string()})) << c.what;
        EXPECT_EQ(v.summary().toStdString(), "1 groups \u00B7 " + size + " in extra copies") << c.what;

        QSignalSpy asked(&v, &DuplicatesView::askRequested);
        v.confirmTrash();
        ASSERT_EQ(asked.count(), 1) << c.what;
        EXPECT_EQ(asked[0][0].toMap()["title"].toString().toStdString(), "Move 1 duplicate(s) to the Trash?") << c.what;
        EXPECT_EQ(asked[0][0].toMap()["body"].toString().toStdString(), c.body) << c.what;
        // The question is declined, and the move is then started directly with a mover that can
        // refuse names.
        v.answer(false);

        const auto mover = into(h / "bin");
        v.start_trash(v.picked(), [&](const fs::path& path, const fs::path& at) {
            // A name ending in c.refuse fails with "busy"; any other name goes into h/bin by
            // rename.
            if (!c.refuse.empty() && path.native().ends_with(c.refuse)) return ops::TrashOutcome{{}, {{path, "busy"}}};
            return mover(path, at);
        });
        ASSERT_TRUE(wait_until([&] { return !v.moving(); })) << c.what;
        for (const char* name : {"Desktop/copy.bin", "Downloads/copy-link.bin"}) {
            const bool gone = std::ranges::find(c.gone, name) != c.gone.end();
            EXPECT_EQ(fs::exists(h / name), !gone) << c.what << " " << name;
        }
        EXPECT_TRUE(fs::exists(h / "Documents/orig.bin")) << c.what;
        if (c.linked_outside) {
            EXPECT_TRUE(fs::exists(h / "kept/copy.bin")) << c.what;
        }
        EXPECT_EQ(v.message().toStdString(), c.message) << c.what;
        std::vector<std::string> left;
        for (const auto& g : *v.groups())
            for (const auto& copy_left : g.copies) {
                // Each copy's names are joined with " = " so they can be compared with the case's
                // left list.
                std::string names = ops::tilde_path(copy_left.file.path, h);
                for (const auto& other : copy_left.file.other_names) names += " = " + ops::tilde_path(other, h);
                left.push_back(names);
            }
        EXPECT_EQ(left, c.left) << c.what;
        if (c.left.empty()) {
            EXPECT_EQ(v.summary().toStdString(), "No duplicates of 1 MB or more. Nice and tidy.") << c.what;
        } else {
            // The copy is still ticked, and the names of it in the Trash keep the file.
            EXPECT_EQ(ticked(v), (std::set<std::string>{(h / "Desktop/copy.bin").string()})) << c.what;
            const bool a_name_went = !c.gone.empty();
            // When one name already went to the Trash, that name still holds the bytes, so moving
            // the remaining name frees 0 B.
            EXPECT_EQ(v.trashLabel().toStdString(), "Move " + (a_name_went ? std::string("0 B") : size) + " to Trash") << c.what;
        }
    }
}
