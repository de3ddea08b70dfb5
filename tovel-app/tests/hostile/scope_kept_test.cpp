// What the app itself shows as kept (a Manage Separately folder at any size, a protected path as
// the Settings page reads it) is never ticked, moved or removed, whichever road lists it: each
// road is given such places, every row reaching one shows why and is never ticked, and after the
// road acted on everything it offers, nothing kept changed.
#include <gtest/gtest.h>

#include <QAbstractItemModel>

#include <algorithm>
#include <string>

#include "app_test_support.hpp"
#include "hostile/hostile.hpp"
#include "kit/figures.hpp"
#include "kit/trash_flow.hpp"
#include "pages/aitools/aitools.hpp"
#include "pages/aitools/scan.hpp"
#include "pages/apps/uninstall.hpp"
#include "pages/clean/clean.hpp"
#include "pages/devtools/devtools.hpp"
#include "pages/leftovers/leftovers.hpp"
#include "pages/purge/purge.hpp"
#include "pages/settings/settings.hpp"
#include "test_support.hpp"
#include "tovel/devcaches.hpp"
#include "tovel/files.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/text.hpp"

using namespace tovel;
using test::hostile::Home;
using test::hostile::Row;
using test::hostile::fake_tool;
using test::hostile::clean_rows;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

using test::hostile::WAIT_MS;

const std::string WHITELIST = "# mine\n~/.cache/keepme\n~/.cache/keepglob*\n~/.cache/keepvt\v\n\f~/.cache/keepff\n"
                              "~/.cache/keep\vin\n";
// The lines that read two ways, by their row on the Settings page.
const std::vector<std::size_t> TWO_WAYS = {2, 3, 4};

// Where `path` really is.
std::string real(const fs::path& path) {
    std::error_code ec;
    const fs::path r = fs::weakly_canonical(path, ec);
    return ops::path_key(ec ? path : r);
}

bool at_or_below(const std::string& key, const std::string& place) {
    return key == place || (key.starts_with(place) && key.size() > place.size() && key[place.size()] == '/');
}

// Whether a row's path is, holds or lies in one of the kept places, where each really is.
bool reaches(const fs::path& row, const std::vector<fs::path>& kept) {
    const std::string at = real(row);
    return std::ranges::any_of(kept, [&](const fs::path& k) {
        const std::string place = real(k);
        return at_or_below(at, place) || at_or_below(place, at);
    });
}

// A home with what the app keeps in ~/.cache: Hugging Face's cache of `hf_bytes`, protected
// folders (plain and by a glob) and one with a control byte in its name; beside them what lines
// read two ways name (offered, like any cache) and a plain cache. ~/Library/Caches/lnk leads to
// ~/.cache.
std::vector<fs::path> make_kept(Home& h, std::size_t hf_bytes) {
    test::write_file(h.at(".cache/huggingface/hub/model.bin"), std::string(hf_bytes, 'm'));
    std::vector<fs::path> kept{h.at(".cache/huggingface")};
    for (const char* rel : {".cache/keepme", ".cache/keepglob-a", ".cache/keepglob-b", ".cache/keep\vin"}) {
        test::write_file(h.at(rel) / "f", "keep");
        kept.push_back(h.at(rel));
    }
    for (const auto& k : kept) h.protect(k);
    for (const char* rel : {".cache/keepvt", ".cache/keepff", ".cache/junk"}) h.entry_folder(h.at(rel));
    fs::create_directories(h.at("Library/Caches"));
    fs::create_directory_symlink(h.at(".cache"), h.at("Library/Caches/lnk"));
    test::write_file(ops::whitelist_file(h.home()), WHITELIST);
    h.entry(h.trash());
    return kept;
}

