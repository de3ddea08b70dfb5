/*
 * Drives the update flow through the AppShell's dialog state: checking, up to date, available,
 * refused, progress, failed and restarting. Each state is read back through dialog_kind, the
 * title, lines, muted text and button labels. curl, shasum, ditto, hdiutil and sh are replaced
 * with scripts, many of which record pids and hang, so a test can catch a job in flight, cancel it
 * or close its window, and then check which processes ended and which files stayed. UpdateWorld
 * provides the installed app, the staged copy and the cache, and QuitRecorder replaces the app's
 * quit so a finished install is counted without ending the test binary.
 */
#include <signal.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <memory>

#include "app_test_support.hpp"
#include "frame/quit.hpp"
#include "frame/shell.hpp"
#include "frame/update_dialogs.hpp"
#include "updater/install_fixture.hpp"

using namespace tovel;
using test::ScopedEnv;
using test::UpdateWorld;
using tovel::testing::find_item;
using tovel::testing::wait_until;

namespace {

// One built window and the dialog state read from its shell. Destroying the struct destroys the
// window, which several tests use to close it mid-install.
struct Window {
    std::unique_ptr<QQuickWindow> window{tovel::testing::build_window()};
    app::shell::AppShell* shell() const { return window->property("shell").value<app::shell::AppShell*>(); }
    QString kind() const { return shell()->dialog_kind(); }
    void shot(const char* name) const {
        // Waits 100 ms so the latest dialog state is drawn before the grab.
        QTest::qWait(100);
        tovel::testing::save_screenshot(tovel::testing::grab(window.get()), QString::fromLatin1(name));
    }
    void click(const char* name) const {
        QQuickItem* button = find_item(window.get(), QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        // A button that exists but is hidden fails here instead of being clicked by position.
        ASSERT_TRUE(button->isVisible()) << name;
        // Clicks the button's centre mapped to window coordinates, so the click goes through the
        // same input path as a mouse.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, button->mapToScene(button->boundingRect().center()).toPoint());
    }
    void confirm() const { click("dialog-confirm"); }
};

// Records quits instead of quitting, for one scope.
struct QuitRecorder {
    // Counts calls to the quit function installed by the constructor; the destructor installs an
    // empty function in its place.
    int quits = 0;
    QuitRecorder() { app::set_quit_function([this] { ++quits; }); }
    ~QuitRecorder() { app::set_quit_function({}); }
};

// Builds the manifest JSON by plain concatenation, so version, url, sha256 and notes must hold no
// quote or backslash; size is written as a bare number.
std::string manifest_for(const updater::Release& r, const std::string& notes) {
    return R"({"version":")" + r.version + R"(","url":")" + r.url + R"(","sha256":")" + r.sha256 +
           R"(","size":)" + std::to_string(r.size) + R"(,"notes":")" + notes + "\"}";
}

}  // namespace

