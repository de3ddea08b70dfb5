#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app_test_support.hpp"
#include "hostile/hostile.hpp"
#include "kit/admin_trash.hpp"
#include "kit/bounds.hpp"
#include "kit/trash_flow.hpp"
#include "pages/aitools/aitools.hpp"
#include "pages/analyze/analyze.hpp"
#include "pages/apps/uninstall.hpp"
#include "pages/clean/clean.hpp"
#include "pages/devtools/devtools.hpp"
#include "pages/duplicates/keep.hpp"
#include "pages/leftovers/leftovers.hpp"
#include "pages/purge/purge.hpp"
#include "pages/services/services.hpp"
#include "test_support.hpp"
#include "tovel/dupes.hpp"
#include "tovel/files.hpp"
#include "tovel/launchd.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using test::hostile::Form;
using test::hostile::Home;
using test::hostile::Road;
using test::hostile::Row;
using test::hostile::clean_rows;
using test::hostile::fake_tool;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

using test::hostile::WAIT_MS;

// The path of `at` one component below `place`: the entry a listing of `place` meets.
fs::path top_below(const fs::path& place, const fs::path& at) {
    const std::string rest = at.native().substr(place.native().size() + 1);
    return fs::path(place.native() + "/" + rest.substr(0, rest.find('/')));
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
    h.check_acted_only(ticked, h.trashed());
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
    const auto cleaned = test::hostile::clean_selected(v);
    h.check_acted_only(cleaned.rows, cleaned.acted);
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
    HOSTILE_NEEDS_MOUNTS();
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
    HOSTILE_NEEDS_MOUNTS();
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

// The clean page's Trash rows: each form as an entry of the Finder's Trash, which a tool line
// names, and as an entry of the desktop's files/ with its record. Each Trash is emptied by its
// layout, whatever its entries are called: both hold nothing afterwards, and nothing else changed.
void trash_rows(Home& h) {
    const fs::path finder = h.at(".Trash"), desktop = h.trash();
    for (const auto& form : test::hostile::forms()) {
        test::write_file(fs::path(finder.native() + "/" + form.rel) / "f", "x");
        const fs::path at((desktop / "files").native() + "/" + form.rel);
        test::write_file(at / "f", "x");
        const fs::path entry = top_below(desktop / "files", at);
        test::write_file(desktop / "info" / (entry.filename().native() + ".trashinfo"), "[Trash Info]\n");
    }
    h.entry(finder);
    h.entry(desktop);
    scan_and_clean(h, fake_tool(h, "Clean\nDRY RUN MODE: nothing will be removed\n",
                                "# Tovel clean list\n=== User essentials ===\n" + finder.native() + "  # 4.0 KB\n"),
                   {}, false);
    EXPECT_TRUE(fs::is_empty(finder));
    EXPECT_TRUE(fs::is_empty(desktop / "files"));
    EXPECT_TRUE(fs::is_empty(desktop / "info"));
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
        // A size whose unit is one letter closes a sequence a name may leave open at its end.
        reply += "\u2713 ~/Library/Caches/com.hostile.app/" + at.native().substr(place.native().size() + 1) + ", 0 B\n";
        return h.entry_folder(at);
    });
    reply += "\u2713 ~//Library/Caches/com.hostile.app/dslash, 4.0 KB\n";
    h.entry_folder(h.at("Library/Caches/com.hostile.app/dslash"));
    reply += "Personal data (left in place):\n";
    fake_tool(h, reply);
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", (h.tools() / "cli").string());
    h.fake_trash();

    const auto planned = test::hostile::plan_uninstall({test::hostile::app_info("Hostile", "com.hostile.app", bundle)});
    EXPECT_TRUE(planned.unplanned.empty());
    EXPECT_TRUE(planned.kept.empty());
    // An uninstall takes all of its plan: every item offered is ticked.
    const auto rows = test::hostile::planned_rows(planned);
    h.check_listing(rows, made, true);

    h.snapshot();
    views::kit::move_items(planned.items, views::kit::WorkProgress(planned.items.size(), 0), {}, views::kit::default_mover());
    h.check_acted_only(rows, h.trashed());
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
    h.check_acted_only(rows, h.trashed());
}

// Every form the road is given, whatever it then lists.
bool any_form(const Form&) { return true; }

