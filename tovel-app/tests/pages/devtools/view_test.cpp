#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app_test_support.hpp"
#include "kit/list_model.hpp"
#include "pages/devtools/devtools.hpp"
#include "test_support.hpp"
#include "tovel/ops/du.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::devtools;
using devcaches::DevItem;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

DevItem dev(std::string_view group, std::string_view label, std::vector<fs::path> paths, std::uint64_t bytes,
            bool pre = true) {
    return DevItem{group, label, "", std::move(paths), bytes, pre};
}

// A measurement that gives the next list, or fails once `fail` is set; it waits while `hold` is set.
struct Measure {
    std::vector<std::vector<DevItem>> replies;
    std::shared_ptr<std::atomic<bool>> hold = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> fail = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);

    DevToolsView::Scan scan() const {
        return [replies = replies, hold = hold, fail = fail, runs = runs](
                   const fs::path&, const std::function<void(std::string_view, float)>& progress) {
            progress("Derived Data", 0);
            while (*hold) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (*fail) throw std::runtime_error("worker failed");
            const int n = (*runs)++;
            return replies[std::min<std::size_t>(std::size_t(n), replies.size() - 1)];
        };
    }
};

}  // namespace

TEST(DevToolsView, MeasuringTitleRoundsDown) {
    const std::pair<float, const char*> cases[] = {
        {0.0f, "Measuring\u2026 0%"},
        {1.0f / 18, "Measuring\u2026 5%"},
        {17.0f / 18, "Measuring\u2026 94%"},
        {0.5f, "Measuring\u2026 50%"},
        {-0.2f, "Measuring\u2026 0%"},
    };
    for (const auto& [fraction, title] : cases) EXPECT_EQ(measuring_title(fraction), title) << fraction;
}