TEST(UpdateDialogs, CheckingGivesWayToTheResult) {
    test::TempDir dir;
    test::ToolsReset reset;
    Window w;
    ASSERT_TRUE(w.window);
    tovel::testing::show_and_wait(w.window.get(), 1200, 760);

    // A curl that reports an unresolvable host and exits 6 stands for an unreachable server.
    tools::set_override(tools::curl, test::write_script(dir / "curl",
        "echo 'curl: (6) Could not resolve host: downloads.tidyvane.app' >&2; exit 6\n").string());
    w.shell()->confirmUpdate();
    // The checking dialog is up as soon as confirmUpdate returns, before the check has an answer.
    EXPECT_EQ(w.kind(), QStringLiteral("checking"));
    EXPECT_EQ(w.shell()->dialog_title(), QStringLiteral("Checking for updates\u2026"));
    EXPECT_EQ(w.shell()->dialog_lines(), QStringList{"Looking for a newer version of Tidyvane."});
    ASSERT_TRUE(wait_until([&] { return w.kind() != QStringLiteral("checking"); }));
    EXPECT_EQ(w.shell()->dialog_title(), QStringLiteral("Couldn't check for updates"));
    EXPECT_EQ(w.shell()->dialog_lines(), QStringList{"Couldn't reach the update server. Check your internet connection."});
    tools::clear_override(tools::curl);

    // A manifest for 1.0.2 read through a file URL; the dialog reports it as the version already
    // running.
    test::write_file(dir / "latest.json", R"({"version":"1.0.2","url":"https://x/T.dmg","size":1,"sha256":")" +
                                              std::string(64, 'a') + "\"}");
    ScopedEnv url("TIDYVANE_UPDATE_URL", "file://" + (dir / "latest.json").string());
    w.shell()->confirmUpdate();
    ASSERT_TRUE(wait_until([&] { return w.kind() == QStringLiteral("up-to-date"); }));
    EXPECT_EQ(w.shell()->dialog_title(), QStringLiteral("Tidyvane is up to date"));
    EXPECT_EQ(w.shell()->dialog_lines(), QStringList{"You have version 1.0.2, the latest. The Tovel engine inside "
                                                     "updates together with Tidyvane."});
    w.confirm();
    // Confirming the up-to-date dialog clears dialog_kind.
    EXPECT_TRUE(w.kind().isEmpty());

    // A 2.0.0 release of 3 * 1024 * 1024 bytes, which the dialog shows as 3.0 MB.
    updater::Release plain{"2.0.0", "https://x/T.dmg", std::string(64, 'a'), 3 * 1024 * 1024, "", ""};
    app::shell::show_check_result(*w.shell(), updater::Check{updater::Check::Available{plain}});
    EXPECT_EQ(w.shell()->dialog_title(), QStringLiteral("Tidyvane 2.0.0 is available"));
    EXPECT_EQ(w.shell()->dialog_lines(), QStringList{"You have 1.0.2. The download is 3.0 MB and includes the matching "
                                                     "Tovel engine. Tidyvane restarts when it's installed."});
    EXPECT_TRUE(w.shell()->dialog_muted().isEmpty());
    EXPECT_EQ(w.shell()->dialog_cancel(), QStringLiteral("Later"));
    // Cancelling an available update closes the dialog.
    w.shell()->dialogCancelled();
    EXPECT_TRUE(w.kind().isEmpty());
}

// progress_dialog builds its fields from the version and an InstallState alone, so it is checked
// without a window first.
TEST(UpdateDialogs, ProgressShowsTheStageMeterAndSizes) {
    updater::InstallState state;
    auto d = app::shell::progress_dialog("2.0.0", state);
    EXPECT_EQ(d.title, QStringLiteral("Updating to Tidyvane 2.0.0"));
    EXPECT_EQ(d.lines, QStringList{"Starting\u2026"});
    EXPECT_EQ(d.fraction, 0);
    EXPECT_EQ(d.muted, QStringLiteral("0 B"));
    state.stage = "Downloading Tidyvane 2.0.0";
    state.downloaded = 3 * 1024 * 1024;
    d = app::shell::progress_dialog("2.0.0", state);
    EXPECT_EQ(d.lines, QStringList{"Downloading Tidyvane 2.0.0\u2026"});
    EXPECT_EQ(d.muted, QStringLiteral("3.0 MB")) << "no total: the amount alone";
    state.total = 12 * 1024 * 1024;
    d = app::shell::progress_dialog("2.0.0", state);
    // 3 MB downloaded of a 12 MB total gives 3 / 12 = 0.25, and the muted text names both amounts.
    EXPECT_EQ(d.fraction, 0.25);
    EXPECT_EQ(d.muted, QStringLiteral("3.0 MB of 12.0 MB"));
    state.total = 2 * 1024 * 1024;
    // 3 MB of a 2 MB total gives 1.5.
    EXPECT_EQ(app::shell::progress_dialog("2.0.0", state).fraction, 1.5) << "not limited here";

    Window w;
    ASSERT_TRUE(w.window);
    tovel::testing::show_and_wait(w.window.get(), 1200, 760);
    state.total = 12 * 1024 * 1024;
    w.shell()->show_dialog(app::shell::progress_dialog("2.0.0", state));
    w.shot("update-download");
}

