/*
 * Checks that a user's Stop cuts long jobs short: after a cancel no further child process starts,
 * and the outcome text names what was done, partly done and never started. Children gives each
 * case a folder whose fake tools record their own start in one log, and FakeTerminal puts a fake
 * terminal emulator first on PATH. Each case returns the outcome it showed and, separately, the
 * log it expects; the loops compare both after a short wait so late starts would show.
 * follow_stopped_job and stop_service start a page's job, cancel it and collect what it reports.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app_test_support.hpp"
#include "kit/actions.hpp"
#include "kit/page_view.hpp"
#include "kit/trash_flow.hpp"
#include "pages/apps/apps.hpp"
#include "pages/clean/tasks.hpp"
#include "pages/homebrew/homebrew.hpp"
#include "pages/services/services.hpp"
#include "test_support.hpp"
#include "tovel/brew.hpp"
#include "tovel/files.hpp"
#include "tovel/launchd.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// A temp folder whose fake tools each append "name arg arg…" to one log before they do anything,
// so the log lists every child process that started, in order.
struct Children {
    // A new folder per Children, so each case's log starts absent.
    test::TempDir dir;
    test::ToolsReset reset;
    fs::path log = dir / "children.log";

    // A fake tool: logs itself, then runs `body`.
    std::string fake(const std::string& name, const std::string& body) {
        // The log line is written before the body runs, so a tool that then hangs or fails still
        // shows; $* joins its arguments with spaces, giving lines such as "launchctl disable
        // gui/<uid>/org.x.agent".
        return test::write_script(dir / "bin" / name, "echo \"" + name + " $*\" >> '" + log.string() + "'\n" + body + "\n")
            .string();
    }
    // No log file means no child started; that reads as the empty string, which is the expected
    // log of several cases.
    std::string started() const { return fs::exists(log) ? test::read_file(log) : std::string(); }
    // A substring match, so "Bslow" finds the trash line that carries the Bslow.app path.
    bool has_started(const std::string& line) const { return started().find(line) != std::string::npos; }
};

// exec turns the fake's own process into the sleep, so a step given this is still running when the
// test cancels it.
const std::string HANG = "exec sleep 30";

// A fake terminal emulator found first on PATH: a hand-off to Terminal shows in the log.
struct FakeTerminal {
    // TMPDIR points into the case folder, so a script written for Terminal lands there; the last
    // Stop case expects tidyvane-x.command in it.
    test::ScopedEnv tmp;
    test::ScopedEnv path;
    test::ScopedEnv cli{"TOVEL_GUI_CLI_ROOT", std::string(TOVEL_VENDOR_DIR)};
    explicit FakeTerminal(Children& c)
        : tmp("TMPDIR", c.dir.path().string()), path("PATH", (c.dir / "bin").string() + ":/usr/bin:/bin") {
        // The emulator does nothing but log, so its line alone shows whether a hand-off to
        // Terminal happened.
        c.fake("x-terminal-emulator", "exit 0");
    }
};

// A job the user stops (its answer handed over at once, or once its work has ended), whose
// answer then asks for each step a page may take next: a hand-off to Terminal, a Tovel command
// in Terminal, a question and a move to the Trash.
std::string follow_stopped_job(Children& c, bool keeps_result) {
    FakeTerminal terminal(c);
    tools::set_override(tools::trash, c.fake("trash", "exit 0"));
    const fs::path item = c.dir / "item";
    test::write_file(item, "x");
    views::PageView page;
    views::kit::TrashFlow flow(&page);
    // Shared so the answer callbacks, which copy the pointer, keep the list alive however late
    // they run.
    auto said = std::make_shared<std::vector<std::string>>();
    // Any question that reaches the page is recorded as "asked"; the expected outputs hold no such
    // line.
    QObject::connect(&page, &views::PageView::askRequested, [said] { said->push_back("asked"); });
    views::kit::Job<int> job(&page);
    // With false the answer is handed over at once on the cancel; with true only after the work
    // below sees the stop and returns.
    job.set_stop_keeps_result(keeps_result);
    // The work spins until its stop token is set, so only the cancel ends it.
    job.start(
        [](std::stop_token stop) -> views::kit::TaskResult<int> {
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 0;
        },
        [&](views::kit::TaskResult<int>) {
            // Each of the four steps reports into said; the expected text has two Terminal
            // refusals and a Trash outcome that started nothing.
            views::kit::open_script_in_terminal(page, "tidyvane-x", "#!/bin/sh\n", [said](auto opened) {
                said->push_back(opened ? "opened" : views::kit::terminal_failure_sentence(opened.error()));
            });
            views::kit::run_in_terminal(page, "tidyvane-y", {"optimize"}, *QGuiApplication::clipboard(),
                                        [said](auto sentence) { said->push_back(sentence ? *sentence : sentence.error()); });
            page.ask({QStringLiteral("q"), QStringLiteral("Go on?"), {}}, [] {});
            flow.move({views::kit::found_item("k", item, 1)}, [said](const views::kit::TrashReport& report) {
                said->push_back(views::kit::outcome_sentence(report, views::kit::TrashWording::Items));
            });
        });
    // Cancelled straight after start, so every step in the answer is asked for after the Stop.
    job.cancel();
    // Three answers are expected; on timeout the count comes back instead, so a missing one shows
    // in the failure.
    if (!wait_until([&] { return said->size() == 3; })) return "answered " + std::to_string(said->size());
    return text::join(*said, "\n");
}

}  // namespace

// Whatever a run earned before the user's Stop (an item refused for permission, an answer that
// asks for a next step), nothing of it starts after the Stop: the log of child processes shows
// none, and the outcome says what was not opened. The user's next action is a new run.
TEST(Stop, NothingEarnedBeforeItIsActedOnAfterIt) {
    struct Case {
        std::string name;
        std::function<std::string(Children&)> run;  // the outcome as shown
        std::function<std::string(Children&)> log;  // every child that started
    };
    // Both Terminal steps are refused with this sentence when asked for after a Stop.
    const std::string stopped_hand_off = "Could not open Terminal (" + std::string(views::kit::RUN_STOPPED) + ").";
    const Case cases[] = {
        {"an uninstall whose first bundle was refused for permission, stopped while the second moved",
         [](Children& c) {
             test::ScopedEnv home("HOME", c.dir.path().string());
             FakeTerminal terminal(c);
             // Adeny's move fails with a permission error, Bslow's hangs, and any other path exits
             // 0 at once.
             tools::set_override(tools::trash, c.fake("trash", "case \"$1\" in *Adeny.app) echo 'Operation not permitted' >&2; "
                                                               "exit 1 ;; *Bslow.app) " + HANG + " ;; esac"));
             std::vector<views::apps::AppInfo> apps;
             // Each app gets a real bundle folder so the uninstall has something to move.
             for (const std::string name : {"Adeny", "Bslow", "Cslow"}) {
                 views::apps::AppInfo a;
                 a.app.name = a.app.uninstall_name = name;
                 a.app.path = (c.dir / "Applications" / (name + ".app")).string();
                 a.app_size = 1;
                 fs::create_directories(a.app.path);
                 apps.push_back(a);
             }
             // Loading is stubbed to the three apps with nothing measured, outdated or at startup;
             // the hand-off is the system one, so a refused bundle would reach the fake emulator
             // and show in the log.
             views::apps::AppsSources s;
             s.load_apps = [apps]() -> views::kit::TaskResult<std::vector<views::apps::AppInfo>> { return apps; };
             s.measure = [](std::vector<views::apps::MeasureInput>) { return views::apps::MeasureMap{}; };
             s.load_outdated = [] { return views::kit::TaskResult<std::vector<views::apps::Outdated>>{}; };
             s.load_startup = [](files::Unreads&) { return std::vector<views::apps::StartupItem>{}; };
             s.plan = [](const std::string&) { return std::nullopt; };
             s.system_app_folders = {};
             s.hand_off = views::apps::AppsSources::system().hand_off;
             views::apps::AppsView v(s);
             auto& tab = *v.uninstall();
             v.refresh();
             if (!wait_until([&] { return !v.busy() && tab.apps().size() == 3; })) return std::string("not listed");
             // Selects all three rows; the list order puts Adeny first, Bslow second and Cslow
             // last.
             for (int row = 0; row < 3; ++row) tab.toggleRow(row);
             tab.confirmUninstall();
             if (!wait_until([&] { return v.asking(); })) return std::string("never asked");
             v.answer(true);
             // Bslow's start means Adeny was already refused, so the Stop lands with a permission
             // failure in hand.
             if (!wait_until([&] { return c.has_started("Bslow"); })) return std::string("never moved");
             v.long_job()->cancel();
             // Waits for the view to go idle with some text to report, in either the message or
             // the error.
             if (!wait_until([&] { return !v.busy() && !(v.message() + v.error()).isEmpty(); }))
                 return std::string("never stopped");
             // Message and error are joined so the outcome can come in either.
             return v.message().toStdString() + v.error().toStdString();
         },
         [](Children& c) {
             // Adeny's refused move and Bslow's cut one are the only children: no Cslow and no
             // Terminal hand-off for Adeny.
             return "trash " + (c.dir / "Applications/Adeny.app").string() + "\ntrash " +
                    (c.dir / "Applications/Bslow.app").string() + "\n";
         }},
        {"the steps a job's answer asks for once the user stopped it",
         [](Children& c) { return follow_stopped_job(c, false); }, [](Children&) { return std::string(); }},
        {"the same, the answer coming once the stopped work ended",
         [](Children& c) { return follow_stopped_job(c, true); }, [](Children&) { return std::string(); }},
        {"the user's next action after a stop",
         [](Children& c) {
             // A fresh page whose job is stopped, then a new Terminal action: the Stop must not
             // block the user's next run.
             FakeTerminal terminal(c);
             views::PageView page;
             views::kit::Job<int> job(&page);
             job.start([](std::stop_token stop) -> views::kit::TaskResult<int> {
                 while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                 return 0;
             }, [](views::kit::TaskResult<int>) {});
             job.cancel();
             std::string said;
             views::kit::open_script_in_terminal(page, "tidyvane-x", "#!/bin/sh\n", [&said](auto opened) {
                 said = opened ? "opened" : views::kit::terminal_failure_sentence(opened.error());
             });
             // Unlike the cases above, this hand-off must go through and log the emulator with the
             // written script.
             if (!wait_until([&] { return !said.empty(); })) return std::string("never answered");
             return said;
         },
         [](Children& c) { return "x-terminal-emulator -e " + (c.dir / "tidyvane-x.command").string() + "\n"; }},
    };
    const std::string expected[] = {
        "Moved 0 item(s) to the Trash. Not moved (stopped): Bslow. Not started (stopped): Cslow. Needs admin rights, "
        "not opened (stopped): Adeny",
        stopped_hand_off + "\n" + stopped_hand_off + "\nMoved 0 item(s) to the Trash. 1 not started (stopped).",
        stopped_hand_off + "\n" + stopped_hand_off + "\nMoved 0 item(s) to the Trash. 1 not started (stopped).",
        "opened",
    };
    // cases and expected are matched by index, so they must stay in the same order.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A new Children per case, so no log line carries over between cases.
        Children c;
        const std::string outcome = cases[i].run(c);
        EXPECT_EQ(outcome, expected[i]) << cases[i].name;
        // Gives any child a late start would launch time to reach the log before it is read.
        QTest::qWait(300);
        EXPECT_EQ(c.started(), cases[i].log(c)) << cases[i].name;
    }
}

namespace {

// Runs a service action on the page and stops it once `step` has started.
std::string stop_service(Children& c, launchd::Action action, const std::string& step) {
    // The one service the loader returns; the applier is the real launchd::apply, so each step
    // reaches the fake launchctl.
    const launchd::Service agent{.label = "org.x.agent", .plist = c.dir / "x.plist"};
    views::services::ServicesView v([agent](const std::string&, files::Unreads&) { return std::vector<launchd::Service>{agent}; },
                                    [](const launchd::Service& s, launchd::Action a, const std::string& home) {
                                        return launchd::apply(s, a, home);
                                    });
    v.reload();
    // The job is started only once the row is read, so act(0, …) has a service to act on.
    if (!wait_until([&] { return !v.busy() && v.rowCount() == 1; })) return "not read";
    v.act(0, int(action));
    // Cancels only after the chosen step's child has logged itself, so the Stop falls inside that
    // step.
    if (!wait_until([&] { return c.has_started(step); })) return "never reached " + step;
    v.long_job()->cancel();
    if (!wait_until([&] { return !v.busy(); })) return "never stopped";
    return v.message().toStdString() + v.error().toStdString();
}

}  // namespace

// Stop at each step that changes something: the log of child processes shows that nothing
// starts after it, and the outcome names what was done, what was cut and what never began.
TEST(Stop, NothingStartsAfterItAndTheOutcomeSaysWhatWasDone) {
    // The user id fills the gui/<uid> domain in the expected launchctl lines.
    const std::string uid = launchd::uid();
    struct Case {
        std::string name;
        std::function<std::string(Children&)> run;  // the outcome as shown
        std::function<std::string(Children&)> log;  // every child that started
    };
    const Case cases[] = {
        {"a service's Disable, stopped in its second step",
         [](Children& c) {
             // Only bootout hangs; every other launchctl call logs and exits 0.
             tools::set_override(tools::launchctl, c.fake("launchctl", "[ \"$1\" = bootout ] && " + HANG + "; exit 0"));
             return stop_service(c, launchd::Action::Disable, "launchctl bootout");
         },
         [&](Children&) {
             // Disable ran, bootout was cut, and nothing after it started.
             return "launchctl disable gui/" + uid + "/org.x.agent\nlaunchctl bootout gui/" + uid + "/org.x.agent\n";
         }},
        {"a service's Start, stopped in its second of three steps",
         [](Children& c) {
             // bootstrap hangs, so the Stop falls in Start's second step.
             tools::set_override(tools::launchctl, c.fake("launchctl", "[ \"$1\" = bootstrap ] && " + HANG + "; exit 0"));
             return stop_service(c, launchd::Action::Start, "launchctl bootstrap");
         },
         [&](Children& c) {
             // enable and bootstrap started; the third step, kickstart, never did and is named in
             // the outcome instead.
             return "launchctl enable gui/" + uid + "/org.x.agent\nlaunchctl bootstrap gui/" + uid + " " +
                    (c.dir / "x.plist").string() + "\n";
         }},
        {"a Homebrew upgrade of a formula and an app, stopped in the first",
         [](Children& c) {
             test::ScopedEnv tmp("TMPDIR", c.dir.path().string());
             // One outdated formula and one outdated cask, so the upgrade has two packages,
             // formula first.
             test::write_file(c.dir / "info.json",
                              R"({"formulae":[{"name":"wget","desc":"","versions":{"stable":"2"},)"
                              R"("installed":[{"version":"1","installed_on_request":true}],"outdated":true}],)"
                              R"("casks":[{"token":"firefox","desc":"","version":"2","installed":"1","outdated":true}]})");
             // The scan's reads are left out of the log: only what changes something counts.
             const fs::path brew = test::write_script(
                 c.dir / "bin/brew", "case \"$1\" in upgrade|uninstall) echo \"brew $*\" >> '" + c.log.string() +
                                         "' ;; esac\ncase \"$1 $2\" in info*) cat '" + (c.dir / "info.json").string() +
                                         "' ;; 'upgrade --cask') ;; upgrade*) " + HANG + " ;; esac\n");
             // Only the first brew location points at the fake; the other two point at a path
             // never created.
             tools::set_override(brew::brew_paths[0], brew.string());
             tools::set_override(brew::brew_paths[1], (c.dir / "none").string());
             tools::set_override(brew::brew_paths[2], (c.dir / "none").string());
             views::homebrew::HomebrewView v;
             v.scan();
             if (!wait_until([&] { return v.loaded() && !v.scanning(); })) return std::string("not scanned");
             // Upgrades everything the scan found; the first command is the formula's, which
             // hangs.
             v.start(brew::Action::Upgrade{v.inventory()->packages});
             if (!wait_until([&] { return c.has_started("brew upgrade"); })) return std::string("never started");
             v.long_job()->cancel();
             if (!wait_until([&] { return !v.running() && !v.scanning(); })) return std::string("never stopped");
             // Expected to open nothing: the outcome is not marked failed, and no Terminal fake is
             // set in this case.
             v.rerunInTerminal();  // offered for a failure only: nothing opens
             return v.finishedTitle().toStdString() + "\n" + v.finished()->lines.back() +
                    (v.finishedFailed() ? "\nRun in Terminal" : "");
         },
         [](Children&) { return std::string("brew upgrade -- wget\n"); }},
        {"the permanent clean, stopped inside its first item",
         [](Children& c) {
             test::ScopedEnv home("HOME", c.dir.path().string());
             // The snapshot step would use tmutil; the empty expected log shows it never runs.
             tools::set_override(tools::tmutil, c.fake("tmutil", "exit 0"));
             const fs::path big = c.dir / "Library/Caches/big";
             // Twenty small files make the first item, so the Stop can land partway through it.
             for (int i = 0; i < 20; ++i) test::write_file(big / ("f" + std::to_string(i)), std::string(5000, 'x'));
             struct stat st {};
             ::lstat((big / "f0").c_str(), &st);
             views::clean::ScanResult found;
             found.items.push_back({"big", big.string(), std::nullopt, views::clean::ItemKind::path(), 0, 100'000, true});
             // The snapshot item comes second, so it must be reported as not started.
             found.items.push_back({"snapshot", "", std::nullopt, views::clean::ItemKind::snapshot("2026-01-01-000000"), 1});
             views::clean::record_found(found);
             // The stop comes as the fifth file is about to go.
             std::stop_source stop;
             // Atomic because the remove hook may run on the cleaning thread.
             auto seen = std::make_shared<std::atomic<int>>(0);
             files::testing::on_remove([stop, seen](const std::string& name) mutable {
                 // Only removals of the f… files count; the fifth sets the stop, so four files
                 // have gone before it.
                 if (name.starts_with("f") && ++*seen == 5) stop.request_stop();
                 return 0;
             });
             views::kit::WorkProgress progress(2, 100'000);
             views::clean::CleanOutcome outcome;
             // Runs the clean on its own thread under a StopScope holding the same token, then
             // joins, so the outcome is complete when read.
             std::thread([&] {
                 proc::StopScope scope(stop.get_token());
                 outcome = views::clean::run_clean(found.items, progress, stop.get_token());
             }).join();
             // Clears the hook so later removals are not counted or stopped.
             files::testing::on_remove({});
             // What four files take on this disk, as the line shows it.
             const std::uint64_t four = 4 * std::uint64_t(st.st_blocks) * 512;
             std::string shown = views::clean::outcome_line(outcome);
             for (const auto& [path, reason] : outcome.failures) {
                 std::string line = reason;
                 // The formatted size depends on the disk's block size, so it is replaced by a
                 // fixed marker before comparing.
                 if (const auto at = line.find(views::kit::format_bytes(four)); at != std::string::npos)
                     line.replace(at, views::kit::format_bytes(four).size(), "FOUR FILES' SPACE");
                 shown += "\n" + line;
             }
             // Freed must equal exactly the four removed files' blocks.
             return shown + (outcome.freed == four ? "\nfreed what went" : "\nfreed " + std::to_string(outcome.freed));
         },
         [](Children&) { return std::string(); }},
        {"an uninstall, stopped while its first bundle was moving",
         [](Children& c) {
             test::ScopedEnv home("HOME", c.dir.path().string());
             // Every move hangs, so the first bundle is still moving when the Stop comes.
             tools::set_override(tools::trash, c.fake("trash", HANG));
             std::vector<views::apps::AppInfo> apps;
             // One name has a space, so the expected log line carries a path with a space in it.
             for (const std::string name : {"Filler 12", "Other"}) {
                 views::apps::AppInfo a;
                 a.app.name = a.app.uninstall_name = name;
                 a.app.path = (c.dir / "Applications" / (name + ".app")).string();
                 a.app_size = 1;
                 fs::create_directories(a.app.path);
                 apps.push_back(a);
             }
             views::apps::AppsSources s;
             s.load_apps = [apps]() -> views::kit::TaskResult<std::vector<views::apps::AppInfo>> { return apps; };
             s.measure = [](std::vector<views::apps::MeasureInput>) { return views::apps::MeasureMap{}; };
             s.load_outdated = [] { return views::kit::TaskResult<std::vector<views::apps::Outdated>>{}; };
             s.load_startup = [](files::Unreads&) { return std::vector<views::apps::StartupItem>{}; };
             s.plan = [](const std::string&) { return std::nullopt; };
             s.system_app_folders = {};
             // The hand-off to Terminal, were there one, is a child too.
             s.hand_off = [&c](QObject&, const std::vector<views::kit::AdminMove>& bundles,
                               views::apps::AppsSources::HandedOff done) {
                 std::string line = "terminal move";
                 for (const auto& b : bundles) line += " " + b.path.string();
                 test::write_file(c.log, c.started() + line + "\n");
                 done({});
             };
             views::apps::AppsView v(s);
             auto& tab = *v.uninstall();
             v.refresh();
             if (!wait_until([&] { return !v.busy() && tab.apps().size() == 2; })) return std::string("not listed");
             tab.toggleRow(0);
             tab.toggleRow(1);
             tab.confirmUninstall();
             if (!wait_until([&] { return v.asking(); })) return std::string("never asked");
             v.answer(true);
             // Cancels once the first bundle's move has started.
             if (!wait_until([&] { return c.has_started("trash"); })) return std::string("never moved");
             v.long_job()->cancel();
             if (!wait_until([&] { return !v.busy() && !v.message().isEmpty(); })) return std::string("never stopped");
             return v.message().toStdString() + v.error().toStdString();
         },
         [](Children& c) { return "trash " + (c.dir / "Applications/Filler 12.app").string() + "\n"; }},
        {"a tool asked for after the stop",
         [](Children& c) {
             // The stop is requested before the scope is entered, so the run below happens wholly
             // after the Stop.
             std::stop_source stop;
             stop.request_stop();
             proc::StopScope scope(stop.get_token());
             auto r = proc::run(c.fake("tool", "exit 0"), {"x"});
             // The expected "stopped" error and empty log mean the tool is never started.
             return r ? std::string("ran") : r.error();
         },
         [](Children&) { return std::string(); }},
    };
    // In the Homebrew line the formula was cut and the cask never began.
    const std::string expected[] = {
        "Stopped. Done: launchctl disable. Partly done: launchctl bootout.",
        "Stopped. Done: launchctl enable. Partly done: launchctl bootstrap. Not started (stopped): launchctl kickstart.",
        "Upgrade of 2 packages stopped\nStopped. Partly done: brew upgrade -- wget. Not started (stopped): brew upgrade "
        "--cask -- firefox.",
        "0 item(s) cleaned \u00B7 1 partly done \u00B7 1 not started (stopped)\n"
        "partly done: 4 files, FOUR FILES' SPACE removed; the clean was stopped\n"
        "not started (stopped)\nfreed what went",
        // Nothing of the bundle had gone when the stop cut its move: begun, not moved.
        "Moved 0 item(s) to the Trash. Not moved (stopped): Filler 12. Not started (stopped): Other.",
        "stopped",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Children c;
        const std::string outcome = cases[i].run(c);
        EXPECT_EQ(outcome, expected[i]) << cases[i].name;
        // Give anything that might still start a moment to show in the log.
        QTest::qWait(300);
        EXPECT_EQ(c.started(), cases[i].log(c)) << cases[i].name;
    }
}
