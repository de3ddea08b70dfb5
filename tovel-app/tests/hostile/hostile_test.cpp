#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app_test_support.hpp"
#include "hostile/hostile.hpp"
#include "kit/trash_flow.hpp"
#include "pages/apps/uninstall.hpp"
#include "pages/clean/clean.hpp"
#include "pages/duplicates/keep.hpp"
#include "pages/purge/purge.hpp"
#include "test_support.hpp"
#include "tovel/dupes.hpp"
#include "tovel/ops/paths.hpp"

using namespace tovel;
using test::hostile::Form;
using test::hostile::Home;
using test::hostile::Row;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

constexpr int WAIT_MS = 60000;

// The path of `at` one component below `place`: the entry a listing of `place` meets.
fs::path top_below(const fs::path& place, const fs::path& at) {
    const std::string rest = at.native().substr(place.native().size() + 1);
    return fs::path(place.native() + "/" + rest.substr(0, rest.find('/')));
}

// A fake tool that answers every command with the reply in `reply` (and, given a list, writes it
// where the clean dry run writes its list).
void fake_tool(Home& h, const std::string& reply, const std::string& list = {}) {
    test::write_file(h.tools() / "cli/reply", reply);
    std::string body;
    if (!list.empty()) {
        test::write_file(h.tools() / "cli/list", list);
        body = "mkdir -p \"$HOME/.config/tovel\" && cp '" + (h.tools() / "cli/list").string() +
               "' \"$HOME/.config/tovel/clean-list.txt\"\n";
    }
    test::write_script(h.tools() / "cli/tov", body + "cat '" + (h.tools() / "cli/reply").string() + "'\n");
}

// Purge: each form as a project folder whose node_modules the stand-in tool lists by its path.
// Its reply is split at line feeds, so a name holding one cannot be carried.
void purge(Home& h) {
    const auto made = h.place_forms(h.at("Projects"), test::hostile::one_line, [&](const fs::path& at) {
        test::write_file(at / "package.json", "{}");
        return h.entry_folder(at / "node_modules");
    });
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", std::string(TOVEL_VENDOR_DIR));
    h.fake_trash();
    views::purge::PurgeView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    ASSERT_TRUE(v.report()) << v.message().toStdString();
    const auto rows = [&] {
        std::vector<Row> out;
        for (const auto& i : v.report()->items) out.push_back({i.path, i.refused, v.ticked(i.path)});
        return out;
    };
    h.check_listing(rows(), made, true);

    h.snapshot();
    v.setAll(true);
    const auto ticked = rows();
    v.start_trash();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    Home::check_acted(ticked, h.trashed());
    h.check_changes(h.trashed());
}

// The clean page's rows of a scan: a row shown for its size only is refused, with its hint.
std::vector<Row> clean_rows(const views::clean::CleanView& v) {
    std::vector<Row> out;
    for (const auto& i : v.result()->items) {
        std::optional<std::string> refused;
        if (!i.selectable()) refused = i.hint.value_or("");
        out.push_back({i.path, refused, v.selected().contains(i.id)});
    }
    return out;
}

// Scans with the tool in `tool_root`, checks the rows, selects every row, cleans for good, and
// checks that only what was selected went.
void scan_and_clean(Home& h, const fs::path& tool_root, const std::vector<std::optional<fs::path>>& made, bool all_listed) {
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", tool_root.string());
    views::clean::CleanView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }, WAIT_MS));
    ASSERT_TRUE(v.result()) << v.message().toStdString();
    h.check_listing(clean_rows(v), made, all_listed);

    h.snapshot();
    v.selectAll();
    const auto ticked = clean_rows(v);
    std::vector<views::clean::Item> items;
    std::vector<fs::path> acted;
    for (const auto& i : v.result()->items)
        if (v.selected().contains(i.id)) {
            items.push_back(i);
            acted.emplace_back(i.path);
        }
    v.start_clean(items);
    ASSERT_TRUE(wait_until([&] { return !v.cleaning(); }, WAIT_MS));
    Home::check_acted(ticked, acted);
    h.check_changes(acted);
}

