#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Whether a newer Tidyvane is published: the update manifest fetched with curl and validated.
namespace tovel::updater {

struct Release {
    std::string version;
    std::string url;     // https:// or file://
    std::string sha256;  // 64 lower-case hex digits
    std::uint64_t size = 0;  // never 0 in a release a check gave: a manifest without a size fails
    std::string notes;
    std::string minimum_macos;
};

struct Check {
    struct UpToDate {};
    struct Available {
        Release release;
    };
    std::variant<UpToDate, Available> outcome;
};

// The manifest's address: TIDYVANE_UPDATE_URL when set, else the built-in one.
std::string manifest_url();
// How long the check waits for curl, a little past curl's own 20 s limit.
inline constexpr std::chrono::milliseconds CHECK_BOUND{std::chrono::seconds(25)};
// Fetches and judges the manifest. Blocks for up to `bound`; a curl still running then is ended.
std::expected<Check, std::string> check(std::chrono::milliseconds bound = CHECK_BOUND);
// Judges a fetched manifest (curl's output). A version that cannot be read one way fails the check,
// and so does a member that names the app or the release (bundle id, version, link, checksum) given
// more than once: it never passes for "up to date". For a newer version, a download size that is
// missing, 0, unreadable or given more than once fails it, and so does a minimum macOS version that
// is given and cannot be read: never a download of 0 B or no minimum. For a version that is not
// newer no download is offered, so neither is asked for.
std::expected<Check, std::string> read_manifest(std::string_view text);
// One sentence for what curl wrote to its error stream.
std::string friendly_curl_error(std::string_view curl_err);
// What a failed curl said: its error stream, or, when it wrote nothing there, how it ended.
std::string curl_failure(std::string_view err, int code, int signal);

std::vector<std::uint64_t> version_parts(std::string_view version);
bool is_newer(std::string_view published, std::string_view running);

}  // namespace tovel::updater
