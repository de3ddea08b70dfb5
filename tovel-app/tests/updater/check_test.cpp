/*
 * Tests the update check: comparing versions, strictly reading the JSON release manifest,
 * rewording curl failures, and the full fetch through curl. The outcome helper reduces each
 * manifest result to one string, "up", "new <version>" or the error, so every table row states
 * what it expects as text. The manifest results treat 1.0.2 as the version installed: 1.0.2 and
 * 1.0.1 read "up" and 1.0.3 reads as new.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "test_support.hpp"
#include "tovel/tools.hpp"
#include "updater/check.hpp"

using namespace tovel;
using test::ScopedEnv;
using test::TempDir;

namespace {

// A well-formed checksum of exactly 64 lowercase hex digits; the failing checksum cases are cut
// from it or added to it.
constexpr const char* SHA = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// "up" for up to date, "new <version>" for available, else the error message.
std::string outcome(const std::expected<updater::Check, std::string>& r) {
    if (!r) return r.error();
    if (auto* a = std::get_if<updater::Check::Available>(&r->outcome)) return "new " + a->release.version;
    return "up";
}

// A manifest with a download size, unless `extra` gives its own.
std::string manifest(const std::string& version, const std::string& url = "https://x.test/T.dmg",
                     const std::string& sha = SHA, const std::string& extra = "") {
    // The default size is dropped when `extra` names its own, so the JSON never holds the key
    // twice; manifest("1.0.2") ends with "sha256":"<SHA>","size":5000000}.
    const std::string size = extra.find("\"size\"") == std::string::npos ? R"(,"size":5000000)" : "";
    return R"({"version":")" + version + R"(","url":")" + url + R"(","sha256":")" + sha + "\"" + size + extra + "}";
}

}  // namespace

TEST(UpdateVersions, ComparePartByPart) {
    const struct {
        const char* published;
        bool newer;
    } cases[] = {
        {"1.0.2", false},   {"1.0.2.0", false}, {"1.0.2-rc1", false}, {"v1.0.3", true}, {"1.0.10", true},
        {"1.0.1", false},   {"2", true},        {"beta", false},      {" 1.1 ", true},  {"1..9", false},
        {"1.0.2+7", true}, {"1.0.3-beta.3", true},
    };
    // Against 1.0.2: a trailing .0 or a -rc1 suffix is not newer, a leading v and outer spaces are
    // read past, 1.0.10 wins by number rather than by text, 1.0.2+7 counts as newer, and
    // unreadable text such as beta or 1..9 never does.
    for (const auto& c : cases) EXPECT_EQ(updater::is_newer(c.published, "1.0.2"), c.newer) << c.published;
    // Reading stops at the first piece that is not a number: -beta.3 drops off and leaves {1, 0,
    // 2}, an empty piece leaves 1..2 as {1}, and a piece past 64 bits empties the whole result.
    EXPECT_EQ(updater::version_parts("1.0.2-beta.3"), (std::vector<std::uint64_t>{1, 0, 2}));
    EXPECT_EQ(updater::version_parts("v2.1"), (std::vector<std::uint64_t>{2, 1}));
    EXPECT_EQ(updater::version_parts("1..2"), (std::vector<std::uint64_t>{1}));
    EXPECT_TRUE(updater::version_parts("99999999999999999999.1").empty());
}

TEST(UpdateManifest, IsValidatedStrictly) {
    const std::string missing = "update information is missing its version or download link";
    const std::string bad_sha = "update information is missing a valid SHA-256";
    const std::pair<std::string, std::string> cases[] = {
        {manifest("1.0.2"), "up"},
        {manifest("v1.0.3"), "new v1.0.3"},
        {manifest("2.0.0", "file:///tmp/T.dmg"), "new 2.0.0"},
        {manifest("2.0.0", "http://x.test/T.dmg"), missing},
        {manifest(""), missing},
        {"[1,2]", missing},
        {manifest("2.0.0-/../../x"), missing},  // names a folder beside the app
        {manifest("2.0.0 beta"), missing},
        {manifest("2.0.0", "https://x.test/T.dmg", std::string(SHA).substr(1)), bad_sha},
        {manifest("2.0.0", "https://x.test/T.dmg", std::string(SHA) + "0"), bad_sha},
        {manifest("2.0.0", "https://x.test/T.dmg", std::string(SHA, 63) + "g"), bad_sha},
        {manifest("", "http://no", "x", R"(,"bundle_id":"com.other.App")"), "update information is for com.other.App, not Tidyvane"},
        {manifest("2.0.0", "https://x.test/T.dmg", SHA, R"(,"bundle_id":42)"), "new 2.0.0"},
        {manifest("2.0.0", "https://x.test/T.dmg", SHA, R"(,"bundle_id":"app.tidyvane.Tidyvane")"), "new 2.0.0"},
        {"", "update information is unreadable: "},
        {"<html>", "update information is unreadable: "},
    };
    for (const auto& [text, want] : cases) {
        const std::string got = outcome(updater::read_manifest(text));
        // Expectations ending in ": " are prefixes, because the parser's own explanation follows
        // them.
        if (want.ends_with(": ")) EXPECT_TRUE(got.starts_with(want)) << text << " -> " << got;
        else EXPECT_EQ(got, want) << text;
    }

    // Fields are trimmed and the checksum lowercased: 64 uppercase A's come back as 64 lowercase
    // a's.
    auto read = updater::read_manifest(
        R"({"version":" 2.0.0 ","url":" https://x.test/T.dmg ","sha256":" )" + std::string(64, 'A') +
        R"( ","notes":"  Faster. ","minimum_macos":" 13.0 ","size":12})");
    ASSERT_TRUE(read);
    const auto& release = std::get<updater::Check::Available>(read->outcome).release;
    EXPECT_EQ(release.version, "2.0.0");
    EXPECT_EQ(release.url, "https://x.test/T.dmg");
    EXPECT_EQ(release.sha256, std::string(64, 'a'));
    EXPECT_EQ(release.size, 12u);
    EXPECT_EQ(release.notes, "Faster.");
    EXPECT_EQ(release.minimum_macos, "13.0");
    auto sized = updater::read_manifest(manifest("2.0.0", "https://x.test/T.dmg", SHA, R"(,"size":5000000)"));
    EXPECT_EQ(std::get<updater::Check::Available>(sized->outcome).release.size, 5000000u);
}

// A version that cannot be read one way fails the check: it never passes for "up to date". For a
// newer version, a size that is missing or cannot be read fails it too: never a download of 0 B.
// For the version installed or an older one no download is offered: up to date, whatever the size.
TEST(UpdateManifest, WhatCannotBeReadIsAFailure) {
    const std::string bad_version = "update information has a version that cannot be read";
    const std::string bad_size = "update information has a download size that cannot be read";
    const std::string no_size = "update information is missing its download size";
    // A 2.0.0 manifest whose size is the raw JSON text given, so strings, null and floats can be
    // tried.
    const auto sized = [](const std::string& size) {
        return manifest("2.0.0", "https://x.test/T.dmg", SHA, ",\"size\":" + size);
    };
    // Sizes must be whole, positive JSON numbers: 0 and 18446744073709551615, the largest unsigned
    // 64-bit value, are refused, while 1 passes. The last rows show that, for a version no newer
    // than 1.0.2, a missing, zero or unreadable size, or an unreadable minimum_macos, still reads
    // "up".
    const std::pair<std::string, std::string> cases[] = {
        {manifest("9999999999999999999999"), bad_version},
        {manifest("1.0.99999999999999999999"), bad_version},
        {manifest("beta"), bad_version},
        {manifest("1.0.3-rc1"), "new 1.0.3-rc1"},
        // An empty piece reads one way to one reader and another way to the next.
        {manifest("1.0..9"), bad_version},
        {manifest("1.0.-9"), bad_version},
        {manifest("v1..0.3"), bad_version},
        {manifest("1.0.2-"), bad_version},
        {manifest(".1.0.3"), bad_version},
        {manifest("1.0.3+"), bad_version},
        {manifest("v"), bad_version},
        {manifest("1.0.3-beta.2"), "new 1.0.3-beta.2"},
        {sized("-5"), bad_size},
        {sized("12.5"), bad_size},
        {sized("1e3"), bad_size},
        {sized("\"123\""), bad_size},
        {sized("null"), bad_size},
        {sized("99999999999999999999"), bad_size},
        {sized("18446744073709551615"), bad_size},  // more than any disk holds
        {sized("0"), bad_size},
        {sized("1"), "new 2.0.0"},
        {R"({"version":"2.0.0","url":"https://x.test/T.dmg","sha256":")" + std::string(SHA) + "\"}", no_size},
        {R"({"version":"1.0.2","url":"https://x.test/T.dmg","sha256":")" + std::string(SHA) + "\"}", "up"},
        {R"({"version":"1.0.1","url":"https://x.test/T.dmg","sha256":")" + std::string(SHA) + "\"}", "up"},
        {manifest("1.0.2", "https://x.test/T.dmg", SHA, R"(,"size":0)"), "up"},
        {manifest("1.0.2", "https://x.test/T.dmg", SHA, R"(,"size":"lots","minimum_macos":"soon")"), "up"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(outcome(updater::read_manifest(text)), want) << text;
}

// Code 22 with HTTP 403 or 404 gets its own sentence, and codes 6 and 7 get the connection one.
// Anything else follows a fixed lead-in, trimmed of outer spaces and newlines. The code 28 row
// expects the 403 sentence because its text ends in 403.
TEST(UpdateCheck, CurlFailuresBecomeSentences) {
    const std::string reach = "Couldn't reach the update server. Check your internet connection.";
    const std::pair<const char*, std::string> cases[] = {
        {"curl: (22) The requested URL returned error: 403\n",
         "The update server refused the request (HTTP 403). A company network filter may be blocking "
         "downloads.tidyvane.app."},
        {"curl: (22) The requested URL returned error: 404", "No update information has been published yet."},
        {"curl: (6) Could not resolve host: downloads.tidyvane.app", reach},
        {"curl: (28) Operation timed out after 20001 milliseconds; 403", std::string("The update server refused the request (HTTP 403). A company network filter may be blocking downloads.tidyvane.app.")},
        {"curl: (7) Failed to connect to localhost", reach},
        {"  curl: (60) SSL certificate problem \n", "Couldn't check for updates: curl: (60) SSL certificate problem"},
    };
    for (const auto& [err, want] : cases) EXPECT_EQ(updater::friendly_curl_error(err), want) << err;
}

// Steers check through the update URL variable, then replaces curl with scripts to see its
// arguments and a failed start.
TEST(UpdateCheck, FetchesTheManifestWithCurl) {
    TempDir dir;
    test::ToolsReset reset;
    test::write_file(dir / "latest.json", manifest("1.0.10"));
    {
        ScopedEnv url("TIDYVANE_UPDATE_URL", "file://" + (dir / "latest.json").string());
        EXPECT_EQ(outcome(updater::check()), "new 1.0.10");
    }
    {
        // Nothing listens on port 1.
        ScopedEnv url("TIDYVANE_UPDATE_URL", "http://127.0.0.1:1/latest.json");
        EXPECT_EQ(outcome(updater::check()), "Couldn't reach the update server. Check your internet connection.");
    }
    {
        // An empty URL makes curl fail with text that no known case matches, so the error comes
        // back behind the generic lead-in.
        ScopedEnv url("TIDYVANE_UPDATE_URL", "");
        EXPECT_TRUE(outcome(updater::check()).starts_with("Couldn't check for updates: curl: ")) << outcome(updater::check());
    }
    ScopedEnv url("TIDYVANE_UPDATE_URL", std::nullopt);
    EXPECT_EQ(updater::manifest_url(), "https://downloads.tidyvane.app/tidyvane/latest.json");
    const auto log = dir / "args";
    // The fake logs its arguments, then fails the way curl does on a 404: exit code 22 and the
    // same stderr line.
    tools::set_override(tools::curl, test::write_script(dir / "curl", test::log_args(log) +
        "echo 'curl: (22) The requested URL returned error: 404' >&2; exit 22\n").string());
    EXPECT_EQ(outcome(updater::check()), "No update information has been published yet.");
    // Pins the request: fail on HTTP errors, stay quiet but show errors, follow redirects, allow
    // 20 seconds, send a no-cache header, and put the URL last.
    EXPECT_EQ(test::read_file(log),
              "[-fsSL][--max-time][20][-H][Cache-Control: no-cache][https://downloads.tidyvane.app/tidyvane/latest.json]\n");
    // A tool that cannot be started gives the lowercase couldn't run curl error rather than any
    // curl sentence.
    tools::set_override(tools::curl, (dir / "missing-curl").string());
    EXPECT_TRUE(outcome(updater::check()).starts_with("couldn't run curl: "));
}
