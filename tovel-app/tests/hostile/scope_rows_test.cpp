// A row names what will move: Purge through the stand-in tool and through a reply of a fake one,
// with links on the way to what it lists, a mount point listed, a project on another volume,
// rows that are not there as listed, names that read as another line of the reply and a name
// beginning with "-". What is selected is moved: only what the rows named moved, each
// from the place its row showed.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <chrono>
#include <string>

#include "app_test_support.hpp"
#include "hostile/hostile.hpp"
#include "kit/list_model.hpp"
#include "kit/trash_flow.hpp"
#include "pages/purge/purge.hpp"
#include "test_support.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/place.hpp"
#include "tovel/text.hpp"

using namespace tovel;
using test::hostile::Home;
using test::hostile::Row;
using test::hostile::fake_tool;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

using test::hostile::WAIT_MS;
const std::string CHECK = "\u2713";
// A project name that reads as a rule line once drawn: its carriage return hides what came
// before, and the sequence it opens hides what comes after.
const std::string RULE_NAME = "a\r----------\x1b]";

// A project the tool lists: its package.json and a node_modules holding `bytes`.
fs::path project(const fs::path& at, std::size_t bytes = 1024) {
    test::write_file(at / "package.json", "{}");
    test::write_file(at / "node_modules/f", std::string(bytes, 'x'));
    return at / "node_modules";
}

std::string purge_reply(const std::vector<std::string>& listed) {
    std::string reply = "Purge Project Artifacts\nDRY RUN MODE: nothing will be removed\n";
    for (const auto& rel : listed) reply += CHECK + " [DRY RUN] ~/" + rel + ", 1.0 MB\n";
    return reply + "----------\nSpace that would be freed: 1.0 MB | 1 items\n----------\n";
}

struct Shown {
    fs::path path;
    std::optional<std::string> refused;
    bool ticked = false;
    QVariantMap row;
};

// What the page shows for each artifact, in order, with the exact bytes each stands for.
std::vector<Shown> shown(const views::purge::PurgeView& v) {
    std::vector<Shown> out;
    const auto* rows = static_cast<views::kit::ListModel*>(v.rows());
    const auto& items = v.report()->items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        std::optional<std::string> refused = item.refused;
        if (!refused && v.entries(false)[i].refused) refused = "refused by the page";
        out.push_back({item.path, refused, v.ticked(item.path), rows->row(int(i))});
    }
    return out;
}

std::vector<Row> rows_of(const std::vector<Shown>& shown) {
    std::vector<Row> out;
    for (const auto& s : shown) out.push_back({s.path, s.refused, s.ticked});
    return out;
}

const Shown* at(const std::vector<Shown>& rows, const fs::path& path) {
    const auto it =
        std::ranges::find_if(rows, [&](const Shown& s) { return ops::path_key(s.path) == ops::path_key(path); });
    return it == rows.end() ? nullptr : &*it;
}

std::vector<std::string> badges(const Shown& s) {
    std::vector<std::string> out;
    for (const auto& b : s.row["badges"].toList()) out.push_back(b.toMap()["text"].toString().toStdString());
    return out;
}

// Where a row says its entry lies: its folder as shown and its name.
std::string place_shown(const Shown& s) {
    return s.row["subtitle"].toString().toStdString() + "/" + s.row["title"].toString().toStdString();
}

// The links of the scene: ~/code/lnk leads to ~/Documents, a project folder of the user's, and
// ~/code/out to a project outside the home.
struct Links {
    fs::path documents, elsewhere;
};
Links make_links(Home& h) {
    test::write_file(h.at("Documents/package.json"), "{}");
    fs::create_directories(h.at("code"));
    fs::create_directory_symlink(h.at("Documents"), h.at("code/lnk"));
    const fs::path elsewhere = project(h.root() / "elsewhere");
    fs::create_directory_symlink(h.root() / "elsewhere", h.at("code/out"));
    h.entry(h.at("Documents/node_modules"));
    h.entry(elsewhere);
    return {h.at("Documents/node_modules"), elsewhere};
}

// Each row reached through a link names where it leads: ~/Documents/node_modules is ticked like
// any artifact in the home, the one outside is shown and never ticked for the user.
void check_links(const std::vector<Shown>& rows, const Links& links, const fs::path& home) {
    const Shown* docs = at(rows, links.documents);
    ASSERT_TRUE(docs) << "no row names ~/Documents/node_modules";
    EXPECT_EQ(place_shown(*docs), "~/Documents/node_modules");
    EXPECT_TRUE(docs->ticked);
    EXPECT_EQ(badges(*docs), std::vector<std::string>{"through a link"});
    const Shown* out = at(rows, links.elsewhere);
    ASSERT_TRUE(out) << "no row names the folder outside the home";
    EXPECT_EQ(place_shown(*out), text::visible(links.elsewhere.native()));
    EXPECT_FALSE(out->ticked);
    EXPECT_EQ(badges(*out), (std::vector<std::string>{"through a link", "outside the home"}));
    // No row names a place through the links.
    for (const auto& r : rows) EXPECT_FALSE(r.path.native().starts_with((home / "code/lnk").native())) << r.path;
    for (const auto& r : rows) EXPECT_FALSE(r.path.native().starts_with((home / "code/out").native())) << r.path;
}