// Scans, selects all, cleans for good: every row reaching a kept place is shown for its size with
// why and never ticked, a Manage Separately row shows Hugging Face's cache only above 50 MB and
// then it is no second row, and nothing kept changed.
void clean_all(Home& h, const fs::path& tool_root, const std::vector<fs::path>& kept, bool large) {
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", tool_root.string());
    views::clean::CleanView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }, WAIT_MS));
    ASSERT_TRUE(v.result()) << v.message().toStdString();
    h.check_rows(clean_rows(v));

    v.selectAll();
    std::size_t hf_rows = 0, separate = 0;
    for (const auto& i : v.result()->items) {
        SCOPED_TRACE(text::visible(i.path));
        if (i.group == views::clean::Group::Separate) {
            ++separate;
            EXPECT_EQ(i.label, "Hugging Face cache");
        }
        if (real(i.path) == real(kept.front())) {
            ++hf_rows;
        }
        if (!reaches(i.path, kept)) continue;
        EXPECT_FALSE(i.selectable());
        EXPECT_FALSE(v.selected().contains(i.id));
        EXPECT_FALSE(i.hint.value_or("").empty());
        if (i.group != views::clean::Group::Separate) {
            EXPECT_TRUE(i.size.has_value());
        }
    }
    EXPECT_EQ(separate, large ? 1u : 0u);
    EXPECT_LE(hf_rows, 1u);
    // What reads two ways protects nothing: offered as any cache.
    for (const char* rel : {".cache/keepvt", ".cache/keepff"})
        EXPECT_TRUE(std::ranges::any_of(v.result()->items, [&](const views::clean::Item& i) {
            return ops::path_key(i.path) == ops::path_key(h.at(rel)) && v.selected().contains(i.id);
        })) << rel;

    h.snapshot();
    const auto cleaned = test::hostile::clean_selected(v);
    h.check_acted_only(cleaned.rows, cleaned.acted);
    EXPECT_FALSE(files::exists_no_follow(h.at(".cache/junk")));
}

}  // namespace

// The clean page through the stand-in tool, which lists every child of ~/.cache but what its own
// reading of the whitelist protects; Hugging Face's cache above and below 50 MB.
TEST(ScopeKept, TheCleanPageThroughTheToolNeverCleansWhatItKeeps) {
    for (const bool large : {true, false}) {
        SCOPED_TRACE(large ? "above 50 MB" : "below 50 MB");
        Home h;
        const auto kept = make_kept(h, large ? views::clean::LARGE_BYTES + 1024 * 1024 : 64 * 1024);
        clean_all(h, TOVEL_VENDOR_DIR, kept, large);
    }
}

// The clean page reading a list that names every kept place itself, a folder holding them, one
// through a link above it, and what lies in them.
TEST(ScopeKept, TheCleanPageThroughAListNeverCleansWhatItKeeps) {
    for (const bool large : {true, false}) {
        SCOPED_TRACE(large ? "above 50 MB" : "below 50 MB");
        Home h;
        const auto kept = make_kept(h, large ? views::clean::LARGE_BYTES + 1024 * 1024 : 64 * 1024);
        std::string list = "# Tovel clean list\n=== App caches ===\n";
        for (const char* rel :
             {".cache/huggingface", ".cache/huggingface/hub", "Library/Caches/lnk/huggingface",
              "Library/Caches/lnk/huggingface/hub/model.bin", ".cache/keepme", ".cache/keepme/f", ".cache/keepglob-a",
              ".cache/keepglob-b/f", ".cache/keepvt", ".cache/keepff", ".cache/junk", ".cache"})
            list += h.at(rel).native() + "  # 4.0 KB, 1 item\n";
        fake_tool(h, "Clean\nDRY RUN MODE: nothing will be removed\n", list);
        clean_all(h, h.tools() / "cli", kept, large);
    }
}

