#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QQuickWindow>
#include <algorithm>
#include <chrono>

#include "frame/app.hpp"
#include "app_test_support.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"
#include "pages/purge/purge.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/ops/scope.hpp"
#include "kit/bounds.hpp"

using namespace tovel;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

void set_age(const fs::path& p, std::chrono::seconds age) {
    const auto when = std::chrono::system_clock::now() - age;
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    const timespec times[2] = {{secs, 0}, {secs, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

// A home with three projects and two installers, the stand-in tool behind a logging wrapper,
// the real Trash (trash-cli) behind a slow wrapper that refuses anything named "stuck", and a
// logging xdg-open.
struct PurgeRoad : tovel::testing::PageRoad {
    test::TempDir tmp;
    fs::path home = tmp / "home";
    fs::path bin = tmp / "bin";
    test::ScopedEnv home_env{"HOME", home.string()};
    test::ScopedEnv data_env{"XDG_DATA_HOME", (home / ".local/share").string()};
    test::ScopedEnv root_env{"TOVEL_GUI_CLI_ROOT", (bin / "tool").string()};
    test::ScopedEnv path_env{"PATH", bin.string() + ":/usr/bin:/bin"};

    explicit PurgeRoad(int width = 1200, int height = 760) {
        for (const char* project : {"web", "app", "stuck"}) {
            test::write_file(home / "Projects" / project / "package.json", "{}");
            test::write_file(home / "Projects" / project / "node_modules/dep/index.js", std::string(4000, 'x'));
        }
        test::write_file(home / "Downloads/Old Installer.dmg", std::string(3000, 'o'));
        test::write_file(home / "Downloads/fresh.pkg", std::string(2000, 'f'));
        set_age(home / "Downloads/Old Installer.dmg", std::chrono::hours(24 * 20));
        use_tool("sleep 0.4\n");
        test::write_script(bin / "trash",
                           "sleep 0.3\ncase \"$1\" in *stuck*) echo 'trash: cannot move: in use' >&2; exit 1 ;; esac\n"
                           "exec /usr/bin/trash \"$@\"\n");
        tools::set_override(tools::trash, (bin / "trash").string());
        test::write_script(bin / "xdg-open", test::log_args(tmp / "open.log"));
        open_window(width, height);
    }
    // The last state is checked while the files and variables the page reads are still there.
    ~PurgeRoad() {
        close_window();
        tools::clear_overrides();
    }

    void use_tool(const std::string& before) {
        test::write_script(bin / "tool/tov", "echo \"$*\" >> '" + (tmp / "tool.log").string() + "'\n" + before +
                                                 "exec '" + std::string(TOVEL_VENDOR_DIR) + "/tov' \"$@\"\n");
    }
    // The tool's preview lists these places below ~/Projects, its one search root.
    void lists(const std::vector<std::string>& rels) {
        std::string reply = "Purge Project Artifacts\nDRY RUN MODE: nothing will be removed\n";
        for (const auto& rel : rels) reply += "\u2713 [DRY RUN] ~/Projects/" + rel + ", 4.0 KB\n";
        answers(reply);
    }
    // The tool's preview says this, ~/Projects its one search root.
    void answers(const std::string& reply) {
        test::write_file(tmp / "reply", reply);
        test::write_file(ops::purge_paths_file(home), "~/Projects\n");
        use_tool("[ \"$*\" = 'purge --dry-run' ] && exec cat '" + (tmp / "reply").string() + "'\n");
    }
    int purge_runs() {
        const std::string log = test::read_file(tmp / "tool.log");
        int n = 0;
        for (std::size_t at = 0; (at = log.find("purge --dry-run\n", at)) != std::string::npos; ++at) ++n;
        return n;
    }

    views::purge::PurgeView* open() {
        app()->set_page(app::Page::Purge);
        return qobject_cast<views::purge::PurgeView*>(app()->view_slot(app::Page::Purge));
    }
    bool enabled(const QString& name) {
        QQuickItem* i = item(name);
        return i && i->isEnabled();
    }
    bool checked(int row) {
        QQuickItem* i = item(QStringLiteral("purge-check:%1").arg(row));
        return i && i->property("checked").toBool();
    }
    // The window's one confirmation, while it asks under this name.
    QObject* dialog(const char* name) {
        QObject* d = window->findChild<QObject*>(name);
        return d ? d : window->contentItem()->findChild<QObject*>(name);
    }
};

const QStringList BUTTONS{"purge-none", "purge-all", "purge-rescan", "purge-trash"};

// Shown items of a row that is no longer in the list (a delegate left with index -1).
std::string stale_rows(QQuickItem* item) {
    std::string out;
    if (!item || !item->isVisible()) return out;
    if (item->objectName().startsWith("purge-") && item->objectName().endsWith(":-1"))
        out += item->objectName().toStdString() + " ";
    for (QQuickItem* child : item->childItems()) out += stale_rows(child);
    return out;
}

}  // namespace

TEST(PurgePage, ScansEachTabOnceAndPreselects) {
    PurgeRoad road;
    auto* view = road.open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(wait_until([&] { return view->job_name() == "projects"; }));
    EXPECT_TRUE(road.shown("purge-loading"));
    for (const auto& b : BUTTONS) EXPECT_FALSE(road.enabled(b)) << b.toStdString();
    EXPECT_EQ(road.text("purge-rescan"), "Scanning\u2026");
    EXPECT_TRUE(road.item("purge-rescan")->property("busy").toBool());
    road.shot("purge-scanning");

    ASSERT_TRUE(wait_until([&] { return view->job_name().isEmpty(); }));
    ASSERT_TRUE(view->report()) << view->error().toStdString();
    ASSERT_TRUE(wait_until([&] { return road.shown("purge-row:2"); }));
    EXPECT_FALSE(road.shown("purge-loading"));
    EXPECT_TRUE(road.shown("purge-list"));
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(road.checked(row)) << row;
    for (const auto& b : BUTTONS) EXPECT_TRUE(road.enabled(b)) << b.toStdString();
    road.shot("purge-projects");

    // A later visit does not scan again.
    road.app()->set_page(app::Page::Home);
    road.open();
    EXPECT_TRUE(view->job_name().isEmpty());
    EXPECT_EQ(road.purge_runs(), 1);
    // The page is built afresh: click once its list stands again.
    ASSERT_TRUE(wait_until([&] { return road.shown("purge-row:2"); }));

    // Installers scan on their first opening; the old one is ticked, the fresh one is not.
    road.click("purge-tab-installers");
    // On a busy machine the scan may already have ended when the click returns.
    ASSERT_TRUE(wait_until([&] { return view->job_name() == "installers" || view->installers(); }));
    ASSERT_TRUE(wait_until([&] { return view->job_name().isEmpty(); }));
    ASSERT_TRUE(view->installers());
    ASSERT_EQ(view->installers()->size(), 2u);
    ASSERT_TRUE(wait_until([&] { return road.shown("purge-row:1"); }));
    EXPECT_EQ(road.text("purge-title:0"), "Old Installer.dmg");
    EXPECT_TRUE(road.checked(0));
    EXPECT_FALSE(road.checked(1));
    road.shot("purge-installers");

    // Select none applies to the shown tab only, and then there is nothing here to move.
    road.click("purge-none");
    EXPECT_FALSE(road.checked(0));
    EXPECT_FALSE(road.enabled("purge-trash"));
    road.click("purge-all");
    EXPECT_TRUE(road.checked(1));
    EXPECT_EQ(stale_rows(road.window->contentItem()), "");
    road.click("purge-tab-projects");
    road.click("purge-tab-installers");
    EXPECT_TRUE(view->job_name().isEmpty());  // no second installer scan
    EXPECT_EQ(road.purge_runs(), 1);
}

TEST(PurgePage, RowsToggleOnceAndTheRevealButtonOnlyReveals) {
    PurgeRoad road;
    auto* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->report().has_value() && view->job_name().isEmpty(); }));
    ASSERT_TRUE(wait_until([&] { return road.shown("purge-row:0"); }));
    road.click("purge-row:0");
    EXPECT_FALSE(road.checked(0));
    road.click("purge-check:0");
    EXPECT_TRUE(road.checked(0));
    road.click("purge-reveal:0");
    EXPECT_TRUE(road.checked(0));
    // The fake opener may have made its log and not yet written it.
    ASSERT_TRUE(wait_until([&] { return fs::exists(road.tmp / "open.log") && !test::read_file(road.tmp / "open.log").empty(); }));
    EXPECT_EQ(test::read_file(road.tmp / "open.log"), "[" + view->report()->items[0].path.parent_path().string() + "]\n");
}