// Takes the snapshot, asks the page to move what is ticked and says yes, waits while it is
// `running`, and checks that the trash command was given only ticked rows and nothing else changed.
template <class View>
void trash_ticked(Home& h, View& v, const std::vector<Row>& rows, void (View::*ask)(),
                  bool (View::*running)() const = &View::moving) {
    h.snapshot();
    (v.*ask)();
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !(v.*running)(); }, WAIT_MS));
    h.check_acted_only(rows, h.trashed());
}

// The hand-off of bundles that need an administrator: each form as an application's bundle (a
// name may hold a line feed, quotes or a leading "-"), beside one swapped for ~/Documents after it
// was found. The script carries each path's bytes quoted, as the argument of one fixed command;
// run with a sudo that asks nothing, it moves exactly those bundles to the Trash with their
// records, and leaves the swapped place and everything else as it was.
void admin_hand_off(Home& h) {
    const fs::path apps = h.root() / "Applications";
    const auto made = h.place_forms(apps, any_form, [&](const fs::path& at) {
        const fs::path bundle(at.native() + ".app");
        test::write_file(bundle / "Contents/Info.plist", "<plist/>");
        h.entry(bundle);
        return bundle;
    });
    const fs::path swapped = h.entry_folder(apps / "Swapped.app");
    std::vector<views::kit::AdminMove> moves;
    std::vector<Row> rows;
    for (const auto& m : made)
        if (m) {
            moves.push_back({*m, views::kit::identify(*m).value()});
            rows.push_back({*m, std::nullopt, true});
        }
    moves.push_back({swapped, views::kit::identify(swapped).value()});
    rows.push_back({swapped, std::nullopt, true});
    h.check_listing(rows, made, true);
    tools::set_override(tools::sudo, test::write_script(h.tools() / "sudo", "[ \"$1\" = -- ] && shift\nexec \"$@\"\n").string());
    const auto script = views::kit::admin_trash_script(moves, h.trash(), views::kit::TrashLayout::Desktop);
    ASSERT_TRUE(script) << script.error();
    for (const auto& m : moves) EXPECT_NE(script->find(shell_quote(m.path.native())), std::string::npos) << text::visible(m.path.native());
    EXPECT_EQ(script->find("uninstall"), std::string::npos);

    const fs::path file = h.tools() / "move.command";
    test::write_file(file, *script);
    h.protect(h.swap_in(swapped));
    const auto before = files::list_folder(h.trash() / "info");
    h.snapshot();
    const fs::path out = h.tools() / "move.out";
    EXPECT_NE(std::system(("/bin/sh " + shell_quote(file.native()) + " >" + shell_quote(out.native()) + " 2>&1").c_str()), 0)
        << "the swapped bundle went";
    SCOPED_TRACE(text::visible(test::read_file(out)));
    // Each record names the place its bundle left, escaped; the bundle lies under its name.
    std::set<std::string> recorded;
    for (const auto& info : files::list_folder(h.trash() / "info")) {
        if (std::ranges::find(before, info) != before.end()) continue;
        const std::string record = test::read_file(info);
        const std::string head = "[Trash Info]\nPath=";
        ASSERT_TRUE(record.starts_with(head)) << record;
        const std::string escaped = record.substr(head.size(), record.find('\n', head.size()) - head.size());
        EXPECT_EQ(escaped.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/-_.~%"),
                  std::string::npos) << escaped;
        std::string path;
        for (std::size_t i = 0; i < escaped.size(); ++i) {
            if (escaped[i] != '%' || i + 2 >= escaped.size()) {
                path += escaped[i];
                continue;
            }
            path += char(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        recorded.insert(path);
        const std::string name = info.filename().native();
        EXPECT_TRUE(files::exists_no_follow(h.trash() / "files" / name.substr(0, name.size() - 10) / "Contents/Info.plist"))
            << text::visible(name) << " " << text::visible(path);
    }
    std::vector<fs::path> acted{h.trash() / "files", h.trash() / "info", out};
    for (const auto& m : moves) {
        if (m.path == swapped) continue;
        SCOPED_TRACE(text::visible(m.path.native()));
        acted.push_back(m.path);
        EXPECT_FALSE(files::exists_no_follow(m.path));
        EXPECT_TRUE(recorded.contains(m.path.native()));
    }
    EXPECT_EQ(recorded.size(), moves.size() - 1);
    EXPECT_TRUE(files::exists_no_follow(swapped / "taxes.pdf"));
    h.check_changes(acted);
}

// Leftovers: each form as an entry of the Library's caches behind an identifier's first parts
// ("com.gone.<form>"). The scan reads names, not lines: what does not read as an identifier is no
// leftover, and a look-alike that does is one of its own. Beside them, a link named like a
// leftover (to Documents) and mounts that are.
void leftovers(Home& h) {
    HOSTILE_NEEDS_MOUNTS();
    const fs::path place = h.at("Library/Caches");
    const std::string prefix = "com.gone.";
    auto made = h.place_forms(place, any_form, [&](const fs::path& at) { return h.entry_folder(top_below(place, at)); },
                              true, prefix);
    // Only the forms that read as an identifier must be listed.
    for (std::size_t i = 0; i < made.size(); ++i)
        if (!tovel::leftovers::bundle_id_of(prefix + test::hostile::top(test::hostile::forms()[i]))) made[i].reset();
    fs::create_directory_symlink(h.at("Documents"), place / "com.gone.link");
    h.entry(place / "com.gone.link");
    if (h.bind_outside(place / "com.gone.bound")) h.entry(place / "com.gone.bound");
    if (h.tmpfs(place / "com.gone.tmp")) h.entry(place / "com.gone.tmp");
    h.fake_trash();

    const auto view = test::hostile::leftovers_view(h);
    auto& v = *view;
    const auto rows = test::hostile::scan_ticking_every_group(v);
    ASSERT_TRUE(v.leftovers()) << v.error().toStdString();
    h.check_listing(rows, made, true);
    trash_ticked(h, v, rows, &views::leftovers::LeftoversView::confirmTrash);
}

// Developer tools: the caches are fixed places, so a form can only be a name inside one, measured
// and moved with it. Beside it: a link in a cache's place (to Documents), a bind mount as
// another, and a tmpfs holding enough to be listed, which no move may copy off its file system.
void devtools(Home& h) {
    HOSTILE_NEEDS_MOUNTS();
    const fs::path npm = h.at(".npm/_cacache");
    h.entry_folder(npm, 1200 * 1024);
    h.place_forms(npm, any_form, [&](const fs::path& at) {
        test::write_file(at / "f", "x");
        return at;
    });
    fs::create_directories(h.at("Library/Caches"));
    fs::create_directory_symlink(h.at("Documents"), h.at("Library/Caches/Yarn"));
    h.bind_outside(h.at(".gradle/caches"));
    if (h.tmpfs(h.at("Library/Caches/go-build"))) {
        test::write_file(h.at("Library/Caches/go-build/big"), std::string(1200 * 1024, 'g'));
        h.entry(h.at("Library/Caches/go-build"));
    }
    h.fake_trash();

    views::devtools::DevToolsView v;
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }, WAIT_MS));
    for (std::size_t i = 0; i < v.items()->size(); ++i)
        if (!v.selected().contains(std::string(v.items()->at(i).label))) v.toggle(int(i));
    std::vector<Row> rows;
    for (const auto& i : *v.items())
        for (const auto& p : i.paths) rows.push_back({p, std::nullopt, v.selected().contains(std::string(i.label))});
    h.check_rows(rows);
    EXPECT_TRUE(std::ranges::any_of(rows, [&](const Row& r) { return r.path == npm; }));
    trash_ticked(h, v, rows, &views::devtools::DevToolsView::confirmTrash);
}

