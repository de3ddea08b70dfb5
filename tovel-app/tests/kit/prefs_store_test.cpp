/*
 * Tests PrefsStore, which holds a Prefs value (menu_bar, low_space_alert, alert_gb) loaded from a
 * JSON file. The file is read once, on construction. Unknown keys are ignored and missing keys
 * keep their defaults. A missing file gives Prefs{} without creating the file. update always
 * rewrites the whole file but emits changed only when the value really changed, and the new value
 * stays in memory even when saving fails. user_file places the file under HOME, or under the root
 * when HOME is unset or empty.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>
#include <optional>
#include <string>

#include "kit/prefs_store.hpp"
#include "test_support.hpp"

using tovel::prefs::Prefs;
using tovel::test::ScopedEnv;
using tovel::test::TempDir;
using tovel::views::kit::PrefsStore;
namespace fs = std::filesystem;

TEST(PrefsStore, ReadsTheFileOnceAndNeverWritesOnItsOwn) {
    TempDir home;
    const fs::path file = tovel::prefs::file(home.path());
    tovel::test::write_file(file, R"({"extra":1,"alert_gb":50,"menu_bar":false})");
    PrefsStore store(file);
    // "extra" is ignored, and the absent low_space_alert takes its default of true.
    EXPECT_EQ(store.value(), (Prefs{false, true, 50}));
    tovel::test::write_file(file, "{}");
    EXPECT_EQ(store.value(), (Prefs{false, true, 50})) << "read once";
    EXPECT_EQ(tovel::test::read_file(file), "{}");

    // A missing file gives the defaults, and reading it must not create the file.
    EXPECT_EQ(PrefsStore(home / "none.json").value(), Prefs{});
    EXPECT_FALSE(fs::exists(home / "none.json"));
}

// Each change writes all three members in order and is announced once, only when it changes
// something; consumers follow the signal.
TEST(PrefsStore, AChangeIsSavedWholeAndAnnouncedOnce) {
    TempDir home;
    const fs::path file = tovel::prefs::file(home.path());
    tovel::test::write_file(file, R"({"extra":1,"alert_gb":50,"menu_bar":false})");
    PrefsStore store(file);
    QSignalSpy changed(&store, &PrefsStore::changed);

    // The saved JSON drops "extra" and writes the three fields in the order menu_bar,
    // low_space_alert, alert_gb.
    store.update([](Prefs& p) { p.menu_bar = true; });
    EXPECT_EQ(tovel::test::read_file(file), R"({"menu_bar":true,"low_space_alert":true,"alert_gb":50})");
    EXPECT_EQ(changed.count(), 1);

    fs::remove(file);
    // The file was removed and the update changes nothing. The file is still written again, but no
    // second changed signal follows.
    store.update([](Prefs&) {});
    EXPECT_EQ(tovel::test::read_file(file), R"({"menu_bar":true,"low_space_alert":true,"alert_gb":50})")
        << "saved even when nothing changed";
    EXPECT_EQ(changed.count(), 1);
    // Only the prefs file remains in its folder after the save.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1) << "no temporary file stays";
}

TEST(PrefsStore, TheUserFileLivesUnderHomeOrTheRoot) {
    // An unset HOME and an empty HOME both fall back to the root Library path.
    for (const std::optional<std::string>& home : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        ScopedEnv env("HOME", home);
        EXPECT_EQ(PrefsStore::user_file(), "/Library/Application Support/Tidyvane/prefs.json");
    }
    ScopedEnv env("HOME", "/Users/ann");
    EXPECT_EQ(PrefsStore::user_file(), "/Users/ann/Library/Application Support/Tidyvane/prefs.json");
}

TEST(PrefsStore, AChangeThatCannotBeSavedStillTakesEffect) {
    TempDir dir;
    tovel::test::write_file(dir / "plain", "a file, not a folder");
    // The parent path is a regular file, so the folder needed for saving can't be made and the
    // save fails.
    const fs::path file = tovel::prefs::file(dir / "plain");  // no folder can be made below a file, even as root
    PrefsStore store(file);
    QSignalSpy changed(&store, &PrefsStore::changed);
    store.update([](Prefs& p) {
        p.low_space_alert = false;
        p.alert_gb = 30;
    });
    // The in-memory value holds the update despite the failed save, and changed still fires once.
    EXPECT_EQ(store.value(), (Prefs{true, false, 30}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(PrefsStore(file).value(), Prefs{}) << "after a restart the defaults return";
}