TEST(DevToolsView, TrashItemsAndPruning) {
    test::TempDir home;
    test::write_file(home / "dd/f", "x");
    const std::vector<DevItem> picked = {dev("Xcode", "Derived Data", {home / "dd"}, 10),
                                         dev("Python", "pip", {"/h/pip", "/h/uv"}, 1'000'001),
                                         dev("JavaScript", "npm", {"/h/npm"}, 3 << 20)};
    const auto items = trash_items(picked);
    struct Want { std::string key; fs::path path; std::uint64_t bytes; bool found; };
    const std::vector<Want> want = {{"Derived Data", home / "dd", 10, true},
                                    {"pip", "/h/pip", 500'000, false},
                                    {"pip", "/h/uv", 500'000, false},
                                    {"npm", "/h/npm", 3 << 20, false}};
    ASSERT_EQ(items.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(items[i].key, want[i].key) << i;
        EXPECT_EQ(items[i].path, want[i].path) << i;
        EXPECT_EQ(items[i].bytes, want[i].bytes) << i;
        EXPECT_EQ(items[i].found.has_value(), want[i].found) << i;  // recorded as found
    }

    // Its places are of uneven size: what is left is what was measured of the place that stayed,
    // not the item's size less an even share. A place found gone is not left to count.
    auto left = picked;
    views::kit::TrashResult stayed{"pip", "/h/uv", 500'000, false, "disk full", "disk full"};
    stayed.left = 930'000;
    const std::string gone(views::kit::NO_LONGER_EXISTS);
    views::kit::TrashReport report{{{"Derived Data", home / "dd/", 10, true, {}, {}},
                                    {"pip", "/h//pip", 500'000, true, {}, {}},
                                    stayed,
                                    {"npm", "/h/npm", 3 << 20, false, gone, gone}}};
    prune(left, report);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].paths, std::vector<fs::path>{"/h/uv"});
    EXPECT_EQ(left[0].bytes, 930'000u);
}

TEST(DevToolsView, RemeasuringResetsTheSelectionAndHidesTheList) {
    Measure m{{{dev("Xcode", "Derived Data", {"/h/dd"}, 2 << 20), dev("Xcode", "Archives", {"/h/ar"}, 2 << 20, false)}}};
    DevToolsView v(m.scan());
    EXPECT_FALSE(v.showResults());
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    EXPECT_EQ(v.selected(), std::set<std::string>{"Derived Data"});
    v.toggle(0);
    v.toggle(1);
    EXPECT_EQ(v.selected(), std::set<std::string>{"Archives"});
    EXPECT_EQ(v.selectedLine().toStdString(), "1 selected");

    m.hold->store(true);
    v.startScan();
    EXPECT_TRUE(v.measuring());
    EXPECT_FALSE(v.showResults());  // the measuring view replaces the list
    v.startScan();                  // one at a time
    ASSERT_TRUE(wait_until([&] { return v.measuringLabel() == "Derived Data"; }));
    EXPECT_EQ(v.measuringTitle().toStdString(), "Measuring\u2026 0%");
    m.hold->store(false);
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    EXPECT_EQ(*m.runs, 2);
    EXPECT_EQ(v.selected(), std::set<std::string>{"Derived Data"});
}

// A cache du could not wholly read is "at least" in every sum it is in: the header, and the
// button once it is ticked.
TEST(DevToolsView, SumsWithAPartlyReadCacheAreAtLeast) {
    DevItem pip = dev("Python", "pip", {"/h/pip"}, 1 << 20);
    pip.unread = "du: cannot read directory 'x': Permission denied";
    Measure m{{{dev("Go", "Go build cache", {"/h/go"}, 2 << 20), pip}}};
    DevToolsView v(m.scan());
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    EXPECT_EQ(v.summary().toStdString(), "at least 3.0 MB in developer caches");
    EXPECT_EQ(v.trashLabel().toStdString(), "Clear 2.0 MB");  // the partly read one is never ticked for the user
    v.toggle(1);
    EXPECT_EQ(v.trashLabel().toStdString(), "Clear at least 3.0 MB");
}

// Each cache has its own du: a file hard-linked into two of them counts once in every sum of both,
// while each row keeps its own size.
TEST(DevToolsView, AFileLinkedIntoTwoCachesCountsOnceInTheSums) {
    const files::LinkedFile shared{1, 42, 1 << 20};
    DevItem pip = dev("Python", "pip", {"/h/pip"}, 3 << 20);
    DevItem uv = dev("Python", "uv", {"/h/uv"}, 2 << 20);
    DevItem go = dev("Go", "Go build cache", {"/h/go"}, 4 << 20);
    pip.linked = uv.linked = go.linked = {shared};
    Measure m{{{pip, uv, go}}};
    DevToolsView v(m.scan());
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    EXPECT_EQ(v.summary().toStdString(), "7.0 MB in developer caches");
    EXPECT_EQ(v.trashLabel().toStdString(), "Clear 7.0 MB");
    const auto* rows = static_cast<views::kit::ListModel*>(v.rowModel());
    EXPECT_EQ(rows->row(0)["size"].toString().toStdString(), "4.0 MB");  // the Python header
    EXPECT_EQ(rows->row(1)["size"].toString().toStdString(), "3.0 MB");
    EXPECT_EQ(rows->row(2)["size"].toString().toStdString(), "2.0 MB");
    v.toggle(0);
    EXPECT_EQ(v.trashLabel().toStdString(), "Clear 5.0 MB");
    v.toggle(1);
    EXPECT_EQ(v.trashLabel().toStdString(), "Clear 4.0 MB");
}

// A size du gave that no disk can hold shows as unknown: never summed, never ticked, and its
// move counts nothing.
TEST(DevToolsView, AnImpossibleSizeIsUnknown) {
    const std::uint64_t kib_18e15 = 18'000'000'000'000'000ull * 1024;
    Measure m{{{dev("Xcode", "Derived Data", {"/h/dd"}, kib_18e15), dev("Xcode", "Xcode caches", {"/h/xc"}, 2 << 20)}}};
    DevToolsView v(m.scan());
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    const auto* rows = static_cast<views::kit::ListModel*>(v.rowModel());
    EXPECT_EQ(rows->row(0)["size"].toString().toStdString(), "at least 2.0 MB");  // the group's header
    EXPECT_EQ(rows->row(1)["size"].toString().toStdString(), "--");
    EXPECT_FALSE(rows->row(1)["checked"].toBool());
    EXPECT_EQ(v.summary().toStdString(), "at least 2.0 MB in developer caches");
    EXPECT_EQ(v.trashLabel().toStdString(), "Clear 2.0 MB");
    v.toggle(0);
    EXPECT_EQ(v.trashLabel().toStdString(), "Clear at least 2.0 MB");
    EXPECT_EQ(trash_items({dev("Xcode", "Derived Data", {"/h/a", "/h/b"}, kib_18e15)})[0].bytes, 0u);
}

// A cache du gave no size for shows its failure on its row: no figure, the reason, no tick.
TEST(DevToolsView, AnUnmeasuredCacheSaysWhyOnItsRow) {
    DevItem derived = dev("Xcode", "Derived Data", {"/h/dd"}, 0);
    derived.unread = std::string(ops::UNREADABLE_REPLY);
    Measure m{{{derived, dev("Go", "Go build cache", {"/h/go"}, 2 << 20)}}};
    DevToolsView v(m.scan());
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    auto* rows = qobject_cast<views::kit::ListModel*>(v.rowModel());
    ASSERT_EQ(rows->count(), 4);
    EXPECT_EQ(rows->row(1).value("size").toString().toStdString(), "--");
    EXPECT_EQ(rows->row(1).value("reason").toString().toStdString(),
              "Not all of it could be read: du's reply could not be read");
    EXPECT_FALSE(rows->row(1).value("checked").toBool());
    EXPECT_EQ(v.summary().toStdString(), "at least 2.0 MB in developer caches");
}

TEST(DevToolsView, AFailedMeasurementKeepsTheList) {
    Measure m{{{dev("Go", "Go build cache", {"/h/go"}, 2 << 20)}}};
    DevToolsView v(m.scan());
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    m.fail->store(true);
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return !v.measuring(); }));
    EXPECT_EQ(v.error().toStdString(), std::string(views::kit::PANICKED));
    EXPECT_TRUE(v.showResults());
    EXPECT_EQ(v.items()->size(), 1u);
    EXPECT_EQ(v.selected(), std::set<std::string>{"Go build cache"});
}