// From "Update and Restart" to the quit, or to the failure dialog.
TEST(UpdateDialogs, InstallRefusesFailsOrQuits) {
    // The world's release is served through a local manifest, and sh is a script that only logs
    // its arguments, so a good install records the swap call instead of running one.
    UpdateWorld world;
    const updater::Release release = world.release();
    test::write_file(world.root / "latest.json", manifest_for(release, "Faster scans."));
    ScopedEnv url("TIDYVANE_UPDATE_URL", "file://" + (world.root / "latest.json").string());
    const auto swap_log = world.root / "swap";
    tools::set_override(tools::sh, test::write_script(world.root / "sh", test::log_args(swap_log)).string());
    QuitRecorder quit;
    Window w;
    ASSERT_TRUE(w.window);
    tovel::testing::show_and_wait(w.window.get(), 1200, 760);

    // A translocated copy is refused at once.
    updater::set_executable_path("/private/var/folders/AppTranslocation/X/d/Tidyvane.app/Contents/MacOS/t");
    w.shell()->confirmUpdate();
    ASSERT_TRUE(wait_until([&] { return w.kind() == QStringLiteral("available"); }));
    // The manifest's notes appear as the available dialog's muted text.
    EXPECT_EQ(w.shell()->dialog_muted(), QStringLiteral("Faster scans."));
    w.shot("update-available");
    w.confirm();
    ASSERT_TRUE(wait_until([&] { return w.kind() == QStringLiteral("refused"); }));
    EXPECT_EQ(w.shell()->dialog_title(), QStringLiteral("Can't update this copy"));
    w.shell()->dialogConfirmed();

    // A download that fails its checksum.
    updater::set_executable_path(world.target / "Contents/MacOS/tidyvane");
    updater::Release corrupt = release;
    // A checksum that differs from the download's, so verification fails after the download.
    corrupt.sha256 = std::string(64, '0');
    app::shell::start_install(*w.shell(), corrupt);
    // Progress shows at once, before the worker reports anything.
    EXPECT_EQ(w.kind(), QStringLiteral("progress"));
    ASSERT_TRUE(wait_until([&] { return w.kind() == QStringLiteral("update-failed"); }));
    EXPECT_EQ(w.shell()->dialog_title(), QStringLiteral("The update wasn't installed"));
    EXPECT_EQ(w.shell()->dialog_lines(), QStringList{"The download didn't match its published checksum, so it "
                                                     "wasn't installed. Try again later."});
    w.shell()->dialogConfirmed();

    // A good one: the swap starts and the app quits.
    app::shell::start_install(*w.shell(), world.release());
    ASSERT_TRUE(wait_until([&] { return quit.quits == 1; }));
    EXPECT_EQ(w.kind(), QStringLiteral("restarting"));
    // log_args brackets each argument: a tag, this process's pid, the installed app, the staged
    // copy and a final 1.
    const std::string args = "[tidyvane-update][" + std::to_string(::getpid()) + "][" + world.target.string() + "][" +
                             world.staged().string() + "][1]";
    EXPECT_TRUE(wait_until([&] { return test::read_file(swap_log).find(args) != std::string::npos; }))
        << test::read_file(swap_log);

    // A swap script that cannot start: said, and the staged copy does not stay beside the app.
    tools::set_override(tools::sh, (world.root / "no-such-shell").string());
    app::shell::start_install(*w.shell(), world.release());
    ASSERT_TRUE(wait_until([&] { return w.kind() == QStringLiteral("update-failed"); }));
    EXPECT_TRUE(w.shell()->dialog_lines().value(0).startsWith("couldn't start the installer: "));
    EXPECT_FALSE(std::filesystem::exists(world.staged()));
    EXPECT_FALSE(std::filesystem::exists(world.cache() / "Tidyvane-2.0.0.dmg"));
    EXPECT_EQ(quit.quits, 1);
}