TEST(PurgePage, MovesTickedArtifactsToTheTrashAndKeepsTheFailed) {
    PurgeRoad road;
    auto* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->report().has_value() && view->job_name().isEmpty(); }));
    ASSERT_EQ(view->report()->items.size(), 3u);

    road.click("purge-trash");
    QObject* dialog = road.dialog("purge-confirm");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString(), "Move 3 item(s) to the Trash?");
    EXPECT_TRUE(dialog->property("text").toString().startsWith("About "));
    road.shot("purge-confirm");
    QMetaObject::invokeMethod(dialog, "accept");

    ASSERT_TRUE(wait_until([&] { return road.shown("purge-work"); }));
    EXPECT_EQ(road.text("purge-trash"), "Moving\u2026");
    EXPECT_TRUE(road.shown("purge-row:2"));  // the list stays under the panel
    ASSERT_TRUE(wait_until([&] { return view->work()["itemsDone"].toInt() >= 1; }));
    road.shot("purge-moving");

    ASSERT_TRUE(wait_until([&] { return view->job_name().isEmpty(); }));
    const fs::path stuck = road.home / "Projects/stuck/node_modules";
    EXPECT_EQ(road.text("purge-notice").toStdString(),
              "Moved 2 item(s) to the Trash. 1 could not be moved: ~/Projects/stuck/node_modules (trash: cannot move: in use)");
    EXPECT_FALSE(fs::exists(road.home / "Projects/web/node_modules"));
    EXPECT_TRUE(fs::exists(road.home / ".local/share/Trash/files/node_modules/dep/index.js"));
    EXPECT_TRUE(fs::exists(stuck));
    ASSERT_EQ(view->report()->items.size(), 1u);
    EXPECT_EQ(view->report()->items[0].path, stuck);
    EXPECT_TRUE(road.checked(0));
    EXPECT_FALSE(road.shown("purge-row:1"));
    EXPECT_EQ(road.text("purge-reason:0"), "trash: cannot move: in use");
    // The moved rows are gone: nothing of them is drawn over the row that stays.
    EXPECT_EQ(stale_rows(road.window->contentItem()), "");
    road.shot("purge-moved");
}