TEST(DevToolsView, NothingFoundIsAnEmptyList) {
    Measure m{{{}}};
    DevToolsView v(m.scan());
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    EXPECT_EQ(v.itemCount(), 0);
    EXPECT_EQ(v.summary().toStdString(), "0 B in developer caches");
    EXPECT_EQ(v.trashLabel().toStdString(), "Clear 0 B");
    EXPECT_FALSE(v.trashEnabled());
    QSignalSpy asked(&v, &DevToolsView::askRequested);
    v.confirmTrash();
    EXPECT_EQ(asked.size(), 0);
}

// A cache swapped for a link after it was measured stays, its row marked with why; the rest goes.
TEST(DevToolsView, AChangedCacheStaysWithItsReason) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::TempDir outside;
    test::ToolsReset reset;
    tools::set_override(tools::trash, test::write_script(home / "bin/trash", "rm -rf \"$1\"\n").string());
    const fs::path go = home / "go-build", npm = home / ".npm/_cacache";
    test::write_file(go / "f", "x");
    test::write_file(npm / "f", "x");
    test::write_file(outside / "keep/f", "x");
    Measure m{{{dev("Go", "Go build cache", {go}, 2 << 20), dev("JavaScript", "npm", {npm}, 2 << 20)}}};
    DevToolsView v(m.scan());
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    fs::remove_all(npm);
    fs::create_directory_symlink(outside / "keep", npm);

    QSignalSpy asked(&v, &DevToolsView::askRequested);
    v.confirmTrash();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toMap()["id"].toString(), "dev-confirm");
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.moving(); }));
    EXPECT_EQ(v.message().toStdString(), "Moved 1; 1 couldn't be moved (the tool may be running).");
    EXPECT_FALSE(fs::exists(go));
    EXPECT_TRUE(fs::exists(outside / "keep/f"));
    ASSERT_EQ(v.items()->size(), 1u);
    EXPECT_EQ(v.items()->at(0).label, "npm");
    auto* rows = qobject_cast<views::kit::ListModel*>(v.rowModel());
    ASSERT_EQ(rows->count(), 2);
    EXPECT_EQ(rows->row(1).value("reason").toString().toStdString(), views::kit::CHANGED_SINCE_FOUND);
}

