#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QSignalSpy>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "hostile/hostile.hpp"
#include "kit/tasks.hpp"
#include "pages/duplicates/duplicates.hpp"
#include "test_support.hpp"
#include "tovel/dupes.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/paths.hpp"

using namespace tovel;
using test::hostile::Home;
using test::hostile::Row;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

using test::hostile::WAIT_MS;

// A group as the page holds it: each copy's names joined by " = ", and "+N elsewhere" for the
// names it has outside the searched places.
using Shown = std::set<std::vector<std::string>>;
Shown shown(const views::duplicates::Found& groups, const fs::path& home) {
    Shown out;
    for (const auto& g : groups) {
        std::vector<std::string> copies;
        for (const auto& c : g.copies) {
            std::string names = ops::tilde_path(c.file.path, home);
            for (const auto& other : c.file.other_names) names += " = " + ops::tilde_path(other, home);
            if (!c.file.every_name_found())
                names += " +" + std::to_string(c.file.link_count - 1 - c.file.other_names.size()) + " elsewhere";
            copies.push_back(names);
        }
        out.insert(copies);
    }
    return out;
}

// What emptying the Trash would free of what the trash command took: a file's bytes once every
// name it has lies there.
std::uint64_t freed_in(const fs::path& bin) {
    std::map<std::pair<dev_t, ino_t>, std::pair<std::uint64_t, struct stat>> names;
    for (const auto& e : fs::directory_iterator(bin)) {
        if (e.path().filename().native().starts_with('.')) continue;  // the fake command's notes
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        auto& seen = names[{st.st_dev, st.st_ino}];
        ++seen.first;
        seen.second = st;
    }
    std::uint64_t freed = 0;
    for (const auto& [id, seen] : names)
        if (seen.first == std::uint64_t(seen.second.st_nlink)) freed += std::uint64_t(seen.second.st_size);
    return freed;
}

}  // namespace

// The duplicates page given names beyond one copy: hard links inside a searched place and across
// two, a file also linked outside them, a folder mounted from outside and a tmpfs, each holding
// copies. Every copy it offers moves under all its names; nothing else changes; what it said moving
// frees is what emptying the Trash would free; and what it shows after is what is left.
TEST(ScopeDuplicates, ACopyIsAFileUnderAllItsNamesAndNothingElseMoves) {
    HOSTILE_NEEDS_MOUNTS();
    Home h;
    const std::string inside = test::noise(1'600'000, 21), across = test::noise(1'400'000, 22),
                      linked = test::noise(1'200'000, 23);
    const auto put = [&](const std::string& rel, const std::string& data, bool older = false) {
        test::write_file(h.at(rel), data);
        if (older) test::set_mtime(h.at(rel), 1'000'000);
        h.entry(h.at(rel));
    };
    const auto link = [&](const std::string& from, const fs::path& at) {
        fs::create_directories(at.parent_path());
        fs::create_hard_link(h.at(from), at);
    };
    // Inside one place.
    put("Documents/inside-orig.bin", inside, true);
    put("Documents/inside-copy.bin", inside);
    link("Documents/inside-copy.bin", h.at("Documents/sub/inside-link.bin"));
    h.entry(h.at("Documents/sub/inside-link.bin"));
    // Across two.
    put("Documents/orig.bin", across, true);
    put("Desktop/copy.bin", across);
    link("Desktop/copy.bin", h.at("Downloads/copy-link.bin"));
    h.entry(h.at("Downloads/copy-link.bin"));
    // Linked outside them, where nothing may change.
    put("Documents/out-orig.bin", linked, true);
    put("Desktop/out-copy.bin", linked);
    link("Desktop/out-copy.bin", h.root() / "outside/out-copy.bin");
    // Mounts holding copies of each, which are another place's files.
    test::write_file(h.root() / "outside/inside-copy.bin", inside);
    h.bind_outside(h.at("Documents/mirror"));
    if (h.tmpfs(h.at("Desktop/stick"))) test::write_file(h.at("Desktop/stick/copy.bin"), across);
    h.fake_trash();

    views::duplicates::DuplicatesView v;
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return !v.searching(); }, WAIT_MS));
    ASSERT_TRUE(v.groups()) << v.message().toStdString();
    EXPECT_EQ(shown(*v.groups(), h.home()),
              (Shown{{"~/Documents/inside-orig.bin", "~/Documents/inside-copy.bin = ~/Documents/sub/inside-link.bin"},
                     {"~/Documents/orig.bin", "~/Desktop/copy.bin = ~/Downloads/copy-link.bin"},
                     {"~/Documents/out-orig.bin", "~/Desktop/out-copy.bin +1 elsewhere"}}));

    // Every name is a row, ticked with its copy.
    std::vector<Row> rows;
    for (const auto& g : *v.groups())
        for (const auto& c : g.copies) {
            const bool ticked = v.pick().ticked(c.item.key);
            rows.push_back({c.item.path, c.item.refused, ticked});
            for (const auto& name : c.names) rows.push_back({name.path, name.refused, ticked});
        }
    h.check_rows(rows);

    // A file linked outside frees nothing.
    const std::uint64_t frees = inside.size() + across.size();
    EXPECT_EQ(v.pick().bytes(), frees);
    h.snapshot();
    QSignalSpy asked(&v, &views::duplicates::DuplicatesView::askRequested);
    v.confirmTrash();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toMap()["body"].toString().toStdString(),
              "About " + views::kit::format_bytes(frees) +
                  " is freed when you empty the Trash. One copy of every file stays where it is.");
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.moving(); }, WAIT_MS));
    EXPECT_EQ(v.message().toStdString(), "Moved 3 duplicate(s) to the Trash.");

    h.check_acted_only(rows, h.trashed());
    EXPECT_EQ(h.trashed().size(), 5u);
    EXPECT_EQ(freed_in(h.root() / "bin"), frees);
    // What the page shows now is what a new search finds: no two copies of anything are left.
    EXPECT_EQ(shown(*v.groups(), h.home()),
              shown(views::duplicates::record(dupes::find_duplicates(v.roots(), views::duplicates::MIN_SIZE, {})),
                    h.home()));
    EXPECT_EQ(v.summary().toStdString(), "No duplicates of 1 MB or more. Nice and tidy.");

    if (h.mounts_refused()) GTEST_SKIP() << "the system refused a mount: the rows on mounts did not run";
}