// A projects folder as a developer keeps it, listed by a tool that names files and links too: a
// build script beside its Makefile, a .env of secrets, a link named build, a recognised
// node_modules and a dist nothing marks. The files and the link are refused with why; "Select all"
// ticks the node_modules alone and leaves the dist to its own box; the question says what the user
// ticked alone; only the ticked folders go.
TEST(PurgePage, SelectAllTicksOnlyWhatItRecognisesAndNoFileOrLinkIsOffered) {
    PurgeRoad road;
    const fs::path p = road.home / "Projects";
    test::write_file(p / "tool/Makefile", "all:\n\t./build\n");
    test::write_file(p / "tool/build", "#!/bin/sh\ncc -o tool main.c\n");
    test::write_file(p / "api/package.json", "{}");
    test::write_file(p / "api/.env", "STRIPE_SECRET_KEY=sk_live_x\n");
    test::write_file(p / "site/package.json", "{}");
    test::write_file(p / "site/public/index.html", "<html/>");
    fs::create_directory_symlink(p / "site/public", p / "site/build");
    test::write_file(p / "web/dist/index.html", "<html/>");
    road.lists({"web/node_modules", "web/dist", "tool/build", "api/.env", "site/build"});
    auto* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->report().has_value() && view->job_name().isEmpty(); }));
    ASSERT_EQ(view->report()->items.size(), 5u);
    ASSERT_TRUE(wait_until([&] { return road.shown("purge-row:4"); }));

    const struct {
        const char* what;
        std::string_view note, reason;
        bool ticked;  // by "Select all"
    } rows[] = {
        {"a recognised node_modules", "", "", true},
        {"a dist nothing marks", ops::NOT_A_KNOWN_BUILD_FOLDER, "", false},
        {"a build script", "", ops::PURGE_FILE, false},
        {"a .env", "", ops::PURGE_FILE, false},
        {"a link named build", "", ops::PURGE_LINK, false},
    };
    road.click("purge-none");
    road.click("purge-all");
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(rows[i].what);
        EXPECT_EQ(road.checked(i), rows[i].ticked);
        EXPECT_EQ(road.text(QStringLiteral("purge-note:%1").arg(i)).toStdString(), rows[i].note);
        EXPECT_EQ(road.text(QStringLiteral("purge-reason:%1").arg(i)).toStdString(), rows[i].reason);
    }
    road.shot("purge-waiting");
    road.click("purge-trash");
    QObject* dialog = road.dialog("purge-confirm");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString().toStdString(), "Move 1 item(s) to the Trash?");
    EXPECT_FALSE(dialog->property("text").toString().contains("ticked by you"));
    QMetaObject::invokeMethod(dialog, "reject");
    ASSERT_TRUE(wait_until([&] { return !dialog->property("opened").toBool(); }));

    // Ticked alone, the dist stays ticked through "Select all"; the refused rows have nothing to
    // tick, and a click on one ticks nothing.
    road.click("purge-check:1");
    for (int i : {2, 3, 4}) EXPECT_FALSE(road.shown(QStringLiteral("purge-check:%1").arg(i))) << rows[i].what;
    road.click("purge-row:3");
    road.click("purge-row:4");
    road.click("purge-all");
    for (int i = 0; i < int(std::size(rows)); ++i) EXPECT_EQ(road.checked(i), i < 2) << rows[i].what;
    road.click("purge-trash");
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString().toStdString(), "Move 2 item(s) to the Trash?");
    EXPECT_TRUE(dialog->property("text").toString().contains(" Not recognised as a build folder, ticked by you: "
                                                             "~/Projects/web/dist. "))
        << dialog->property("text").toString().toStdString();
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(wait_until([&] { return view->job_name().isEmpty() && !view->message().isEmpty(); }));
    EXPECT_EQ(view->message().toStdString(), "Moved 2 item(s) to the Trash.");
    for (const char* gone : {"web/node_modules", "web/dist"}) EXPECT_FALSE(fs::exists(p / gone)) << gone;
    EXPECT_EQ(test::read_file(p / "tool/build"), "#!/bin/sh\ncc -o tool main.c\n");
    EXPECT_EQ(test::read_file(p / "api/.env"), "STRIPE_SECRET_KEY=sk_live_x\n");
    EXPECT_TRUE(fs::is_symlink(p / "site/build"));
    EXPECT_TRUE(fs::exists(p / "site/public/index.html"));
}