// A swap that kept the old app is said when the app next starts, and only then.
TEST(UpdateDialogs, AFailedSwapIsSaidAtTheNextStart) {
    UpdateWorld world;
    const auto opened = world.root / "opened";
    test::write_script(world.root / "path/open", test::log_args(opened));
    ScopedEnv path("PATH", (world.root / "path").string() + ":/usr/bin:/bin");
    // A staged bundle whose executable is then deleted, so the swap finds the new version
    // incomplete and keeps the old one.
    UpdateWorld::bundle(world.staged(), "app.tidyvane.Tidyvane", "2.0.0", "new");
    std::filesystem::remove(world.staged() / "Contents/MacOS/tidyvane");
    // The swap waits on a pid that has already exited and been reaped, so it can go ahead at once.
    auto ended = proc::spawn("/bin/true", {});
    ASSERT_TRUE(ended);
    ASSERT_TRUE(proc::wait(ended->pid()));
    ASSERT_TRUE(updater::swap_and_relaunch(world.target, world.staged(), ended->pid()));
    // The fake open on PATH logs a full line once the relaunch happens, so the swap has finished.
    ASSERT_TRUE(wait_until([&] { return test::read_file(opened).ends_with("\n"); }));

    Window next;
    ASSERT_TRUE(next.window);
    // A window built afterwards reads the stored result and opens the failure dialog at once.
    EXPECT_EQ(next.kind(), QStringLiteral("update-failed"));
    EXPECT_EQ(next.shell()->dialog_lines(),
              QStringList{"The last update wasn't installed: The new version was incomplete once in place, so the "
                          "old one was kept."});
    Window after;
    ASSERT_TRUE(after.window);
    // The first window consumed the result, so a second finds nothing to report.
    EXPECT_TRUE(after.kind().isEmpty()) << "said once";
}

// The check's dialog offers Cancel, which ends the curl it waits on.
TEST(UpdateDialogs, TheCheckCanBeCancelled) {
    test::TempDir dir;
    test::ToolsReset reset;
    const auto pids = dir / "pids";
    // The hanging curl writes two pids, which the test waits for so the check is known to be in
    // flight.
    tools::set_override(tools::curl, test::write_script(dir / "curl", test::hang(pids)).string());
    Window w;
    ASSERT_TRUE(w.window);
    tovel::testing::show_and_wait(w.window.get(), 1200, 760);
    w.shell()->confirmUpdate();
    ASSERT_TRUE(wait_until([&] { return test::pids_in(pids).size() == 2; }));
    EXPECT_EQ(w.shell()->dialog_cancel(), QStringLiteral("Cancel"));
    w.click("dialog-cancel");
    EXPECT_TRUE(w.kind().isEmpty());
    const auto started = test::pids_in(pids);
    // Every recorded pid must stop after Cancel.
    EXPECT_TRUE(wait_until([&] { return std::none_of(started.begin(), started.end(), test::running); }));
}

// Cancel while the download is checked or the new version copied: the tool is ended, neither the
// image nor a staged copy stays, nothing stays mounted, and the installed app is as it was; nothing
// is swapped and the app does not quit.
TEST(UpdateDialogs, CancelStopsTheInstallationAndLeavesTheAppAsItWas) {
    // Two cut points: shasum hangs while the download is checked, and ditto does FAKE_DITTO's work
    // first, then hangs while the new version is prepared.
    const struct {
        std::string_view tool;
        std::string before;  // what the hanging tool does first
        const char* stage;
    } cases[] = {
        {tools::shasum, "", "Checking the download\u2026"},
        {tools::ditto, test::FAKE_DITTO, "Preparing to restart\u2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        UpdateWorld world;
        const auto swap_log = world.root / "swap";
        tools::set_override(tools::sh, test::write_script(world.root / "sh", test::log_args(swap_log)).string());
        const auto pids = world.root / "pids";
        // One script stands in for the tool; before runs first, then the hang that records two
        // pids.
        tools::set_override(c.tool, test::write_script(world.root / "hanging", c.before + test::hang(pids)).string());
        QuitRecorder quit;
        Window w;
        ASSERT_TRUE(w.window);
        tovel::testing::show_and_wait(w.window.get(), 1200, 760);
        app::shell::start_install(*w.shell(), world.release());
        ASSERT_TRUE(wait_until([&] { return test::pids_in(pids).size() == 2; }));
        // Cancel only once the dialog shows the stage the hang sits in, so the cancel lands in
        // that stage.
        ASSERT_TRUE(wait_until([&] { return w.shell()->dialog_lines() == QStringList{QString::fromUtf8(c.stage)}; }))
            << "the job's tick redraws the progress";
        w.click("dialog-cancel");
        EXPECT_TRUE(w.kind().isEmpty());
        const auto started = test::pids_in(pids);
        EXPECT_TRUE(wait_until([&] { return std::none_of(started.begin(), started.end(), test::running); }));
        // The cached image, staged copy and mounted app all go, and the installed executable still
        // reads "old".
        EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists(world.cache() / "Tidyvane-2.0.0.dmg"); }));
        EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists(world.staged()); }));
        EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists(world.cache() / "mount/Tidyvane.app"); }));
        EXPECT_EQ(test::read_file(world.target / "Contents/MacOS/tidyvane"), "old");
        // Gives a late failure dialog or quit 200 ms to show.
        QTest::qWait(200);
        EXPECT_TRUE(w.kind().isEmpty()) << "no failure dialog after a Cancel";
        EXPECT_EQ(quit.quits, 0);
        EXPECT_FALSE(std::filesystem::exists(swap_log));
    }
}

