/*
 * Turns a TovelError into text in two ways. display() gives a short technical line naming the
 * variant and its detail. user_message() gives plain advice for the app's user. Both use
 * std::visit over value_ through Overloaded, with one lambda per alternative. user_message sorts
 * first by structured data (exit status, errc kind, an oversized-output check), then falls back to
 * from_text's phrase matching, and anything unrecognized ends at generic().
 */
#include "tovel/error.hpp"

#include "tovel/process.hpp"
#include "tovel/unicode_case.hpp"

#include <array>
#include <string_view>

namespace tovel::error {
namespace {

std::string missing_engine() {
    return std::string("Tidyvane's cleaning engine is missing or damaged. Download Tidyvane again from ") +
           SUPPORT_ADDRESS + " and replace the app to fix it.";
}
constexpr const char* STOPPED = "It was stopped before it finished. Try again.";
constexpr const char* UNREADABLE =
    "Tidyvane didn't understand its cleaning engine's reply. Check for updates in the logo menu, then try again.";
constexpr const char* NO_ACCESS =
    "macOS stopped Tidyvane from reaching some files. Turn on Full Disk Access for Tidyvane in System Settings "
    "\u203A Privacy & Security, then try again.";
constexpr const char* DISK_FULL =
    "Your disk is completely full, so this couldn't run. Empty the Trash or delete a large file, then try again.";
std::string too_long() {
    return std::string("Tidyvane's cleaning engine wrote far more than it should, so it was stopped. Try again. If it "
                       "keeps happening, get help at ") +
           SUPPORT_ADDRESS + ".";
}
std::string generic() {
    return std::string("Something went wrong, so this didn't finish. Try again. If it keeps happening, get help at ") +
           SUPPORT_ADDRESS + ".";
}

std::string from_text(std::string_view message) {
    // Lowercasing first makes every match case-insensitive, so "Permission Denied" still hits the
    // permission check.
    const std::string t = unicode::lower(message);
    const auto has = [&](std::string_view piece) { return t.find(piece) != std::string::npos; };
    // Order decides ties: a message containing both "not found at" and "permission denied" yields
    // missing_engine, since that check runs first.
    if (has("no such file or directory") || has("command not found") || has("not found at")) return missing_engine();
    if (has("operation not permitted") || has("permission denied")) return NO_ACCESS;
    if (has("no space left")) return DISK_FULL;
    return generic();
}

// Inherits each lambda's call operator, so one object answers every alternative std::visit can
// hand it.
template <class... F> struct Overloaded : F... { using F::operator()...; };

}  // namespace

std::string TovelError::display() const {
    return std::visit(
        Overloaded{
            [](const NotFound& e) { return "tovel CLI not found at " + e.what; },
            [](const Spawn& e) { return "failed to run tovel: " + e.reason; },
            [](const Failed& e) { return "tovel exited with status " + std::to_string(e.code) + ": " + e.message; },
            [](const Parse& e) { return "could not parse tovel output: " + e.text; },
            [](const Io& e) { return "io error: " + e.text; },
        },
        value_);
}

std::string TovelError::user_message() const {
    return std::visit(
        Overloaded{
            [](const NotFound&) { return missing_engine(); },
            [](const Failed& e) -> std::string {
                // Shell conventions: 126 means the command could not be executed, and 127 means it
                // was not found.
                if (e.code == 126 || e.code == 127) return missing_engine();
                // These are 128 plus a signal number (SIGINT 2, SIGKILL 9, SIGTERM 15), so the
                // process was ended from outside rather than failing by itself.
                if (e.code == 130 || e.code == 137 || e.code == 143) return STOPPED;
                return from_text(e.message);
            },
            [](const Parse&) -> std::string { return UNREADABLE; },
            [](const Io& e) -> std::string {
                if (e.kind == std::errc::no_such_file_or_directory) return missing_engine();
                if (e.kind == std::errc::permission_denied || e.kind == std::errc::operation_not_permitted)
                    return NO_ACCESS;
                return generic();
            },
            [](const Spawn& e) {
                // Checked before the text scan, so an oversized-output reason gets too_long even
                // if it also contains a matched phrase.
                if (proc::is_too_much(e.reason)) return too_long();
                return from_text(e.reason);
            },
        },
        value_);
}

}  // namespace tovel::error
