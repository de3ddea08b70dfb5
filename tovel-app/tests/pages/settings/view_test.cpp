#include <gtest/gtest.h>

#include <QSignalSpy>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "app_test_support.hpp"
#include "kit/bounds.hpp"
#include "kit/prefs_store.hpp"
#include "pages/settings/settings.hpp"
#include "test_support.hpp"

using namespace tovel;
using tovel::testing::wait_until;
using views::settings::Info;
using views::settings::SettingsView;
namespace fs = std::filesystem;

namespace {

// Loaders that count their runs and, while `hold` is set, keep the engine facts waiting.
struct FakeLoads {
    std::shared_ptr<std::atomic<int>> info_runs = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> history_runs = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> hold = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> tool_missing = std::make_shared<std::atomic<bool>>(false);
    Info info{"1.2.3", "/opt/tovel", {}};
    std::shared_ptr<std::string> log = std::make_shared<std::string>();  // "logs"."operations"; none when empty

    SettingsView::Loaders loaders() const {
        return {
            [runs = info_runs, hold = hold, missing = tool_missing, info = info]() -> views::kit::TaskResult<Info> {
                ++*runs;
                while (*hold) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (*missing) return std::unexpected(std::string("Tidyvane couldn't find the Tovel CLI."));
                return info;
            },
            [runs = history_runs, missing = tool_missing, log = log]() -> views::kit::TaskResult<model::HistoryReport> {
                ++*runs;
                if (*missing) return std::unexpected(std::string("Tidyvane couldn't find the Tovel CLI."));
                model::HistoryReport report;
                report.sessions.push_back({{"command", "clean"}, {"items", 3}});
                if (!log->empty()) report.logs["operations"] = *log;
                return report;
            },
        };
    }
};

// Each view reads its list files from a home of its own.
class SettingsViewTest : public ::testing::Test {
protected:
    test::TempDir home;
    test::ScopedEnv env{"HOME", home.path().string()};
};

}  // namespace

TEST_F(SettingsViewTest, TheFirstShowingLoadsOnceAndRedrawsOnceBothAreDone) {
    FakeLoads fake;
    *fake.hold = true;
    SettingsView v(fake.loaders());
    EXPECT_EQ(v.engineLine(), "Locating the Tovel CLI\u2026");
    EXPECT_EQ(v.historyNote(), "No history available.");
    QStringList drawn;  // the history note each time the page redraws
    QObject::connect(&v, &views::View::changed, &v, [&] { drawn << v.historyNote(); });
    v.shown();
    v.shown();
    EXPECT_TRUE(v.whitelistCard()["hasInput"].toBool());
    EXPECT_TRUE(v.loading());
    EXPECT_EQ(v.historyNote(), "Loading `tov history`\u2026");
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_EQ(drawn.last(), "Loading `tov history`\u2026");
    ASSERT_TRUE(wait_until([&] { return v.lists_loaded(); }));

    QSignalSpy redraws(&v, &views::View::changed);
    ASSERT_TRUE(wait_until([&] { return v.history().has_value(); }));  // kept, not drawn
    EXPECT_EQ(redraws.count(), 0);
    *fake.hold = false;
    ASSERT_TRUE(wait_until([&] { return !v.loading(); }));
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_EQ(*fake.info_runs, 1);
    EXPECT_EQ(*fake.history_runs, 1);
    EXPECT_EQ(v.engineLine(), "Tovel CLI 1.2.3 \u00B7 /opt/tovel");
    EXPECT_EQ(v.historyRows()->rowCount(), 1);
    EXPECT_EQ(v.historyNote(), "");
}

TEST_F(SettingsViewTest, ReloadClearsOnlyTheHistory) {
    FakeLoads fake;
    SettingsView v(fake.loaders());
    v.shown();
    ASSERT_TRUE(wait_until([&] { return v.hasInfo() && v.history() && !v.loading(); }));
    *fake.hold = true;
    v.reload();
    EXPECT_FALSE(v.history());
    EXPECT_EQ(v.historyNote(), "Loading `tov history`\u2026");
    EXPECT_EQ(v.historyRows()->rowCount(), 0);
    EXPECT_TRUE(v.hasInfo());  // the old facts stay until new ones come
    v.reload();                // while loading: no second task of either kind
    *fake.hold = false;
    ASSERT_TRUE(wait_until([&] { return !v.loading(); }));
    EXPECT_EQ(*fake.info_runs, 2);
    EXPECT_EQ(*fake.history_runs, 2);
    EXPECT_EQ(v.historyRows()->rowCount(), 1);
}

TEST_F(SettingsViewTest, AMissingToolShowsTheErrorWhichStaysAfterALaterLoad) {
    FakeLoads fake;
    *fake.tool_missing = true;
    SettingsView v(fake.loaders());
    v.shown();
    ASSERT_TRUE(wait_until([&] { return !v.engineError().isEmpty() && !v.loading(); }));
    EXPECT_EQ(v.engineError(), "Tidyvane couldn't find the Tovel CLI.");
    EXPECT_EQ(v.engineLine(), "Locating the Tovel CLI\u2026");
    EXPECT_EQ(v.historyNote(), "No history available.");

    *fake.tool_missing = false;
    v.reload();
    ASSERT_TRUE(wait_until([&] { return v.hasInfo() && !v.loading(); }));
    EXPECT_EQ(v.engineError(), "Tidyvane couldn't find the Tovel CLI.");
    EXPECT_EQ(v.engineLine(), "Tovel CLI 1.2.3 \u00B7 /opt/tovel");
}