// A project's packages are the tool's whatever they are called: node_modules holding npm's
// history and Koa's cookies is ticked and goes. One holding a repository checked out in it waits,
// saying why; ticked by the user, the question says what it is and what it holds, apart from
// folders that are no build folder.
TEST(PurgePage, ABuildFolderWaitsOnlyForWhatIsTheUsersByItsForm) {
    PurgeRoad road;
    const fs::path p = road.home / "Projects";
    test::write_file(p / "web/node_modules/history/package.json", "{}");
    test::write_file(p / "web/node_modules/cookies/index.js", "x");
    test::write_file(p / "api/package.json", "{}");
    for (const char* f : {"HEAD", "objects/pack/p", "refs/heads/main"}) test::write_file(p / "api/node_modules/patched/.git" / f, "x");
    test::write_file(p / "web/dist/index.html", "<html/>");
    road.lists({"web/node_modules", "api/node_modules", "web/dist"});
    auto* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->report().has_value() && view->job_name().isEmpty(); }));
    ASSERT_TRUE(wait_until([&] { return road.shown("purge-row:2"); }));
    const std::string waits = "it holds ~/Projects/api/node_modules/patched/.git, a repository's history";
    EXPECT_TRUE(road.checked(0));
    EXPECT_FALSE(road.checked(1));
    EXPECT_EQ(road.text("purge-note:1").toStdString(), waits + ": check it before ticking");
    road.click("purge-check:1");
    road.click("purge-check:2");
    road.click("purge-trash");
    QObject* dialog = road.dialog("purge-confirm");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    const std::string text = dialog->property("text").toString().toStdString();
    EXPECT_NE(text.find(" Not recognised as a build folder, ticked by you: ~/Projects/web/dist."), std::string::npos) << text;
    EXPECT_NE(text.find(" A build folder held back for what it holds, ticked by you: ~/Projects/api/node_modules, a "
                        "Node.js project's packages (" + waits + ")."),
              std::string::npos)
        << text;
    QMetaObject::invokeMethod(dialog, "reject");
    ASSERT_TRUE(wait_until([&] { return !dialog->property("opened").toBool(); }));
}