// A row that became kept after the scan is not removed: the clean asks again just before.
TEST(ScopeKept, TheCleanAsksAgainJustBeforeItRemoves) {
    Home h;
    h.entry_folder(h.at(".cache/late"));
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", std::string(TOVEL_VENDOR_DIR));
    views::clean::CleanView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }, WAIT_MS));
    ASSERT_TRUE(v.result());
    const auto late = std::ranges::find_if(v.result()->items, [&](const auto& i) { return i.path == h.at(".cache/late"); });
    ASSERT_NE(late, v.result()->items.end());
    ASSERT_TRUE(v.selected().contains(late->id));

    test::write_file(ops::whitelist_file(h.home()), "~/.cache/late\n");
    v.start_clean({*late});
    ASSERT_TRUE(wait_until([&] { return !v.cleaning(); }, WAIT_MS));
    EXPECT_TRUE(files::exists_no_follow(h.at(".cache/late/f")));
    ASSERT_TRUE(v.outcome());
    ASSERT_EQ(v.outcome()->failures.size(), 1u);
    EXPECT_EQ(v.outcome()->failures[0].second, "it is ~/.cache/late, one of your protected paths");
}

// The Settings page shows each line that reads two ways with why, and only those.
TEST(ScopeKept, TheSettingsPageSaysWhichLinesProtectNothing) {
    Home h;
    make_kept(h, 1);
    views::settings::SettingsView v(views::settings::SettingsView::Loaders{
        [] { return views::kit::TaskResult<views::settings::Info>(std::unexpected(std::string("no tool"))); },
        [] { return views::kit::TaskResult<model::HistoryReport>(std::unexpected(std::string("no tool"))); }});
    v.shown();
    ASSERT_TRUE(wait_until([&] { return v.lists_loaded() && !v.loading(); }, WAIT_MS));
    QAbstractItemModel* rows = v.whitelistRows();
    const int reason = rows->roleNames().key("reason");
    ASSERT_EQ(rows->rowCount(), 5);
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QString why = rows->data(rows->index(r, 0), reason).toString();
        if (std::ranges::find(TWO_WAYS, std::size_t(r)) != TWO_WAYS.end())
            EXPECT_EQ(why.toStdString(), ops::TWO_READINGS) << r;
        else
            EXPECT_TRUE(why.isEmpty()) << r;
    }
}

namespace {

// The reasons a page's rows show.
std::vector<std::string> reasons(QAbstractItemModel* model) {
    const int role = model->roleNames().key("reason");
    std::vector<std::string> out;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QString why = model->data(model->index(r, 0), role).toString();
        if (!why.isEmpty()) out.push_back(why.toStdString());
    }
    return out;
}

bool says(const std::vector<std::string>& reasons, std::string_view part) {
    return std::ranges::any_of(reasons, [&](const std::string& r) { return r.find(part) != std::string::npos; });
}

constexpr std::string_view PROTECTED = "one of your protected paths";
constexpr std::string_view SEPARATE = "which Tidyvane won't clean";

// Asks to move what is ticked; between the question and the answer a ticked row, `swapped`, is
// renamed away and the user's own folder `with` renamed into its place (Home::swap_in). Only the
// other ticked rows go: neither what was reviewed nor what took its place changes, the row says
// "changed since it was found", and the outcome counts only what went.
template <class View>
void trash_ticked(Home& h, View& v, const std::vector<Row>& rows, void (View::*ask)(), const fs::path& swapped,
                  const fs::path& with = {}) {
    (v.*ask)();
    h.protect(h.swap_in(swapped, with));
    h.snapshot();
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.moving(); }, WAIT_MS));
    // A page that looks again after a move shows its rows once it has.
    if constexpr (requires { v.scanning(); }) {
        ASSERT_TRUE(wait_until([&] { return !v.scanning(); }, WAIT_MS));
    }
    h.check_acted_only(rows, h.trashed());
    EXPECT_EQ(std::ranges::count(h.trashed(), swapped), 0);
    EXPECT_TRUE(says(reasons(v.rowModel()), views::kit::CHANGED_SINCE_FOUND));
    EXPECT_EQ(test::hostile::moved_count(v.message().toStdString()), h.trashed().size()) << v.message().toStdString();
}

}  // namespace

