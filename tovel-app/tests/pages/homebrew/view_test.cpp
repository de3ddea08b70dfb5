/*
 * Tests HomebrewView without a window, calling its methods and reading its properties, model and
 * signals directly. FakeBrew puts a shell-script brew in a temp prefix and points every search
 * path at it. It also sets TMPDIR and a PATH holding a fake terminal program. Each brew call is
 * logged together with three environment variables, so tests can check both the arguments and the
 * environment an action runs in. The helpers scanned and finished wait up to 30 seconds for a scan
 * or a job to settle, and cell reads one model role from the row with a given key.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <algorithm>
#include <sstream>

#include "app_test_support.hpp"
#include "kit/tasks.hpp"
#include "pages/homebrew/homebrew.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::homebrew;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// Two formulae (one outdated, one an unused dependency) and two casks (one outdated).
constexpr const char* INFO = R"({"formulae":[
 {"name":"wget","desc":"Internet file retriever","versions":{"stable":"1.25.0"},
  "installed":[{"version":"1.24.5","installed_on_request":true}],"outdated":true},
 {"name":"libyaml","desc":"YAML parser","versions":{"stable":"0.2.5"},
  "installed":[{"version":"0.2.5","installed_on_request":false}],"outdated":false}],
 "casks":[
 {"token":"firefox","desc":"Web browser","version":"129.0","installed":"128.0","outdated":true},
 {"token":"iterm2","desc":"Terminal","version":"3.5.4","installed":"3.5.4","outdated":false}]})";

// A Homebrew prefix with a fake brew that logs every call with the variables an action sets,
// answers the scan, and fails any command named in FAIL_ON.
struct FakeBrew {
    test::TempDir prefix;
    test::TempDir tmp;
    // Declared after tmp because members are built in declaration order and this one reads tmp's
    // path; the old TMPDIR comes back when the fixture goes.
    test::ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};
    // tmp/bin comes first on PATH, so x-terminal-emulator resolves to the script written below
    // before any system one.
    test::ScopedEnv path_env{"PATH", (tmp / "bin").string() + ":/usr/bin:/bin"};
    fs::path brew = prefix / "bin/brew";
    fs::path log = prefix / "brew.log";

    // fail_on is pasted into a shell case pattern. The default "-" matches only the argument list
    // "-", so nothing fails. cleanup is the size text the dry run reports.
    explicit FakeBrew(const std::string& fail_on = "-", const std::string& info = INFO,
                      const std::string& cleanup = "1.2GB") {
        test::write_file(prefix / "cleanup.txt",
                         "==> This operation would free approximately " + cleanup + " of disk space.\n");
        test::write_file(prefix / "info.json", info);
        fs::create_directories(prefix / "Cellar");
        // Each call logs its arguments, a pipe, then HOMEBREW_NO_ENV_HINTS, HOMEBREW_COLOR and
        // NONINTERACTIVE or "unset", so "upgrade -- wget|1 0 1" means the action set them to 1, 0
        // and 1. Scan commands answer and exit. A real cleanup falls through because its second
        // word is not --dry-run. Every other call prints seven lines and fails with "Error: nope"
        // only when its arguments match fail_on.
        test::write_script(brew,
                           "printf '%s|%s %s %s\\n' \"$*\" \"${HOMEBREW_NO_ENV_HINTS-unset}\" "
                           "\"${HOMEBREW_COLOR-unset}\" \"${NONINTERACTIVE-unset}\" >> '" + log.string() + "'\n"
                           "case \"$1\" in\n"
                           "info) cat '" + (prefix / "info.json").string() + "'; exit 0 ;;\n"
                           "autoremove) printf '==> Would autoremove 1 unneeded formula:\\nlibyaml\\n'; exit 0 ;;\n"
                           "cleanup) [ \"$2\" = --dry-run ] && { cat '" + (prefix / "cleanup.txt").string() +
                           "'; exit 0; } ;;\n"
                           "esac\n"
                           "for i in 1 2 3 4 5 6 7; do echo \"$1 line $i\"; done\n"
                           "case \"$*\" in " + fail_on + ") echo 'Error: nope' >&2; exit 1 ;; esac\n");
        // The terminal program writes its arguments to terminal.log; tests poll that file to know
        // a terminal was launched.
        test::write_script(tmp / "bin/x-terminal-emulator", "echo \"$@\" > '" + (tmp / "terminal.log").string() + "'\n");
        tools::set_override(brew::brew_paths[0], brew.string());
        tools::set_override(brew::brew_paths[1], (prefix / "none").string());
        tools::set_override(brew::brew_paths[2], (prefix / "none").string());
    }
    ~FakeBrew() { tools::clear_overrides(); }

    // Returns the logged calls in order, without the scan's own info and dry-run commands, so
    // tests compare only the actions.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        std::istringstream in(test::read_file(log));
        for (std::string line; std::getline(in, line);)
            if (!line.starts_with("info") && !line.starts_with("autoremove --dry-run") &&
                !line.starts_with("cleanup --dry-run"))
                out.push_back(line);
        return out;
    }
};

// ASSERT in a void helper returns only from the helper, so a failed wait records a failure but
// lets the calling test go on.
void scanned(HomebrewView& v) {
    v.scan();
    ASSERT_TRUE(wait_until([&] { return v.loaded() && !v.scanning(); }, 30000));
}

// Requires no scan as well as no job, so the view has fully settled after the action before a test
// reads it.
void finished(HomebrewView& v) {
    ASSERT_TRUE(wait_until([&] { return v.finished().has_value() && !v.running() && !v.scanning(); }, 30000));
}

// A row's value by role name; the row found by its key ("formula:wget", "cask:firefox").
QVariant cell(const HomebrewView& v, const QString& key, const QByteArray& role) {
    // Role numbers are looked up by name; key gives -1 for an unknown role, and a key that matches
    // no row returns an empty QVariant.
    auto* m = v.rowModel();
    const int r = m->roleNames().key(role, -1);
    const int key_role = m->roleNames().key("key", -1);
    for (int i = 0; i < m->rowCount(); ++i)
        if (m->data(m->index(i, 0), key_role).toString() == key) return m->data(m->index(i, 0), r);
    return {};
}

}  // namespace

TEST(HomebrewView, StartViewWaitsForTheUserAndKnowsWhetherBrewIsThere) {
    {
        test::TempDir nowhere;
        // Every search path names a file in an empty folder, so brewInstalled is false. The
        // overrides are cleared before FakeBrew sets its own.
        for (auto p : brew::brew_paths) tools::set_override(p, (nowhere / "brew").string());
        HomebrewView v;
        EXPECT_FALSE(v.brewInstalled());
        tools::clear_overrides();
    }
    FakeBrew fake;
    HomebrewView v;
    EXPECT_TRUE(v.brewInstalled());
    EXPECT_FALSE(v.scanning());
    // Building the view runs no brew at all; only scan() does.
    EXPECT_FALSE(fs::exists(fake.log));  // nothing runs before "Scan Homebrew"
    v.scan();
    EXPECT_TRUE(v.scanning());
    ASSERT_TRUE(wait_until([&] { return v.loaded(); }));
    // Two apps because INFO has two casks; the two updates are wget and firefox, and the one
    // unused is libyaml.
    EXPECT_EQ(v.summary().toStdString(), "2 formulae \u00B7 2 apps \u00B7 0 B \u00B7 2 updates \u00B7 1 unused");
    EXPECT_EQ(v.upgradeAllLabel().toStdString(), "Upgrade all (2)");
    EXPECT_EQ(v.autoremoveLabel().toStdString(), "Remove unused (1)");
    EXPECT_EQ(v.cleanupLabel().toStdString(), "Clean up (1.2GB)");
}

// brew's cleanup figure is shown only when it reads as a size a disk can hold; anything else is
// "--" on the link and no figure in the question, never brew's text.
TEST(HomebrewView, TheCleanupFigureIsASizeOrNone) {
    // Each dry-run text is paired with the expected figure, or null for none. Texts with an
    // exponent, a sign, NaN, control characters, trailing words, a second dot or too many digits
    // are refused. So are 16384PB and 9000TB, while 8192TB is accepted.
    const struct {
        std::string said;
        const char* figure;  // none: no figure
    } cases[] = {
        {"1.2GB", "1.2GB"},  {"512 KB", "512 KB"}, {"0B", "0B"},         {"8192TB", "8192TB"},
        {"16384PB", nullptr}, {"9000TB", nullptr},  {"1e3GB", nullptr},   {"-5MB", nullptr},
        {"NaN GB", nullptr},  {"lots", nullptr},    {"", nullptr},        {"12MB\x1b[2J", nullptr},
        {"12MB\rx", nullptr}, {"12 MB (from 3 files)", nullptr},          {"1.2.3GB", nullptr},
        {"99999999999999999999999GB", nullptr},
    };
    for (const auto& c : cases) {
        FakeBrew fake("-", INFO, c.said);
        HomebrewView v;
        scanned(v);
        const std::string figure = c.figure ? c.figure : "--";
        EXPECT_EQ(v.cleanupLabel().toStdString(), "Clean up (" + figure + ")") << c.said;
        QSignalSpy asked(&v, &HomebrewView::askRequested);
        // askCleanup emits askRequested once, and its body names a figure only when the link shows
        // one.
        v.askCleanup();
        ASSERT_EQ(asked.size(), 1) << c.said;
        EXPECT_EQ(asked[0][0].toMap()["body"].toString().toStdString(),
                  c.figure ? "Deletes old versions and downloaded installers, freeing about " + figure +
                                 ". Installed packages keep working."
                           : std::string("Deletes old versions and downloaded installers. Installed packages keep working."))
            << c.said;
    }
}

TEST(HomebrewView, FiltersKeepTheSelectionAndSayWhenEmpty) {
    FakeBrew fake;
    HomebrewView v;
    scanned(v);
    v.toggle("formula:wget");
    v.toggle("formula:libyaml");
    struct Case { Filter f; std::vector<std::string> names; };
    const Case cases[] = {
        {Filter::All, {"firefox", "iterm2", "libyaml", "wget"}},
        {Filter::Updates, {"firefox", "wget"}},
        {Filter::Unused, {"libyaml"}},
        {Filter::Apps, {"firefox", "iterm2"}},
    };
    for (const auto& c : cases) {
        v.setFilter(int(c.f));
        std::vector<std::string> names;
        for (const auto& p : v.visible()) names.push_back(p.name);
        std::ranges::sort(names);
        EXPECT_EQ(names, c.names) << int(c.f);
        EXPECT_EQ(v.rowCount(), int(c.names.size()));
        // Counts stay at two under every filter, even when a ticked row is hidden.
        EXPECT_EQ(v.selectedLine().toStdString(), "2 selected");  // hidden rows still count
    }
    // Only wget of the two ticked rows is outdated, so upgrade counts 1 while uninstall counts
    // both.
    EXPECT_EQ(v.upgradeSelectedLabel().toStdString(), "Upgrade 1");
    EXPECT_EQ(v.uninstallLabel().toStdString(), "Uninstall 2");

    // Chips: a cask is an App, a formula not asked for is a Dependency.
    v.setFilter(int(Filter::All));
    EXPECT_EQ(cell(v, "cask:firefox", "chip").toString().toStdString(), "App");
    EXPECT_EQ(cell(v, "formula:libyaml", "chip").toString().toStdString(), "Dependency");
    EXPECT_EQ(cell(v, "formula:wget", "chip").toString().toStdString(), "");
    EXPECT_TRUE(cell(v, "formula:wget", "checked").toBool());
    EXPECT_TRUE(cell(v, "formula:libyaml", "unused").toBool());
}

TEST(HomebrewView, UpgradeSelectedRunsFormulaeThenCasksAndStopsAtTheFirstFailure) {
    // The quotes make the pattern match the whole argument list "upgrade -- wget". Formulae run
    // first, so this failure stops the job before the cask call.
    FakeBrew fake("'upgrade -- wget'");
    HomebrewView v;
    scanned(v);
    v.toggle("formula:wget");
    v.toggle("cask:firefox");
    QSignalSpy asked(&v, &HomebrewView::askRequested);
    v.askUpgradeSelected();
    ASSERT_EQ(asked.size(), 1);
    const auto question = asked[0][0].toMap();
    EXPECT_EQ(question["id"].toString(), "brew-confirm");
    EXPECT_EQ(question["title"].toString().toStdString(), "Upgrade 2 package(s)?");
    // The body lists the ticked names in name order.
    EXPECT_EQ(question["body"].toString().toStdString(), "firefox, wget");
    EXPECT_EQ(question["ok"].toString().toStdString(), "Upgrade");
    v.answer(true);
    EXPECT_TRUE(v.running());
    EXPECT_EQ(v.jobTitle().toStdString(), "Upgrade of 2 packages\u2026");
    // While a job runs, askUninstall emits nothing, so the spy still counts one.
    v.askUninstall();  // no second dialog while one runs
    EXPECT_EQ(asked.size(), 1);
    finished(v);

    // Only the formula upgrade ran, and it ran with the three variables set to 1, 0 and 1.
    EXPECT_EQ(fake.calls(), std::vector<std::string>{"upgrade -- wget|1 0 1"});
    EXPECT_TRUE(v.finishedFailed());
    EXPECT_EQ(v.finishedTitle().toStdString(), "Upgrade of 2 packages didn't finish");
    const QStringList lines = v.finishedLines();
    ASSERT_EQ(lines.size(), 6);
    // finishedLines ends with brew's error output, while the full record from finished() begins
    // with the command echoed after "$ brew".
    EXPECT_EQ(lines.back().toStdString(), "Error: nope");
    EXPECT_EQ(v.finished()->lines.front(), "$ brew upgrade -- wget");
    // The selection empties even after a failure, and the loaded list stays.
    EXPECT_TRUE(v.selected().empty());
    EXPECT_TRUE(v.loaded());
}

TEST(HomebrewView, BothGroupsRunWhenTheFirstSucceeds) {
    FakeBrew fake;
    HomebrewView v;
    scanned(v);
    v.toggle("formula:wget");
    v.toggle("cask:iterm2");
    v.toggle("cask:firefox");
    v.askUninstall();
    v.answer(true);
    finished(v);
    // Formulae go in one call and casks in another with --cask. The casks are given in name order,
    // firefox before iterm2, though they were ticked the other way round.
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"uninstall -- wget|1 0 1", "uninstall --cask -- firefox iterm2|1 0 1"}));
    EXPECT_FALSE(v.finishedFailed());
    EXPECT_EQ(v.finishedTitle().toStdString(), "Uninstall of 3 packages finished");
    // Dismiss clears the finished record.
    v.dismiss();
    EXPECT_FALSE(v.hasFinished());
}

// A formula and a cask of one name, both outdated: ticking one ticks only it, and every action
// built from the selection reaches only it.
TEST(HomebrewView, AFormulaAndACaskOfOneNameAreSelectedApart) {
    constexpr const char* SHARED = R"({"formulae":[
 {"name":"docker","desc":"Container client","versions":{"stable":"27.1"},
  "installed":[{"version":"27.0","installed_on_request":true}],"outdated":true}],
 "casks":[{"token":"docker","desc":"Docker Desktop","version":"4.33","installed":"4.32","outdated":true}]})";
    struct Case {
        const char* name;
        std::vector<const char*> ticks;
        bool uninstall;  // else upgrade the selection
        std::string selected_line, action_label, body_start;
        bool formula_checked, cask_checked;
        std::vector<std::string> calls;
    };
    // body_start is the start of the question's body. Each package is named with "(formula)" or
    // "(app)", and an uninstall body goes on past the list.
    const Case cases[] = {
        {"the formula", {"formula:docker"}, true, "1 selected", "Uninstall 1", "docker (formula). Apps", true, false,
         {"uninstall -- docker|1 0 1"}},
        {"the cask", {"cask:docker"}, true, "1 selected", "Uninstall 1", "docker (app). Apps", false, true,
         {"uninstall --cask -- docker|1 0 1"}},
        {"both", {"cask:docker", "formula:docker"}, true, "2 selected", "Uninstall 2", "docker (formula), docker (app). Apps", true,
         true, {"uninstall -- docker|1 0 1", "uninstall --cask -- docker|1 0 1"}},
        {"the formula, upgraded", {"formula:docker"}, false, "1 selected", "Upgrade 1", "docker (formula)", true, false,
         {"upgrade -- docker|1 0 1"}},
        {"the cask, upgraded", {"cask:docker"}, false, "1 selected", "Upgrade 1", "docker (app)", false, true,
         {"upgrade --cask -- docker|1 0 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBrew fake("-", SHARED);
        HomebrewView v;
        scanned(v);
        ASSERT_EQ(v.rowCount(), 2);
        for (const char* key : c.ticks) v.toggle(key);
        scanned(v);  // a rescan keeps each kind's tick apart
        EXPECT_EQ(v.selectedLine().toStdString(), c.selected_line);
        EXPECT_EQ((c.uninstall ? v.uninstallLabel() : v.upgradeSelectedLabel()).toStdString(), c.action_label);
        EXPECT_EQ(cell(v, "formula:docker", "checked").toBool(), c.formula_checked);
        EXPECT_EQ(cell(v, "cask:docker", "checked").toBool(), c.cask_checked);

        QSignalSpy asked(&v, &HomebrewView::askRequested);
        c.uninstall ? v.askUninstall() : v.askUpgradeSelected();
        ASSERT_EQ(asked.size(), 1);
        const auto question = asked[0][0].toMap();
        // The title's count equals the number of brew calls expected, one per ticked kind.
        EXPECT_EQ(question["title"].toString().toStdString(),
                  std::string(c.uninstall ? "Uninstall " : "Upgrade ") + std::to_string(c.calls.size()) +
                      " package(s)?");
        const std::string body = question["body"].toString().toStdString();
        EXPECT_TRUE(body.starts_with(c.body_start)) << body;
        v.answer(true);
        finished(v);
        EXPECT_EQ(fake.calls(), c.calls);
    }
}

TEST(HomebrewView, RerunWritesTheScriptAndTheClipboardOnlyOpensAWholeScript) {
    // fail_on matches the real cleanup call, so the job fails and rerunning in a terminal is
    // offered.
    FakeBrew fake("'cleanup --prune=all'");
    HomebrewView v;
    scanned(v);
    v.askCleanup();
    v.answer(true);
    finished(v);
    ASSERT_TRUE(v.finishedFailed());

    v.rerunInTerminal();
    // Every word of the command is single-quoted, the brew path included. This is the line copied
    // and the line the script runs.
    const std::string line = "'" + fake.brew.string() + "' 'cleanup' '--prune=all'";
    const fs::path script = fake.tmp / "tidyvane-brew.command";
    ASSERT_TRUE(wait_until([&] { return !test::read_file(fake.tmp / "terminal.log").empty(); }));
    EXPECT_EQ(test::read_file(script), rerun_script(line));
    // The script clears the screen, echoes the command unquoted after "$ ", runs the quoted line,
    // then prints a closing note.
    EXPECT_EQ(rerun_script(line), "#!/bin/sh\nclear\necho '$ " + fake.brew.string() +
                                      " cleanup --prune=all'\n" + line +
                                      "\necho\necho \"[Tidyvane] done. You can close this window.\"\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), line);
    ASSERT_TRUE(wait_until([&] { return !test::read_file(fake.tmp / "terminal.log").empty(); }));
    // The terminal program received -e followed by the script's path.
    EXPECT_EQ(test::read_file(fake.tmp / "terminal.log"), "-e " + script.string() + "\n");
    EXPECT_TRUE(v.error().isEmpty());

    // A folder that cannot take the script: nothing opens, the clipboard still gets the line.
    fs::remove(fake.tmp / "terminal.log");
    fs::remove(script);
    // A folder, with something inside, at the script's path makes writing the script fail. The
    // line still reaches the clipboard, and the error begins "Could not write".
    fs::create_directories(script / "busy");
    QGuiApplication::clipboard()->clear();
    v.rerunInTerminal();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), line);
    ASSERT_TRUE(wait_until([&] { return !v.error().isEmpty(); }));
    EXPECT_TRUE(v.error().startsWith("Could not write ")) << v.error().toStdString();
    // Gives a late terminal launch time to write its log before checking that none came.
    QTest::qWait(300);
    EXPECT_FALSE(fs::exists(fake.tmp / "terminal.log"));
}

// A formula and a cask of one name: each row shows its own folder's size, and the total counts
// each folder once. What du could not read of the cask makes its size, and the total, "at least".
TEST(HomebrewView, AFormulaAndACaskOfOneNameAreSizedApart) {
    constexpr const char* SHARED = R"({"formulae":[{"name":"docker","installed":[{"version":"27.0"}]}],
 "casks":[{"token":"docker","installed":"4.32"}]})";
    FakeBrew fake("-", SHARED);
    // The du script drops its first argument and prints 100 for each Cellar path and 300 for any
    // other. It then reports a permission error under the Caskroom and exits 1.
    tools::set_override(tools::du, test::write_script(fake.tmp / "du", R"(shift
for p in "$@"; do case "$p" in */Cellar/*) printf '100	%s
' "$p" ;; *) printf '300	%s
' "$p" ;; esac; done
echo "du: ${1%%/Cellar/*}/Caskroom/docker/4.32/Docker.app: Permission denied" >&2
exit 1
)").string());
    test::write_file(fake.prefix / "Cellar/docker/27.0/bin/docker", "f");
    test::write_file(fake.prefix / "Caskroom/docker/4.32/Docker.app", "c");
    HomebrewView v;
    scanned(v);
    EXPECT_EQ(cell(v, "formula:docker", "size").toString(), QString::fromStdString(views::kit::format_bytes(100 * 1024)));
    // format_bytes gets true only for the cask and for the total, the sizes made "at least" by
    // du's partial failure.
    EXPECT_EQ(cell(v, "cask:docker", "size").toString(), QString::fromStdString(views::kit::format_bytes(300 * 1024, true)));
    // The total is 400 KiB: each folder counted once, 100 plus 300.
    EXPECT_TRUE(v.summary().contains(QString::fromStdString(views::kit::format_bytes(400 * 1024, true)))) << v.summary().toStdString();
}
