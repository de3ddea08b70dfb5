#include <gtest/gtest.h>

#include <algorithm>

#include "kit/trash_flow.hpp"
#include "pages/duplicates/keep.hpp"
#include "pages/leftovers/leftovers.hpp"
#include "pages/purge/purge.hpp"
#include "test_support.hpp"
#include "tovel/devcaches.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

// A home with the Finder's Trash, the desktop's Trash holding a trashed project, a link to that
// Trash, a data folder named by $XDG_DATA_HOME and a live project with a nested node_modules.
class TrashedHome : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_file(home / ".Trash/old/node_modules/a.js", "x");
        test::write_file(home / ".Trash/setup.dmg", "x");
        test::write_file(home / ".local/share/Trash/files/proj/node_modules/a.js", "x");
        test::write_file(home / ".local/share/Trash/files/copy.bin", "x");
        test::write_file(home / ".local/share/Trash/info/proj.trashinfo", "[Trash Info]\n");
        test::write_file(home / "xdg/Trash/files/b", "x");
        test::write_file(home / "proj/node_modules/dep/node_modules/b.js", "x");
        test::write_file(home / "Downloads/setup.dmg", "x");
        test::write_file(home / "Documents/copy.bin", "x");
        test::write_file(home / "Desktop/copy.bin", "x");
        test::write_file(home / "Library/Caches/com.gone.app/c", "x");
        fs::create_symlink(home / ".local/share/Trash", home / "trash-link");
    }
    fs::path at(const std::string& rel) const { return home / rel; }

    test::TempDir tmp;
    fs::path home = tmp / "home";
    test::ScopedEnv home_env{"HOME", home.string()};
    test::ScopedEnv xdg_env{"XDG_DATA_HOME", (home / "xdg").string()};
};

std::vector<std::string> rel(const std::vector<fs::path>& paths, const fs::path& home) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(fs::path(p).lexically_relative(home).string());
    return out;
}

}  // namespace

// Each page's list, given what its scan found: nothing in a Trash, no Trash and nothing holding
// one is offered, and each place counts once.
TEST_F(TrashedHome, NothingOfTheTrashIsOfferedOnAnyPage) {
    // Purge: the tool's artifacts, repeated, nested and reached through a link, each a project's.
    for (const char* project : {".local/share/Trash/files/proj", ".Trash/old", "proj", "proj/node_modules/dep"})
        test::write_file(at(project) / "package.json", "{}");
    ops::PurgeReport report;
    for (const char* p : {".local/share/Trash/files/proj/node_modules", ".Trash/old/node_modules",
                          "trash-link/files/proj/node_modules", "proj/node_modules", "proj/node_modules/dep/node_modules",
                          "proj/node_modules/"})
        report.items.push_back({at(p), p, 9'600'000});
    const auto artifacts = views::purge::record(report, std::vector<fs::path>{home});
    std::vector<fs::path> offered;
    for (const auto& i : artifacts.value.items) offered.push_back(i.path);
    EXPECT_EQ(rel(offered, home), std::vector<std::string>{"proj/node_modules"});
    ASSERT_EQ(artifacts.items.size(), 1u);
    EXPECT_EQ(artifacts.items[0].bytes, 9'600'000u);

    // Purge's installers.
    const auto installers = views::purge::record(
        std::vector<ops::InstallerFile>{{at(".Trash/setup.dmg"), 1, {}, "Trash"}, {at("Downloads/setup.dmg"), 1, {}, "Downloads"}});
    ASSERT_EQ(installers.value.size(), 1u);
    EXPECT_EQ(installers.value[0].path, at("Downloads/setup.dmg"));

    // Duplicates: a copy in the Trash is no copy to offer; a pair with one there is no pair.
    const auto groups = views::duplicates::record({
        {{{at("Documents/copy.bin"), 0}, {at(".local/share/Trash/files/copy.bin"), 0}, {at("Desktop/copy.bin"), 0}}, 1},
        {{{at("Documents/copy.bin"), 0}, {at("trash-link/files/copy.bin"), 0}}, 1},
    });
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].copies.size(), 2u);
    EXPECT_EQ(groups[0].copies[1].file.path, at("Desktop/copy.bin"));

    // Leftovers: a leftover's place that holds or lies in a Trash stays.
    const auto leftovers = views::leftovers::record({
        {"com.gone.app", {at("Library/Caches/com.gone.app"), at("xdg"), at(".Trash/old")}, 3, 0, true},
        {"com.trashed.app", {at(".local/share/Trash/files/proj")}, 1, 0, true},
    });
    ASSERT_EQ(leftovers.list.size(), 1u);
    EXPECT_EQ(leftovers.list[0].paths, std::vector<fs::path>{at("Library/Caches/com.gone.app")});
    ASSERT_EQ(leftovers.items.size(), 1u);
}

// The last check before any move: the Trash, what lies in it and what holds it are refused with
// their reasons, and the trash command never sees them.
TEST_F(TrashedHome, TheMoveRefusesATrashOnEveryRoad) {
    using views::kit::found_item;
    struct Case { const char* path; const char* reason; };
    const Case cases[] = {
        {".Trash", "it is a Trash: empty the Trash instead"},
        {".local/share/Trash", "it is a Trash: empty the Trash instead"},
        {".local/share/Trash/files", "it is in the Trash"},
        {"trash-link/files/proj", "it is in the Trash"},
        {"xdg/Trash", "it is a Trash: empty the Trash instead"},
        {"xdg", "it holds a Trash, which would go with it"},
        {".local", "it holds a Trash, which would go with it"},
        {"stick", "it holds a Trash, which would go with it"},
        {"copied", "it holds a Trash, which would go with it"},
        {"proj/node_modules", ""},
    };
    test::write_file(home / "stick/.Trash-65534/files/f", "x");
    test::write_file(home / "copied/vol/.Trash-0/files/f", "x");
    std::vector<views::kit::TrashItem> items;
    for (const auto& c : cases) items.push_back(found_item(c.path, at(c.path), 1));
    std::vector<fs::path> asked;
    const auto report = views::kit::move_items(items, views::kit::WorkProgress(items.size(), items.size()), {},
                                               [&](const fs::path& p, const fs::path&) {
                                                   asked.push_back(p);
                                                   return ops::TrashOutcome{{p}, {}};
                                               });
    ASSERT_EQ(report.items.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(report.items[i].reason, cases[i].reason) << cases[i].path;
        EXPECT_EQ(report.items[i].moved, *cases[i].reason == '\0') << cases[i].path;
    }
    EXPECT_EQ(asked, std::vector<fs::path>{at("proj/node_modules")});
}

// Developer caches: a cache folder that holds the Trash (the data folder named there) is not
// offered, nor one already counted inside another.
TEST_F(TrashedHome, DeveloperCachesLeaveATrashHolderAlone) {
    test::write_file(home / ".cache/uv/http/a", std::string(2 << 20, 'x'));
    test::write_file(home / ".cache/uv/Trash/files/b", "x");
    const auto offered = [&] {
        bool found = false;
        for (const auto& item : devcaches::scan(home, [](std::string_view, float) {}))
            for (const auto& p : item.paths) found = found || p == at(".cache/uv");
        return found;
    };
    EXPECT_TRUE(offered());
    test::ScopedEnv xdg("XDG_DATA_HOME", (home / ".cache/uv").string());
    EXPECT_FALSE(offered());
}
