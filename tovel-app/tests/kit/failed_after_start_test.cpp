#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app_test_support.hpp"
#include "test_support.hpp"
#include "kit/actions.hpp"
#include "kit/page_view.hpp"
#include "pages/aitools/scan.hpp"
#include "pages/apps/startup.hpp"
#include "pages/purge/purge.hpp"
#include "pages/services/services.hpp"
#include "platform/desktop.hpp"
#include "tovel/cli.hpp"
#include "tovel/devcaches.hpp"
#include "tovel/files.hpp"
#include "tovel/launchd.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/ops/du.hpp"
#include "tovel/ops/installers.hpp"
#include "tovel/scan.hpp"
#include "tovel/tools.hpp"

namespace fs = std::filesystem;
using namespace tovel;
using tovel::testing::wait_until;

namespace {

std::optional<std::string> error_of(const std::expected<void, std::string>& r) {
    return r ? std::nullopt : std::optional<std::string>(r.error());
}

// Reading errors that hold for root too: a folder that is a link to itself cannot be opened, and
// an entry the listing is told to fail on cannot be read.
struct FailEntry {
    explicit FailEntry(std::string name) { files::testing::fail_entry(std::move(name)); }
    ~FailEntry() { files::testing::fail_entry({}); }
};

}  // namespace

// A launcher is judged by its exit status within the launch bound: one that hands over and
// returns, or that runs on past the bound, has started; one that exits non-zero or is killed has
// failed. One that answers is given all the time a busy machine may take to answer.
TEST(FailedAfterStart, LaunchersAnswerWithTheExitStatusTheyGaveWithinTheBound) {
    test::TempDir tmp;
    test::ToolsReset reset;
    constexpr std::chrono::milliseconds answers{tovel::testing::DEFAULT_WAIT_MS};
    struct Case {
        const char* body;
        std::optional<std::string> failure;  // after the program's name
        std::chrono::milliseconds bound;
    };
    const Case cases[] = {
        {"exit 0\n", std::nullopt, answers},
        {"exec sleep 3\n", std::nullopt, proc::LAUNCH_BOUND},
        {"echo 'no display' >&2; exit 1\n", " exited with status 1", answers},
        {"kill -KILL $$\n", " was ended by signal 9", answers},
    };
    test::ScopedEnv path("PATH", (tmp / "bin").string() + ":/usr/bin:/bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const proc::LaunchBoundOverride launches(c.bound);
        for (const char* name : {"x-terminal-emulator", "xdg-open", "open"}) test::write_script(tmp / "bin" / name, c.body);
        tools::set_override(tools::open, (tmp / "bin/open").string());
        const auto expect = [&](const char* program) {
            return c.failure ? std::optional<std::string>(program + *c.failure) : std::nullopt;
        };
        EXPECT_EQ(error_of(platform::xdg::open_in_terminal("/tmp/x.command")), expect("x-terminal-emulator"));
        EXPECT_EQ(error_of(platform::xdg::reveal("/tmp/x")), expect("xdg-open"));
        EXPECT_EQ(error_of(platform::mac::open_in_terminal("/tmp/x.command")), expect("open"));
        EXPECT_EQ(error_of(platform::mac::reveal("/tmp/x")), expect("open"));
    }

    // From a page, off the UI thread: the failure reaches the page's error line.
    const proc::LaunchBoundOverride launches(answers);
    test::write_script(tmp / "bin/xdg-open", "exit 4\n");
    views::PageView page;
    views::kit::reveal_in_finder(page, "/srv/data/report.pdf");
    ASSERT_TRUE(wait_until([&] { return !page.error().isEmpty(); }));
    EXPECT_EQ(page.error().toStdString(), "Could not show report.pdf (xdg-open exited with status 4).");
}