// Moves what is ticked (every row, with `all`): only ticked rows, offered, went, each from the
// place its row showed, and nothing else on disk changed.
void move(Home& h, views::purge::PurgeView& v, bool all) {
    h.snapshot();
    if (all) v.setAll(true);
    const auto ticked = shown(v);
    v.start_trash();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    const auto trashed = h.trashed();
    h.check_acted_only(rows_of(ticked), trashed);
    for (const auto& p : trashed) {
        const Shown* row = at(ticked, p);
        ASSERT_TRUE(row);
        EXPECT_EQ(place_shown(*row), text::visible(ops::tilde_path(p, h.home())));
    }
}

}  // namespace

// The stand-in tool over a home where links lead from the project roots to ~/Documents and out of
// the home, a node_modules is a mount point, a project lies on another volume, and project names
// read as a rule line or begin with "-".
TEST(ScopeRows, PurgeThroughTheStandInNamesWhatMoves) {
    HOSTILE_NEEDS_MOUNTS();
    Home h;
    h.make_shared_places();
    const Links links = make_links(h);
    test::write_file(h.at(".config/tovel/purge_paths"), "~/code\n~/code/lnk/\n~/code/out/\n");
    h.entry(project(h.at("code/app")));
    h.entry(project(h.at("code/-rf")));
    h.entry(project(h.at("code/" + RULE_NAME)));
    h.entry(project(h.at("code/zz-after")));
    // A node_modules that is a mount point, and a project on a volume of its own.
    test::write_file(h.at("code/mnt/package.json"), "{}");
    const bool mounted = h.tmpfs(h.at("code/mnt/node_modules")) && h.tmpfs(h.at("code/vol"));
    if (mounted) h.entry(project(h.at("code/vol/p")));

    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", std::string(TOVEL_VENDOR_DIR));
    h.fake_trash();
    views::purge::PurgeView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    ASSERT_TRUE(v.report()) << v.error().toStdString();
    const auto rows = shown(v);
    h.check_rows(rows_of(rows));
    check_links(rows, links, h.home());
    for (const char* plain : {"code/app/node_modules", "code/-rf/node_modules", "code/zz-after/node_modules"}) {
        const Shown* row = at(rows, h.at(plain));
        ASSERT_TRUE(row) << plain << ": hidden";
        EXPECT_TRUE(row->ticked) << plain;
    }
    const Shown* rule = at(rows, h.at("code/" + RULE_NAME + "/node_modules"));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->refused, ops::HOLDS_CONTROL);
    if (mounted) {
        const Shown* mount = at(rows, h.at("code/mnt/node_modules"));
        ASSERT_TRUE(mount);
        EXPECT_EQ(mount->refused, files::IS_A_MOUNT);
        const Shown* vol = at(rows, h.at("code/vol/p/node_modules"));
        ASSERT_TRUE(vol);
        EXPECT_FALSE(vol->ticked);
        EXPECT_EQ(badges(*vol), std::vector<std::string>{"another volume"});
    }

    // The question names where the link leads.
    QSignalSpy asked(&v, &views::purge::PurgeView::askRequested);
    v.confirmTrash();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_TRUE(asked[0][0].toMap()["body"].toString().contains("Through a link: ~/Documents/node_modules."))
        << asked[0][0].toMap()["body"].toString().toStdString();

    move(h, v, true);
    if (h.mounts_refused()) GTEST_SKIP() << "the system refused a mount: the rows on mounts did not run";
}