// A cache one of whose places the user protected: the button and the question count only the
// place that moves, each place by its own measure; after the move the row shows what is measured
// to be left, the protected place as it is now, not the size it was found with.
TEST(DevToolsView, TheQuestionCountsWhatMovesAndTheRowIsMeasuredAfter) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ToolsReset reset;
    tools::set_override(tools::trash, test::write_script(home / "bin/trash", "rm -rf \"$1\"\n").string());
    const fs::path pip = home / "Library/Caches/pip", uv = home / ".cache/uv";
    test::write_file(pip / "wheel", "p");
    test::write_file(uv / "wheel", std::string(300 << 10, 'u'));
    test::write_file(ops::whitelist_file(home.path()), "~/.cache/uv\n");
    DevItem python = dev("Python", "pip, uv and Poetry caches", {pip, uv}, (2 << 20) + (1 << 20));
    python.measured = {{2 << 20, false, {}}, {1 << 20, false, {}}};
    Measure m{{{python, dev("Go", "Go build cache", {home / "go"}, 4 << 20, false)}}};
    DevToolsView v(m.scan());
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    auto* rows = qobject_cast<views::kit::ListModel*>(v.rowModel());
    EXPECT_EQ(rows->row(1).value("size").toString().toStdString(), "3.0 MB");
    EXPECT_TRUE(rows->row(1).value("reason").toString().startsWith("Left alone: ~/.cache/uv ("));
    EXPECT_EQ(v.trashLabel().toStdString(), "Clear 2.0 MB");

    QSignalSpy asked(&v, &DevToolsView::askRequested);
    v.confirmTrash();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toMap()["title"].toString().toStdString(), "Clear 2.0 MB?");
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.moving(); }));
    EXPECT_EQ(v.message().toStdString(), "Done. Empty the Trash to get the space back.");
    EXPECT_FALSE(fs::exists(pip));
    EXPECT_TRUE(fs::exists(uv / "wheel"));
    ASSERT_EQ(v.items()->size(), 2u);
    const DevItem& left = v.items()->at(0);
    EXPECT_EQ(left.paths, std::vector<fs::path>{uv});
    EXPECT_GE(left.bytes, 300u << 10);  // what it holds now, with its folder's own blocks at most
    EXPECT_LT(left.bytes, 364u << 10);
    rows = qobject_cast<views::kit::ListModel*>(v.rowModel());
    EXPECT_EQ(rows->row(1).value("size").toString().toStdString(), views::kit::format_bytes(left.bytes));
    EXPECT_TRUE(rows->row(1).value("reason").toString().contains("~/.cache/uv"));

    // Ticked again, the place it leaves alone is still never counted.
    v.toggle(0);
    EXPECT_EQ(v.trashLabel().toStdString(), "Clear 0 B");
    EXPECT_FALSE(v.trashEnabled());
}

// The real measurement of a crafted home, then a move of everything ticked: a cache that is a
// link, or lies beyond one (pointing out of home or inside it), is not listed and nothing it
// points to moves; the real Maven repository beside it is listed and moved.
TEST(DevToolsView, NothingBeyondALinkIsListedOrMoved) {
    struct Case {
        const char* name;
        const char* link;        // below home
        const char* target;      // below the test's root: "home/..." lies inside home
        const char* cache_file;  // below the target, the data a scan would find through the link
    };
    const Case cases[] = {
        {"the place is a link out of home", ".npm/_cacache", "outside/npm", "data"},
        {"the place is a link inside home", "Library/Caches/go-build", "home/work/go-build", "data"},
        {"a parent is a link out of home", ".gradle", "outside/gradle", "caches/data"},
        {"a parent is a link inside home", "Library/Caches", "home/elsewhere/Caches", "Homebrew/data"},
        {"a deeper parent is a link", "Library/Application Support/Code", "outside/Code", "CachedData/data"},
    };
    const std::string big(1200 * 1024, 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir root;
        const fs::path home = root / "home";
        test::ScopedEnv home_env("HOME", home.string());
        test::ToolsReset reset;
        tools::set_override(tools::trash, test::write_script(root / "bin/trash", "rm -rf \"$1\"\n").string());
        const fs::path data = root / c.target / c.cache_file;
        test::write_file(data, big);
        test::write_file(home / ".m2/repository/lib.jar", big);
        fs::create_directories((home / c.link).parent_path());
        fs::create_directory_symlink(root / c.target, home / c.link);

        DevToolsView v;
        v.startScan();
        ASSERT_TRUE(wait_until([&] { return v.showResults(); }, 30000));
        ASSERT_EQ(v.items()->size(), 1u);
        EXPECT_EQ(v.items()->at(0).label, "Maven repository");
        v.confirmTrash();
        v.answer(true);
        ASSERT_TRUE(wait_until([&] { return !v.moving(); }, 30000));
        EXPECT_EQ(v.message().toStdString(), "Done. Empty the Trash to get the space back.");
        EXPECT_FALSE(fs::exists(home / ".m2/repository"));
        EXPECT_TRUE(fs::exists(data));
        EXPECT_TRUE(fs::is_symlink(home / c.link));
    }
}
