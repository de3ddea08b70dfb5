/*
 * Checks that each of six listing paths (the clean scan, Purge's build folders and installers,
 * Leftovers, an uninstall plan and developer caches) reads the mount table exactly once per
 * listing, however many rows it records. It builds a temporary home with four names under every
 * place those paths look, points HOME and the tool root at it, and installs a fake `tov` script
 * that writes the clean's list. With mount-table-only checks turned on, it takes the read counter
 * before and after each listing and expects a difference of one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app_test_support.hpp"
#include "pages/apps/uninstall.hpp"
#include "pages/clean/tasks.hpp"
#include "pages/devtools/devtools.hpp"
#include "pages/leftovers/leftovers.hpp"
#include "pages/purge/purge.hpp"
#include "platform/access.hpp"
#include "test_support.hpp"
#include "tovel/files.hpp"

using namespace tovel;
namespace fs = std::filesystem;

// Every road that records what it lists asks of each row whether it is or holds a mount. Where
// only the mount table tells, a listing of many rows reads that table once, not once a row.
TEST(MountReads, EachListingReadsTheMountTableOnce) {
    // `tmp` holds the fake home and the uninstalled app's path; `tool` holds the fake `tov` script
    // and its list.
    test::TempDir tmp;
    test::TempDir tool;
    const fs::path h = tmp / "home";
    test::ScopedEnv home_env("HOME", h.string());
    test::ScopedEnv xdg_env("XDG_DATA_HOME", std::nullopt);
    test::ScopedEnv root_env("TOVEL_GUI_CLI_ROOT", tool.path().string());
    // Set to Linux for the whole test and cleared again on the last line.
    platform::set_system_for_tests(platform::System::Linux);
    // Four names give each path four rows, so a table read per row would show as four reads, not
    // one.
    const std::vector<std::string> names{"one", "two", "three", "four"};
    for (const auto& n : names) {
        test::write_file(h / "src" / n / "package.json", "{}");
        test::write_file(h / "src" / n / "node_modules/x.js", "x");
        test::write_file(h / "Downloads" / (n + ".dmg"), "dmg");
        test::write_file(h / "Library/Caches" / ("com.gone." + n) / "c", "x");
        test::write_file(h / ".cache" / n / "c", "x");
        test::write_file(h / "Library" / n / "com.leaver.app/c", "x");
    }
    // The clean's tool lists the same caches.
    std::string list = "=== App caches ===\n";
    // One line per cache folder, in the listing form the clean reads, under a section header.
    for (const auto& n : names) list += (h / ".cache" / n).string() + "  # 1 MB\n";
    test::write_file(tool / "list.txt", list);
    // The fake `tov` copies the prepared list into the current HOME's config folder when run.
    test::write_script(tool / "tov", "mkdir -p \"$HOME/.config/tovel\"\ncp '" + (tool / "list.txt").string() +
                                         "' \"$HOME/.config/tovel/clean-list.txt\"\n");

    // Each road's listing; what it gives is how many rows it recorded.
    const struct {
        const char* road;
        std::function<std::size_t()> list;
    } roads[] = {
        {"the clean",
         [&] {
             const auto r = views::clean::run_scan(views::clean_progress::DryRunTracker::create());
             // A missing scan result counts as zero rows, which then fails the row check below.
             return r ? r->items.size() : 0;
         }},
        {"Purge's build folders",
         [&] {
             ops::PurgeReport report;
             for (const auto& n : names) report.items.push_back({h / "src" / n / "node_modules", n, 1000});
             return views::purge::record(report, std::vector<fs::path>{h}).items.size();
         }},
        {"Purge's installers",
         [&] {
             std::vector<ops::InstallerFile> files;
             for (const auto& n : names) files.push_back({h / "Downloads" / (n + ".dmg"), 3, {}, "Downloads"});
             return views::purge::record(files).items.size();
         }},
        {"Leftovers",
         [&] {
             std::vector<leftovers::Leftover> gone;
             for (const auto& n : names) gone.push_back({"com.gone." + n, {h / "Library/Caches" / ("com.gone." + n)}, 1});
             return views::leftovers::record(gone).items.size();
         }},
        {"an uninstall",
         [&] {
             views::apps::AppInfo leaver;
             leaver.app.name = leaver.app.uninstall_name = "Leaver";
             leaver.app.bundle_id = "com.leaver.app";
             leaver.app.path = (tmp / "Leaver.app").string();
             const views::apps::PlanSource plan = [&](const std::string&) {
                 ops::UninstallPlan p;
                 for (const auto& n : names) p.files.push_back({"~/Library/" + n + "/com.leaver.app", 10});
                 // The plan source ignores the app it is asked about and plans four `~/Library`
                 // files that exist on disk.
                 return std::optional(p);
             };
             return views::apps::uninstall_items({{leaver, std::nullopt}}, {}, {}, plan,
                                                 tovel::testing::installed_whole(), views::kit::WorkProgress(1, 0), {})
                 .items.size();
         }},
        {"developer caches",
         [&] {
             devcaches::DevItem item{"Caches", "caches", "", {}};
             for (const auto& n : names) item.paths.push_back(h / ".cache" / n);
             return views::devtools::trash_items({item}).size();
         }},
    };
    // Only turned on after the roads are built, so the fixture's own file writing is never
    // counted.
    files::testing::mount_table_only(true);
    for (const auto& r : roads) {
        // Read before each road, so reads made by earlier roads never enter this road's count.
        const std::size_t before = files::testing::mount_table_reads();
        const std::size_t rows = r.list();
        // Guards against a listing that records nothing and so passes with a single read.
        EXPECT_GE(rows, names.size()) << r.road;
        EXPECT_EQ(files::testing::mount_table_reads() - before, 1u) << r.road;
    }
    files::testing::mount_table_only(false);
    platform::set_system_for_tests(std::nullopt);
}