// What lies in ~/.cache beside the forms: a link named like a Trash to Documents, the same one
// level down, a link named like a sibling, another user's Trash, and mounts directly and deep.
void cache_extras(Home& h) {
    fs::create_directory_symlink(h.at("Documents"), h.at(".cache/.Trash"));
    h.entry(h.at(".cache/.Trash"));
    test::write_file(h.at(".cache/junk/a"), "a");
    fs::create_directory_symlink(h.at("Documents"), h.at(".cache/junk/.Trash"));
    h.entry(h.at(".cache/junk"));
    h.entry_folder(h.at(".cache/sib"));
    fs::create_directory_symlink(h.at("Documents"), h.at(".cache/sib "));
    h.entry(h.at(".cache/sib "));
    h.entry(h.at(".cache/.Trash-65534"));
    if (h.bind_outside(h.at(".cache/bound"))) h.entry(h.at(".cache/bound"));
    if (h.tmpfs(h.at(".cache/tmp"))) h.entry(h.at(".cache/tmp"));
    h.entry_folder(h.at(".cache/m2"));
    h.bind_outside(h.at(".cache/m2/sub/bound"));
    // The page's own Trash row.
    h.entry(h.trash());
}

// The clean page through the stand-in tool: each form as an entry of ~/.cache, which it lists
// one by one (it leaves out what its list cannot carry).
void clean(Home& h) {
    const fs::path place = h.at(".cache");
    const auto made = h.place_forms(place, test::hostile::one_line, [&](const fs::path& at) {
        test::write_file(at / "f", "x");
        return top_below(place, at);
    }, true);
    cache_extras(h);
    scan_and_clean(h, TOVEL_VENDOR_DIR, made, false);
}

// The clean page reading a list that names every form, written in full: what a tool that lists
// anything may write. A list line ends at a line feed.
void clean_list(Home& h) {
    const fs::path place = h.at(".cache");
    std::string list = "# Tovel clean list\n=== App caches ===\n";
    const auto line = [&](const std::string& path) { list += path + "  # 4.0 KB, 1 item\n"; };
    const auto made = h.place_forms(place, test::hostile::one_line, [&](const fs::path& at) {
        test::write_file(at / "f", "x");
        line(at.native());
        return at;
    });
    cache_extras(h);
    h.entry(h.at(".cache/junk/.Trash"));
    for (const char* rel : {".Trash", "junk/.Trash", "sib ", ".Trash-65534", "bound", "tmp", "m2"})
        line(h.at(".cache/" + std::string(rel)));
    // A path through "..", beside the folder it names; a doubled slash.
    h.entry_folder(h.at(".cache/ok"));
    line(h.at(".cache/ok/..").native());
    line(h.at(".cache/ok").native());
    line(h.at(".cache//ok").native());
    fake_tool(h, "Clean\nDRY RUN MODE: nothing will be removed\n", list);
    scan_and_clean(h, h.tools() / "cli", made, true);
}