// What was searched is what moves, every name of it: after the search, a copy's second name (a
// hard link) became a mount point (the same file bound on itself, so only its mount identity
// tells), and another copy's place was taken by a file of the user's own renamed there. Neither
// copy is handed to the Trash under any name; each stays with its reason, and the outcome counts
// what moved: nothing.
TEST(ScopeDuplicates, ANameMountedOrSwappedAfterTheSearchNeverMoves) {
    HOSTILE_NEEDS_MOUNTS();
    Home h;
    const std::string mounted = test::noise(1'300'000, 31), swapped = test::noise(1'100'000, 32);
    const auto put = [&](const std::string& rel, const std::string& data, bool older = false) {
        test::write_file(h.at(rel), data);
        if (older) test::set_mtime(h.at(rel), 1'000'000);
        h.entry(h.at(rel));
    };
    put("Documents/m-orig.bin", mounted, true);
    put("Desktop/m-copy.bin", mounted);
    fs::create_directories(h.at("Downloads"));
    fs::create_hard_link(h.at("Desktop/m-copy.bin"), h.at("Downloads/m-link.bin"));
    h.entry(h.at("Downloads/m-link.bin"));
    put("Documents/s-orig.bin", swapped, true);
    put("Desktop/s-copy.bin", swapped);
    // Small enough that no search takes it.
    test::write_file(h.at("Music/song.mp3"), "a song of the user's own");
    h.fake_trash();

    views::duplicates::DuplicatesView v;
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return !v.searching(); }, WAIT_MS));
    ASSERT_TRUE(v.groups()) << v.message().toStdString();
    EXPECT_EQ(shown(*v.groups(), h.home()),
              (Shown{{"~/Documents/m-orig.bin", "~/Desktop/m-copy.bin = ~/Downloads/m-link.bin"},
                     {"~/Documents/s-orig.bin", "~/Desktop/s-copy.bin"}}));
    std::vector<Row> rows;
    for (const auto& g : *v.groups())
        for (const auto& c : g.copies) {
            const bool ticked = v.pick().ticked(c.item.key);
            rows.push_back({c.item.path, c.item.refused, ticked});
            for (const auto& name : c.names) rows.push_back({name.path, name.refused, ticked});
        }
    h.check_rows(rows);

    const auto bound = test::ScopedMount::bind(h.at("Downloads/m-link.bin"), h.at("Downloads/m-link.bin"));
    ASSERT_TRUE(bound.made());
    h.protect(h.swap_in(h.at("Desktop/s-copy.bin"), h.at("Music/song.mp3")));
    h.snapshot();
    v.confirmTrash();
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.moving(); }, WAIT_MS));

    EXPECT_EQ(h.trashed(), std::vector<fs::path>{});
    h.check_changes({});
    EXPECT_EQ(v.message().toStdString(), "Moved 0; 2 couldn't be moved.");
    const auto reason = [&](const std::string& rel) {
        for (const auto& g : *v.groups())
            for (const auto& c : g.copies)
                if (c.item.path == h.at(rel)) return v.pick().reason_line(c.item.key).toStdString();
        return std::string("<no copy>");
    };
    EXPECT_EQ(reason("Desktop/m-copy.bin"), "its name ~/Downloads/m-link.bin stays: " + std::string(files::IS_A_MOUNT));
    EXPECT_EQ(reason("Desktop/s-copy.bin"), views::kit::CHANGED_SINCE_FOUND);
}