// A tool that exits non-zero after giving part of its answer: the part is kept and marked.
TEST(FailedAfterStart, ToolsThatFailKeepWhatTheyGaveAndSaySo) {
    test::TempDir tmp;
    test::ToolsReset reset;
    fs::create_directories(tmp / "cache");

    // du counts what it could read and names what it could not.
    struct DuCase {
        const char* body;
        ops::Usage want;
    };
    const DuCase du_cases[] = {
        {"printf '5\\t%s\\n' \"$2\"\n", {5120, std::nullopt}},
        {"printf '4700\\t%s\\n' \"$2\"; echo \"du: cannot read directory 'locked': Permission denied\" >&2; exit 1\n",
         {4700 * 1024, "du: cannot read directory 'locked': Permission denied"}},
        {"exit 1\n", {std::nullopt, "du exited with status 1"}},
    };
    for (const auto& c : du_cases) {
        SCOPED_TRACE(c.body);
        tools::set_override(tools::du, test::write_script(tmp / "du", c.body).string());
        EXPECT_EQ(ops::du(tmp / "cache"), std::optional(c.want));
    }
    // A cache du could not read at all stays listed below the minimum size, marked.
    fs::create_directories(tmp / "home/.npm/_cacache");
    const auto items = devcaches::scan(tmp / "home", [](std::string_view, float) {});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, "npm cache");
    EXPECT_EQ(items[0].unread, std::optional<std::string>("du exited with status 1"));

    // The purge tool lists one artifact, then fails: the one is kept, nothing is ticked, and
    // the page says why.
    test::write_script(tmp / "tool/tov", "printf '\\342\\234\\223 ~/p/node_modules, 1 KB\\n'\n"
                                         "echo 'purge: cannot read ~/q' >&2\nexit 3\n");
    test::ScopedEnv root("TOVEL_GUI_CLI_ROOT", (tmp / "tool").string());
    const auto tool = cli::TovelCli::discover();
    ASSERT_TRUE(tool);
    auto report = tool->purge("/home/me");
    ASSERT_TRUE(report);
    ASSERT_EQ(report->items.size(), 1u);
    EXPECT_EQ(report->failure, std::optional<std::string>("tovel exited with status 3: purge: cannot read ~/q"));
    views::purge::PurgeView purge;
    purge.take_report(views::purge::record(std::move(*report), std::vector<fs::path>{"/home/me"}));
    EXPECT_TRUE(purge.checked_entries().empty());
    EXPECT_NE(purge.summary()["failed"].toString().toStdString().find("status 3: purge: cannot read ~/q"),
              std::string::npos);

    // launchctl that answers with an error is named, not read as "nothing disabled".
    tools::set_override(tools::launchctl,
                        test::write_script(tmp / "launchctl", "echo 'Could not print' >&2; exit 113\n").string());
    files::Unreads failed;
    EXPECT_EQ(launchd::disabled_labels("gui/0", &failed),
              (launchd::Labels{{}, "launchctl print-disabled exited with status 113"}));
    EXPECT_EQ(failed, (files::Unreads{{"launchctl print-disabled", "exited with status 113: Could not print"}}));
}