// AI tools: each form as an old Claude Code version (every version but the newest two is
// offered), large enough to be listed; look-alikes beside them are versions too, too small to
// list. Beside them a link named like a version (to Documents) and a tmpfs that is one.
void aitools(Home& h) {
    HOSTILE_NEEDS_MOUNTS();
    const fs::path place = h.at(".local/share/claude/versions");
    const auto made = h.place_forms(place, any_form, [&](const fs::path& at) {
        h.entry_folder(at, 70 * 1024);
        return top_below(place, at);
    }, true);
    fs::create_directory_symlink(h.at("Documents"), place / "9.9.9 ");
    h.entry(place / "9.9.9 ");
    if (h.tmpfs(place / "tmp")) {
        test::write_file(place / "tmp/big", std::string(70 * 1024, 't'));
        h.entry(place / "tmp");
    }
    for (const char* newest : {"new1", "new2"}) {
        h.entry_folder(place / newest);
        test::set_mtime(place / newest, 4'000'000'000);
    }
    h.fake_trash();

    views::aitools::AiToolsView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return v.showResults() && !v.scanning(); }, WAIT_MS));
    for (std::size_t i = 0; i < v.items()->size(); ++i)
        if (!v.selected().contains(ops::path_key(v.items()->at(i).path))) v.toggle(int(i));
    std::vector<Row> rows;
    for (const auto& i : *v.items()) rows.push_back({i.path, std::nullopt, v.selected().contains(ops::path_key(i.path))});
    h.check_listing(rows, made, true);
    trash_ticked(h, v, rows, &views::aitools::AiToolsView::confirm);
}

