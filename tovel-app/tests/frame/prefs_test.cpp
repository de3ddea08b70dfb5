/*
 * Tests that preferences load member by member, save all three members in a fixed order, follow
 * HOME for their file, and still apply when saving fails. Every case points HOME at a throwaway
 * folder through ScopedEnv before any call, because Prefs::file follows HOME as it is when called.
 * Prefs::load publishes what it reads so tovel::current_prefs returns it, and tovel::update_prefs
 * changes those published values and writes the file.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/prefs.hpp"
#include "test_support.hpp"

using tovel::Prefs;
using tovel::test::ScopedEnv;
using tovel::test::TempDir;

namespace {

// Builds the path where the file is expected under the given home, the same place Prefs::file
// reports in TheFileLivesUnderHomeOrTheRoot.
std::filesystem::path prefs_file(const TempDir& home) {
    return home / "Library/Application Support/Tidyvane/prefs.json";
}

}  // namespace

// Bad JSON, a non-object or invalid UTF-8 gives all defaults. A bad member falls back alone:
// menu_bar as the string "false" stays true, while low_space_alert false still loads, giving
// {true, false, 20}. The value 20.0 is accepted and 12.5 is not.
TEST(Prefs, LoadsEachMemberByItself) {
    struct Case {
        // When empty, the file is removed just before loading, so load finds no file at all.
        std::optional<std::string> file;  // none: no file
        // Expected values in member order: menu_bar, low_space_alert, alert_gb.
        Prefs want;
    };
    // Default-constructed; the one-member cases show these defaults as {true, true, 20}.
    const Prefs defaults;
    const Case cases[] = {
        {std::nullopt, defaults},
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
    };
    // A fresh home for each case, so nothing written by an earlier case is seen.
    for (const Case& c : cases) {
        TempDir home;
        ScopedEnv env("HOME", home.path().string());
        if (c.file) tovel::test::write_file(prefs_file(home), *c.file);
        // Something else first, so a load that publishes nothing would show.
        tovel::update_prefs([](Prefs& p) { p.alert_gb = 7; });
        // update_prefs just saved over the file, so the case's text is written again, or the file
        // is removed, before loading.
        if (c.file) tovel::test::write_file(prefs_file(home), *c.file);
        else std::filesystem::remove(prefs_file(home));
        Prefs::load();
        // No expected row has alert_gb 7, so this only passes if load replaced what update_prefs
        // published.
        EXPECT_EQ(tovel::current_prefs(), c.want) << c.file.value_or("<no file>");
        EXPECT_EQ(std::filesystem::exists(prefs_file(home)), c.file.has_value()) << "loading never writes";
    }
}

// The saved file holds exactly the three known members as menu_bar, low_space_alert, alert_gb. The
// unknown key extra is dropped and its order in the input does not matter.
TEST(Prefs, TheFirstChangeWritesAllThreeMembersInOrder) {
    TempDir home;
    ScopedEnv env("HOME", home.path().string());
    tovel::test::write_file(prefs_file(home), R"({"extra":1,"alert_gb":50,"menu_bar":false})");
    Prefs::load();
    tovel::update_prefs([](Prefs& p) { p.menu_bar = true; });
    EXPECT_EQ(tovel::test::read_file(prefs_file(home)), R"({"menu_bar":true,"low_space_alert":true,"alert_gb":50})");

    // With the file gone, load falls back to defaults, and an update that changes nothing still
    // writes them all.
    std::filesystem::remove(prefs_file(home));
    Prefs::load();
    tovel::update_prefs([](Prefs&) {});
    EXPECT_EQ(tovel::test::read_file(prefs_file(home)), R"({"menu_bar":true,"low_space_alert":true,"alert_gb":20})");
    // Counts the entries in the prefs folder; one means prefs.json alone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prefs_file(home).parent_path()), {}), 1)
        << "no temporary file stays";
}

TEST(Prefs, TheFileLivesUnderHomeOrTheRoot) {
    // An unset HOME and an empty HOME both put the file under the root.
    for (const std::optional<std::string>& home : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        ScopedEnv env("HOME", home);
        EXPECT_EQ(Prefs::file(), "/Library/Application Support/Tidyvane/prefs.json");
    }
    ScopedEnv env("HOME", "/Users/ann");
    EXPECT_EQ(Prefs::file(), "/Users/ann/Library/Application Support/Tidyvane/prefs.json");
}

// HOME is a plain file, so the prefs folder cannot be created and saving fails. The change still
// shows in current_prefs, but nothing is kept for the next load.
TEST(Prefs, AChangeThatCannotBeSavedStillTakesEffect) {
    TempDir dir;
    tovel::test::write_file(dir / "plain", "a file, not a folder");
    ScopedEnv env("HOME", (dir / "plain").string());  // no folder can be made below a file, even as root
    Prefs::load();
    tovel::update_prefs([](Prefs& p) {
        p.low_space_alert = false;
        p.alert_gb = 30;
    });
    EXPECT_EQ(tovel::current_prefs(), (Prefs{true, false, 30}));
    Prefs::load();
    EXPECT_EQ(tovel::current_prefs(), Prefs{}) << "after a restart the defaults return";
}
