/*
 * Tests the scanner by building real files and folders in a temporary directory, starting a
 * `Scan`, polling until `is_running()` turns false, and then checking the resulting node tree.
 * Sizes are compared with allocated space read from `lstat` (`st_blocks` × 512), never with file
 * lengths, so the expected totals follow what the file system reserves. The helpers here look up
 * children by name, list names in order, add up allocated space below a folder, and count this
 * process's threads whose name starts with `tovel-scan-`. The tests cover which files get nodes,
 * how far folders expand, trash marks, child order, unreadable roots, progress, worker shutdown,
 * `Node` edits under concurrent use, and the home overview with its insights.
 */
#include "tovel/scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <fstream>
#include <map>
#include <thread>

#include "test_support.hpp"

namespace tovel::scan {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Liveness guard only: a scan that never ends fails the test instead of hanging it.
void wait_for(const std::function<bool()>& cond) {
    // The deadline is fixed once, before the loop, so every poll compares against the same
    // 60-second limit.
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (!cond()) {
        // A failed ASSERT here returns only from `wait_for`, not from the test that called it.
        ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the scan did not end";
        // Sleeping 1 ms between polls keeps the loop from spinning a core while workers run.
        std::this_thread::sleep_for(1ms);
    }
}

void finish(const Scan& scan) {
    // `scan` is captured by reference, which holds because `finish` blocks until the condition is
    // met.
    wait_for([&] { return !scan.is_running(); });
}

void write_bytes(const fs::path& p, std::size_t n, char fill = 'x') { test::write_file(p, std::string(n, fill)); }

std::uint64_t allocated(const fs::path& p) {
    struct stat st;
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    // `st_blocks` counts 512-byte units, so this is the space allocated, not the length: a 1-byte
    // file on 4 KiB blocks gives 4096. `lstat` makes a link report its own blocks, not its
    // target's.
    return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

// What `find DIR -xdev ! -type d ! -type l` adds up, in bytes.
std::uint64_t expected_size(const fs::path& dir) {
    std::uint64_t total = 0;
    // The directory iterator does not follow links to folders by default, so nothing outside `dir`
    // is visited.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const auto st = e.symlink_status();
        // `symlink_status` looks at the entry itself, so a link to a file is skipped rather than
        // counted as its target.
        if (fs::is_directory(st) || fs::is_symlink(st)) continue;
        total += allocated(e.path());
    }
    return total;
}

NodePtr child_named(const NodePtr& node, const std::string& name) {
    // Returns the first child with that name, or null, so tests can use `EXPECT_FALSE` to show
    // that a name has no node.
    for (auto& c : node->children())
        if (c->name() == name) return c;
    return nullptr;
}

std::vector<std::string> names(const std::vector<NodePtr>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n->name());
    return out;
}