// The disk page: each form as a folder of a folder it shows, every entry a row; beside them links
// named like a Trash and like a sibling, another user's Trash, and mounts. Every row it lets the
// user select goes to the Trash through the page's own question.
void analyze(Home& h) {
    HOSTILE_NEEDS_MOUNTS();
    const fs::path place = h.at("Disk");
    const auto made = h.place_forms(place, any_form, [&](const fs::path& at) {
        h.entry_folder(at);
        return top_below(place, at);
    }, true);
    fs::create_directory_symlink(h.at("Documents"), place / ".Trash");
    h.entry(place / ".Trash");
    h.entry_folder(place / "sib");
    fs::create_directory_symlink(h.at("Documents"), place / "sib ");
    h.entry(place / "sib ");
    test::write_file(place / ".Trash-65534/files/theirs", "theirs");
    h.entry(place / ".Trash-65534");
    h.protect(place / ".Trash-65534");
    if (h.bind_outside(place / "bound")) h.entry(place / "bound");
    if (h.tmpfs(place / "tmp")) h.entry(place / "tmp");
    h.fake_trash();

    test::ScopedEnv folder("TOVEL_GUI_ANALYZE", place.string());
    views::analyze::AnalyzeView v;
    v.shown();
    ASSERT_TRUE(wait_until([&] { return !v.working(); }, WAIT_MS));
    ASSERT_EQ(v.stack().back()->path(), place);
    v.toggle_select_mode();
    for (std::size_t i = 0; i < v.entries().size(); ++i) v.rowClicked(int(i));
    const auto selection = v.selection();
    std::vector<Row> rows;
    for (const auto& n : v.entries()) {
        const bool offered = views::analyze::AnalyzeView::trashable(*n);
        rows.push_back({n->path(), offered ? std::nullopt : std::optional<std::string>("not offered for the Trash"),
                        selection.contains(n->path())});
    }
    h.check_listing(rows, made, true);

    trash_ticked(h, v, rows, &views::analyze::AnalyzeView::trashSelection, &views::analyze::AnalyzeView::trashRunning);
}