// A listing that fails says which place it could not read; one that is not there says nothing.
TEST(FailedAfterStart, ListingsSayWhatTheyCouldNotRead) {
    test::TempDir tmp;
    test::ToolsReset reset;
    const fs::path home = tmp / "home";
    fs::create_directories(home);
    const fs::path loop = tmp / "loop";
    fs::create_symlink(loop, loop);
    const std::string too_many = std::generic_category().message(ELOOP);

    struct Case {
        const char* what;
        std::function<files::Unreads()> list;
        files::Unreads want;
    };
    const std::vector<Case> cases = {
        {"a folder that is not there", [&] {
             files::Unreads u;
             files::list_folder(tmp / "missing", &u);
             return u;
         },
         {}},
        {"a folder that cannot be opened", [&] {
             files::Unreads u;
             files::list_folder(loop, &u);
             return u;
         },
         {{loop, too_many}}},
        {"launch agents of the startup tab", [&] {
             files::Unreads u;
             views::apps::load_startup({{{views::apps::StartupKind::UserAgent, loop},
                                  {views::apps::StartupKind::SystemAgent, tmp / "none"},
                                  {views::apps::StartupKind::SystemDaemon, tmp / "none"}}},
                                &u);
             return u;
         },
         {{loop, too_many}}},
        {"launch agents of the services page", [&] {
             files::Unreads u;
             const std::pair<launchd::Scope, fs::path> folders[] = {{launchd::Scope::UserAgent, loop}};
             launchd::load_from(folders, &u);
             return u;
         },
         {{loop, too_many}}},
        {"a plugin cache folder of the AI tools", [&] {
             const fs::path market = home / ".claude/plugins/cache/market";
             fs::create_directories(market / "tool/1.0");
             test::write_file(home / ".claude/plugins/installed_plugins.json", "{}");
             FailEntry broken("tool");
             files::Unreads u;
             views::aitools::candidates(home, &u);
             return u;
         },
         {{home / ".claude/plugins/cache/market", std::generic_category().message(EIO)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.list(), c.want);
    }
    {
        // A leftover with a folder inside that cannot be read has only a lower bound for a size.
        test::write_file(home / "Library/Caches/com.gone.app/deep/tool/big.bin", "xxxx");
        FailEntry broken("tool");
        const auto found = leftovers::scan(home / "Library", {}, true);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_FALSE(found[0].size_complete);
    }
    EXPECT_EQ(views::kit::unread_line({{home / "Library/LaunchAgents", "Permission denied"}}),
              "Could not read " + home.string() + "/Library/LaunchAgents (Permission denied).");

    // Folder modes stop root only without its override capabilities.
    const test::ModesHold modes;
    if (!modes.active()) GTEST_SKIP() << "folder modes cannot be made to hold here";
    test::ScopedEnv home_env("HOME", home.string());
    const fs::path hidden = home / "Downloads/hidden";
    test::write_file(hidden / "big.dmg", "x");
    ::chmod(hidden.c_str(), 0);
    files::Unreads installers;
    EXPECT_TRUE(ops::scan_installers(home, 2, &installers).empty());
    EXPECT_EQ(installers, (files::Unreads{{hidden, std::generic_category().message(EACCES)}}));

    // The disk page: the folder stays in the tree, saying why, and its parent counts without it.
    auto scan = scan::Scan::folder(home / "Downloads");
    ASSERT_TRUE(wait_until([&] { return !scan.is_running(); }));
    ::chmod(hidden.c_str(), 0755);
    EXPECT_TRUE(scan.root->is_partial());
    const auto inside = scan.root->children();
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0]->unread_reason(), std::optional(std::generic_category().message(EACCES)));
}

// An empty list claims there is nothing only when everything could be read; beside a listing that
// failed it says what it can.
TEST(FailedAfterStart, AnEmptyListClaimsNothingItCouldNotRead) {
    const files::Unreads unread{{"/h/Library/LaunchAgents", "Permission denied"}};
    const auto services = [](files::Unreads failed) {
        auto v = std::make_unique<views::services::ServicesView>(
            [failed](const std::string&, files::Unreads& u) {
                u = failed;
                return std::vector<launchd::Service>{};
            },
            views::services::ServicesView::Applier{});
        v->reload();
        EXPECT_TRUE(wait_until([&] { return !v->reading(); }));
        return v->emptyText().toStdString();
    };
    const auto installers = [](files::Unreads failed) {
        views::purge::PurgeView v;
        v.take_installers(views::purge::record({}, std::move(failed)));
        v.setTab(true);
        return v.empty_text().toStdString();
    };
    const std::string none_read = "Nothing found in what could be read.";
    struct Case {
        const char* what;
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"services, all read", services({}), "No third-party background services."},
        {"services, a folder unread", services(unread), none_read},
        {"installers, all read", installers({}), "No installer files found."},
        {"installers, a folder unread", installers(unread), none_read},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.want) << c.what;
}