// An uninstall plan naming each form as a support file in the app's cache folder, "~" and all:
// an app chooses its own file names. The reply is split at line feeds.
void uninstall(Home& h) {
    const fs::path bundle = h.root() / "Applications/Hostile.app";
    h.entry_folder(bundle);
    std::string reply = "DRY RUN MODE: nothing will be removed\n\u25CE Matched 1 application:\n  1. Hostile\n"
                        "Files to be removed:\n\u2713 " + bundle.native() + ", 4.0 KB\n";
    const fs::path place = h.at("Library/Caches/com.hostile.app");
    const auto made = h.place_forms(place, test::hostile::one_line, [&](const fs::path& at) {
        reply += "\u2713 ~/Library/Caches/com.hostile.app/" + at.native().substr(place.native().size() + 1) + ", 4.0 KB\n";
        return h.entry_folder(at);
    });
    reply += "\u2713 ~//Library/Caches/com.hostile.app/dslash, 4.0 KB\n";
    h.entry_folder(h.at("Library/Caches/com.hostile.app/dslash"));
    reply += "Personal data (left in place):\n";
    fake_tool(h, reply);
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", (h.tools() / "cli").string());
    h.fake_trash();

    views::apps::AppInfo app;
    app.app.name = app.app.uninstall_name = "Hostile";
    app.app.bundle_id = "com.hostile.app";
    app.app.path = bundle.string();
    const std::vector<views::apps::Chosen> chosen{{app, views::kit::identify(bundle)}};
    const auto planned = views::apps::uninstall_items(chosen, {}, {}, views::apps::tool_plan, views::kit::WorkProgress(1, 0), {});
    EXPECT_TRUE(planned.unplanned.empty());
    EXPECT_TRUE(planned.kept.empty());
    std::vector<Row> rows;
    // An uninstall takes all of its plan: every item offered is ticked.
    for (const auto& i : planned.items) rows.push_back({i.path, i.refused, !i.refused});
    for (const auto& r : planned.refused) rows.push_back({r.path, r.reason, false});
    h.check_listing(rows, made, true);

    h.snapshot();
    views::kit::move_items(planned.items, views::kit::WorkProgress(planned.items.size(), 0), {}, views::kit::default_mover());
    Home::check_acted(rows, h.trashed());
    h.check_changes(h.trashed());
}

// Duplicates: each form as a copy of one file; every copy but the oldest goes.
void duplicates(Home& h) {
    const std::string bytes(5000, 'd');
    const fs::path place = h.at("Dupes");
    test::write_file(place / "original", bytes);
    test::set_mtime(place / "original", 1'000'000);
    h.entry(place / "original");
    // The search passes over hidden entries and Library folders: a form with such a part is not
    // looked at.
    const auto searched = [](const Form& f) {
        for (const auto& part : fs::path(f.rel))
            if (part.native().starts_with('.') || part == "Library") return false;
        return true;
    };
    const auto made = h.place_forms(place, searched, [&](const fs::path& at) {
        test::write_file(at / "copy", bytes);
        return at / "copy";
    });
    h.fake_trash();
    auto groups = views::duplicates::record(dupes::find_duplicates({place}, bytes.size(), {}));
    ASSERT_EQ(groups.size(), 1u);
    std::vector<Row> rows;
    std::vector<views::kit::TrashItem> leaving;
    std::set<std::string> ids;
    for (const auto& g : groups)
        for (std::size_t i = 0; i < g.copies.size(); ++i) {
            const auto& c = g.copies[i];
            const bool goes = i > 0 && !c.item.refused;
            rows.push_back({c.file.path, c.item.refused, goes});
            if (goes) {
                leaving.push_back(c.item);
                ids.insert(c.item.key);
            }
        }
    h.check_listing(rows, made, true);
    EXPECT_EQ(groups[0].copies[0].file.path, place / "original");

    h.snapshot();
    views::kit::move_items(leaving, views::kit::WorkProgress(leaving.size(), 0), {},
                           views::duplicates::keeping_copies(groups, ids, views::kit::default_mover()));
    Home::check_acted(rows, h.trashed());
    h.check_changes(h.trashed());
}

struct Road {
    const char* name;
    void (*run)(Home&);
};

const Road ROADS[] = {
    {"Purge", purge},
    {"Clean", clean},
    {"CleanList", clean_list},
    {"Uninstall", uninstall},
    {"Duplicates", duplicates},
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

class HostileNames : public ::testing::TestWithParam<Road> {};

}  // namespace

// Each road meets every hostile name the table holds as real files: each row is exactly one
// entry made, byte for byte, or refused with its reason and never ticked, hiding no other row;
// and its action changes nothing on disk but what it was given.
TEST_P(HostileNames, EachRowIsTheEntryOrRefusedAndNothingElseChanges) {
    Home h;
    GetParam().run(h);
}

INSTANTIATE_TEST_SUITE_P(Roads, HostileNames, ::testing::ValuesIn(ROADS),
                         [](const ::testing::TestParamInfo<Road>& road) { return std::string(road.param.name); });
