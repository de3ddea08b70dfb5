/*
 * Checks that each kind of TovelError turns into the single sentence shown to the user, and that
 * display() gives a fixed prefix for each kind. The expected sentences are shared constants, so
 * every row of the table names its outcome, and a mismatch reports that row's display() text to
 * identify it.
 */
#include <gtest/gtest.h>

#include "tovel/error.hpp"

using tovel::error::TovelError;

namespace {

const std::string MISSING =
    "Tidyvane's cleaning engine is missing or damaged. Download Tidyvane again from tidyvane.app/support and "
    "replace the app to fix it.";
const std::string STOPPED = "It was stopped before it finished. Try again.";
const std::string UNREADABLE =
    "Tidyvane didn't understand its cleaning engine's reply. Check for updates in the logo menu, then try again.";
const std::string NO_ACCESS =
    "macOS stopped Tidyvane from reaching some files. Turn on Full Disk Access for Tidyvane in System Settings "
    "\u203A Privacy & Security, then try again.";
const std::string DISK_FULL =
    "Your disk is completely full, so this couldn't run. Empty the Trash or delete a large file, then try again.";
const std::string TOO_LONG =
    "Tidyvane's cleaning engine wrote far more than it should, so it was stopped. Try again. If it keeps happening, "
    "get help at tidyvane.app/support.";
const std::string GENERIC =
    "Something went wrong, so this didn't finish. Try again. If it keeps happening, get help at "
    "tidyvane.app/support.";

}  // namespace

TEST(TovelError, UserMessageRules) {
    struct Case {
        TovelError error;
        std::string sentence;
    };
    // Exit statuses 126 and 127 give MISSING whatever the message, and 130, 137 and 143 give
    // STOPPED, so a status is judged before any text. With status 1, "Operation NOT Permitted"
    // gives NO_ACCESS, which shows that text matches regardless of case. For an io error the error
    // code decides: file_exists with "no space left" still gives GENERIC.
    const Case cases[] = {
        {TovelError::NotFound{"/x"}, MISSING},
        {TovelError::Failed{"anything", 126}, MISSING},
        {TovelError::Failed{"no space left", 127}, MISSING},
        {TovelError::Failed{"no such file or directory", 137}, STOPPED},
        {TovelError::Failed{"", 130}, STOPPED},
        {TovelError::Failed{"x", 143}, STOPPED},
        {TovelError::Failed{"Operation NOT Permitted", 1}, NO_ACCESS},
        {TovelError::Failed{"Operation NOT Permitted", 130}, STOPPED},
        {TovelError::Failed{"NO SPACE LEFT on device", 1}, DISK_FULL},
        {TovelError::Failed{"permission denied", -1}, NO_ACCESS},
        {TovelError::Failed{"zsh: command not found: tov", 2}, MISSING},
        {TovelError::Failed{"boom", 1}, GENERIC},
        {TovelError::Spawn{"/a/tov: No such file or directory (os error 2)"}, MISSING},
        {TovelError::Spawn{"Permission denied"}, NO_ACCESS},
        {TovelError::Spawn{"/a/tov: tov wrote more than 64 MB and was stopped"}, TOO_LONG},
        {TovelError::Parse{"no JSON array"}, UNREADABLE},
        {TovelError::io(std::make_error_code(std::errc::no_such_file_or_directory)), MISSING},
        {TovelError::io(std::make_error_code(std::errc::permission_denied)), NO_ACCESS},
        {TovelError::io(std::make_error_code(std::errc::file_exists), "no space left"), GENERIC},
    };
    // Streaming display() after a failed comparison shows which row broke.
    for (const auto& c : cases) EXPECT_EQ(c.error.user_message(), c.sentence) << c.error.display();
}

TEST(TovelError, DisplayTexts) {
    // The path "a, b" comes out exactly as given, with no quoting or splitting.
    EXPECT_EQ(TovelError(TovelError::NotFound{"a, b"}).display(), "tovel CLI not found at a, b");
    EXPECT_EQ(TovelError(TovelError::Spawn{"why"}).display(), "failed to run tovel: why");
    // The status comes before the message in the text, as "status 3: msg".
    EXPECT_EQ(TovelError(TovelError::Failed{"msg", 3}).display(), "tovel exited with status 3: msg");
    EXPECT_EQ(TovelError(TovelError::Parse{"bad"}).display(), "could not parse tovel output: bad");
    EXPECT_EQ(TovelError::io(std::make_error_code(std::errc::io_error), "disk").display(), "io error: disk");
}