// Closing the window stops the installation with it: the download is ended and nothing is swapped.
TEST(UpdateDialogs, NothingIsSwappedOnceTheWindowHasClosed) {
    UpdateWorld world;
    const updater::Release release = world.release();
    const auto swap_log = world.root / "swap";
    tools::set_override(tools::sh, test::write_script(world.root / "sh", test::log_args(swap_log)).string());
    const auto pids = world.root / "pids";
    tools::set_override(tools::curl, test::write_script(world.root / "curl", test::hang(pids)).string());
    QuitRecorder quit;
    {
        // The window lives only in this block, so leaving it destroys the window while curl hangs.
        Window w;
        ASSERT_TRUE(w.window);
        app::shell::start_install(*w.shell(), release);
        EXPECT_EQ(w.kind(), QStringLiteral("progress"));
        ASSERT_TRUE(wait_until([&] { return test::pids_in(pids).size() == 2; }));
    }
    const auto started = test::pids_in(pids);
    EXPECT_TRUE(wait_until([&] { return std::none_of(started.begin(), started.end(), test::running); }));
    // Gives a late swap or quit 200 ms to show.
    QTest::qWait(200);
    EXPECT_EQ(quit.quits, 0);
    EXPECT_FALSE(std::filesystem::exists(swap_log));
    EXPECT_EQ(test::read_file(world.target / "Contents/MacOS/tidyvane"), "old");
}

// A Cancel that comes as the last step ends, before the app has taken the staged copy: it still
// stops the update. The test holds the app's own thread while the worker finishes, so the copy is
// staged (and offered, or about to be) when Cancel arrives.
TEST(UpdateDialogs, ACancelAsTheCopyIsStagedStillStopsTheUpdate) {
    UpdateWorld world;
    const auto swap_log = world.root / "swap";
    tools::set_override(tools::sh, test::write_script(world.root / "sh", test::log_args(swap_log)).string());
    // The last tool before the copy is offered: the detach after staging waits for "go".
    const auto reached = world.root / "reached", go = world.root / "go";
    // On a detach that comes after a recorded attach, the fake hdiutil writes its pid to reached
    // and waits for go. An attach marks attached. In every case it then does FAKE_HDIUTIL's normal
    // work.
    tools::set_override(tools::hdiutil, test::write_script(world.root / "hdiutil",
        "if [ \"$1\" = detach ] && [ -e '" + (world.root / "attached").string() + "' ]; then echo $$ > '" +
        reached.string() + "'; " + test::wait_for_file(go) + "; fi\n"
        "[ \"$1\" = attach ] && : > '" + (world.root / "attached").string() + "'\n" + test::FAKE_HDIUTIL).string());
    QuitRecorder quit;
    Window w;
    ASSERT_TRUE(w.window);
    app::shell::start_install(*w.shell(), world.release());
    // reached ends with a newline once echo has written the whole pid.
    ASSERT_TRUE(wait_until([&] { return test::read_file(reached).ends_with("\n"); }));
    EXPECT_EQ(w.kind(), QStringLiteral("progress"));
    const pid_t detaching = std::stoi(test::read_file(reached));
    test::write_file(go, "");
    // No events are handled from here until the Cancel: the worker's answer waits in the queue.
    while (test::running(detaching) || std::filesystem::exists(world.cache() / "Tidyvane-2.0.0.dmg"))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(w.shell()->dialog_cancel(), QStringLiteral("Cancel"));
    // Called directly, because a simulated click would run the event loop first.
    w.shell()->dialogCancelled();
    EXPECT_TRUE(w.kind().isEmpty());
    // The Cancel must remove the copy the worker had already staged.
    EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists(world.staged()); }));
    QTest::qWait(200);
    EXPECT_TRUE(w.kind().isEmpty());
    EXPECT_EQ(quit.quits, 0);
    EXPECT_FALSE(std::filesystem::exists(swap_log)) << "nothing swapped";
    EXPECT_EQ(test::read_file(world.target / "Contents/MacOS/tidyvane"), "old");
}