// A build folder holding a mounted volume would take what is mounted there to the Trash: refused
// as found, with where, never ticked nor asked about; the rest goes.
TEST(PurgePage, ABuildFolderHoldingAMountIsRefusedAsFound) {
    if (auto refused = test::private_mounts()) GTEST_SKIP() << *refused;
    PurgeRoad road;
    const fs::path p = road.home / "Projects";
    const fs::path cache = p / "web/node_modules/.cache";
    fs::create_directories(cache);
    auto mounted = test::ScopedMount::tmpfs(cache);
    if (!mounted.made()) GTEST_SKIP() << "the system refused a mount";
    test::write_file(cache / "on-the-mount.txt", "stays");
    road.lists({"web/node_modules", "app/node_modules"});
    auto* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->report().has_value() && view->job_name().isEmpty(); }));
    ASSERT_TRUE(wait_until([&] { return road.shown("purge-row:1"); }));
    EXPECT_EQ(road.text(QStringLiteral("purge-reason:0")).toStdString(),
              "it holds a mounted volume at ~/Projects/web/node_modules/.cache, which would go with it");
    EXPECT_EQ(road.text(QStringLiteral("purge-reason:1")).toStdString(), "");
    road.click("purge-all");
    EXPECT_FALSE(road.checked(0));
    EXPECT_TRUE(road.checked(1));
    road.click("purge-trash");
    QObject* dialog = road.dialog("purge-confirm");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString().toStdString(), "Move 1 item(s) to the Trash?");
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(wait_until([&] { return view->job_name().isEmpty() && !view->message().isEmpty(); }));
    EXPECT_FALSE(fs::exists(p / "app/node_modules"));
    EXPECT_EQ(test::read_file(cache / "on-the-mount.txt"), "stays");
}

// A refused row draws no check box and a click on it ticks nothing, as the clean's review draws
// none; the row offered beside it ticks as ever.
TEST(PurgePage, ARefusedRowHasNothingToTick) {
    PurgeRoad road;
    road.lists({"ghost/node_modules", "web/node_modules"});
    auto* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->report().has_value() && view->job_name().isEmpty(); }));
    ASSERT_TRUE(wait_until([&] { return road.shown("purge-row:1"); }));
    const auto entries = view->entries(false);
    ASSERT_EQ(entries.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto& e = entries[std::size_t(i)];
        SCOPED_TRACE(e.path.string());
        EXPECT_EQ(e.refused, e.path.string().find("ghost") != std::string::npos);
        EXPECT_EQ(road.shown(QStringLiteral("purge-check:%1").arg(i)), !e.refused);
        const bool before = view->ticked(e.path);
        road.click(QStringLiteral("purge-row:%1").arg(i));
        EXPECT_EQ(view->ticked(e.path), e.refused ? before : !before);
    }
    road.shot("refused-row");
}

