#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app_test_support.hpp"
#include "test_support.hpp"
#include "pages/purge/purge.hpp"

namespace fs = std::filesystem;
using namespace tovel;
using namespace tovel::views::purge;
using tovel::testing::wait_until;

namespace {

ops::PurgeReport artifacts(std::vector<std::pair<std::string, std::optional<std::uint64_t>>> items) {
    ops::PurgeReport r;
    for (auto& [path, size] : items) r.items.push_back({path, path, size});
    return r;
}

ops::InstallerFile installer(std::string path, std::uint64_t size, std::optional<std::uint64_t> age) {
    return {std::move(path), size, age, "Downloads"};
}

ops::TrashOutcome outcome(std::vector<fs::path> moved, std::vector<std::pair<fs::path, std::string>> failed) {
    return {std::move(moved), std::move(failed)};
}

}  // namespace

TEST(PurgeView, PathsCompareComponentByComponent) {
    PurgeView v;
    v.take_report(artifacts({{"/p/web/node_modules/", 10}, {"/p/rs//target", 20}}));
    EXPECT_TRUE(v.ticked("/p/web/node_modules"));
    EXPECT_TRUE(v.ticked("/p/rs/target/"));
    v.take_trash(outcome({"/p//web/node_modules"}, {}), false);
    ASSERT_EQ(v.report()->items.size(), 1u);
    EXPECT_EQ(v.report()->items[0].path, "/p/rs//target");
    EXPECT_FALSE(v.ticked("/p/web/node_modules"));
}

TEST(PurgeView, InstallersUntouchedForTwoWeeksArePreselected) {
    const std::pair<std::optional<std::uint64_t>, bool> cases[] = {
        {1'209'600, true}, {1'209'599, false}, {std::nullopt, false}, {0, false}, {90'000'000, true},
    };
    std::vector<ops::InstallerFile> files;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        files.push_back(installer("/d/f" + std::to_string(i) + ".dmg", 100, cases[i].first));
    PurgeView v;
    v.take_installers(files);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(v.ticked(files[i].path), cases[i].second) << i;

    // Rescans add to the ticks, never take them away.
    v.toggle(0);  // on the projects tab, which has no rows: nothing
    v.setTab(true);
    v.toggle(0);  // unticks the first (it is the oldest)
    v.toggle(1);  // ticks a young one
    v.take_installers(files);
    EXPECT_TRUE(v.ticked(files[0].path));
    EXPECT_TRUE(v.ticked(files[1].path));
}

TEST(PurgeView, BulkSelectionAndTheTrashButtonFollowTheShownTab) {
    PurgeView v;
    v.take_report(artifacts({{"/p/a/node_modules", 10}, {"/p/b/target", std::nullopt}}));
    v.take_installers({installer("/d/new.dmg", 1024, 5), installer("/d/old.pkg", 2048, 2'000'000)});
    EXPECT_TRUE(v.trash_enabled());
    v.setAll(false);
    EXPECT_FALSE(v.trash_enabled());
    EXPECT_TRUE(v.ticked("/d/old.pkg"));  // the other tab keeps its ticks
    EXPECT_EQ(v.summary()["listNote"].toString(), "0 of 2 selected");

    v.setTab(true);
    EXPECT_TRUE(v.trash_enabled());
    v.setAll(true);  // young ones too
    EXPECT_TRUE(v.ticked("/d/new.dmg"));
    const auto s = v.summary();
    EXPECT_EQ(s["found"].toString(), "3.0 KB");
    EXPECT_EQ(s["count"].toString(), "2");
    EXPECT_EQ(s["selected"].toString(), "3.0 KB");
    EXPECT_EQ(s["listNote"].toString(), "2 of 2 selected");
    const auto row = static_cast<views::kit::ListModel*>(v.rows())->row(0);
    EXPECT_EQ(row["title"].toString(), "new.dmg");
    EXPECT_EQ(row["subtitle"].toString(), "/d");
    EXPECT_EQ(row["size"].toString(), "1.0 KB");
    EXPECT_TRUE(row["checked"].toBool());
    const auto badges = row["badges"].toList();
    ASSERT_EQ(badges.size(), 2);
    EXPECT_EQ(badges[0].toMap()["text"].toString(), "Downloads");
    EXPECT_EQ(badges[1].toMap()["text"].toString(), "today");
    EXPECT_EQ(badges[1].toMap()["color"].value<QColor>(), QColor(0x86, 0x8B, 0x97));

    v.setTab(false);
    EXPECT_EQ(v.rows()->rowCount(), 2);
    EXPECT_EQ(static_cast<views::kit::ListModel*>(v.rows())->row(1)["size"].toString(), "\u2014");
    v.toggle(1);
    QSignalSpy asked(&v, &PurgeView::confirmRequested);
    v.confirmTrash();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toString(), "Move 1 item(s) to the Trash?");
    EXPECT_EQ(asked[0][1].toString(),
              "About 0 B will be moved to the Trash. Nothing is erased: you can put items back from the Trash until "
              "you empty it.");
    v.toggle(0);
    v.confirmTrash();
    EXPECT_TRUE(asked[1][1].toString().startsWith("About 10 B will be moved"));
    v.setAll(false);
    v.confirmTrash();
    EXPECT_EQ(asked.count(), 2);
}