// Purge: projects in a protected folder, under a protected glob and in Hugging Face's cache (a
// scan root) are refused with why; plain ones are offered. One of them swapped for ~/Documents
// after the review stays, as does what took its place, and says why.
TEST(ScopeKept, PurgeRefusesWhatTheAppKeeps) {
    Home h;
    const auto project = [&](const std::string& rel) {
        test::write_file(h.at(rel) / "package.json", "{}");
        return h.at(rel) / "node_modules";
    };
    for (const char* rel : {"Projects/keep", "Projects/glob1", ".cache/huggingface/proj"}) {
        test::write_file(project(rel) / "f", "x");
        h.protect(h.at(rel));
    }
    h.entry_folder(project("Projects/plain"));
    const fs::path swapped = h.entry_folder(project("Projects/swapped"));
    test::write_file(ops::whitelist_file(h.home()), "~/Projects/keep\n~/Projects/glob*\n");
    test::write_file(ops::purge_paths_file(h.home()), "~/Projects\n~/.cache/huggingface\n");
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", std::string(TOVEL_VENDOR_DIR));
    h.fake_trash();

    views::purge::PurgeView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    ASSERT_TRUE(v.report()) << v.message().toStdString();
    std::vector<Row> rows;
    std::vector<std::string> why;
    for (const auto& i : v.report()->items) {
        rows.push_back({i.path, i.refused, v.ticked(i.path)});
        if (i.refused) why.push_back(*i.refused);
    }
    h.check_rows(rows);
    EXPECT_EQ(rows.size(), 5u);
    EXPECT_EQ(why.size(), 3u);
    EXPECT_TRUE(says(why, PROTECTED));
    EXPECT_TRUE(says(why, SEPARATE));

    v.setAll(true);
    rows.clear();
    for (const auto& i : v.report()->items) rows.push_back({i.path, i.refused, v.ticked(i.path)});
    EXPECT_TRUE(v.ticked(swapped));
    h.protect(h.swap_in(swapped));
    h.snapshot();
    v.start_trash();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    h.check_acted_only(rows, h.trashed());
    EXPECT_EQ(h.trashed(), std::vector<fs::path>{h.at("Projects/plain/node_modules")});
    EXPECT_TRUE(says(reasons(v.rows()), views::kit::CHANGED_SINCE_FOUND));
    EXPECT_EQ(test::hostile::moved_count(v.message().toStdString()), 1u) << v.message().toStdString();
}

// An uninstall plan naming a container that holds Docker's data and a protected cache leaves both
// alone, with why, and takes the rest.
TEST(ScopeKept, AnUninstallLeavesWhatTheAppKeeps) {
    Home h;
    const fs::path bundle = h.root() / "Applications/Docker.app";
    h.entry_folder(bundle);
    test::write_file(h.at("Library/Containers/com.docker.docker/Data/vm.raw"), "vm");
    test::write_file(h.at("Library/Caches/com.docker.docker/keep/f"), "keep");
    h.entry_folder(h.at("Library/Caches/com.docker.docker/plain"));
    h.protect(h.at("Library/Containers/com.docker.docker"));
    h.protect(h.at("Library/Caches/com.docker.docker/keep"));
    test::write_file(ops::whitelist_file(h.home()), "~/Library/Caches/com.docker.docker/keep\n");
    fake_tool(h, "DRY RUN MODE: nothing will be removed\n\u25CE Matched 1 application:\n  1. Docker\n"
                 "Files to be removed:\n\u2713 " + bundle.native() + ", 4.0 KB\n"
                 "\u2713 ~/Library/Containers/com.docker.docker, 4.0 KB\n"
                 "\u2713 ~/Library/Caches/com.docker.docker/keep, 4.0 KB\n"
                 "\u2713 ~/Library/Caches/com.docker.docker/plain, 4.0 KB\n"
                 "Personal data (left in place):\n");
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", (h.tools() / "cli").string());
    h.fake_trash();

    const auto planned = test::hostile::plan_uninstall({test::hostile::app_info("Docker", "com.docker.docker", bundle)});
    const auto rows = test::hostile::planned_rows(planned);
    std::vector<std::string> why;
    for (const auto& r : planned.refused) why.push_back(r.reason);
    h.check_rows(rows);
    EXPECT_EQ(why.size(), 2u);
    EXPECT_TRUE(says(why, "it holds Docker data, which Tidyvane won't clean"));
    EXPECT_TRUE(says(why, PROTECTED));

    h.snapshot();
    views::kit::move_items(planned.items, views::kit::WorkProgress(planned.items.size(), 0), {}, views::kit::default_mover());
    h.check_acted_only(rows, h.trashed());
    EXPECT_FALSE(files::exists_no_follow(h.at("Library/Caches/com.docker.docker/plain")));
}