TEST(PurgePage, AFailedRescanKeepsTheListAndATabSwitchClearsTheMessages) {
    PurgeRoad road;
    auto* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->report().has_value() && view->job_name().isEmpty(); }));
    // A tool that cannot start.
    test::write_file(road.bin / "tool/tov", "#!/nonexistent/interpreter\n");
    road.click("purge-rescan");
    ASSERT_TRUE(wait_until([&] { return view->job_name().isEmpty(); }));
    EXPECT_TRUE(road.shown("purge-error"));
    EXPECT_EQ(road.item("purge-error")->property("title").toString(), "Scan failed");
    EXPECT_TRUE(road.shown("purge-row:2"));
    road.shot("purge-rescan-failed");

    // A rescan the user stops has not failed: it says it was stopped, under no failure's title.
    road.use_tool("sleep 30\n");
    road.click("purge-rescan");
    ASSERT_TRUE(wait_until([&] { return road.shown("purge-loading-stop"); }));
    road.click("purge-loading-stop");
    ASSERT_TRUE(wait_until([&] { return view->job_name().isEmpty(); }));
    EXPECT_FALSE(road.shown("purge-error"));
    EXPECT_EQ(road.text("purge-notice").toStdString(), views::kit::STOPPED_BY_USER);
    EXPECT_TRUE(road.shown("purge-row:2"));

    // A full rescan after the stop: the stop's line goes with it.
    road.use_tool("sleep 0.4\n");
    road.click("purge-rescan");
    ASSERT_TRUE(wait_until([&] { return !view->job_name().isEmpty(); }));
    EXPECT_FALSE(road.shown("purge-notice"));
    ASSERT_TRUE(wait_until([&] { return view->job_name().isEmpty(); }));
    EXPECT_FALSE(road.shown("purge-notice"));
    EXPECT_FALSE(road.shown("purge-error"));
    EXPECT_TRUE(road.shown("purge-row:2"));

    // A reveal that fails is titled as what it is, not as a scan; the next scan clears it.
    test::write_script(road.bin / "xdg-open", "exit 3\n");
    road.click("purge-reveal:0");
    ASSERT_TRUE(wait_until([&] { return road.shown("purge-error"); }));
    EXPECT_EQ(road.item("purge-error")->property("title").toString(), "Couldn't reveal in Finder");
    EXPECT_TRUE(road.item("purge-error")->property("message").toString().startsWith("Could not show "))
        << road.item("purge-error")->property("message").toString().toStdString();
    road.click("purge-rescan");
    EXPECT_FALSE(road.shown("purge-error"));
    ASSERT_TRUE(wait_until([&] { return view->job_name().isEmpty(); }));
    test::write_file(road.bin / "tool/tov", "#!/nonexistent/interpreter\n");
    road.click("purge-rescan");
    ASSERT_TRUE(wait_until([&] { return view->job_name().isEmpty() && road.shown("purge-error"); }));
    EXPECT_EQ(road.item("purge-error")->property("title").toString(), "Scan failed");

    road.click("purge-tab-installers");
    EXPECT_FALSE(road.shown("purge-error"));
}

TEST(PurgePage, EmptyTabsSaySoAtTheSmallestWindow) {
    PurgeRoad road(880, 560);
    fs::remove_all(road.home / "Projects");
    fs::remove_all(road.home / "Downloads");
    auto* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->report().has_value() && view->job_name().isEmpty(); }));
    EXPECT_EQ(road.text("purge-empty"), "No project artifacts found in the configured scan roots.");
    EXPECT_FALSE(road.shown("purge-list"));
    road.shot("purge-empty-small");
    road.click("purge-tab-installers");
    ASSERT_TRUE(wait_until([&] { return view->installers().has_value() && view->job_name().isEmpty(); }));
    EXPECT_EQ(road.text("purge-empty"), "No installer files found.");
}

// A reply of megabytes of lines that are no item leaves an empty list that says so; of the skipped
// projects the card names the first and counts the rest, and nothing more of the reply is kept.
TEST(PurgePage, AReplyOfLinesThatAreNoItemKeepsOnlyWhatItShows) {
    PurgeRoad road(880, 560);
    constexpr std::size_t n = 30'000;
    std::string reply = "Purge Project Artifacts\n\u25CE Skipped " + std::to_string(n) + " projects:\n";
    for (std::size_t i = 0; i < n; ++i) reply += "  ~/Projects/p" + std::to_string(i) + "/node_modules (in use)\n";
    reply += "\n";
    for (std::size_t i = 0; i < n; ++i) reply += "Looking through project " + std::to_string(i) + ", nothing yet\n";
    road.answers(reply);
    auto* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->report().has_value() && view->job_name().isEmpty(); }));
    EXPECT_EQ(road.text("purge-empty"), "No project artifacts found in the configured scan roots.");
    EXPECT_FALSE(road.shown("purge-list"));
    const auto& kept = *view->report();
    EXPECT_EQ(kept.skipped.count(), n);
    EXPECT_EQ(kept.other_lines.count(), n + 1);
    EXPECT_EQ(kept.other_lines.lines.size(), ops::FirstLines::LINES_KEPT);
    std::string named;
    for (std::size_t i = 0; i < ops::FirstLines::LINES_KEPT; ++i)
        named += (i ? ", ~/Projects/p" : "~/Projects/p") + std::to_string(i) + "/node_modules (in use)";
    EXPECT_EQ(road.text("purge-skipped").toStdString(), "Skipped (scan did not complete): " + named + " and " +
                                                            views::kit::format_count(n - ops::FirstLines::LINES_KEPT) +
                                                            " more");
    road.shot("purge-skipped-many");
}