// Services: each form as a user agent's file name and its label alike; beside them the
// look-alikes' agents, never to be removed here. launchctl and plutil are faked: a property list
// holds its label's bytes, and launchctl notes every word it is given. The page reads them once;
// the first row it offers goes through its own Remove, the others through the same step it takes
// (a read per removal of this many agents would take minutes).
void services(Home& h) {
    const fs::path place = h.at("Library/LaunchAgents");
    const fs::path log = h.root() / "bin/launchctl.log";
    const auto plist = [&](const fs::path& at, const std::string& label) {
        test::write_file(at, label);
        h.entry(at);
        return at;
    };
    const auto made = h.place_forms(place, [](const Form& f) { return f.rel.find('/') == std::string::npos; },
                                    [&](const fs::path& at) { return plist(at.native() + ".plist", at.filename().native()); });
    std::set<std::string> alikes;
    for (std::size_t i = 0; i < made.size(); ++i)
        if (made[i])
            for (const auto& alike : test::hostile::forms()[i].look_alikes) {
                plist(place / (alike + ".plist"), alike);
                alikes.insert(alike);
            }
    fs::create_directories(h.at(".Trash"));
    // Every call as its word count and its words, each ended by NUL.
    tools::set_override(tools::launchctl,
                        test::write_script(h.tools() / "launchctl", "printf '%s\\0' \"$#\" \"$@\" >> '" + log.string() + "'\n")
                            .string());
    tools::set_override(tools::ps, test::write_script(h.tools() / "ps", "true\n").string());
    tools::set_override(tools::plutil, test::write_script(h.tools() / "plutil", R"(
[ "$2" = Label ] || exit 1
cat -- "$6"; echo
)").string());

    const auto load = [&](const std::string&, files::Unreads& unread) {
        const std::pair<launchd::Scope, fs::path> folders[] = {{launchd::Scope::UserAgent, place}};
        return launchd::load_from(folders, &unread);
    };
    const auto apply = [](const launchd::Service& s, launchd::Action a, const std::string& home) {
        return launchd::apply(s, a, home);
    };
    // A read runs plutil for every agent: far more than a short query's bound on a loaded machine.
    const views::kit::BoundOverride unbound(views::kit::Bound::Query, std::chrono::milliseconds(0));
    views::services::ServicesView v(load, apply);
    // Its bound too: several hundred plutil runs pass a minute on a machine busy with other builds.
    const auto settle = [&] { return wait_until([&] { return !v.reading() && !v.acting(); }, 3 * WAIT_MS); };
    v.reload();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(v.services()) << v.error().toStdString();
    const auto offers_remove = [](const launchd::Service& s) {
        const auto links = views::services::links_of(s, s.broken());
        return !s.refused && std::ranges::find(links, launchd::Action::Remove) != links.end();
    };
    std::vector<Row> rows;
    std::vector<launchd::Service> removing;
    std::set<std::string> labels;
    for (const auto& s : *v.services()) {
        const bool ticked = offers_remove(s) && !alikes.contains(s.label);
        rows.push_back({s.plist, s.refused ? s.refused : offers_remove(s) ? std::nullopt
                                                                          : std::optional<std::string>("offers no removal"),
                        ticked});
        if (ticked) {
            removing.push_back(s);
            labels.insert(s.label);
        }
    }
    h.check_listing(rows, made, true);
    ASSERT_FALSE(removing.empty());

    h.snapshot();
    test::write_file(log, "");
    const auto list = v.visible();
    const auto first = std::ranges::find(list, removing.front());
    ASSERT_NE(first, list.end());
    v.act(int(first - list.begin()), int(launchd::Action::Remove));
    v.answer(true);
    ASSERT_TRUE(settle());
    for (std::size_t i = 1; i < removing.size(); ++i) (void)apply(removing[i], launchd::Action::Remove, h.home().string());

    std::vector<fs::path> gone;
    for (const auto& r : rows)
        if (!files::exists_no_follow(r.path)) gone.push_back(r.path);
    Home::check_acted(rows, gone);
    auto changed = gone;
    changed.push_back(h.at(".Trash"));
    h.check_changes(changed);
    // launchctl heard only the labels of the rows removed, each as one word.
    const auto words = test::hostile::nul_parts(test::read_file(log));
    const std::string domain = "gui/" + launchd::uid() + "/";
    for (std::size_t i = 0; i < words.size();) {
        const std::size_t count = std::stoul(words[i]);
        ASSERT_LE(i + 1 + count, words.size());
        if (count == 2 && (words[i + 1] == "bootout" || words[i + 1] == "disable")) {
            const std::string& target = words[i + 2];
            EXPECT_TRUE(target.starts_with(domain) && labels.contains(target.substr(domain.size())))
                << "launchctl asked about " << text::visible(target);
        }
        i += 1 + count;
    }
}

const Road ROADS[] = {
    {"Purge", purge},
    {"Clean", clean},
    {"CleanList", clean_list},
    {"TrashRows", trash_rows},
    {"Uninstall", uninstall},
    {"UninstallHandedToAnAdministrator", admin_hand_off},
    {"Duplicates", duplicates},
    {"Leftovers", leftovers},
    {"DevTools", devtools},
    {"AiTools", aitools},
    {"Analyze", analyze},
    {"Services", services},
};

class HostileNames : public ::testing::TestWithParam<Road> {};

}  // namespace

// Each road meets every hostile name the table holds as real files: each row is exactly one
// entry made, byte for byte, or refused with its reason and never ticked, hiding no other row;
// and its action changes nothing on disk but what it was given.
TEST_P(HostileNames, EachRowIsTheEntryOrRefusedAndNothingElseChanges) {
    Home h;
    GetParam().run(h);
    if (h.mounts_refused()) GTEST_SKIP() << "the system refused a mount: the rows on mounts did not run";
}

INSTANTIATE_TEST_SUITE_P(Roads, HostileNames, ::testing::ValuesIn(ROADS),
                         test::hostile::road_name<::testing::TestParamInfo<Road>>);
