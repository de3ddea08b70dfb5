#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app_test_support.hpp"
#include "pages/apps/uninstall.hpp"
#include "pages/leftovers/leftovers.hpp"
#include "test_support.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/process.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

// What a road makes of the data of an app Spotlight alone knows of.
enum class Spot {
    Known,     // it is installed: the clean refuses it, Leftovers lists none of it, an uninstall keeps it
    Failed,    // Spotlight gave no whole answer: the clean leaves it to the user, Leftovers offers none
               // of it, an uninstall leaves it alone
    Unread,    // the app named without an identifier could not be read: the same, but Leftovers
               // offers it unticked, as for an app of the Applications folders
    Gone,      // the app named without an identifier owns none: the answer is whole and its data is
               // a removed app's, preticked in the clean and on Leftovers, taken by the uninstall
};

// What Spotlight's app is on the disk.
enum class Bundle : std::uint8_t {
    NamesIt,    // its Info.plist holds its identifier
    NamesNone,  // its Info.plist holds other keys only
    NotAFile,   // its Info.plist is a folder: plutil cannot read it
    NoPlist,    // an unfinished bundle, without an Info.plist
    Gone,       // a stale index entry: no bundle there
};

}  // namespace

// Whether the installed apps are known whole decides on every road alike: an answer Spotlight
// could not give (not run, cut at its byte or time bound, failed) or an app it names whose
// identifier cannot be read from its own Info.plist either leaves an app Spotlight alone knows
// of unknown, so its data is neither preticked in the clean, offered on Leftovers, nor taken by
// another app's uninstall; the removed app's own still goes. An app it names that owns no
// identifier (gone, without an Info.plist, or one holding none) leaves the answer whole.
TEST(InstalledApps, APartialAnswerDecidesNothingOnAnyRoad) {
    test::ToolsReset reset;
    test::TempDir dir;
    const fs::path home = dir / "home", lib = home / "Library";
    test::ScopedEnv env("HOME", home.string());
    // Five apps in the Applications folder, read with plutil; one more on an external disk that
    // Spotlight alone finds.
    tools::set_override(tools::plutil, test::write_script(dir / "tools/plutil", test::PLUTIL_KEY_VALUES).string());
    for (const char* name : {"Mail Client", "Notes Pro", "Photo Lab", "Code Studio", "Tunes"})
        test::write_file(home / "Applications" / (std::string(name) + ".app") / "Contents/Info.plist",
                         std::string("CFBundleIdentifier=org.local.") + std::string(name).substr(0, 4) + "\n");
    const fs::path spot_app = dir / "Volumes/External/Sketchbook.app";
    const fs::path spot_data = lib / "Application Support/com.sketch.book";
    const fs::path own = lib / "Application Support/com.editor.app";
    test::write_file(spot_data / "brushes.db", "strokes");
    test::write_file(own / "state.json", "{}");
    // Left long ago: Leftovers ticks such a group once nothing installed may own it.
    for (const auto& p : {spot_data / "brushes.db", spot_data, own / "state.json", own}) test::set_mtime(p, 1'000'000'000);

    const std::string spot_line = "echo '" + spot_app.string() + "   kMDItemCFBundleIdentifier = ";
    const struct {
        const char* what;
        std::optional<std::string> mdfind;  // the fake's body; none: no such program
        bool executable = true;
        Bundle bundle = Bundle::NamesIt;
        std::chrono::milliseconds bound = leftovers::SPOTLIGHT_BOUND;
        Spot spot;
        std::optional<std::string> why = std::nullopt;  // what the pages say the answer lacks, where it is checked
    } cases[] = {
        {"a whole answer", spot_line + "com.sketch.book'\n", true, Bundle::NamesIt, leftovers::SPOTLIGHT_BOUND, Spot::Known},
        {"mdfind missing", std::nullopt, true, Bundle::NamesIt, leftovers::SPOTLIGHT_BOUND, Spot::Failed},
        {"mdfind not executable", spot_line + "com.sketch.book'\n", false, Bundle::NamesIt, leftovers::SPOTLIGHT_BOUND,
         Spot::Failed},
        {"a non-zero exit", "echo 'Spotlight index unavailable' >&2\nexit 2\n", true, Bundle::NamesIt,
         leftovers::SPOTLIGHT_BOUND, Spot::Failed},
        {"its output past its byte bound", spot_line + "com.sketch.book'\nyes '/X.app   kMDItemCFBundleIdentifier = com.x.y'\n",
         true, Bundle::NamesIt, leftovers::SPOTLIGHT_BOUND, Spot::Failed},
        {"its error stream flooded", spot_line + "com.sketch.book'\nyes 'mdfind: warning' >&2\n", true, Bundle::NamesIt,
         leftovers::SPOTLIGHT_BOUND, Spot::Failed},
        {"its time bound", spot_line + "com.sketch.book'\nexec sleep 600\n", true, Bundle::NamesIt,
         std::chrono::milliseconds(500), Spot::Failed, "mdfind did not answer in time: timed out after 1 s"},
        {"(null), read from its Info.plist", spot_line + "(null)'\n", true, Bundle::NamesIt, leftovers::SPOTLIGHT_BOUND,
         Spot::Known},
        {"(null), its Info.plist unreadable", spot_line + "(null)'\n", true, Bundle::NotAFile, leftovers::SPOTLIGHT_BOUND,
         Spot::Unread, "an app's identifier could not be read"},
        {"(null), its Info.plist naming none", spot_line + "(null)'\n", true, Bundle::NamesNone, leftovers::SPOTLIGHT_BOUND,
         Spot::Gone},
        {"(null), no Info.plist", spot_line + "(null)'\n", true, Bundle::NoPlist, leftovers::SPOTLIGHT_BOUND, Spot::Gone},
        {"(null), the bundle gone", spot_line + "(null)'\n", true, Bundle::Gone, leftovers::SPOTLIGHT_BOUND, Spot::Gone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path mdfind = dir / "tools" / c.what / "mdfind";
        if (c.mdfind && c.executable) test::write_script(mdfind, *c.mdfind);
        if (c.mdfind && !c.executable) test::write_file(mdfind, "#!/bin/sh\n" + *c.mdfind);
        tools::set_override(tools::mdfind, mdfind.string());
        fs::remove_all(spot_app);
        const fs::path plist = spot_app / "Contents/Info.plist";
        switch (c.bundle) {
            case Bundle::NamesIt: test::write_file(plist, "CFBundleIdentifier=com.sketch.book\n"); break;
            case Bundle::NamesNone: test::write_file(plist, "CFBundleName=Sketchbook\n"); break;
            case Bundle::NotAFile: fs::create_directories(plist); break;
            case Bundle::NoPlist: fs::create_directories(spot_app / "Contents"); break;
            case Bundle::Gone: break;
        }
        const auto installed = [&] {
            const leftovers::SpotlightBoundOverride bound(c.bound);
            return leftovers::installed_apps();
        }();
        const bool known = c.spot == Spot::Known, gone = c.spot == Spot::Gone;

        // The clean's App leftovers row.
        const ops::CleanTables tables(home, [&] { return installed; });
        if (c.why) {
            EXPECT_EQ(tables.installed().unread, c.why);
        }
        const auto row = ops::judge_clean(spot_data, home, tables, ops::APP_LEFTOVERS);
        EXPECT_EQ(row.refused.has_value(), known) << row.refused.value_or("");
        EXPECT_EQ(row.unticked, known || gone ? std::nullopt : std::optional(std::string(ops::APPS_UNREAD)));
        if (known) {
            EXPECT_EQ(row.refused, "it belongs to Sketchbook (com.sketch.book), which is installed");
        }
        if (gone) {
            EXPECT_EQ(row.kind, ops::LEFT_BY_A_GONE_APP);
            EXPECT_TRUE(row.preticked);
        }

        // The Leftovers page's rows.
        views::leftovers::LeftoversView v([&] { return installed; },
                                          [&](const std::set<std::string>& ids) {
                                              views::leftovers::Scanned scanned;
                                              scanned.list = leftovers::scan(lib, ids, true, &scanned.unread);
                                              return scanned;
                                          });
        v.startScan();
        ASSERT_TRUE(tovel::testing::wait_until([&] { return !v.scanning(); }));
        const auto record = std::ranges::find_if(v.records(), [&](const auto& r) { return r.path == spot_data; });
        const bool listed = record != v.records().end();
        EXPECT_EQ(listed && !record->refused, c.spot == Spot::Unread || gone);
        if (known) {
            EXPECT_FALSE(listed);
        }
        EXPECT_EQ(v.selected().contains("com.sketch.book"), gone);
        if (c.spot == Spot::Failed && c.why) {
            EXPECT_EQ(v.message().toStdString(), views::leftovers::spotlight_line(*c.why));
        }

        // Another app's uninstall whose plan names Sketchbook's data beside its own.
        views::apps::AppInfo editor;
        editor.app.name = editor.app.uninstall_name = "Editor";
        editor.app.bundle_id = "com.editor.app";
        editor.app.path = (dir / "Apps/Editor.app").string();
        fs::create_directories(dir / "Apps/Editor.app/Contents");
        const views::apps::PlanSource plan = [&](const std::string&) {
            ops::UninstallPlan p;
            p.files = {{"~/Library/Application Support/com.editor.app", 2}, {"~/Library/Application Support/com.sketch.book", 7}};
            return std::optional(p);
        };
        const auto planned = views::apps::uninstall_items({{editor, std::nullopt}}, {}, {}, plan, installed,
                                                          views::kit::WorkProgress(1, 0), {});
        const auto goes = [&](const fs::path& p) {
            return std::ranges::any_of(planned.items, [&](const auto& i) { return i.path == p && !i.refused; });
        };
        EXPECT_TRUE(goes(own));
        EXPECT_EQ(goes(spot_data), gone);
        const std::vector<views::apps::Kept> kept_by_it{{spot_data, "Sketchbook"}};
        EXPECT_EQ(planned.kept, known ? kept_by_it : std::vector<views::apps::Kept>{});
        const auto left = std::ranges::find_if(planned.refused, [&](const auto& l) { return l.path == spot_data; });
        ASSERT_EQ(left != planned.refused.end(), !known && !gone);
        if (!known && !gone) {
            EXPECT_TRUE(left->reason.starts_with(std::string(views::apps::MAY_BE_INSTALLED) + " (com.sketch.book)"))
                << left->reason;
            if (c.why) {
                EXPECT_TRUE(left->reason.ends_with("(" + *c.why + ")")) << left->reason;
            }
        }
    }
}
