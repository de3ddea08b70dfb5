#include <gtest/gtest.h>

#include <algorithm>

#include "app_test_support.hpp"
#include "pages/aitools/scan.hpp"
#include "pages/apps/uninstall.hpp"
#include "test_support.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/names.hpp"

using namespace tovel;
namespace fs = std::filesystem;

// A Mac volume ignores case and Unicode form: a name an installed app or plugin claims is the same
// name on disk in any spelling, and Apple's identifiers are macOS's in any spelling. The uninstall
// plan, the leftovers scan and the AI tools' plugin copies all judge a name that way.
TEST(NameForms, OneNameInAnySpellingToTheUninstallPlanLeftoversAndAiTools) {
    struct Case {
        const char* what;
        const char* claimed;  // the staying app's identifier and name; the installed plugin's folder
        const char* found;    // the name on disk, and the identifier of the app removed
        bool same;            // one name to the system
        bool macos;           // Apple's
        bool leftover;        // listed by the leftovers scan with the claimed app installed
        const char* keeper = nullptr;  // the staying app's name, when not its identifier
    };
    const Case cases[] = {
        {"case", "com.shared.app", "Com.Shared.App", true, false, false},
        {"upper case", "COM.SHARED.APP", "com.shared.app", true, false, false},
        {"Unicode form", "Caf\u00e9", "Cafe\u0301", true, false, false},
        {"case and form", "CAF\u00c9 Tool", "cafe\u0301 tool", true, false, false},
        {"another app", "com.keeper.app", "com.leaver.app", false, false, true},
        {"different letters", "Market", "Marker", false, false, false},
        {"Apple's in another case", "com.keeper.app", "Com.Apple.Security", false, true, false},
        {"Apple's own identifier", "com.keeper.app", "com.apple", false, true, false},
        {"an app claims Apple's parent", "com.apple", "Com.Apple.Security", false, true, false},
        {"not Apple's", "com.keeper.app", "com.applesauce.x", false, false, true},
        {"an identifier in another Unicode form", "com.caf\u00e9.app", "com.cafe\u0301.app", true, false, false, "Keeper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path home = dir / "home", lib = home / "Library";
        test::ScopedEnv env("HOME", home.string());
        const fs::path cache = lib / "Caches" / c.found;
        test::write_file(cache / "data", "x");

        // Uninstalling the app that names the folder, while the claiming app stays.
        views::apps::AppInfo leaver;
        leaver.app.name = leaver.app.uninstall_name = "Leaver";
        leaver.app.bundle_id = c.found;
        leaver.app.path = (dir / "Leaver.app").string();
        const std::string keeper_name = c.keeper ? c.keeper : c.claimed;
        const views::apps::Owner keeper{(dir / "Keeper.app").string(), c.claimed, keeper_name};
        const views::apps::PlanSource plan = [&](const std::string&) {
            ops::UninstallPlan p;
            p.files = {{"~/Library/Caches/" + std::string(c.found), 10}};
            return std::optional(p);
        };
        const views::kit::WorkProgress progress(1, 0);
        const auto planned = views::apps::uninstall_items({{leaver, std::nullopt}}, {keeper}, {}, plan,
                                                          tovel::testing::installed_whole(), progress, {});
        std::vector<views::apps::Kept> kept;
        if (c.macos) kept.push_back({cache, "macOS", true});
        else if (c.same) kept.push_back({cache, keeper_name});
        EXPECT_EQ(planned.kept, kept);
        const bool goes = std::ranges::any_of(planned.items, [&](const auto& i) { return i.path == cache; });
        EXPECT_EQ(goes, kept.empty());

        // The leftovers scan with the claiming app installed.
        const auto groups = leftovers::scan(lib, {names::fold(c.claimed)}, true);
        const bool listed = std::ranges::any_of(groups, [&](const auto& g) { return std::ranges::count(g.paths, cache) > 0; });
        EXPECT_EQ(listed, c.leftover);

        // A plugin copy whose folder is the installed plugin's in another spelling is that plugin's.
        const fs::path plugins = home / ".claude/plugins";
        test::write_file(plugins / "cache" / c.found / c.found / "1.0/plugin.json", "{}");
        const nlohmann::ordered_json index = {
            {"plugins", {{"one", {{{"installPath", (plugins / "cache" / c.claimed / c.claimed / "1.0").string()}}}}}}};
        test::write_file(plugins / "installed_plugins.json", index.dump());
        const auto found = views::aitools::candidates(home);
        const bool offered = std::ranges::any_of(found, [](const auto& f) { return f.label.starts_with("Uninstalled plugin"); });
        EXPECT_EQ(offered, !c.same);
    }
}