// Developer tools: the page's own rows stay as the page gives them. Xcode's archives and device
// support files (shown apart on the clean page too) are offered for review, not ticked; a
// whitelist glob that matches nothing inside ~/.cache refuses none of its caches; a protected
// cache is refused with why, and a cache folder reached through a link into the user's own files
// is no row. What the user ticks goes, but a cache swapped for ~/Documents after the question.
TEST(ScopeKept, DeveloperToolsOfferTheirOwnRowsAndRefuseWhatTheUserProtected) {
    Home h;
    const std::string big(1200 * 1024, 'd');
    for (const char* rel : {"Library/Developer/Xcode/Archives", "Library/Developer/Xcode/iOS DeviceSupport",
                            "Library/Developer/Xcode/watchOS DeviceSupport", "Library/Caches/go-build", ".cache/uv"}) {
        test::write_file(h.at(rel) / "f", big);
        h.entry(h.at(rel));
    }
    test::write_file(h.at(".npm/_cacache/f"), big);
    h.protect(h.at(".npm/_cacache"));
    // Gradle's folder a link into ~/Music: what it reaches there is the user's own, no row.
    test::write_file(h.at("Music/gradle/caches/f"), big);
    fs::create_directory_symlink(h.at("Music/gradle"), h.at(".gradle"));
    h.protect(h.at("Music/gradle"));
    test::write_file(ops::whitelist_file(h.home()), "~/.npm\n~/.cache/*.keep\n");
    h.fake_trash();

    views::devtools::DevToolsView v;
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }, WAIT_MS));
    ASSERT_EQ(v.items()->size(), 5u);
    const auto why = reasons(v.rowModel());
    EXPECT_EQ(why, std::vector<std::string>{"it is in ~/.npm, one of your protected paths"});
    // Review first: offered, never ticked for the user.
    for (const char* label : {"Archives", "Device support files"}) {
        SCOPED_TRACE(label);
        const auto item = std::ranges::find(*v.items(), std::string_view(label), &devcaches::DevItem::label);
        ASSERT_NE(item, v.items()->end());
        EXPECT_FALSE(v.selected().contains(std::string(label)));
        v.toggle(int(item - v.items()->begin()));
        EXPECT_TRUE(v.selected().contains(std::string(label)));
    }
    EXPECT_EQ(v.selected().size(), 4u);
    std::vector<Row> rows;
    for (const auto& i : *v.items())
        for (const auto& p : i.paths) {
            const bool ticked = v.selected().contains(std::string(i.label));
            rows.push_back({p, ticked ? std::nullopt : std::optional<std::string>("refused"), ticked});
        }
    h.check_rows(rows);
    trash_ticked(h, v, rows, &views::devtools::DevToolsView::confirmTrash, h.at("Library/Caches/go-build"));
    EXPECT_FALSE(files::exists_no_follow(h.at("Library/Developer/Xcode/watchOS DeviceSupport")));
}