// A window made narrow puts the buttons under the title; the page's top stays in view.
TEST(PurgePage, ANarrowerWindowKeepsTheTitleInView) {
    PurgeRoad road;
    for (const char* more : {"a", "b", "c", "d", "e"}) {  // more rows than the small window holds
        test::write_file(road.home / "Projects" / more / "package.json", "{}");
        test::write_file(road.home / "Projects" / more / "node_modules/x.js", "x");
    }
    auto* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->report().has_value() && view->job_name().isEmpty(); }));
    ASSERT_TRUE(wait_until([&] { return road.shown("purge-row:2"); }));
    QQuickItem* list = road.item("purge-scroll");
    ASSERT_NE(list, nullptr);
    road.window->resize(880, 560);
    ASSERT_TRUE(wait_until([&] { return road.window->width() == 880; }));
    QTest::qWait(300);
    EXPECT_TRUE(list->property("atYBeginning").toBool())
        << list->property("contentY").toDouble() << " " << list->property("originY").toDouble();
    road.shot("purge-narrowed");
}

// Keys alone: the installers tab by Tab and Space, ticks by Space and the arrows, the move by
// Return and its confirmation by Return.
TEST(PurgePage, KeysAloneScanTickAndMoveToTheTrash) {
    PurgeRoad road;
    auto* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->report().has_value() && view->job_name().isEmpty(); }));
    ASSERT_TRUE(road.tab_to("purge-tab-installers"));
    road.press_key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return view->installers().has_value() && view->job_name().isEmpty(); }));
    ASSERT_TRUE(wait_until([&] { return road.shown("purge-row:1"); }));
    const auto focused = [&](const char* name) { return road.item(name) && road.item(name)->hasActiveFocus(); };

    ASSERT_TRUE(road.tab_to("purge-check:0"));
    ASSERT_TRUE(road.checked(0));
    road.press_key(Qt::Key_Space);
    EXPECT_FALSE(road.checked(0));
    road.press_key(Qt::Key_Down);
    ASSERT_TRUE(focused("purge-check:1"));
    road.press_key(Qt::Key_Space);
    EXPECT_TRUE(road.checked(1));
    road.press_key(Qt::Key_Up);
    EXPECT_TRUE(focused("purge-check:0"));
    road.shot("purge-keys-ticked");

    ASSERT_TRUE(tovel::testing::tab_to(road.window.get(), "purge-trash", 20, /*backward=*/true));
    road.press_key(Qt::Key_Return);
    QObject* dialog = road.dialog("purge-confirm");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString(), "Move 1 item(s) to the Trash?");
    ASSERT_TRUE(wait_until([&] { return focused("purge-confirm-ok"); }));
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return view->installers() && view->installers()->size() == 1 && view->job_name().isEmpty(); }));
    EXPECT_FALSE(fs::exists(road.home / "Downloads/fresh.pkg"));
    EXPECT_TRUE(fs::exists(road.home / "Downloads/Old Installer.dmg"));
    ASSERT_TRUE(wait_until([&] { return road.text("purge-title:0") == "Old Installer.dmg"; }));
    EXPECT_FALSE(road.checked(0));
    EXPECT_EQ(stale_rows(road.window->contentItem()), "");
}

// Names are shown as the bytes they are, never as markup.
TEST(PurgePage, NamesWithMarkupShowAsTheyAre) {
    PurgeRoad road;
    fs::remove_all(road.home / "Downloads");
    test::write_file(road.home / "Downloads/<i>x&amp;<b>y.dmg", "x");
    auto* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->report().has_value() && view->job_name().isEmpty(); }));
    road.click("purge-tab-installers");
    ASSERT_TRUE(wait_until([&] { return road.shown("purge-title:0"); }));
    EXPECT_EQ(road.text("purge-title:0"), "<i>x&amp;<b>y.dmg");
    EXPECT_EQ(road.item("purge-title:0")->property("textFormat").toInt(), int(Qt::PlainText));
}