TEST(PurgeView, TheNoticeCountsMovesAndListsThreeFailures) {
    const auto f = [](int i) { return std::pair<fs::path, std::string>("/x/" + std::to_string(i), "busy"); };
    const std::pair<ops::TrashOutcome, const char*> cases[] = {
        {outcome({"/a", "/b"}, {}), "Moved 2 item(s) to the Trash."},
        {outcome({}, {f(1), f(2)}), "Moved 0 item(s) to the Trash. 2 could not be moved: /x/1 (busy); /x/2 (busy)"},
        {outcome({"/a", "/b", "/c"}, {f(1), f(2)}),
         "Moved 3 item(s) to the Trash. 2 could not be moved: /x/1 (busy); /x/2 (busy)"},
        {outcome({"/a"}, {f(1), f(2), f(3), f(4)}),
         "Moved 1 item(s) to the Trash. 4 could not be moved: /x/1 (busy); /x/2 (busy); /x/3 (busy)"},
    };
    for (const auto& [o, want] : cases) EXPECT_EQ(trash_notice(o), want);
}

TEST(PurgeView, TheMovePrunesTheTabItStartedOn) {
    PurgeView v;
    v.take_report(artifacts({{"/p/a/node_modules", 10}, {"/p/b/target", 20}}));
    v.take_installers({installer("/d/a.dmg", 1, 2'000'000), installer("/d/b.dmg", 1, 2'000'000)});
    // Started on Installers; the projects tab is shown when the result comes.
    v.take_trash(outcome({"/d/a.dmg"}, {{"/d/b.dmg", "busy"}}), true);
    EXPECT_EQ(v.report()->items.size(), 2u);
    ASSERT_EQ(v.installers()->size(), 1u);
    EXPECT_EQ((*v.installers())[0].path, "/d/b.dmg");
    EXPECT_FALSE(v.ticked("/d/a.dmg"));
    EXPECT_TRUE(v.ticked("/d/b.dmg"));
    EXPECT_EQ(v.notice_text(), "Moved 1 item(s) to the Trash. 1 could not be moved: /d/b.dmg (busy)");
    // A tab switch clears the notice.
    v.setTab(true);
    EXPECT_TRUE(v.notice_text().isEmpty());
}

// The stand-in tool over a small home with two projects.
class PurgeScans : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_file(home / "Projects/web/package.json", "{}");
        test::write_file(home / "Projects/web/node_modules/lodash/index.js", std::string(5000, 'x'));
        test::write_file(home / "Projects/rs/Cargo.toml", "");
        test::write_file(home / "Projects/rs/target/debug/app", std::string(3000, 'y'));
        use_tool("");
    }
    void use_tool(const std::string& before) {
        test::write_script(tmp / "tool/tov", before + "exec '" + std::string(TOVEL_VENDOR_DIR) + "/tov' \"$@\"\n");
    }

    test::TempDir tmp;
    fs::path home = tmp / "home";
    test::ScopedEnv home_env{"HOME", home.string()};
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", (tmp / "tool").string()};
};

TEST_F(PurgeScans, ScansTickEverythingAndAFailedRescanKeepsTheList) {
    PurgeView v;
    v.scan();
    EXPECT_EQ(v.job_name(), "projects");
    v.scan();  // one job at a time
    ASSERT_TRUE(wait_until([&] { return !v.running(); }, 20000));
    ASSERT_TRUE(v.report()) << v.error_text().toStdString();
    ASSERT_EQ(v.report()->items.size(), 2u);
    for (const auto& item : v.report()->items) EXPECT_TRUE(v.ticked(item.path)) << item.path;
    EXPECT_EQ(v.rows()->rowCount(), 2);

    // An unticked artifact comes back ticked after a rescan.
    v.toggle(0);
    EXPECT_FALSE(v.ticked(v.report()->items[0].path));
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.running(); }, 20000));
    EXPECT_TRUE(v.ticked(v.report()->items[0].path));

    // A tool that cannot start.
    test::write_file(tmp / "tool/tov", "#!/nonexistent/interpreter\n");
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.running(); }, 20000));
    EXPECT_FALSE(v.error_text().isEmpty());
    EXPECT_EQ(v.report()->items.size(), 2u);
    EXPECT_EQ(v.rows()->rowCount(), 2);
    // Opening Installers scans it and clears the error.
    v.setTab(true);
    EXPECT_TRUE(v.error_text().isEmpty());
    EXPECT_EQ(v.job_name(), "installers");
    ASSERT_TRUE(wait_until([&] { return !v.running(); }, 20000));
    ASSERT_TRUE(v.installers());
    EXPECT_TRUE(v.installers()->empty());
}