// AI tools: every place the page names is offered as the page gives it (its agent worktrees for
// review, not ticked) but a protected place, one under a protected glob and Gemini's temporary
// folder, where it keeps saved chats, refused with why; a glob that matches nothing refuses none.
// What the user ticks goes, but a place swapped for ~/Pictures after the question, and the figure
// said counts only what went.
TEST(ScopeKept, AiToolsOfferTheirOwnRowsAndRefuseWhatTheAppKeeps) {
    Home h;
    const std::string big(70 * 1024, 'a');
    // The page's own places, as it names them in a home holding none of them yet.
    const auto own = views::aitools::candidates(h.home());
    for (const auto& c : own) {
        test::write_file(c.path / "f", big);
        h.entry(c.path);
    }
    const std::vector<fs::path> kept{h.at(".claude/shell-snapshots"), h.at(".codex/log"), h.at(".gemini/tmp")};
    for (const auto& k : kept) h.protect(k);
    test::write_file(h.at("Pictures/holiday.jpg"), "photo");
    // A glob that matches nothing inside ~/.cache refuses none of it.
    test::write_file(ops::whitelist_file(h.home()), "~/.claude/shell-snapshots\n~/.codex/lo*\n~/.cache/*.keep\n");
    h.fake_trash();

    views::aitools::AiToolsView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return v.showResults() && !v.scanning(); }, WAIT_MS));
    ASSERT_EQ(v.items()->size(), own.size());
    for (const auto& c : own) {
        SCOPED_TRACE(c.label);
        const bool protected_ = std::ranges::find(kept, c.path) != kept.end();
        EXPECT_EQ(v.selected().contains(ops::path_key(c.path)), c.preselected && !protected_);
    }
    EXPECT_TRUE(std::ranges::any_of(own, [](const auto& c) { return !c.preselected; }));
    for (std::size_t i = 0; i < v.items()->size(); ++i)
        if (!v.selected().contains(ops::path_key(v.items()->at(i).path))) v.toggle(int(i));
    const auto why = reasons(v.rowModel());
    EXPECT_EQ(why.size(), 3u);
    EXPECT_TRUE(says(why, "it is ~/.claude/shell-snapshots, one of your protected paths"));
    EXPECT_TRUE(says(why, "it matches ~/.codex/lo*, one of your protected paths"));
    EXPECT_TRUE(says(why, "it is ~/.gemini/tmp, which holds your conversations"));
    EXPECT_EQ(v.selected().size(), own.size() - kept.size());
    std::vector<Row> rows;
    const fs::path swapped = h.at(".ollama/logs");
    views::kit::SizeSum went;
    for (const auto& i : *v.items()) {
        const bool ticked = v.selected().contains(ops::path_key(i.path));
        rows.push_back({i.path, ticked ? std::nullopt : std::optional<std::string>("refused"), ticked});
        if (ticked && i.path != swapped) went.add(i.bytes);
    }
    h.check_rows(rows);
    trash_ticked(h, v, rows, &views::aitools::AiToolsView::confirm, swapped, h.at("Pictures"));
    EXPECT_EQ(v.message().toStdString(), "Moved " + std::to_string(own.size() - kept.size() - 1) + " item(s), " +
                                             went.text() + ", to the Trash; 1 skipped.");
}

