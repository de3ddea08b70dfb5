/*
 * Tests for the leftovers page's view. Each test drives LeftoversView through its two injected
 * callbacks, one listing installed apps and one scanning for groups, or feeds it a recorded scan
 * through accept_scan with an explicit time. After startScan the tests poll with wait_until for
 * scanning or results, because the checks follow the scan rather than the call. The move flow runs
 * confirmTrash, then the askRequested signal, then answer or start_trash, and finally checks the
 * rows the view keeps. Tests that touch the disk point HOME at a temporary folder and replace
 * mdfind or trash with scripts, clearing those overrides before they end.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <map>
#include <tuple>

#include "app_test_support.hpp"
#include "kit/list_model.hpp"
#include "pages/leftovers/leftovers.hpp"
#include "test_support.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/ops/trashes.hpp"
#include "tovel/time.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::leftovers;
using tovel::leftovers::Leftover;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// Builds n distinct identifiers, com.app.0 through com.app.(n-1). Being a set, its size is exactly
// n, which lets a test land just under or just at the view's five-app threshold.
std::set<std::string> apps(std::size_t n) {
    std::set<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.insert("com.app." + std::to_string(i));
    return out;
}

// A group whose paths share its size evenly, the first taking what is left over.
Leftover leftover(std::string id, std::vector<fs::path> paths, std::uint64_t size, std::uint64_t modified,
                  bool complete = true) {
    Leftover l{std::move(id), std::move(paths), size, modified, complete};
    const std::uint64_t n = l.paths.size();
    // Gives the remainder to the first part. For example, size 1000 over three paths gives 334,
    // 333 and 333. Each part takes the group's complete flag. With no paths n is 0, the loop never
    // runs, and no division happens.
    for (std::uint64_t i = 0; i < n; ++i) l.parts.push_back({size / n + (i == 0 ? size % n : 0), complete, {}});
    return l;
}

// A whole group whose paths each have their own size.
Leftover sized(std::string id, std::vector<std::pair<fs::path, std::uint64_t>> entries, std::uint64_t modified) {
    // The group size starts at zero and becomes the sum of its entries, so the group total always
    // matches its parts.
    Leftover l{std::move(id), {}, 0, modified, true};
    for (auto& [path, bytes] : entries) {
        l.paths.push_back(path);
        l.parts.push_back({bytes, true, {}});
        l.size += bytes;
    }
    return l;
}

}  // namespace

TEST(LeftoversView, FewerThanFiveInstalledAppsRefuseToScan) {
    // Four apps is below the threshold and five meets it. Only with five does the scanner run, the
    // error stay empty and results show; with four the error is TOO_FEW_APPS.
    for (std::size_t n : {4u, 5u}) {
        bool scanned = false;
        LeftoversView v([n] { return apps(n); },
                        [&](const std::set<std::string>&) {
                            scanned = true;
                            return std::vector<Leftover>{};
                        });
        v.startScan();
        // This waits on scanning rather than showResults, because a refused scan never shows
        // results and waiting on them would time out.
        ASSERT_TRUE(wait_until([&] { return !v.scanning(); }));
        EXPECT_EQ(scanned, n == 5);
        EXPECT_EQ(v.error().toStdString(), n == 5 ? "" : std::string(TOO_FEW_APPS));
        EXPECT_EQ(v.showResults(), n == 5);
    }
}

// Library folders the scan could not list are said where the rows are, and an empty list then
// claims nothing about what it could not read.
TEST(LeftoversView, SaysWhichFoldersCouldNotBeRead) {
    // Two unread folders. The detail text is expected to hold one newline, so its two entries are
    // joined line by line.
    const files::Unreads locked = {{"/h/Library/Logs", "Permission denied"},
                                   {"/h/Library/Application Support", "Permission denied"}};
    const struct {
        std::vector<Leftover> list;
        files::Unreads unread;
        const char* empty;
    } cases[] = {
        {{}, locked, "Nothing found in what could be read."},
        {{leftover("gone.app", {"/h/Library/Caches/gone.app"}, 1, 1)}, locked, nullptr},
        {{}, {}, "No leftovers found. Every app's files belong to an app that's still here."},
    };
    for (const auto& c : cases) {
        // The scanner hands back a Scanned built from this case's groups and unread folders, so
        // the view sees both at once.
        LeftoversView v([] { return apps(5); }, [&](const std::set<std::string>&) { return Scanned(c.list, c.unread); });
        v.startScan();
        ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
        EXPECT_EQ(v.unread().isEmpty(), c.unread.empty());
        EXPECT_EQ(v.unread_detail().count('\n'), c.unread.empty() ? 0 : 1);
        EXPECT_EQ(v.rowCount(), int(c.list.size()));
        // A null empty text marks the case with a row, where no empty-list line is checked.
        if (c.empty) {
            EXPECT_EQ(v.emptyLine().toStdString(), c.empty);
        }
    }
}

TEST(LeftoversView, OnlyGroupsUntouchedForOverThirtyDaysStartTicked) {
    // A fixed now keeps each age exact to the second, so the thirty-day boundary can be hit
    // precisely.
    const std::uint64_t now = 2'000'000'000;
    LeftoversView v;
    // Exactly RECENT_SECONDS old still counts as recent and stays unticked, while one second older
    // is ticked. A time after now and a zero (unknown) time are never ticked.
    v.accept_scan(record({leftover("exactly.thirty", {"/x/a"}, 1, now - RECENT_SECONDS),
                          leftover("one.more.second", {"/x/b"}, 1, now - RECENT_SECONDS - 1),
                          leftover("from.the.future", {"/x/c"}, 1, now + 100),
                          leftover("unknown.time", {"/x/d"}, 1, 0)}),
                  now);
    EXPECT_EQ(v.selected(), (std::set<std::string>{"one.more.second"}));
}

// Spotlight that ran and failed leaves apps outside the Applications folders unknown: the old
// groups are listed but none is ticked, and the page says why. The core reads mdfind's failure.
TEST(LeftoversView, AFailedSpotlightTicksNothing) {
    // Twice RECENT_SECONDS old, so age alone would tick the group; only the Spotlight failure
    // keeps it unticked.
    const std::uint64_t old = time::now_secs() - 2 * RECENT_SECONDS;
    LeftoversView v(
        [] {
            tovel::leftovers::Installed in(apps(5));
            in.spotlight_failed = "mdfind: index unavailable";
            return in;
        },
        [&](const std::set<std::string>&) { return std::vector<Leftover>{leftover("gone.app", {"/x/a"}, 1, old)}; });
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }));
    EXPECT_EQ(v.rowCount(), 1);
    EXPECT_TRUE(v.selected().empty());
    EXPECT_EQ(v.message().toStdString(), spotlight_line("mdfind: index unavailable"));
    // No group is offered: the user cannot tick one either.
    v.toggle(0);
    EXPECT_TRUE(v.selected().empty());
    EXPECT_FALSE(v.trashEnabled());

    test::TempDir bin;
    // The script prints one valid line, writes an error and exits 2. installed_apps still takes
    // the identifier, lowercased from com.Found.App, and keeps the error text as spotlight_failed.
    tools::set_override(tools::mdfind, test::write_script(bin / "mdfind",
        "echo '/Found.app   kMDItemCFBundleIdentifier = com.Found.App'\necho 'mdfind: index unavailable' >&2\nexit 2\n").string());
    const auto in = tovel::leftovers::installed_apps();
    // A valid line and exit 0 give no failure at all.
    tools::set_override(tools::mdfind, test::write_script(bin / "mdfind", "echo '/A.app   kMDItemCFBundleIdentifier = com.a.app'\n").string());
    const auto fine = tovel::leftovers::installed_apps();
    // Exiting 0 with no line in its form is no answer either.
    tools::set_override(tools::mdfind, test::write_script(bin / "mdfind", "exit 0\n").string());
    const auto silent = tovel::leftovers::installed_apps();
    // The tool overrides are dropped before the checks, so the tests that follow do not see these
    // scripts.
    tools::clear_overrides();
    EXPECT_TRUE(in.ids.contains("com.found.app"));
    EXPECT_EQ(in.spotlight_failed, "mdfind: index unavailable");
    EXPECT_EQ(fine.spotlight_failed, std::nullopt);
    EXPECT_EQ(silent.spotlight_failed, std::string(tovel::leftovers::SPOTLIGHT_UNREADABLE));
}

// An installed app whose identifier could not be read may own any group: none is ticked, and the
// app is named with what could not be read.
TEST(LeftoversView, AnAppWhoseIdentifierCouldNotBeReadTicksNothing) {
    const std::uint64_t old = time::now_secs() - 2 * RECENT_SECONDS;
    LeftoversView v(
        [] {
            tovel::leftovers::Installed in(apps(5));
            // Each unread app pairs its bundle path with the reason its identifier could not be
            // read. The page's unread text must name the bundle.
            in.apps_unread = {{"/Applications/Odd.app", "plutil exited with status 1"}};
            return in;
        },
        [&](const std::set<std::string>&) { return std::vector<Leftover>{leftover("gone.app", {"/x/a"}, 1, old)}; });
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }));
    EXPECT_EQ(v.rowCount(), 1);
    EXPECT_TRUE(v.selected().empty());
    EXPECT_NE(v.unread().toStdString().find("Odd.app"), std::string::npos) << v.unread().toStdString();
}

TEST(LeftoversRows, EachPathItsOwnSize) {
    Leftover a = leftover("a", {"/h/1", "/h/2", "/h/3"}, 1000, 0);
    // These parts replace the even split with 700, 200 and 100. record must copy each part's own
    // bytes into its item, in path order, while the group keeps its total of 1000.
    a.parts = {{700, true, {}}, {200, true, {}}, {100, true, {}}};
    const auto found = record({a, leftover("b", {"/h/4"}, 7, 0)});
    std::vector<std::tuple<std::string, fs::path, std::uint64_t>> items;
    for (const auto& i : found.items) items.emplace_back(i.key, i.path, i.bytes);
    EXPECT_EQ(items, (std::vector<std::tuple<std::string, fs::path, std::uint64_t>>{
                         {"a", "/h/1", 700}, {"a", "/h/2", 200}, {"a", "/h/3", 100}, {"b", "/h/4", 7}}));
    EXPECT_EQ(found.list[0].size, 1000u);

    // 2048 bytes shows as 2.0 KB. A size not wholly measured adds a plus sign, and an unmeasured
    // zero shows an em dash. UINT64_MAX shows "--" whether it is complete or not.
    EXPECT_EQ(size_text(leftover("a", {"/p"}, 2048, 0)), "2.0 KB");
    EXPECT_EQ(size_text(leftover("a", {"/p"}, 2048, 0, false)), "2.0 KB+");
    EXPECT_EQ(size_text(leftover("a", {"/p"}, 0, 0, false)), "\u2014");
    EXPECT_EQ(size_text(leftover("a", {"/p"}, UINT64_MAX, 0)), "--");  // no disk holds it
    EXPECT_EQ(size_text(leftover("a", {"/p"}, UINT64_MAX, 0, false)), "--");

    // changed_text takes an age in seconds: 3600 is under a day, so it reads today, and 3 * 86400
    // reads 3 days.
    EXPECT_EQ(changed_text(3600), "last changed today");
    EXPECT_EQ(changed_text(3 * 86400), "last changed 3 days ago");

    // A newest change that could not be read: no age, no "Used recently" badge.
    const std::uint64_t now = 2'000'000'000;
    // A modified time of zero means unknown: there is no age text and the group is never marked
    // recent.
    EXPECT_EQ(changed_line(leftover("a", {"/p"}, 1, 0), now), "last change unknown");
    EXPECT_FALSE(recent(leftover("a", {"/p"}, 1, 0), now));
    EXPECT_EQ(changed_line(leftover("a", {"/p"}, 1, now - 7 * 86400), now), "last changed 7 days ago");
    // Exactly RECENT_SECONDS old is recent here too, which matches the tick rule above.
    EXPECT_TRUE(recent(leftover("a", {"/p"}, 1, now - RECENT_SECONDS), now));

    const auto five = leftover("a", {"/h/L/1", "/h/L/2", "/h/L/3", "/h/L/4", "/h/L/5"}, 0, 0);
    // The home prefix /h becomes ~. The first three paths are joined with a middle dot, and the
    // other two are counted as "and 2 more".
    EXPECT_EQ(paths_text(five, "/h"), "~/L/1 \u00B7 ~/L/2 \u00B7 ~/L/3 and 2 more");
}

// A fake trash command that refuses paths with "stuck" in them.
TEST(LeftoversView, RemovalPrunesMovedPathsAndKeepsWhatFailed) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    const fs::path log = home / "trash.log";
    // The script logs each argument to trash.log, so calls can be counted. It sleeps 0.1 s so the
    // move is still running when the test checks it. It fails any path containing "stuck" with "in
    // use" on stderr and deletes every other path.
    tools::set_override(tools::trash, test::write_script(home / "bin/trash",
        "echo \"$1\" >> '" + log.string() + "'\nsleep 0.1\n"
        "case \"$1\" in *stuck*) echo 'in use' >&2; exit 1;; esac\nrm -rf \"$1\"\n").string());
    const fs::path lib = home / "Library";
    for (const char* f : {"Caches/org.gone.a", "Preferences/org.gone.a.plist", "Caches/org.gone.b",
                          "Caches/org.half.c"})
        test::write_file(lib / f, "x");
    // Larger than the leftover was found to be: what is left of it is measured, not worked out.
    test::write_file(lib / "Preferences/org.half.c-stuck.plist", std::string(10'000, 'x'));
    const std::uint64_t old = 1000;
    // All three groups are old, so all start ticked. Unticking org.gone.b leaves 200 + 50 = 250 B,
    // which is the figure in the question's body.
    const std::vector<Leftover> found = {
        leftover("org.gone.a", {lib / "Caches/org.gone.a", lib / "Preferences/org.gone.a.plist"}, 200, old),
        leftover("org.gone.b", {lib / "Caches/org.gone.b"}, 100, old),
        leftover("org.half.c", {lib / "Caches/org.half.c", lib / "Preferences/org.half.c-stuck.plist"}, 50, old),
    };
    LeftoversView v([] { return apps(5); }, [&](const std::set<std::string>&) { return found; });
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    v.toggle(1);  // org.gone.b unticked: stays
    QSignalSpy asked(&v, &LeftoversView::askRequested);
    // confirmTrash does not move anything. It emits askRequested with a map of id, title, body and
    // ok, and the move starts only on answer(true).
    v.confirmTrash();
    ASSERT_EQ(asked.size(), 1);
    const auto q = asked[0][0].toMap();
    EXPECT_EQ(q["id"].toString(), "lo-confirm");
    EXPECT_EQ(q["title"].toString().toStdString(), "Move leftovers of 2 app(s) to the Trash?");
    EXPECT_EQ(q["body"].toString().toStdString(),
              "About 250 B is freed when you empty the Trash. If an app turns out to need something, put it back "
              "from the Trash.");
    EXPECT_EQ(q["ok"].toString(), "Move to Trash");
    v.answer(true);
    EXPECT_TRUE(v.moving());
    // While it moves: no scan, no second question, no second move.
    v.startScan();
    EXPECT_FALSE(v.scanning());
    v.confirmTrash();
    EXPECT_EQ(asked.size(), 1);
    v.start_trash(v.picked_items());
    ASSERT_TRUE(wait_until([&] { return !v.moving(); }));
    const std::string calls = test::read_file(log);
    // Four logged calls: the two paths each of org.gone.a and org.half.c, each trashed once. The
    // repeated start_trash above added none.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 4);

    // Three paths moved and the stuck plist failed.
    EXPECT_EQ(v.message().toStdString(), "Moved 3; 1 couldn't be moved.");
    // org.gone.a lost every path and is dropped. org.gone.b was never ticked and stays whole.
    // org.half.c keeps only the path that failed.
    ASSERT_EQ(v.leftovers()->size(), 2u);
    EXPECT_EQ(v.leftovers()->at(0).bundle_id, "org.gone.b");
    EXPECT_EQ(v.leftovers()->at(1).paths, std::vector<fs::path>{lib / "Preferences/org.half.c-stuck.plist"});
    // The remaining size is measured from disk: at least the file's 10,000 bytes, and bounded well
    // below twice that.
    EXPECT_GE(v.leftovers()->at(1).size, 10'000u);  // what is left of it, measured
    EXPECT_LT(v.leftovers()->at(1).size, 20'000u);
    // The group that failed stays ticked, and the unticked org.gone.b stays unticked.
    EXPECT_EQ(v.selected(), std::set<std::string>{"org.half.c"});
    const auto row = static_cast<views::kit::ListModel*>(v.rowModel())->row(1);
    // The row's reason is the trash command's stderr for the failed path.
    EXPECT_EQ(row["reason"].toString(), "in use");
    tools::clear_overrides();
}

TEST(LeftoversView, NothingTickedConfirmsNothing) {
    LeftoversView v;
    // Modified now counts as recent, so nothing is ticked. confirmTrash therefore emits no
    // question and the button stays disabled.
    v.accept_scan(record({leftover("new", {"/x"}, 1, time::now_secs())}), time::now_secs());
    QSignalSpy asked(&v, &LeftoversView::askRequested);
    v.confirmTrash();
    EXPECT_EQ(asked.size(), 0);
    EXPECT_FALSE(v.trashEnabled());
    EXPECT_EQ(v.selectedLine().toStdString(),
              "0 selected \u00B7 only files named after an app's ID are listed; Apple's are never touched");
}

// What the groups free is summed with each hard-linked file once, and a size not wholly measured
// or unknown makes the sum a floor; the button and the question say the same.
TEST(LeftoversView, SumsCountEachLinkedFileOnceAndSayAtLeast) {
    const std::uint64_t old = time::now_secs() - 2 * RECENT_SECONDS;
    // The same linked entry is shared by both groups; its last figure is the byte count. Counted
    // once, 1,600,000 + 1,600,100 - 1,600,000 = 1,600,100 B, which shows as 1.5 MB.
    const tovel::leftovers::LinkedFile shared{1, 42, 1'600'000};
    // Attaches the linked list to the group and to each of its parts, so either level can see the
    // shared file.
    auto with = [](Leftover l, std::vector<tovel::leftovers::LinkedFile> linked) {
        l.linked = linked;
        for (auto& part : l.parts) part.linked = linked;
        return l;
    };
    const struct {
        const char* what;
        std::vector<Leftover> list;
        std::string figure;
        const char* body;
    } cases[] = {
        {"one file in two groups",
         {with(leftover("a.b.one", {"/x/a"}, 1'600'000, old), {shared}),
          with(leftover("a.b.two", {"/x/b"}, 1'600'100, old), {shared})},
         "1.5 MB", "About 1.5 MB is freed when you empty the Trash."},
        {"a group not wholly read",
         {with(leftover("a.b.one", {"/x/a"}, 1'600'000, old), {shared}), leftover("a.b.two", {"/x/b"}, 2048, old, false)},
         "at least 1.5 MB", "At least 1.5 MB is freed when you empty the Trash."},
        {"nothing measured", {leftover("a.b.one", {"/x/a"}, 0, old, false)}, "--",
         "What is freed when you empty the Trash is not known."},
        {"a size no disk holds",
         {leftover("a.b.one", {"/x/a"}, 4096, old), leftover("a.b.two", {"/x/b"}, UINT64_MAX, old)},
         "at least 4.0 KB", "At least 4.0 KB is freed when you empty the Trash."},
    };
    for (const auto& c : cases) {
        LeftoversView v([] { return apps(5); }, [&](const std::set<std::string>&) { return c.list; });
        v.startScan();
        ASSERT_TRUE(wait_until([&] { return v.showResults(); })) << c.what;
        // Ticks every group that is not already ticked, so all groups count however they started;
        // toggle flips a tick, so ticked groups are skipped.
        for (std::size_t i = 0; i < c.list.size(); ++i)
            if (!v.selected().contains(c.list[i].bundle_id)) v.toggle(int(i));
        EXPECT_EQ(v.trashLabel().toStdString(), "Move " + c.figure + " to Trash") << c.what;
        EXPECT_TRUE(v.summary().toStdString().ends_with(" \u00B7 " + c.figure)) << c.what << ": " << v.summary().toStdString();
        QSignalSpy asked(&v, &LeftoversView::askRequested);
        v.confirmTrash();
        ASSERT_EQ(asked.size(), 1) << c.what;
        EXPECT_TRUE(asked[0][0].toMap()["body"].toString().startsWith(c.body))
            << c.what << ": " << asked[0][0].toMap()["body"].toString().toStdString();
    }
}

// A refusal is one entry's: a group with an entry that may not go (a container holding the user's
// documents, a path the user protected) offers and ticks the rest, its own cookie file too, says
// what it leaves alone, and counts, moves and asks about only what goes; a group of nothing but
// such entries is refused whole and shown for what it holds. A group with none is offered whole.
TEST(LeftoversView, ARefusedEntryIsLeftAloneAndTheRestOfItsGroupOffered) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    test::ScopedEnv home_env("HOME", home.string());
    const fs::path lib = home / "Library";
    const auto file = [&](const std::string& rel, std::size_t bytes) {
        test::write_file(lib / rel, std::string(bytes, 'x'));
        return lib / rel;
    };
    // A cookie file sits inside the mixed group. It must still go with the rest, even though its
    // group has a refused entry.
    const fs::path cookie = file("Cookies/com.mixed.app.binarycookies", 500);
    const fs::path support = file("Application Support/com.mixed.app/data", 3000).parent_path();
    const fs::path caches = file("Caches/com.mixed.app/blob", 2000).parent_path();
    // A Documents folder inside the container is what makes that container an entry that may not
    // go.
    const fs::path documents = file("Containers/com.mixed.app/Data/Documents/notes.txt", 400);
    const fs::path container = lib / "Containers/com.mixed.app";
    const fs::path protect = file("Caches/com.kept.app/blob", 800).parent_path();
    const fs::path kept_prefs = file("Preferences/com.kept.app.plist", 200);
    const fs::path lone_cookie = file("Cookies/com.crumbs.app.binarycookies", 70);
    const fs::path plain = file("Caches/com.plain.app/blob", 100).parent_path();
    file("Containers/com.docs.app/Data/Documents/thesis.txt", 90);
    const fs::path docs_container = lib / "Containers/com.docs.app";
    // The whitelist protects the kept app's caches folder, so only its preferences plist may go.
    test::write_file(ops::whitelist_file(home), "~/Library/Caches/com.kept.app\n");
    const std::uint64_t old = time::now_secs() - 2 * RECENT_SECONDS;
    const auto group = [old](std::string id, std::vector<std::pair<fs::path, std::uint64_t>> entries) {
        return sized(std::move(id), std::move(entries), old);
    };
    // Sizes are given per entry, so each row's figure can be checked against what is offered.
    const std::vector<Leftover> list = {
        group("com.mixed.app", {{support, 3000}, {caches, 2000}, {cookie, 500}, {container, 400}}),
        group("com.kept.app", {{protect, 800}, {kept_prefs, 200}}),
        group("com.plain.app", {{plain, 100}}),
        group("com.crumbs.app", {{lone_cookie, 70}}),
        group("com.docs.app", {{docs_container, 90}}),
    };
    struct Want {
        const char* id;
        bool offered;            // ticked for the user
        std::uint64_t size;      // what the row counts
        const char* reason;      // how its line begins; empty: none
        std::vector<fs::path> goes;
    };
    // mixed counts 3000 + 2000 + 500 = 5500, leaving out the 400 of its container. kept counts 200
    // without its protected 800. docs is refused whole, keeps its 90 as shown, and is not offered.
    const Want want[] = {
        {"com.mixed.app", true, 5500, "Left alone: ~/Library/Containers/com.mixed.app (it holds ~/Library/Containers/com.mixed.app/Data/Documents",
         {support, caches, cookie}},
        {"com.kept.app", true, 200, "Left alone: ~/Library/Caches/com.kept.app (", {kept_prefs}},
        {"com.plain.app", true, 100, "", {plain}},
        {"com.crumbs.app", true, 70, "", {lone_cookie}},
        {"com.docs.app", false, 90, "it holds ~/Library/Containers/com.docs.app/Data/Documents", {}},
    };
    LeftoversView v([] { return apps(5); }, [&](const std::set<std::string>&) { return list; });
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    ASSERT_EQ(v.leftovers()->size(), std::size(want));
    auto* model = static_cast<views::kit::ListModel*>(v.rowModel());
    std::vector<fs::path> goes;
    std::uint64_t total = 0;
    for (const auto& w : want) {
        SCOPED_TRACE(w.id);
        const auto at = std::ranges::find(*v.leftovers(), std::string(w.id), &Leftover::bundle_id);
        ASSERT_NE(at, v.leftovers()->end());
        const int row = int(at - v.leftovers()->begin());
        EXPECT_EQ(v.selected().contains(w.id), w.offered);
        EXPECT_EQ(at->size, w.size);
        // A refused entry stays among the group's paths. Only the count and the move leave it out,
        // so the path count equals the scanned group's.
        EXPECT_EQ(at->paths.size(), list[std::size_t(std::ranges::find(list, std::string(w.id), &Leftover::bundle_id) - list.begin())].paths.size());
        const QString reason = model->row(row)["reason"].toString();
        if (std::string_view(w.reason).empty()) {
            EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        } else {
            EXPECT_TRUE(reason.startsWith(QString::fromUtf8(w.reason))) << reason.toStdString();
        }
        // Ticking a refused group does nothing; an offered one ticks again.
        v.toggle(row);
        v.toggle(row);
        EXPECT_EQ(v.selected().contains(w.id), w.offered);
        goes.insert(goes.end(), w.goes.begin(), w.goes.end());
        // The offered total is 5500 + 200 + 100 + 70 = 5870, which the button and the question's
        // body must both show.
        if (w.offered) total += w.size;
    }
    std::vector<fs::path> items;
    for (const auto& i : v.picked_items()) items.push_back(i.path);
    std::ranges::sort(items);
    std::ranges::sort(goes);
    EXPECT_EQ(items, goes);
    EXPECT_EQ(v.trashLabel(), views::kit::trash_label(total));
    QSignalSpy asked(&v, &LeftoversView::askRequested);
    v.confirmTrash();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0][0].toMap()["body"].toString().startsWith(
        QString::fromStdString("About " + views::kit::format_bytes(total) + " is freed")))
        << asked[0][0].toMap()["body"].toString().toStdString();
    // Four groups are offered; docs is refused whole and is not counted.
    EXPECT_EQ(asked[0][0].toMap()["title"].toString().toStdString(), "Move leftovers of 4 app(s) to the Trash?");
}

// The header counts the groups offered and what goes of them: a group refused whole counts in
// neither figure, as found and after a move that leaves a group only what it may not take, so the
// figures never grow with what stays. Such a row has nothing to tick.
TEST(LeftoversView, TheHeaderCountsWhatIsOfferedBeforeAndAfterAMove) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    test::ScopedEnv home_env("HOME", home.string());
    const fs::path lib = home / "Library";
    const auto file = [&](const std::string& rel, std::size_t bytes) {
        test::write_file(lib / rel, std::string(bytes, 'x'));
        return lib / rel;
    };
    const fs::path caches = file("Caches/com.mixed.app/blob", 300).parent_path();
    file("Containers/com.mixed.app/Data/Documents/notes.txt", 40'000);
    const fs::path plain = file("Caches/com.plain.app/blob", 100).parent_path();
    file("Containers/com.docs.app/Data/Documents/thesis.txt", 90'000);
    const std::uint64_t old = time::now_secs() - 2 * RECENT_SECONDS;
    const auto group = [old](std::string id, std::vector<std::pair<fs::path, std::uint64_t>> entries) {
        return sized(std::move(id), std::move(entries), old);
    };
    const std::vector<Leftover> list = {
        group("com.mixed.app", {{caches, 300}, {lib / "Containers/com.mixed.app", 40'000}}),
        group("com.plain.app", {{plain, 100}}),
        group("com.docs.app", {{lib / "Containers/com.docs.app", 90'000}}),
    };
    LeftoversView v([] { return apps(5); }, [&](const std::set<std::string>&) { return list; });
    v.startScan();
    ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
    auto* model = static_cast<views::kit::ListModel*>(v.rowModel());
    const auto offered = [&] {
        std::map<std::string, bool> out;
        for (int i = 0; i < model->count(); ++i)
            out[model->row(i)["id"].toString().toStdString()] = model->row(i)["offered"].toBool();
        return out;
    };
    using Offered = std::map<std::string, bool>;
    EXPECT_EQ(v.summary().toStdString(), "2 apps left files behind \u00B7 400 B");
    EXPECT_EQ(offered(), (Offered{{"com.mixed.app", true}, {"com.plain.app", true}, {"com.docs.app", false}}));

    v.start_trash(v.picked_items(), [bin = dir / "bin"](const fs::path& path, const fs::path&) {
        fs::create_directories(bin);
        fs::rename(path, bin / path.filename());
        return ops::TrashOutcome{{path}, {}};
    });
    ASSERT_TRUE(wait_until([&] { return !v.moving(); }));
    EXPECT_TRUE(fs::exists(dir / "bin/com.mixed.app/blob"));
    // The refused container is never passed to the mover, so its file stays where it was.
    EXPECT_TRUE(fs::exists(lib / "Containers/com.mixed.app/Data/Documents/notes.txt"));
    // plain went entirely, and mixed now holds only its refused container. Neither counts, so the
    // header falls to 0 apps and 0 B.
    EXPECT_EQ(v.summary().toStdString(), "0 apps left files behind \u00B7 0 B");
    EXPECT_EQ(offered(), (Offered{{"com.mixed.app", false}, {"com.docs.app", false}}));
}

// A rescan's rows say that scan's reasons, never an earlier one's: a group refused on two scans
// for two reasons, one left alone in part, protected in part, and refused again.
TEST(LeftoversView, ARescansRowsSayThatScansReasons) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    test::ScopedEnv home_env("HOME", home.string());
    const fs::path lib = home / "Library";
    test::write_file(lib / "Caches/com.mixed.app/blob", std::string(300, 'x'));
    test::write_file(lib / "Containers/com.mixed.app/Data/Documents/notes.txt", "c");
    // 301 is the 300-byte blob plus the one-byte notes file.
    const Leftover mixed = leftover("com.mixed.app", {lib / "Caches/com.mixed.app", lib / "Containers/com.mixed.app"},
                                    301, time::now_secs() - 2 * RECENT_SECONDS);
    std::optional<std::string> failed;
    LeftoversView v(
        [&] {
            tovel::leftovers::Installed in(apps(5));
            // The lambda reads failed by reference, so each startScan sees the value set for that
            // scan.
            in.spotlight_failed = failed;
            return in;
        },
        [&](const std::set<std::string>&) { return std::vector<Leftover>{mixed}; });
    const struct {
        std::optional<std::string> failed;
        std::string whitelist;
        std::string reason;  // how the row's line begins
        bool offered;
    } scans[] = {
        {"mdfind: index unavailable", "", unknown_owner("mdfind: index unavailable"), false},
        {std::string(tovel::leftovers::SPOTLIGHT_UNREADABLE), "", unknown_owner(tovel::leftovers::SPOTLIGHT_UNREADABLE),
         false},
        {std::nullopt, "", "Left alone: ~/Library/Containers/com.mixed.app (it holds ~/Library/Containers/com.mixed.app/Data/Documents", true},
        {std::nullopt, "~/Library/Caches/com.mixed.app\n", "it is ~/Library/Caches/com.mixed.app, one of your protected paths",
         false},
        {"mdfind: index unavailable", "", unknown_owner("mdfind: index unavailable"), false},
    };
    for (const auto& scan : scans) {
        SCOPED_TRACE(scan.reason);
        failed = scan.failed;
        // The whitelist is rewritten before every scan, and an empty text clears what the previous
        // scan protected.
        test::write_file(ops::whitelist_file(home), scan.whitelist);
        v.startScan();
        ASSERT_TRUE(wait_until([&] { return v.showResults(); }));
        ASSERT_EQ(v.rowCount(), 1);
        const QString reason = static_cast<views::kit::ListModel*>(v.rowModel())->row(0)["reason"].toString();
        EXPECT_TRUE(reason.startsWith(QString::fromStdString(scan.reason))) << reason.toStdString();
        EXPECT_EQ(v.selected().contains("com.mixed.app"), scan.offered);
    }
}