// Once the swap script is starting, nothing can take the update back: the dialog says so and has
// no Cancel, Escape leaves it up, and the app quits for the swap even if the window closes
// meanwhile. The fake script holds its start until the test lets it go.
TEST(UpdateDialogs, OnceTheSwapStartsTheDialogOffersNoCancelAndTheAppQuits) {
    // Runs once with the window destroyed while the swap starts, and once with Cancel and Escape
    // tried on the open dialog.
    for (const bool close_window : {false, true}) {
        SCOPED_TRACE(close_window ? "window closed" : "Cancel tried");
        UpdateWorld world;
        const auto swap_log = world.root / "swap", go = world.root / "go", swap_pid = world.root / "swap-pid";
        // The fake sh records its pid, logs its arguments, then waits for go, so it is still
        // running through every check below.
        tools::set_override(tools::sh, test::write_script(world.root / "sh",
            "echo $$ > '" + swap_pid.string() + "'\n" + test::log_args(swap_log) + test::wait_for_file(go) + "\n").string());
        QuitRecorder quit;
        auto w = std::make_unique<Window>();
        ASSERT_TRUE(w->window);
        tovel::testing::show_and_wait(w->window.get(), 1200, 760);
        app::shell::start_install(*w->shell(), world.release());
        // A complete log line means the swap script has started.
        ASSERT_TRUE(wait_until([&] { return test::read_file(swap_log).ends_with("\n"); }));
        if (close_window) {
            // Destroys the window while the script still waits.
            w.reset();
        } else {
            EXPECT_EQ(w->kind(), QStringLiteral("restarting"));
            EXPECT_EQ(w->shell()->dialog_title(), QStringLiteral("Updating to Tidyvane 2.0.0"));
            EXPECT_EQ(w->shell()->dialog_lines(), QStringList{"Restarting to finish the update\u2026"});
            EXPECT_EQ(w->shell()->dialog_muted(), QStringLiteral("The update can no longer be cancelled."));
            // Both labels are empty, so the dialog offers no action.
            EXPECT_TRUE(w->shell()->dialog_cancel().isEmpty());
            EXPECT_TRUE(w->shell()->dialog_confirm().isEmpty());
            QTest::qWait(50);
            const QQuickItem* cancel = find_item(w->window.get(), QStringLiteral("dialog-cancel"));
            EXPECT_TRUE(cancel == nullptr || !cancel->isVisible());
            w->shot("update-restarting");
            w->shell()->dialogCancelled();
            QTest::keyClick(w->window.get(), Qt::Key_Escape);
            // Neither dialogCancelled nor Escape moves the dialog out of restarting.
            EXPECT_EQ(w->kind(), QStringLiteral("restarting"));
        }
        // Lets the swap script go on.
        test::write_file(go, "");
        EXPECT_TRUE(wait_until([&] { return quit.quits == 1; }));
        EXPECT_TRUE(std::filesystem::exists(world.staged())) << "left for the swap";
        if (w) {
            EXPECT_EQ(w->kind(), QStringLiteral("restarting"));
        }
        // The swap runs on its own past the app: the test waits for it to have seen "go" and
        // ended before its folder goes.
        const pid_t swap = std::stoi(test::read_file(swap_pid));
        // The swap is a separate process, so the test polls until it has ended.
        const bool ended = wait_until([&] { return !test::running(swap); });
        // A swap still running after the wait is killed, so it cannot outlive the test.
        if (!ended) ::kill(swap, SIGKILL);
        EXPECT_TRUE(ended);
    }
}