TEST_F(SettingsViewTest, UseDefaultsTakesTheToolsRootsFromHome) {
    FakeLoads fake;
    fake.info.defaults = {(home / "Code").string(), home.path().string(), "/opt/src"};
    SettingsView v(fake.loaders());
    v.useDefaults();  // nothing known yet
    EXPECT_TRUE(v.editor(true).entries.empty());
    EXPECT_EQ(v.defaultsLine(), "");
    v.shown();
    ASSERT_TRUE(wait_until([&] { return v.hasInfo() && !v.loading() && v.lists_loaded(); }));
    EXPECT_EQ(v.defaultsLine().toStdString(),
              "Defaults: " + (home / "Code").string() + ", " + home.path().string() + ", /opt/src");
    v.useDefaults();
    EXPECT_EQ(v.editor(true).entries, (std::vector<std::string>{"~/Code", "~", "/opt/src"}));
    EXPECT_TRUE(v.purgeCard()["unsaved"].toBool());
    EXPECT_FALSE(v.editor(true).status);
}

// The log's path comes from the tool: one that is not absolute is never handed to the opener.
TEST_F(SettingsViewTest, OnlyAnAbsoluteOperationsLogIsRevealed) {
    const auto opened = home / "opened.log";
    test::write_script(home / "bin/xdg-open", test::log_args(opened));
    test::ScopedEnv path{"PATH", (home / "bin").string() + ":/usr/bin:/bin"};
    FakeLoads fake;
    *fake.log = "-n";
    SettingsView v(fake.loaders());
    v.shown();
    ASSERT_TRUE(wait_until([&] { return v.hasLog() && !v.loading(); }));
    v.openOperationsLog();

    *fake.log = "/var/log/tovel/operations.log";
    v.reload();
    ASSERT_TRUE(wait_until([&] { return v.hasLog() && !v.loading(); }));
    v.openOperationsLog();
    ASSERT_TRUE(wait_until([&] { return test::read_file(opened).ends_with("\n"); }));
    EXPECT_EQ(test::read_file(opened), "[/var/log/tovel]\n");  // the file manager opens its folder here
}

// The page shows the store it is handed and redraws when anyone changes it; without one it shows
// the defaults and changes nothing.
TEST_F(SettingsViewTest, PreferencesFollowTheStore) {
    FakeLoads fake;
    SettingsView v(fake.loaders());
    EXPECT_TRUE(v.menuBar());
    v.setMenuBar(false);
    EXPECT_TRUE(v.menuBar());

    views::kit::PrefsStore store(prefs::file(home.path()));
    v.set_prefs(&store);
    QSignalSpy redraws(&v, &SettingsView::changed);
    store.update([](prefs::Prefs& p) {
        p.menu_bar = false;
        p.alert_gb = 50;
    });
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_FALSE(v.menuBar());
    EXPECT_EQ(v.alertGb(), 50);

    v.setLowSpaceAlert(false);
    EXPECT_EQ(redraws.count(), 2);
    EXPECT_FALSE(store.value().low_space_alert);
    v.setAlertGb(0);
    EXPECT_EQ(store.value().alert_gb, 50u);
}

// The list files are read off the UI thread on the first showing; what was typed meanwhile stays,
// and a save writes a copy while later edits stay unsaved.
TEST_F(SettingsViewTest, ListsAreReadOnTheFirstShowingAndSavedFromACopy) {
    const auto list = home / ".config/tovel/whitelist";
    test::write_file(list, "/a\n");
    FakeLoads fake;
    SettingsView v(fake.loaders());
    EXPECT_TRUE(v.editor(false).entries.empty());
    v.shown();
    v.setInput(false, "~/typed");
    ASSERT_TRUE(wait_until([&] { return v.lists_loaded(); }));
    EXPECT_EQ(v.editor(false).entries, std::vector<std::string>{"/a"});
    EXPECT_EQ(v.whitelistCard()["input"].toString(), "~/typed");

    v.addEntry(false);
    v.save(false);
    v.removeEntry(false, 0);
    ASSERT_TRUE(wait_until([&] { return v.editor(false).status.has_value(); }));
    EXPECT_EQ(test::read_file(list).substr(test::read_file(list).find("/a")), "/a\n~/typed\n");
    EXPECT_EQ(v.editor(false).entries, std::vector<std::string>{"~/typed"});
    EXPECT_TRUE(v.whitelistCard()["unsaved"].toBool());
    v.removeEntry(false, 5);  // no such row
    EXPECT_EQ(v.editor(false).entries.size(), 1u);
}

