/*
 * Tests how Prefs are read from JSON text and written back, and how they are saved and loaded at a
 * file under the home folder. parse takes each member by itself, and a member that is missing,
 * mistyped or given twice keeps its default. save must write through a symlink.
 */
#include "tovel/prefs.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support.hpp"

using tovel::prefs::Prefs;
namespace fs = std::filesystem;
namespace prefs = tovel::prefs;

TEST(Prefs, ParsesEachMemberByItself) {
    // The cases show the defaults are menu_bar true, low_space_alert true and alert_gb 20.
    const Prefs defaults;
    // alert_gb must be a positive whole number: 0, −5, 12.5, 2e1 and "20" keep 20, while 20.0 and
    // the 64-bit maximum are taken. Text that is not an object, or not UTF-8, leaves every member
    // at its default.
    const std::pair<std::string, Prefs> cases[] = {
        {"", defaults},
        {"{}", defaults},
        {"[true,false,5]", defaults},
        {"not json", defaults},
        {"{\"menu_bar\":false,\"note\":\"\xff\"}", defaults},  // not UTF-8
        {R"({"alert_gb":0})", defaults},
        {R"({"alert_gb":-5})", defaults},
        {R"({"alert_gb":12.5})", defaults},
        {R"({"alert_gb":20.0,"menu_bar":false})", {false, true, 20}},
        {R"({"alert_gb":2e1})", defaults},
        {R"({"alert_gb":"20"})", defaults},
        {R"({"alert_gb":50,"extra":1})", {true, true, 50}},
        {R"({"menu_bar":"false","low_space_alert":false})", {true, false, 20}},
        {R"({"low_space_alert":null,"menu_bar":false,"alert_gb":true})", {false, true, 20}},
        {R"({"alert_gb":18446744073709551615})", {true, true, 18446744073709551615u}},
        // A setting given more than once, with one value or two, is none: it keeps its default.
        {R"({"alert_gb":5,"alert_gb":5})", defaults},
        {R"({"alert_gb":30,"alert_gb":5,"menu_bar":false})", {false, true, 20}},
        {R"({"menu_bar":false,"low_space_alert":false,"menu_bar":true})", {true, false, 20}},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(prefs::parse(text), want) << text;
}

TEST(Prefs, TextRoundTripsEveryValue) {
    const Prefs values[] = {{}, {false, false, 1}, {true, false, 30}, {false, true, 18446744073709551615u}};
    for (const Prefs& p : values) EXPECT_EQ(prefs::parse(prefs::to_text(p)), p) << prefs::to_text(p);
    // Keys come in a fixed order with no spaces.
    EXPECT_EQ(prefs::to_text({false, true, 50}), R"({"menu_bar":false,"low_space_alert":true,"alert_gb":50})");
}

TEST(Prefs, TheFileLivesUnderHome) {
    EXPECT_EQ(prefs::file("/Users/ann"), "/Users/ann/Library/Application Support/Tidyvane/prefs.json");
    EXPECT_EQ(prefs::file("/"), "/Library/Application Support/Tidyvane/prefs.json");
}

TEST(Prefs, SaveMakesTheFoldersAndLoadReadsItBack) {
    tovel::test::TempDir home;
    const fs::path file = prefs::file(home.path());
    EXPECT_EQ(prefs::load(file), Prefs{}) << "no file";

    ASSERT_TRUE(prefs::save(file, {true, false, 30}));
    EXPECT_EQ(tovel::test::read_file(file), R"({"menu_bar":true,"low_space_alert":false,"alert_gb":30})");
    EXPECT_EQ(prefs::load(file), (Prefs{true, false, 30}));
    // After save, only prefs.json may remain in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1) << "no temporary file stays";

    // A folder or a FIFO at the name reads as no file, without waiting.
    fs::remove(file);
    // Opening a FIFO for reading can block until a writer appears; load must return the defaults
    // instead.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(prefs::load(file), Prefs{});
    fs::remove(file);
    fs::create_directories(file);
    EXPECT_EQ(prefs::load(file), Prefs{});
    EXPECT_FALSE(prefs::save(file, {}));
}

TEST(Prefs, SaveFailsWithTheReasonWhenNoFolderCanBeMade) {
    tovel::test::TempDir dir;
    tovel::test::write_file(dir / "plain", "a file, not a folder");
    const auto saved = prefs::save(prefs::file(dir / "plain"), {});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), std::make_error_code(std::errc::not_a_directory));
}

// Saved through a link to where it points, as it is read, so a dotfiles folder keeps the file.
TEST(Prefs, SaveWritesThroughALink) {
    tovel::test::TempDir home;
    const fs::path file = prefs::file(home.path());
    fs::create_directories(file.parent_path());
    // The relative target climbs from Library/Application Support/Tidyvane back to home, so it
    // names home/dotfiles/tidyvane.json.
    fs::create_symlink("../../../dotfiles/tidyvane.json", file);  // its folder is not there yet

    ASSERT_TRUE(prefs::save(file, {true, true, 7}));

    // The link itself stays a link, and the text lands in the file it names.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(tovel::test::read_file(home / "dotfiles/tidyvane.json"),
              R"({"menu_bar":true,"low_space_alert":true,"alert_gb":7})");
    EXPECT_EQ(prefs::load(file), (Prefs{true, true, 7}));
}
