#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <set>

#include "test_support.hpp"
#include "tovel/files.hpp"
#include "pages/duplicates/keep.hpp"

using namespace tovel;
using namespace tovel::views::duplicates;
namespace fs = std::filesystem;

namespace {

std::uint64_t mtime(const fs::path& p) {
    struct stat st;
    ::lstat(p.c_str(), &st);
    return files::modified_seconds(st);
}

// Copies a, b and c of "abcde", all of one time, as the search would group them.
dupes::DupeGroup three_copies(const fs::path& dir) {
    dupes::DupeGroup group;
    group.size = 5;
    for (const char* name : {"a", "b", "c"}) {
        test::write_file(dir / name, "abcde");
        test::set_mtime(dir / name, 1'000);
        group.files.push_back({dir / name, mtime(dir / name)});
    }
    return group;
}

// Moves by removing, as the Trash would.
ops::TrashOutcome by_removing(const fs::path& path, const fs::path&) {
    fs::remove(path);
    return ops::TrashOutcome{{path}, {}};
}

}  // namespace

TEST(DuplicatesMove, APickedCopyGoesOnlyWhileAnUnchangedCopyStays) {
    struct Case {
        const char* what;
        std::vector<std::string> picked;
        std::function<void(const fs::path&)> meanwhile;
        std::vector<std::string> moved;
    };
    const auto rewrite = [](const char* name, std::string text) {
        return [=](const fs::path& d) { test::write_file(d / name, text); };
    };
    const Case cases[] = {
        {"the extras", {"b", "c"}, [](const fs::path&) {}, {"b", "c"}},
        {"kept copy deleted", {"b", "c"}, [](const fs::path& d) { fs::remove(d / "a"); }, {}},
        {"kept copy rewritten", {"b", "c"}, rewrite("a", "other"), {}},
        {"kept copy rewritten at the same size", {"b", "c"}, rewrite("a", "abcdf"), {}},  // its time moved on
        {"kept copy touched", {"b", "c"}, [](const fs::path& d) { test::set_mtime(d / "a", 9'000); }, {}},
        {"kept copy now a link to a picked one", {"b", "c"},
         [](const fs::path& d) {
             fs::remove(d / "a");
             fs::create_symlink(d / "b", d / "a");
         },
         {}},
        {"a picked copy changed", {"b", "c"}, rewrite("b", "other"), {"c"}},
        {"a picked copy gone", {"b", "c"}, [](const fs::path& d) { fs::remove(d / "b"); }, {"c"}},
        {"every copy picked", {"a", "b", "c"}, [](const fs::path&) {}, {}},
        {"the oldest picked, a newer kept", {"a", "c"}, [](const fs::path&) {}, {"a", "c"}},
        {"not in any group", {"stray"}, [](const fs::path&) {}, {}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const dupes::DupeGroup group = three_copies(dir.path());
        test::write_file(dir / "stray", "abcde");

        // Recorded when found (before the meanwhile), as the search's worker does.
        const Found found = record({group});
        std::vector<views::kit::TrashItem> picked;
        std::set<std::string> leaving;
        for (const auto& name : c.picked) {
            const auto& copies = found[0].copies;
            const auto it = std::find_if(copies.begin(), copies.end(), [&](const Copy& copy) {
                return copy.file.path.filename() == name;
            });
            picked.push_back(it != copies.end() ? it->item : views::kit::found_item("stray", dir / name, 5));
            leaving.insert(picked.back().key);
        }
        c.meanwhile(dir.path());
        std::vector<std::string> asked;
        const views::kit::TrashMover mover = [&](const fs::path& path, const fs::path& home) {
            asked.push_back(path.filename());
            return by_removing(path, home);
        };
        views::kit::WorkProgress progress(picked.size(), 5 * picked.size());
        const auto out = views::kit::move_items(picked, progress, {}, keeping_copies(found, leaving, mover));

        EXPECT_EQ(asked, c.moved) << c.what;
        EXPECT_EQ(out.items.size(), c.picked.size()) << c.what;
        const auto snap = progress.snapshot();
        EXPECT_EQ(snap.items_done, c.picked.size()) << c.what;
        EXPECT_EQ(snap.bytes_done, 5 * c.moved.size()) << c.what;
        // However it went, one copy is still in place.
        bool left = false;
        for (const char* name : {"a", "b", "c"}) left = left || fs::exists(dir / name);
        EXPECT_TRUE(left) << c.what;
    }
}

// An edit that puts the size and time back is still an edit: before or after the copy was
// recorded, the bytes are read again and an edited copy stays with the reason.
TEST(DuplicatesMove, ACopyEditedWithItsSizeAndTimePutBackStays) {
    const std::string changed(views::kit::CHANGED_SINCE_FOUND);
    const auto edit = [](const char* name) {
        return [=](const fs::path& d) {
            test::write_file(d / name, "abcdX");
            test::set_mtime(d / name, 1'000);
        };
    };
    const auto nothing = [](const fs::path&) {};
    const struct {
        const char* what;
        std::function<void(const fs::path&)> before_record, after_record;
        std::vector<std::string> reasons;  // of b and c; empty: moved
    } cases[] = {
        {"same bytes", nothing, nothing, {"", ""}},
        {"b edited after it was recorded", nothing, edit("b"), {changed, ""}},
        {"b edited before it was recorded", edit("b"), nothing, {changed, ""}},
        {"the kept copy edited before it was recorded", edit("a"), nothing, {changed, changed}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const dupes::DupeGroup group = three_copies(dir.path());
        c.before_record(dir.path());
        const Found found = record({group});
        c.after_record(dir.path());
        const std::vector<views::kit::TrashItem> picked{found[0].copies[1].item, found[0].copies[2].item};
        const auto out = views::kit::move_items(picked, views::kit::WorkProgress(2, 10), {},
                                                keeping_copies(found, {picked[0].key, picked[1].key}, by_removing));
        ASSERT_EQ(out.items.size(), 2u) << c.what;
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(out.items[i].reason, c.reasons[i]) << c.what << " " << i;
            EXPECT_EQ(out.items[i].moved, c.reasons[i].empty()) << c.what << " " << i;
            EXPECT_EQ(fs::exists(picked[i].path), !c.reasons[i].empty()) << c.what << " " << i;
        }
        EXPECT_TRUE(fs::exists(dir / "a")) << c.what;
    }
}

// A name in a Trash is never offered, yet it still holds the file: a copy keeps its other names,
// frees nothing, and is shown by a name outside the Trash; a copy named only there is no copy.
TEST(DuplicatesRecord, ANameInATrashHoldsTheFile) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ScopedEnv data_env("XDG_DATA_HOME", std::nullopt);
    const fs::path h = home.path(), trash = h / ".local/share/Trash/files";
    const auto make = [&](const std::string& name, std::uint64_t time) {
        test::write_file(h / name, "abcde");
        test::set_mtime(h / name, time);
    };
    make("Documents/a", 1'000);
    make("Documents/b", 2'000);
    make("Documents/c", 3'000);
    fs::create_directories(trash);
    fs::create_hard_link(h / "Documents/b", trash / "b");
    fs::create_hard_link(h / "Documents/c", trash / "c");
    fs::create_hard_link(h / "Documents/c", h / "Desktop-c");
    const auto copy = [](fs::path first, std::vector<fs::path> others, std::uint64_t time) {
        const auto links = 1 + others.size();
        return dupes::DupeFile{std::move(first), time, std::move(others), links};
    };
    dupes::DupeGroup group;
    group.size = 5;
    group.files = {copy(h / "Documents/a", {}, 1'000), copy(trash / "b", {h / "Documents/b"}, 2'000),
                   copy(h / "Desktop-c", {h / "Documents/c", trash / "c"}, 3'000)};
    dupes::DupeGroup only_trashed;
    only_trashed.size = 5;
    only_trashed.files = {copy(h / "Documents/a", {}, 1'000), copy(trash / "b", {}, 2'000)};

    const Found found = record({group, only_trashed});
    ASSERT_EQ(found.size(), 1u);
    std::vector<std::pair<std::string, std::uint64_t>> got;  // names, and what moving them frees
    for (const auto& c : found[0].copies) {
        std::string names = c.file.path.lexically_relative(h);
        for (const auto& n : c.names) names += " = " + n.path.lexically_relative(h).string();
        got.emplace_back(names, c.item.bytes);
        EXPECT_TRUE(c.item.found) << names;  // still as the search found it
    }
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::uint64_t>>{
                       {"Documents/a", 5}, {"Documents/b", 0}, {"Desktop-c = Documents/c", 0}}));
}

// Every name of a copy is asked just before it is handed to the Trash, its first name included
// (its names share one file, so the change time its own moves give it is no change): a name
// replaced before any went keeps the copy whole in place; the first name rewritten once its other
// name went leaves the copy partly moved, and the outcome counts that, never "moved 0" of a copy
// with a name in the Trash.
TEST(DuplicatesMove, EveryNameIsAskedJustBeforeItGoes) {
    const auto nothing = [](const fs::path&) {};
    const struct {
        const char* what;
        std::function<void(const fs::path&)> before, once_b2_went;
        std::vector<std::string> asked;
        bool partly;
    } cases[] = {
        {"nothing changed", nothing, nothing, {"b2", "b"}, false},
        {"its other name replaced before the move",
         [](const fs::path& d) {
             fs::remove(d / "b2");
             test::write_file(d / "b2", "abcde");
         },
         nothing, {}, false},
        {"its first name rewritten once the other went", nothing,
         [](const fs::path& d) { test::write_file(d / "b", "other"); }, {"b2"}, true},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        dupes::DupeGroup group = three_copies(dir.path());
        fs::create_hard_link(dir / "b", dir / "b2");
        group.files[1].other_names = {dir / "b2"};
        group.files[1].link_count = 2;
        const Found found = record({group});
        const views::kit::TrashItem picked = found[0].copies[1].item;
        ASSERT_TRUE(picked.found) << c.what;
        c.before(dir.path());
        std::vector<std::string> asked;
        const views::kit::TrashMover mover = [&](const fs::path& path, const fs::path& home) {
            asked.push_back(path.filename());
            auto out = by_removing(path, home);
            if (path.filename() == "b2") c.once_b2_went(dir.path());
            return out;
        };
        const auto report = views::kit::move_items({picked}, views::kit::WorkProgress(1, 5), {},
                                                   keeping_copies(found, {picked.key}, mover));
        ASSERT_EQ(report.items.size(), 1u) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(report.moved(), c.asked.size() == 2 ? 1u : 0u) << c.what;
        EXPECT_EQ(report.partly(), c.partly ? 1u : 0u) << c.what;
        if (!report.items[0].moved) {
            EXPECT_NE(report.items[0].reason.find(views::kit::CHANGED_SINCE_FOUND), std::string::npos)
                << c.what << ": " << report.items[0].reason;
        }
        if (c.partly) {
            EXPECT_EQ(report.items[0].reason,
                      "partly moved: some of it may already be in the Trash; 1 of its other names went to the Trash; " +
                          std::string(views::kit::CHANGED_SINCE_FOUND))
                << c.what;
            EXPECT_EQ(views::kit::outcome_sentence(report, views::kit::TrashWording::Duplicates),
                      "Moved 0; 1 partly moved (some of it may already be in the Trash).");
        }
        EXPECT_TRUE(fs::exists(dir / "a")) << c.what;
    }
}