// Each list file is read on its own: one that is no file (a FIFO, a link to a device, a link to a
// FIFO) or that does not answer within the bound is said on its own card, where its entries would
// be, and the other list shows its entries.
TEST_F(SettingsViewTest, AListThatCannotBeReadIsSaidAndTheOtherShows) {
    const auto whitelist = home / ".config/tovel/whitelist";
    const auto purge = home / ".config/tovel/purge_paths";
    const auto fifo = home / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const struct {
        const char* what;
        std::function<void()> make;  // puts the unreadable file in the protected paths' place
        std::string reason;          // what the read error ends with
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(whitelist.c_str(), 0644), 0); }, "not a regular file"},
        {"a link to a FIFO", [&] { fs::create_symlink(fifo, whitelist); }, "not a regular file"},
        {"a link to a device that never ends", [&] { fs::create_symlink("/dev/zero", whitelist); }, "not a regular file"},
        {"a folder", [&] { fs::create_directories(whitelist); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home / ".config");
        test::write_file(purge, "# roots\n~/Code\n/opt/src\n");
        c.make();
        FakeLoads fake;
        SettingsView v(fake.loaders());
        v.shown();
        ASSERT_TRUE(wait_until([&] { return v.lists_loaded(); }));
        const QString unreadable = v.whitelistCard()["unreadable"].toString();
        EXPECT_TRUE(unreadable.startsWith(QString::fromStdString("Could not read " + whitelist.string() + ": ")))
            << unreadable.toStdString();
        EXPECT_TRUE(unreadable.endsWith(QString::fromStdString(c.reason))) << unreadable.toStdString();
        EXPECT_EQ(v.editor(true).entries, (std::vector<std::string>{"~/Code", "/opt/src"}));
        EXPECT_EQ(v.purgeCard()["unreadable"].toString(), "");
        EXPECT_EQ(v.purgeRows()->rowCount(), 2);
    }

    // A read that does not answer ends with a sentence on its own card when its bound passes.
    fs::remove_all(home / ".config");
    test::write_file(purge, "~/Code\n");
    test::write_file(whitelist, "/a\n");
    // Long enough for a busy machine to read the other list within it.
    const std::chrono::milliseconds waited(3000);
    views::kit::BoundOverride bound(views::kit::QUERY_BOUND, waited);
    auto release = std::make_shared<std::atomic<bool>>(false);
    FakeLoads fake;
    auto loaders = fake.loaders();
    loaders.list = [release](const fs::path& path) {
        if (path.filename() == "whitelist")
            while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return views::settings::ListEditor::load(path);
    };
    {
        SettingsView v(loaders);
        v.shown();
        ASSERT_TRUE(wait_until([&] { return v.lists_loaded(); }));
        EXPECT_EQ(v.whitelistCard()["unreadable"].toString().toStdString(),
                  "Could not read " + whitelist.string() + ": " +
                      views::kit::timed_out_sentence(waited));
        EXPECT_EQ(v.editor(true).entries, std::vector<std::string>{"~/Code"});
        // Nothing is added to a list that was never read.
        v.setInput(false, "/typed");
        v.addEntry(false);
        v.setInput(true, "/typed");
        v.addEntry(true);
        EXPECT_TRUE(v.editor(true).unsaved());
        *release = true;
    }
}

// A preference change that cannot be saved holds for the run, and the page says so and why; a
// later change that is saved takes the note away.
TEST_F(SettingsViewTest, APreferenceThatCannotBeSavedSaysItHoldsOnlyForThisRun) {
    const fs::path file = prefs::file(home.path());
    test::write_file(file.parent_path(), "a file where the folder should be");
    FakeLoads fake;
    SettingsView v(fake.loaders());
    views::kit::PrefsStore store(file);
    v.set_prefs(&store);
    EXPECT_EQ(v.prefsNote(), "");

    QSignalSpy redraws(&v, &SettingsView::changed);
    v.setMenuBar(false);
    EXPECT_FALSE(v.menuBar());
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_EQ(v.prefsNote().toStdString(), "This change holds only until Tidyvane quits: ~/Library/Application "
                                           "Support/Tidyvane/prefs.json could not be saved (Not a directory).");
    EXPECT_TRUE(store.save_failure());

    // Clicking the same choice again changes nothing and says the same.
    v.setMenuBar(false);
    EXPECT_EQ(redraws.count(), 1);

    fs::remove(file.parent_path());
    v.setAlertGb(50);
    EXPECT_EQ(v.prefsNote(), "");
    EXPECT_EQ(test::read_file(file), R"({"menu_bar":false,"low_space_alert":true,"alert_gb":50})");

    // A folder the app may not write to.
    test::ModesHold modes;
    if (!modes.active()) GTEST_SKIP() << "modes do not hold here";
    fs::remove(file);
    fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    v.setLowSpaceAlert(false);
    EXPECT_FALSE(v.lowSpaceAlert());
    EXPECT_TRUE(v.prefsNote().endsWith("could not be saved (Permission denied).")) << v.prefsNote().toStdString();
    fs::permissions(file.parent_path(), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(file));
}
