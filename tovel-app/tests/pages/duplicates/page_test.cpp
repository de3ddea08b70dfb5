/*
 * Drives the duplicates page in a real window against a temporary home filled with known copies.
 * It checks the page's texts, ticks, keyboard focus and what lands in the Trash. DupesRoad builds
 * the home and opens the window, then offers helpers that find items by object name, click, wait
 * and read properties. Each test makes one road, searches, acts by clicks or keys, and reads the
 * results. Copy items are named by group index times 1000 plus copy index, so "dupe:1001" is the
 * photo's second copy. Gate lets a test hold a finder it sets at chosen points, so each search
 * phase can be seen.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QQuickWindow>
#include <QSignalSpy>

#include <condition_variable>
#include <mutex>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "test_support.hpp"
#include "pages/duplicates/duplicates.hpp"

using namespace tovel;
using tovel::testing::find_item;
using tovel::testing::wait_until;
using views::duplicates::DuplicatesView;
using views::duplicates::Groups;
namespace fs = std::filesystem;

namespace {

// A made-up home with two groups of copies: a film in three places (oldest in Movies) and a
// photo in two.
struct DupesRoad : tovel::testing::PageRoad {
    // The members are built in this order before the constructor body runs, so HOME already names
    // the temporary folder when files are written and the window opens. They are torn down in
    // reverse, after the destructor has closed the window.
    test::TempDir home;
    test::ScopedEnv home_env{"HOME", home.path().string()};
    // XDG_DATA_HOME is given no value for the road's life. trashed() looks for moved files under
    // the temporary home's .local/share/Trash.
    test::ScopedEnv data_env{"XDG_DATA_HOME", std::nullopt};

    explicit DupesRoad(int width = 1200, int height = 760) {
        const fs::path h = home.path();
        // The film is 2 MiB and the photo 1.5 MiB of seeded noise, both above the page's 1 MB
        // floor. Each string is written to every path that names it, so the film has three
        // byte-equal copies and the photo two.
        const std::string film = test::noise(2 * 1024 * 1024, 1), photo = test::noise(1536 * 1024, 2);
        const std::pair<const char*, const std::string*> files[] = {
            {"Movies/holiday.mov", &film}, {"Desktop/holiday.mov", &film}, {"Downloads/holiday (1).mov", &film},
            {"Pictures/beach.jpg", &photo}, {"Documents/beach.jpg", &photo},
        };
        // Each file is dated one day (86400 s) after the one before, in table order. That makes
        // Movies/holiday.mov and Pictures/beach.jpg the oldest of their groups, and so the copies
        // kept by default.
        time_t t = 1'600'000'000;
        for (const auto& [rel, data] : files) {
            test::write_file(h / rel, *data);
            test::set_mtime(h / rel, t);
            t += 86400;
        }
        open_window(width, height);
    }
    ~DupesRoad() {
        close_window();
    }

    // Switching pages starts a fade, and the wait only runs when a transition item exists. The
    // view is read from the app's slot afterwards, so it is null if the page made none.
    DuplicatesView* open() {
        app()->set_page(app::Page::Duplicates);
        // The page fades in; pictures are taken once it is whole.
        QQuickItem* fade = item("page-transition");
        if (fade) wait_until([&] { return fade->opacity() == 1.0; });
        return qobject_cast<DuplicatesView*>(app()->view_slot(app::Page::Duplicates));
    }
    // Opens the page and runs its search to the results.
    DuplicatesView* search() {
        // Returns null rather than the view when results have not shown within 30 s, so callers
        // assert on it.
        DuplicatesView* view = open();
        click("dupes-scan");
        return wait_until([&] { return listed(); }, 30000) ? view : nullptr;
    }
    // The results show, with their first row made when there is one.
    bool listed() {
        auto* view = qobject_cast<DuplicatesView*>(app()->view_slot(app::Page::Duplicates));
        // Cards are made only as they scroll into view. An empty model therefore counts as listed
        // at once, while a non-empty one waits for item dupe:0 to exist.
        return view && shown("dupes-results") && (view->cards()->rowCount() == 0 || item("dupe:0"));
    }
    // False both when the copy is unticked and when no item of that name exists yet.
    bool checked(const QString& name) { return item(name) && item(name)->property("checked").toBool(); }
    // The window's one confirmation, while it asks for this page.
    QObject* dialog() {
        // The confirmation may sit among the window's own children or below its content item, so
        // both places are searched, in that order.
        QObject* d = window->findChild<QObject*>("dupes-confirm");
        return d ? d : window->contentItem()->findChild<QObject*>("dupes-confirm");
    }
    // Answers the open confirmation with its confirm button.
    void confirm(DuplicatesView* view) {
        // The spy is set before the click so that the one askRequested the click emits is counted.
        // An ASSERT failure returns from confirm only; the calling test goes on.
        QSignalSpy asked(view, &DuplicatesView::askRequested);
        click("dupes-trash");
        ASSERT_EQ(asked.count(), 1);
        QObject* d = dialog();
        ASSERT_NE(d, nullptr);
        // Each step waits on the opened property, so OK is not clicked before the dialog shows and
        // the caller does not go on before it has closed.
        ASSERT_TRUE(wait_until([&] { return d->property("opened").toBool(); }));
        click("dupes-confirm-ok");
        ASSERT_TRUE(wait_until([&] { return !d->property("opened").toBool(); }));
    }
    // Names are sorted so tests can compare against a fixed list whatever the directory order. A
    // Trash folder that does not exist gives an empty list.
    std::vector<std::string> trashed() {
        std::vector<std::string> names;
        const fs::path files = home / ".local/share/Trash/files";
        if (fs::exists(files))
            for (const auto& e : fs::directory_iterator(files)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Holds the finder's thread at numbered steps: wait(n) blocks until open has been called with n or
// higher, and open notifies after releasing the lock. Steps must be opened in rising order, since
// open overwrites the count rather than raising it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    int opened = 0;
    void wait(int step) {
        std::unique_lock l(m);
        cv.wait(l, [&] { return opened >= step; });
    }
    void open(int step) {
        {
            std::lock_guard l(m);
            opened = step;
        }
        cv.notify_all();
    }
};

}  // namespace

// Runs at both window sizes, with a fresh road each time; the screenshot names carry the width to
// keep them apart.
TEST(DuplicatesPage, IdleListingComparingAndResults) {
    for (const auto& [w, h] : {std::pair{1200, 760}, std::pair{880, 560}}) {
        const std::string size = std::to_string(w);
        DupesRoad road(w, h);
        DuplicatesView* view = road.open();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(road.text("dupes-title"), "Find duplicate files");
        EXPECT_EQ(road.text("dupes-line"), "Desktop, Documents, Downloads, Movies, Music, Pictures and iCloud Drive. "
                                           "Files of 1 MB or more, compared byte for byte.");
        // The explanatory line must fit without eliding at 880 px as well as at 1200.
        EXPECT_FALSE(road.item("dupes-line")->property("truncated").toBool()) << size;  // read whole
        EXPECT_TRUE(road.shown("dupes-scan"));
        EXPECT_FALSE(road.item("dupes-planet")->property("busy").toBool());
        road.shot(("dupes-idle-" + size).c_str());

        // The real search, held at two points to see its two phases.
        Gate gate;
        // The finder reports through p in two stages, each held until the test opens the gate. The
        // first sets only a file count; the second sets a comparison at 425 of 1000 with a current
        // path. The same p then goes to the real search with done and total zeroed, so the real
        // search starts from clear counts.
        view->set_finder([&](const std::vector<fs::path>& roots, std::uint64_t min, dupes::DupeProgress p) {
            p.inner().files = 1234;
            gate.wait(1);
            p.inner().total = 1000;
            p.inner().done = 425;
            p.set_current("/somewhere/holiday.mov");
            gate.wait(2);
            p.inner().done = 0;
            p.inner().total = 0;
            return dupes::find_duplicates(roots, min, p);
        });
        road.click("dupes-scan");
        // While only the file count is set, the page is in its listing phase and shows the count
        // with a thousands separator.
        ASSERT_TRUE(wait_until([&] { return road.text("dupes-line") == "1,234 files of 1 MB or more found"; }))
            << road.text("dupes-line").toStdString();
        // The time taken is the job's clock, beside its Stop.
        EXPECT_TRUE(road.shown("dupes-scan-elapsed"));
        EXPECT_TRUE(road.text("dupes-scan-elapsed").endsWith(" s")) << road.text("dupes-scan-elapsed").toStdString();
        EXPECT_TRUE(road.shown("dupes-scan-stop"));
        EXPECT_EQ(road.text("dupes-title"), "Looking for files\u2026");
        EXPECT_FALSE(road.shown("dupes-scan"));
        // There is no meter in the listing phase, because no total is known yet.
        EXPECT_FALSE(road.shown("dupes-meter"));
        EXPECT_TRUE(road.item("dupes-planet")->property("busy").toBool());
        EXPECT_FALSE(road.item("dupes-moon")->property("busy").toBool());

        gate.open(1);
        // 425 of 1000 is 42.5%, shown as 42%, while the meter takes the exact fraction. The
        // expected 0.425f is a float literal, widened to double for the comparison.
        ASSERT_TRUE(wait_until([&] { return road.text("dupes-title") == "Comparing\u2026 42%"; }));
        EXPECT_TRUE(road.shown("dupes-meter"));
        EXPECT_DOUBLE_EQ(road.item("dupes-meter")->property("fraction").toDouble(), 0.425f);
        // The current path is shown as its file name only.
        EXPECT_EQ(road.text("dupes-line"), "holiday.mov");
        EXPECT_TRUE(road.shown("dupes-scan-elapsed"));
        road.shot(("dupes-comparing-" + size).c_str());

        gate.open(2);
        // After the second gate the real search runs over the temporary home; listed() waits up to
        // 30 s for it.
        ASSERT_TRUE(wait_until([&] { return road.listed(); }, 30000));
        EXPECT_FALSE(road.shown("dupes-hero"));
        // The film's two extras are 2 × 2 MiB = 4 MiB and the photo's one extra is 1.5 MiB, so 5.5
        // MB. All extras start ticked, so the Trash button names the same sum.
        EXPECT_EQ(road.text("dupes-summary"), "2 groups \u00B7 5.5 MB in extra copies");
        // The film first (more space in extra copies), its oldest copy first and kept.
        EXPECT_EQ(road.text("dupe-path:0"), "~/Movies/holiday.mov");
        EXPECT_TRUE(road.text("dupe-age:0").endsWith(" ago \u00B7 oldest, kept by default"));
        EXPECT_TRUE(road.text("dupe-age:1").endsWith(" ago"));
        EXPECT_FALSE(road.text("dupe-age:1").contains("kept"));
        // The film's copies are 0 to 2 and the photo's are 1000 and 1001. Only the oldest of each
        // group starts unticked.
        for (const auto& [id, on] : {std::pair{0, false}, {1, true}, {2, true}, {1000, false}, {1001, true}})
            EXPECT_EQ(road.checked(QStringLiteral("dupe:%1").arg(id)), on) << id;
        EXPECT_TRUE(road.shown("dupe-r:1001"));
        // The three ticked copies are film copies 1 and 2 and photo copy 1001.
        EXPECT_EQ(road.text("dupes-selected"), "3 selected");
        EXPECT_EQ(road.text("dupes-trash"), "Move 5.5 MB to Trash");
        EXPECT_TRUE(road.item("dupes-trash")->isEnabled());
        road.shot(("dupes-results-" + size).c_str());
    }
}

TEST(DuplicatesPage, TicksThenTheRealTrash) {
    DupesRoad road;
    DuplicatesView* view = road.search();
    ASSERT_TRUE(view);

    // The photo's last unticked copy cannot be ticked.
    road.click("dupe:1000");
    EXPECT_FALSE(road.checked("dupe:1000"));
    EXPECT_EQ(road.text("dupes-message"), "Keep at least one copy of each file.");
    road.click("dupe:1");
    EXPECT_FALSE(road.checked("dupe:1"));
    EXPECT_EQ(road.text("dupes-selected"), "2 selected");
    // Select None clears every tick and disables the Trash button, but does not clear the message.
    road.click("dupes-none");
    EXPECT_EQ(road.text("dupes-selected"), "0 selected");
    EXPECT_FALSE(road.item("dupes-trash")->isEnabled());
    EXPECT_EQ(road.text("dupes-trash"), "Move 0 B to Trash");
    EXPECT_EQ(road.text("dupes-message"), "Keep at least one copy of each file.");
    // Select extras restores the default: all but the oldest copy of each group.
    road.click("dupes-extras");
    for (const auto& [id, on] : {std::pair{0, false}, {1, true}, {2, true}, {1000, false}, {1001, true}})
        EXPECT_EQ(road.checked(QStringLiteral("dupe:%1").arg(id)), on) << id;

    road.confirm(view);
    // The move may already be over when confirm returns, so either state is accepted.
    EXPECT_TRUE(view->moving() || !view->message().isEmpty());
    ASSERT_TRUE(wait_until([&] { return !view->moving(); }, 30000));
    EXPECT_EQ(road.text("dupes-message"), "Moved 3 duplicate(s) to the Trash.");
    EXPECT_EQ(road.text("dupes-summary"), "No duplicates of 1 MB or more. Nice and tidy.");
    EXPECT_EQ(view->cards()->rowCount(), 0);
    EXPECT_EQ(road.text("dupes-selected"), "0 selected");
    // Desktop/holiday.mov and Downloads/holiday (1).mov come from the film group and
    // Documents/beach.jpg from the photo group. The kept oldest copies stay in place.
    EXPECT_EQ(road.trashed(), (std::vector<std::string>{"beach.jpg", "holiday (1).mov", "holiday.mov"}));
    EXPECT_TRUE(fs::exists(road.home / "Movies/holiday.mov"));
    EXPECT_TRUE(fs::exists(road.home / "Pictures/beach.jpg"));
    road.shot("dupes-moved");
}

// A copy with two names shows both, is one copy in the sums, and goes to the Trash under both.
TEST(DuplicatesPage, ACopyWithTwoNamesShowsAndMovesThemBoth) {
    DupesRoad road;
    // The link gives the Documents photo a second name under Desktop. Both names are one file, so
    // the group still has two copies and the sum stays 5.5 MB.
    fs::create_hard_link(road.home / "Documents/beach.jpg", road.home / "Desktop/beach link.jpg");
    DuplicatesView* view = road.search();
    ASSERT_TRUE(view);
    EXPECT_EQ(road.text("dupes-summary"), "2 groups \u00B7 5.5 MB in extra copies");
    // The linked copy is shown under its Desktop name, with the Documents name listed as "also".
    // The Pictures copy has one name and so gets no name row.
    EXPECT_EQ(road.text("dupe-path:1001"), "~/Desktop/beach link.jpg");
    EXPECT_EQ(road.text("dupe-name:1001:0"), "also ~/Documents/beach.jpg");
    EXPECT_EQ(road.item("dupe-name:1000:0"), nullptr);
    EXPECT_TRUE(road.checked("dupe:1001"));
    EXPECT_EQ(road.text("dupes-trash"), "Move 5.5 MB to Trash");

    road.confirm(view);
    ASSERT_TRUE(wait_until([&] { return !view->moving(); }, 30000));
    EXPECT_EQ(road.text("dupes-message"), "Moved 3 duplicate(s) to the Trash.");
    EXPECT_EQ(road.text("dupes-summary"), "No duplicates of 1 MB or more. Nice and tidy.");
    // Both names of the linked copy reach the Trash: four entries for three copies.
    EXPECT_EQ(road.trashed(), (std::vector<std::string>{"beach link.jpg", "beach.jpg", "holiday (1).mov", "holiday.mov"}));
}

TEST(DuplicatesPage, AKeptCopyGoneBeforeConfirmingKeepsItsGroup) {
    DupesRoad road;
    DuplicatesView* view = road.search();
    ASSERT_TRUE(view);
    // Only the photo's extra copy is picked; then its kept copy goes behind the page's back.
    road.click("dupe:1");
    road.click("dupe:2");
    fs::remove(road.home / "Pictures/beach.jpg");
    road.confirm(view);
    ASSERT_TRUE(wait_until([&] { return !view->moving(); }, 30000));
    // The move is refused because no other copy of the group would be left. Nothing reaches the
    // Trash, both groups stay, 1001 stays ticked, and a reason is shown under it.
    EXPECT_EQ(road.text("dupes-message"), "Moved 0; 1 couldn't be moved.");
    EXPECT_TRUE(fs::exists(road.home / "Documents/beach.jpg"));
    EXPECT_TRUE(road.trashed().empty());
    EXPECT_EQ(view->groups()->size(), 2u);
    EXPECT_TRUE(road.checked("dupe:1001"));
    ASSERT_TRUE(wait_until([&] { return road.shown("dupe-reason:1001"); }));
    EXPECT_EQ(road.text("dupe-reason:1001"), "no other copy of it would be left");
}

TEST(DuplicatesPage, AFailedSearchShowsOverTheEarlierResults) {
    DupesRoad road;
    DuplicatesView* view = road.search();
    ASSERT_TRUE(view);
    // Unticking dupe:1 gives the earlier results a choice that the failed search must not reset.
    road.click("dupe:1");
    view->set_finder([](const std::vector<fs::path>&, std::uint64_t, dupes::DupeProgress) -> Groups {
        throw std::runtime_error("disk gone");
    });
    // The exception's own text is not shown: the message reads "the background task panicked", and
    // the earlier groups and ticks stay.
    road.click("dupes-rescan");
    ASSERT_TRUE(wait_until([&] { return !view->searching() && road.listed(); }));
    EXPECT_EQ(road.text("dupes-message"), "the background task panicked");
    EXPECT_EQ(road.text("dupes-summary"), "2 groups \u00B7 5.5 MB in extra copies");
    EXPECT_FALSE(road.checked("dupe:1"));
    EXPECT_TRUE(road.checked("dupe:2"));
}

TEST(DuplicatesPage, FiveHundredCardsOfMany) {
    DupesRoad road;
    DuplicatesView* view = road.open();
    // Returns 501 groups of three copies each at paths that do not exist, so no disk is read.
    view->set_finder([](const std::vector<fs::path>&, std::uint64_t, dupes::DupeProgress) {
        Groups groups;
        for (int g = 0; g < 501; ++g) {
            dupes::DupeGroup group;
            group.size = 1048576;
            for (const char* n : {"a", "b", "c"})
                group.files.push_back({"/nowhere/" + std::to_string(g) + "/" + n, 1000});
            groups.push_back(std::move(group));
        }
        return groups;
    });
    road.click("dupes-scan");
    ASSERT_TRUE(wait_until([&] { return road.listed(); }));
    // Only 500 cards are built, but the selection counts the extras of all 501 groups: 501 × 2 =
    // 1002 copies of 1 MiB each.
    EXPECT_EQ(view->cards()->rowCount(), 500);
    EXPECT_EQ(road.text("dupes-selected"), "1002 selected");
    EXPECT_EQ(road.text("dupes-trash"), "Move 1002 MB to Trash");
    // Tab on through the cards: the focused copy scrolls into view.
    QQuickItem* list = road.item("dupes-scroll");
    const auto in_view = [&](const char* name) { return tovel::testing::in_view(road.item(QString::fromLatin1(name)), list); };
    // dupe:6002 is group 6's last copy. Down from it crosses into group 7's first copy, dupe:7000.
    ASSERT_TRUE(road.tab_to("dupe:6002", 60));
    EXPECT_TRUE(wait_until([&] { return in_view("dupe:6002"); }));
    road.press_key(Qt::Key_Down);
    EXPECT_TRUE(road.item("dupe:7000")->hasActiveFocus());
    EXPECT_TRUE(wait_until([&] { return in_view("dupe:7000"); }));
    // Cards are made as they come into view.
    EXPECT_EQ(road.item("dupe:499000"), nullptr);
    QMetaObject::invokeMethod(road.item("dupes-scroll"), "positionViewAtEnd");
    ASSERT_TRUE(wait_until([&] { return road.item("dupe:499002") != nullptr; }));
    EXPECT_TRUE(road.checked("dupe:499002"));
    // Unticking one copy of the last card drops the count from 1002 to 1001.
    road.click("dupe:499002");
    EXPECT_EQ(road.text("dupes-selected"), "1001 selected");
}

// Keys alone: search, keep the film's second copy instead of its oldest (Space on the ticks, Up
// and Down between copies and on into the next card), then move the ticked copies to the Trash
// through the confirmation.
TEST(DuplicatesPage, KeysSearchChangeTheKeptCopyAndMove) {
    DupesRoad road;
    DuplicatesView* view = road.open();
    ASSERT_NE(view, nullptr);
    const auto focused = [&](const char* name) {
        QQuickItem* i = road.item(QString::fromLatin1(name));
        return i && i->hasActiveFocus();
    };
    ASSERT_TRUE(road.tab_to("dupes-scan"));
    // Space on the focused Search button starts the search, as a click would.
    road.press_key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return road.listed(); }, 30000));

    // Reading order: rescan, then the first copy's tick and its reveal button.
    ASSERT_TRUE(road.tab_to("dupes-rescan"));
    ASSERT_TRUE(road.tab_to("dupe:0", 1));
    ASSERT_TRUE(road.tab_to("dupe-r:0", 1));
    // From a reveal button, Down moves to the next copy's reveal button and keeps the column.
    road.press_key(Qt::Key_Down);
    EXPECT_TRUE(focused("dupe-r:1"));
    // Tabbing backward from dupe-r:1 reaches the tick of the same copy.
    ASSERT_TRUE(tovel::testing::tab_to(road.window.get(), "dupe:1", 1, /*backward=*/true));
    road.press_key(Qt::Key_Space);  // the second copy stays...
    EXPECT_FALSE(road.checked("dupe:1"));
    road.press_key(Qt::Key_Up);
    ASSERT_TRUE(focused("dupe:0"));
    // Ticking the oldest is allowed now because copy 1 is unticked, so the film group still keeps
    // one copy.
    road.press_key(Qt::Key_Space);  // ...and the oldest goes
    EXPECT_TRUE(road.checked("dupe:0"));
    road.press_key(Qt::Key_Down);
    road.press_key(Qt::Key_Down);
    // Three Downs from copy 0 pass copies 1 and 2 and cross into the photo card at dupe:1000.
    road.press_key(Qt::Key_Down);  // past the film's last copy into the photo's card
    ASSERT_TRUE(focused("dupe:1000"));
    road.press_key(Qt::Key_Space);
    EXPECT_FALSE(road.checked("dupe:1000"));
    EXPECT_EQ(road.text("dupes-message"), "Keep at least one copy of each file.");
    road.press_key(Qt::Key_Up);
    EXPECT_TRUE(focused("dupe:2"));
    // The ticked copies are now film copies 0 and 2 and photo copy 1001.
    EXPECT_EQ(road.text("dupes-selected"), "3 selected");

    ASSERT_TRUE(road.tab_to("dupes-extras"));
    ASSERT_TRUE(road.tab_to("dupes-none", 1));
    ASSERT_TRUE(road.tab_to("dupes-trash", 1));
    // Return on the Trash button opens the confirmation with focus on Cancel, so Escape closes it
    // and nothing moves.
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.shown("dupes-confirm-cancel"); }));
    EXPECT_EQ(road.text("dupes-confirm-title"), "Move 3 duplicate(s) to the Trash?");
    EXPECT_TRUE(focused("dupes-confirm-cancel"));
    road.press_key(Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return !road.shown("dupes-confirm-cancel"); }));
    EXPECT_FALSE(view->moving());
    EXPECT_TRUE(road.trashed().empty());
    ASSERT_TRUE(road.tab_to("dupes-trash"));
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.shown("dupes-confirm-ok"); }));
    ASSERT_TRUE(road.tab_to("dupes-confirm-ok", 1));
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return !view->moving() && !view->message().isEmpty(); }, 30000));
    EXPECT_EQ(road.text("dupes-message"), "Moved 3 duplicate(s) to the Trash.");
    // The emptied button and the moved copies hand the keys on within the page.
    QQuickItem* page = road.item("dupes-hero")->parentItem();
    ASSERT_TRUE(wait_until([&] {
        QQuickItem* f = road.window->activeFocusItem();
        return f && f->isVisible() && f->isEnabled() && page->isAncestorOf(f);
    }));
    EXPECT_EQ(road.trashed(), (std::vector<std::string>{"beach.jpg", "holiday (1).mov", "holiday.mov"}));
    EXPECT_TRUE(fs::exists(road.home / "Desktop/holiday.mov"));
    // Movies/holiday.mov, the oldest, was ticked and moved. The Desktop copy was unticked and
    // stays.
    EXPECT_FALSE(fs::exists(road.home / "Movies/holiday.mov"));
    EXPECT_TRUE(fs::exists(road.home / "Pictures/beach.jpg"));
}