int scan_threads() {
    int n = 0;
    // Each entry under `/proc/self/task` is one thread of this process, and its `comm` file holds
    // the thread's name.
    for (const auto& t : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(t.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // `rfind(prefix, 0) == 0` is a starts-with test; the 11-character prefix fits in the 15
        // characters Linux keeps in `comm`.
        if (name.rfind("tovel-scan-", 0) == 0) ++n;
    }
    return n;
}

TEST(ScanTree, FoldersDeeperThanAPathCanSpellAreCounted) {
    test::TempDir tmp;
    const int levels = 300;  // about 5,400 bytes of path
    test::DeepFolders deep(tmp / "root", levels);
    // This proves that the bottom folder's full path is longer than `PATH_MAX`, so a single path
    // string could not reach it.
    ASSERT_GT(deep.bottom().size(), std::size_t{PATH_MAX});
    deep.write("bottom.bin", std::string(65'536, 'x'));
    struct stat st;
    ASSERT_EQ(::stat((tmp / "root").c_str(), &st), 0);

    const Scan scan = Scan::folder(tmp / "root");
    finish(scan);

    // 300 nested folders plus the root itself make 301 folders read.
    EXPECT_EQ(scan.folders_read(), static_cast<std::uint64_t>(levels) + 1);
    // The 65,536-byte file sits at the bottom, so at least its bytes have to reach the root
    // through all 300 levels.
    EXPECT_GE(scan.root->size(), 65'536u);
}

TEST(ScanTree, SizesNodesAndDepths) {
    test::TempDir tmp;
    const fs::path root = tmp / "root";
    write_bytes(root / "big.bin", 262'144);
    // One 4 KiB block short of 256 KiB, so it falls just under the size that earns a node.
    write_bytes(root / "almost.bin", 262'144 - 4096);
    write_bytes(root / "tiny.txt", 1);
    write_bytes(root / "a/b/c/d/deep.bin", 300'000);
    write_bytes(root / "a/b/c/mid.bin", 300'000);
    write_bytes(root / "a/b/ok.bin", 300'000);
    // Links add nothing and are never followed.
    write_bytes(tmp / "outside/huge.bin", 1'000'000);
    fs::create_directory_symlink(tmp / "outside", root / "to-outside");
    fs::create_symlink(root / "big.bin", root / "to-big");
    // With 4 KiB blocks, 262,144 bytes take exactly 64 blocks, so `big.bin` sits exactly at the
    // node threshold.
    ASSERT_EQ(allocated(root / "big.bin"), 262'144u) << "needs a file system with 4 KiB blocks";
    ASSERT_EQ(allocated(root / "tiny.txt") % 512, 0u);

    auto scan = Scan::folder(root);
    finish(scan);

    const auto& top = scan.root;
    EXPECT_EQ(top->name(), "root");
    EXPECT_EQ(top->path(), root);
    EXPECT_TRUE(top->is_done());
    // This total includes the small files and the deep files but leaves out both links.
    EXPECT_EQ(top->size(), expected_size(root));
    EXPECT_EQ(scan.progress(), 1.0f);
    EXPECT_EQ(scan.folders_read(), 5u);  // root, a, b, c, d: the link to a folder is not read
    // Twelve entries: six in root (three files, `a` and two links), `b` in `a`, `c` and `ok.bin`
    // in `b`, `d` and `mid.bin` in `c`, and `deep.bin` in `d`. The root itself is not counted, and
    // the links are seen but not read.
    EXPECT_EQ(scan.entries_seen(), 12u);

    // Files of 256 KiB and more get nodes at depths 0 to 2; smaller ones only count.
    const auto big = child_named(top, "big.bin");
    ASSERT_TRUE(big);
    EXPECT_FALSE(big->is_dir());
    EXPECT_TRUE(big->is_done());
    EXPECT_EQ(big->size(), 262'144u);
    EXPECT_FALSE(child_named(top, "almost.bin"));
    EXPECT_FALSE(child_named(top, "tiny.txt"));
    EXPECT_FALSE(child_named(top, "to-outside"));
    EXPECT_FALSE(child_named(top, "to-big"));

    const auto a = child_named(top, "a");
    ASSERT_TRUE(a);
    const auto b = child_named(a, "b");
    ASSERT_TRUE(b);
    const auto c = child_named(b, "c");
    ASSERT_TRUE(c);
    EXPECT_TRUE(a->expanded());
    EXPECT_TRUE(b->expanded());
    EXPECT_FALSE(c->expanded());
    EXPECT_TRUE(child_named(b, "ok.bin"));
    // Depth 3 has a node but no children; its size still holds everything below it.
    EXPECT_TRUE(c->children().empty());
    // Neither 300,000-byte file below `c` has a node, yet both are in its size.
    EXPECT_EQ(c->size(), allocated(root / "a/b/c/mid.bin") + allocated(root / "a/b/c/d/deep.bin"));
    EXPECT_EQ(a->size(), expected_size(root / "a"));
    EXPECT_TRUE(c->is_done());
}

// A Trash at any depth marks every folder above it, deeper than its nodes go too; a link to one,
// a file with its name or a look-alike marks nothing.
TEST(ScanTree, FoldersHoldingATrashAreMarked) {
    test::TempDir tmp;
    const fs::path root = tmp / "root";
    // The trash folder lies below `c`, deeper than the tree's nodes go, and the mark still has to
    // climb to the root.
    write_bytes(root / "vol/a/b/c/.Trash-65534/files/f", 10);
    write_bytes(root / "near/.Trashes/501/f", 10);
    // A folder named only like a trash, and a plain file with a trash name, must leave `plain`
    // unmarked.
    write_bytes(root / "plain/.Trash-me/f", 10);
    write_bytes(root / "plain/.Trash-0", 10);
    write_bytes(tmp / "elsewhere/.Trash-0/f", 10);
    fs::create_directories(root / "linked");
    // A link named like a trash, pointing at a real trash outside the root; links are not
    // followed, so `linked` stays unmarked.
    fs::create_directory_symlink(tmp / "elsewhere/.Trash-0", root / "linked/.Trash-0");

    auto scan = Scan::folder(root);
    finish(scan);
    EXPECT_TRUE(scan.root->holds_trash());
    const auto vol = child_named(scan.root, "vol");
    ASSERT_TRUE(vol);
    EXPECT_TRUE(vol->holds_trash());
    // The mark reaches `b` even though the trash sits further down, below `c`.
    EXPECT_TRUE(child_named(child_named(vol, "a"), "b")->holds_trash());
    EXPECT_TRUE(child_named(scan.root, "near")->holds_trash());
    EXPECT_FALSE(child_named(scan.root, "plain")->holds_trash());
    EXPECT_FALSE(child_named(scan.root, "linked")->holds_trash());
}

TEST(ScanTree, ChildrenLargestFirstAndEqualSizesInListingOrder) {
    test::TempDir tmp;
    // Four folders of equal size, so only their listing order can decide how they are ordered.
    for (const char* n : {"p", "q", "r", "s"}) write_bytes(tmp / n / "f.bin", 300'000);
    write_bytes(tmp / "largest/f.bin", 900'000);
    auto scan = Scan::folder(tmp.path());
    finish(scan);

    std::vector<std::string> listed;
    // The expected order is the directory's own listing order with `largest` moved to the front.
    for (const auto& e : fs::directory_iterator(tmp.path())) listed.push_back(e.path().filename());
    std::erase(listed, "largest");
    listed.insert(listed.begin(), "largest");
    EXPECT_EQ(names(scan.root->children()), listed);
}

// Files too small for a node of their own count in their folder's size and are counted there,
// so a folder of them is never taken for an empty one; a file large enough is a node, never one of them.
TEST(ScanTree, FilesTooSmallForANodeAreCountedWhereTheyLie) {
    test::TempDir tmp;
    // Three 1,000-byte files under the node threshold, so the root's count is 3.
    for (const char* n : {"a", "b", "c"}) write_bytes(tmp / n, 1000);
    write_bytes(tmp / "big.bin", 300'000);
    write_bytes(tmp / "sub/x", 1000);
    // Even a zero-byte file counts, so `sub` reports 2.
    write_bytes(tmp / "sub/y", 0);
    fs::create_directories(tmp / "empty");
    auto scan = Scan::folder(tmp.path());
    finish(scan);
    EXPECT_EQ(scan.root->small_files(), 3u);
    std::map<std::string, std::uint64_t> small;
    for (const auto& child : scan.root->children()) small[child->name()] = child->small_files();
    // An exact map comparison, so these three names must be the root's only child nodes; `a`, `b`
    // and `c` have none.
    EXPECT_EQ(small, (std::map<std::string, std::uint64_t>{{"big.bin", 0}, {"sub", 2}, {"empty", 0}}));
}

TEST(ScanTree, RootsThatCannotBeListed) {
    test::TempDir tmp;
    write_bytes(tmp / "file.bin", 5000);
    write_bytes(tmp / "real/x.bin", 300'000);
    fs::create_directory_symlink(tmp / "real", tmp / "link");
    struct Case {
        fs::path path;
        std::uint64_t size;
        bool has_child;
        // Why the root was not read: a folder not there, or no folder, is never an empty one.
        std::optional<std::string> unread = std::nullopt;
    };
    // The cases are built before `empty` exists; they hold only paths, and the folder is created
    // before the loop reads them.
    const Case cases[] = {
        {tmp / "missing", 0, false, std::generic_category().message(ENOENT)},
        {tmp / "file.bin", 0, false, std::generic_category().message(ENOTDIR)},
        {tmp / "empty", 0, false},
        // A link given as the root is read; links inside are not.
        {tmp / "link", allocated(tmp / "real/x.bin"), true},
    };
    fs::create_directory(tmp / "empty");
    for (const auto& c : cases) {
        auto scan = Scan::folder(c.path);
        finish(scan);
        // Each root, even a missing path or a file, ends as a finished folder node that has been
        // read once.
        EXPECT_TRUE(scan.root->is_done()) << c.path;
        EXPECT_TRUE(scan.root->is_dir()) << c.path;
        // For the link, the size is the blocks of `real/x.bin`, a 300,000-byte file that also gets
        // the one child node.
        EXPECT_EQ(scan.root->size(), c.size) << c.path;
        EXPECT_EQ(scan.folders_read(), 1u) << c.path;
        EXPECT_EQ(scan.root->children().size(), c.has_child ? 1u : 0u) << c.path;
        EXPECT_EQ(scan.progress(), 1.0f) << c.path;
        EXPECT_EQ(scan.root->unread_reason(), c.unread) << c.path;
        // A root counts as partial exactly when it has a reason for not being read, as for the
        // missing path and the file.
        EXPECT_EQ(scan.root->is_partial(), c.unread.has_value()) << c.path;
    }
}

TEST(ScanTree, RootNames) {
    // The name is the last non-empty component, so a trailing slash is passed over; `/` keeps `/`
    // as its name.
    const std::pair<const char*, const char*> cases[] = {{"/nowhere-xyz/some/where", "where"},
                                                         {"/nowhere-xyz/trailing/", "trailing"},
                                                         {"nowhere-xyz", "nowhere-xyz"},
                                                         {"/", "/"}};
    for (const auto& [path, name] : cases) {
        auto scan = Scan::folder(path);  // dropped at once: "/" is not measured
        EXPECT_EQ(scan.root->name(), name) << path;
        // `path()` keeps the string as it was given, trailing slash included.
        EXPECT_EQ(scan.root->path(), path);
    }
}

TEST(ScanTree, NeverCrossesIntoAnotherFileSystem) {
    // /dev holds mounts of other file systems (/dev/shm, /dev/pts) on most Linux systems.
    struct stat top;
    // Gives the device of `/dev`; a folder inside it with a different `st_dev` is a mount of
    // another file system.
    ASSERT_EQ(::stat("/dev", &top), 0);
    std::vector<fs::path> mounts;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/dev", ec)) {
        struct stat st;
        // `lstat` makes sure a link to a folder is not mistaken for a mount point.
        if (::lstat(e.path().c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev != top.st_dev)
            mounts.push_back(e.path());
    }
    if (mounts.empty()) GTEST_SKIP() << "no mount point inside /dev";
    auto scan = Scan::folder("/dev");
    finish(scan);
    // No child node may be one of those mount points.
    for (const auto& child : scan.root->children())
        for (const auto& m : mounts) EXPECT_NE(child->path(), m);
}

TEST(ScanProgress, NeverFallsAndStaysBelowTheEndWhileRunning) {
    test::TempDir tmp;
    // Each of the 300 folders holds `s`, and `s` holds `f`, so there are 900 entries in all.
    for (int i = 0; i < 300; ++i) write_bytes(tmp / ("d" + std::to_string(i)) / "s" / "f", 10);
    // The scan is run with no estimate and with 100, which is far below the 900 real entries, so
    // progress has to stay under the end even after the estimate is passed.
    for (const std::uint64_t expected : {0u, 100u}) {
        auto scan = Scan::folder(tmp.path());
        scan.expect_entries(expected);
        float last = 0;
        while (scan.is_running()) {
            const float p = scan.progress();
            // Checks again after reading, so a value read just as the scan ended is not held to
            // the 0.99 limit.
            if (!scan.is_running()) break;
            EXPECT_GE(p, last);
            EXPECT_LE(p, 0.99f);
            last = p;
        }
        EXPECT_EQ(scan.progress(), 1.0f);
    }
}

TEST(ScanProgress, CancelledScanReportsTheEnd) {
    test::TempDir tmp;
    auto scan = Scan::folder(tmp.path());
    finish(scan);
    // A finished engine is set back by hand so that it reports running; setting `cancelled` must
    // then end it at once and put progress at 1.
    scan.engine->pending = 1;  // as if still running
    EXPECT_TRUE(scan.is_running());
    scan.engine->cancelled = true;
    EXPECT_FALSE(scan.is_running());
    EXPECT_EQ(scan.progress(), 1.0f);
    // Put back to the value the finished scan left.
    scan.engine->pending = 0;
}

TEST(ScanLifecycle, DroppingTheScanLeavesNoWorkerBehind) {
    test::TempDir tmp;
    // 200 folders of five subfolders each give 1,000 leaf folders, each with one file.
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 5; ++j) write_bytes(tmp / ("d" + std::to_string(i)) / ("e" + std::to_string(j)) / "f", 10);
    // A weak pointer watches the engine without keeping it alive after the scan is dropped.
    std::weak_ptr<Engine> engine;
    NodePtr root;
    {
        auto scan = Scan::folder(tmp.path());
        engine = scan.engine;
        // This shared pointer keeps the tree alive after `scan` goes out of scope.
        root = scan.root;
    }
    // The engine has to be freed and no `tovel-scan-` thread may remain.
    wait_for([&] { return engine.expired() && scan_threads() == 0; });
    // The tree stays readable after the drop.
    EXPECT_LE(root->size(), expected_size(tmp.path()));
}

TEST(ScanLifecycle, RunsOnTheCallerWhenNoWorkerCanStart) {
    test::TempDir tmp;
    write_bytes(tmp / "a/b/f.bin", 300'000);
    // Thread starts are made to fail only around the call and turned back on at once, so later
    // tests get normal workers.
    testing::fail_thread_starts(true);
    auto scan = Scan::folder(tmp.path());
    testing::fail_thread_starts(false);
    // No waiting is done: the scan has already finished on the calling thread when `folder`
    // returns.
    EXPECT_FALSE(scan.is_running());
    EXPECT_TRUE(scan.root->is_done());
    EXPECT_EQ(scan.root->size(), expected_size(tmp.path()));
}

TEST(ScanNode, RemoveChildAndSubtract) {
    // `Node` takes a path, a name, four flags and a starting size; the parent here starts at 1000.
    auto parent = std::make_shared<Node>("/p", "p", true, false, true, true, 1000);
    auto x = std::make_shared<Node>("/p/x", "x", false, false, false, true, 300);
    auto y = std::make_shared<Node>("/p/y", "y", false, false, false, true, 5000);
    std::vector<NodePtr> kids{x, y};
    parent->append_children(kids);

    // A path that matches no child gives `nullopt` and leaves the size as it was.
    EXPECT_EQ(parent->remove_child("/p/z"), std::nullopt);
    EXPECT_EQ(parent->size(), 1000u);
    // 1000 − 300 = 700.
    EXPECT_EQ(parent->remove_child("/p//x"), 300u);  // compared component by component
    EXPECT_EQ(parent->size(), 700u);
    EXPECT_EQ(names(parent->children()), std::vector<std::string>{"y"});
    // 5000 is more than the 700 left, so the size stops at 0 instead of wrapping around.
    EXPECT_EQ(parent->remove_child("/p/y"), 5000u);  // larger than what is left: stops at 0
    EXPECT_EQ(parent->size(), 0u);

    auto n = std::make_shared<Node>("/n", "n", true, false, true, true, 50);
    n->subtract(20);
    EXPECT_EQ(n->size(), 30u);
    // 50 − 20 = 30, and taking 31 from 30 stops at 0.
    n->subtract(31);
    EXPECT_EQ(n->size(), 0u);
}

TEST(ScanNode, ChildrenCanBeReadWhileSizesChange) {
    auto parent = std::make_shared<Node>("/p", "p", true, false, true, false);
    std::vector<NodePtr> kids;
    for (int i = 0; i < 64; ++i)
        kids.push_back(std::make_shared<Node>("/p/" + std::to_string(i), std::to_string(i), true, false, true, false));
    // The copy is what gets appended; `kids` stays as the list the grower thread walks.
    auto copy = kids;
    parent->append_children(copy);
    std::atomic<bool> stop{false};
    std::thread grower([&] {
        for (unsigned round = 0; !stop; ++round)
            for (std::size_t i = 0; i < kids.size(); ++i) kids[i]->add_size((round * 7 + i * 13) % 97);
    });
    // While the sizes change, each of 200 reads must still return all 64 children.
    for (int i = 0; i < 200; ++i) {
        const auto sorted = parent->children();
        ASSERT_EQ(sorted.size(), kids.size());
    }
    stop = true;
    grower.join();
    const auto sorted = parent->children();
    // Once the grower has stopped, the sizes are fixed and the order has to be largest first.
    for (std::size_t i = 1; i < sorted.size(); ++i) EXPECT_GE(sorted[i - 1]->size(), sorted[i]->size());
}

// --- Overview -----------------------------------------------------------------------------

void set_mtime(const fs::path& p, std::chrono::system_clock::time_point t) {
    // Only whole seconds are kept; the nanoseconds are set to 0.
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    const timespec times[2] = {{secs, 0}, {secs, 0}};
    // Sets both access and change times to `t`; `AT_SYMLINK_NOFOLLOW` dates the path itself.
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

TEST(ScanOverview, AreasCategoriesAndOldDownloads) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    write_bytes(home / "Documents/doc.bin", 300'000);
    write_bytes(home / "Library/Logs/log.txt", 9000);
    write_bytes(home / "Library/Caches/pip/wheel", 5000);
    write_bytes(home / ".cache/uv/pkg", 7000);
    // A file where a cache folder could be; no insight appears for it.
    test::write_file(home / ".gradle/caches", "a file, not a folder");
    write_bytes(home / "Downloads/at-cutoff.dmg", 12'000);
    write_bytes(home / "Downloads/after-cutoff.dmg", 20'000);
    write_bytes(home / "Downloads/old-folder/recent.bin", 40'000);
    write_bytes(home / "Downloads/new-folder/ancient.bin", 80'000);
    write_bytes(home / "Downloads/far-future.dmg", 160'000);

    // A fixed `now` is passed to the overview, so the ages here do not depend on the clock.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    // 7,776,000 s = 90 × 86,400 s, the 90 days named in the Old Downloads label.
    const auto cutoff = now - std::chrono::seconds(7'776'000);
    // A file dated exactly at the cutoff is counted as old, and one dated a second later is not.
    set_mtime(home / "Downloads/at-cutoff.dmg", cutoff);
    set_mtime(home / "Downloads/after-cutoff.dmg", cutoff + 1s);
    set_mtime(home / "Downloads/old-folder/recent.bin", now - 24h);
    // An old folder is counted whole, its recent file included; a recent folder is not counted
    // even though its file is ancient.
    set_mtime(home / "Downloads/old-folder", cutoff - 24h);
    set_mtime(home / "Downloads/new-folder/ancient.bin", cutoff - 365 * 24h);
    set_mtime(home / "Downloads/new-folder", now - 24h);
    const timespec year_2400[2] = {{13'569'465'600, 0}, {13'569'465'600, 0}};
    // A date far in the future must not count as old.
    ASSERT_EQ(::utimensat(AT_FDCWD, (home / "Downloads/far-future.dmg").c_str(), year_2400, 0), 0);

    auto scan = Scan::overview(home, now);
    // The root is listed as soon as the overview starts, before the scan finishes.
    EXPECT_TRUE(scan.root->is_listed());
    finish(scan);

    EXPECT_EQ(scan.root->name(), "Whole Disk");
    EXPECT_EQ(scan.root->path(), "/");
    EXPECT_TRUE(scan.root->is_done());

    std::vector<std::string> areas;
    for (const char* label : {"Home", "User Library", "Applications", "System Library"}) areas.push_back(label);
    std::erase_if(areas, [](const std::string& a) {
        // Areas whose folder does not exist on this machine are dropped from the expected list.
        return (a == "Applications" && !fs::exists("/Applications")) || (a == "System Library" && !fs::exists("/Library"));
    });
    std::uint64_t area_total = 0;
    for (const auto& a : scan.root->children()) area_total += a->size();
    // Root children keep table order when read in insertion order; compare as a set of names.
    auto got = names(scan.root->children());
    std::sort(got.begin(), got.end());
    std::sort(areas.begin(), areas.end());
    EXPECT_EQ(got, areas);
    // The root's size is the sum of its area sizes.
    EXPECT_EQ(scan.root->size(), area_total);

    // The home area never enters the user's Library, which has its own area.
    const auto home_node = child_named(scan.root, "Home");
    const auto lib_node = child_named(scan.root, "User Library");
    ASSERT_TRUE(home_node && lib_node);
    EXPECT_EQ(home_node->size(), expected_size(home) - expected_size(home / "Library"));
    EXPECT_EQ(lib_node->size(), expected_size(home / "Library"));
    EXPECT_FALSE(child_named(home_node, "Library"));
    EXPECT_TRUE(child_named(home_node, "Documents")->expanded());

    // Four insights, in this order; the `.gradle/caches` file adds none.
    EXPECT_EQ(names(scan.insights),
              (std::vector<std::string>{"Old Downloads (90d+)", "System Logs", "pip Cache", "uv Cache"}));
    for (const auto& insight : scan.insights) {
        EXPECT_TRUE(insight->is_insight());
        EXPECT_FALSE(insight->expanded());
        EXPECT_TRUE(insight->is_done());
        EXPECT_TRUE(insight->children().empty());
    }
    // At-cutoff plus the recent file inside the old folder; `after-cutoff`, `new-folder` and
    // `far-future` add nothing.
    EXPECT_EQ(scan.insights[0]->size(),
              allocated(home / "Downloads/at-cutoff.dmg") + allocated(home / "Downloads/old-folder/recent.bin"));
    EXPECT_EQ(scan.insights[1]->size(), expected_size(home / "Library/Logs"));
    // The uv insight points at its folder, not at the file inside it.
    EXPECT_EQ(scan.insights[3]->path(), home / ".cache/uv");
}

}  // namespace
}  // namespace tovel::scan