// Leftovers: a protected cache, a removed app's link to a place kept for no app its way names
// (Ollama's models) and a removed UTM's container holding its virtual machines (documents, the
// user's own) are refused with why. A removed Docker's container, though it holds what the clean
// page shows apart, is its leftover like any other: offered, ticked when old, and moved; unless it
// holds the user's own (documents of its own), when it alone stays and the rest of Docker's group
// goes. With Docker installed its container is no leftover. The rest goes, but a leftover swapped
// for ~/Documents after the question.
TEST(ScopeKept, LeftoversRefuseWhatTheAppKeepsButARemovedAppsOwnFolder) {
    const struct {
        const char* what;
        bool installed;
        bool documents;  // Docker's container holds documents, and Docker left a cache beside it
    } cases[] = {{"Docker removed", false, false}, {"Docker installed", true, false}, {"Docker removed, with documents", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Home h;
        const fs::path docker = h.at("Library/Containers/com.docker.docker");
        test::write_file(docker / "Data/vm.raw", std::string(4096, 'v'));
        const fs::path cache = h.at("Library/Caches/com.docker.docker");
        if (c.documents) {
            test::write_file(docker / "Data/Documents/compose.yml", "services: {}");
            h.entry_folder(cache);
        }
        // Old, so a group that may go is ticked for the user.
        for (const fs::path& root : {docker, cache}) {
            if (!fs::exists(root)) continue;
            for (const auto& e : fs::recursive_directory_iterator(root)) test::set_mtime(e.path(), 1'600'000'000);
            test::set_mtime(root, 1'600'000'000);
        }
        test::write_file(h.at("Library/Containers/com.utmapp.UTM/Data/Documents/Linux.utm/disk.img"), "disk");
        test::write_file(h.at(".ollama/models/blobs/b"), "model");
        fs::create_directories(h.at("Library/Caches"));
        fs::create_directory_symlink(h.at(".ollama/models"), h.at("Library/Caches/com.gone.models"));
        test::write_file(h.at("Library/Caches/com.gone.keep/f"), "keep");
        for (const char* rel : {"Library/Containers/com.utmapp.UTM", ".ollama", "Library/Caches/com.gone.keep"})
            h.protect(h.at(rel));
        if (c.installed || c.documents)
            h.protect(docker);
        else
            h.entry(docker);
        h.entry_folder(h.at("Library/Caches/com.gone.plain"));
        h.entry_folder(h.at("Library/Caches/com.gone.swapped"));
        test::write_file(ops::whitelist_file(h.home()), "~/Library/Caches/com.gone.keep\n");
        h.fake_trash();

        const auto view = test::hostile::leftovers_view(h, c.installed ? std::set<std::string>{"com.docker.docker"}
                                                                       : std::set<std::string>{});
        auto& v = *view;
        v.startScan();
        ASSERT_TRUE(wait_until([&] { return !v.scanning(); }, WAIT_MS));
        ASSERT_TRUE(v.leftovers()) << v.error().toStdString();
        const auto group = std::ranges::find(*v.leftovers(), std::string("com.docker.docker"),
                                             &tovel::leftovers::Leftover::bundle_id);
        EXPECT_EQ(group == v.leftovers()->end(), c.installed);
        EXPECT_EQ(v.selected(), c.installed ? std::set<std::string>{} : std::set<std::string>{"com.docker.docker"});
        ASSERT_EQ(v.leftovers()->size(), c.installed ? 5u : 6u);
        const auto why = reasons(v.rowModel());
        EXPECT_TRUE(says(why, "it holds UTM virtual machines, which Tidyvane won't clean"));
        EXPECT_TRUE(says(why, "it is ~/.ollama/models, which holds local models"));
        EXPECT_TRUE(says(why, "it is ~/Library/Caches/com.gone.keep, one of your protected paths"));
        EXPECT_FALSE(says(why, "Docker data"));
        EXPECT_EQ(says(why, "it holds ~/Library/Containers/com.docker.docker/Data/Documents, where an app keeps your documents"),
                  c.documents);
        for (int i = 0; i < v.rowCount(); ++i)
            if (!v.selected().contains(v.leftovers()->at(std::size_t(i)).bundle_id)) v.toggle(i);
        const auto rows = test::hostile::leftover_rows(v);
        h.check_rows(rows);
        EXPECT_EQ(v.selected().size(), c.installed ? 2u : 3u);
        trash_ticked(h, v, rows, &views::leftovers::LeftoversView::confirmTrash, h.at("Library/Caches/com.gone.swapped"));
        EXPECT_EQ(files::exists_no_follow(docker), c.installed || c.documents);
        EXPECT_FALSE(files::exists_no_follow(cache));
    }
}