// A fake tool's reply: the same links, rows that are not there as listed (a no-break space or a
// comma at their end, another letter case or Unicode form, a character printed as "?", nothing
// there at all), a name that reads as a rule line, and one beginning with "-". Only what is there
// as listed is ticked or summed; a row found gone when the move comes stops counting.
TEST(ScopeRows, PurgeThroughAFakeReplyTicksAndSumsOnlyWhatIsThere) {
    Home h;
    h.make_shared_places();
    const Links links = make_links(h);
    h.entry(project(h.at("code/real"), 1 << 20));
    h.entry(project(h.at("code/-rf")));
    h.entry(project(h.at("code/later")));
    h.entry(project(h.at("code/" + RULE_NAME)));
    for (const char* alike : {"code/nb", "code/cc", "code/case", "code/cafe\u0301", "code/g\u00e9"})
        project(h.at(alike));
    const struct {
        std::string listed;
        std::optional<std::string_view> refused;
    } lines[] = {
        {"code/real/node_modules", std::nullopt},                     // 0
        {"code/nb/node_modules\u00a0", ops::LOOK_ALIKE},              // 1
        {"code/cc/node_modules,", ops::LOOK_ALIKE},                   // 2
        {"code/CASE/node_modules", ops::LOOK_ALIKE},                  // 3
        {"code/caf\u00e9/node_modules", ops::LOOK_ALIKE},             // 4
        {"code/g?/node_modules", ops::LOOK_ALIKE},                    // 5
        {"code/gone/node_modules", ops::NOT_THERE},                   // 6
        {"code/" + RULE_NAME + "/node_modules", ops::HOLDS_CONTROL},  // 7
        {"code/-rf/node_modules", std::nullopt},                      // 8
        {"code/lnk/node_modules", std::nullopt},                      // 9
        {"code/out/node_modules", std::nullopt},                      // 10
        {"code/later/node_modules", std::nullopt},                    // 11
    };
    std::vector<std::string> listed;
    for (const auto& l : lines) listed.push_back(l.listed);
    fake_tool(h, purge_reply(listed));
    test::write_file(h.at(".config/tovel/purge_paths"), "~/code\n~/code/lnk/\n~/code/out/\n");
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", (h.tools() / "cli").string());
    h.fake_trash();
    views::purge::PurgeView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    ASSERT_TRUE(v.report()) << v.error().toStdString();
    const auto rows = shown(v);
    ASSERT_EQ(rows.size(), std::size(lines));  // a name that reads as a rule line hides nothing
    h.check_rows(rows_of(rows));
    check_links(rows, links, h.home());
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(text::visible(lines[i].listed));
        EXPECT_EQ(rows[i].refused, lines[i].refused);
        if (lines[i].refused) {
            EXPECT_EQ(rows[i].row["reason"].toString().toStdString(), *lines[i].refused);
        }
    }
    // Ticked and summed: the real one, -rf, the one through a link into the home and the later
    // one, 1.0 MB each as the tool said; the one outside is found, never ticked. The refused rows
    // count in no figure.
    EXPECT_EQ(v.summary()["found"].toString().toStdString(), "5.0 MB");
    EXPECT_EQ(v.summary()["selected"].toString().toStdString(), "4.0 MB");
    EXPECT_EQ(v.summary()["listNote"].toString().toStdString(), "4 of 5 selected");

    // ~/code/later goes before the move comes: it is no longer counted anywhere. -rf stays.
    v.setAll(false);
    for (int i : {0, 9, 11}) v.toggle(i);
    fs::remove_all(h.at("code/later/node_modules"));
    move(h, v, false);
    EXPECT_EQ(v.message().toStdString(), "Moved 2 item(s) to the Trash. 1 could not be moved: "
                                         "~/code/later/node_modules (no longer exists)");
    const auto after = shown(v);
    const Shown* later = at(after, h.at("code/later/node_modules"));
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->ticked);
    EXPECT_EQ(later->row["reason"].toString().toStdString(), views::kit::NO_LONGER_EXISTS);
    v.setAll(true);
    EXPECT_FALSE(v.ticked(later->path));
    // Left and counted: -rf and the folder outside, 1.0 MB each.
    EXPECT_EQ(v.summary()["found"].toString().toStdString(), "2.0 MB");
    EXPECT_EQ(v.summary()["selected"].toString().toStdString(), "2.0 MB");
}

// The installers list names where a file lies: with ~/Downloads a link out of the home, an old
// disk image there is shown where it lies and never ticked; one in ~/Desktop is.
TEST(ScopeRows, InstallersNameWhereTheyLie) {
    Home h;
    fs::create_directories(h.root() / "dl");
    fs::create_directory_symlink(h.root() / "dl", h.at("Downloads"));
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    for (const fs::path& file : {h.root() / "dl/far.dmg", h.at("Desktop/near.dmg")}) {
        test::write_file(file, "image");
        fs::last_write_time(file, old);
        h.entry(file);
    }
    views::purge::PurgeView v;
    v.setTab(true);
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    ASSERT_TRUE(v.installers());
    ASSERT_EQ(v.installers()->size(), 2u);
    const auto* rows = static_cast<views::kit::ListModel*>(v.rows());
    for (int i = 0; i < 2; ++i) {
        const auto& file = (*v.installers())[std::size_t(i)];
        const bool far = file.path.filename() == "far.dmg";
        EXPECT_EQ(file.path, far ? h.root() / "dl/far.dmg" : h.at("Desktop/near.dmg"));
        EXPECT_EQ(rows->row(i)["subtitle"].toString().toStdString(),
                  far ? text::visible((h.root() / "dl").native()) : "~/Desktop");
        EXPECT_EQ(v.ticked(file.path), !far);
    }
}
