#include "updater/check.hpp"

#include <cstdlib>
#include <optional>

#include "tovel/bound.hpp"
#include "tovel/model/json.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"
#include "tovel/utf8.hpp"
#include "updater/identity.hpp"

namespace tovel::updater {
namespace {

using model::Json;

constexpr std::string_view MISSING = "update information is missing its version or download link";
constexpr std::string_view BAD_VERSION = "update information has a version that cannot be read";
constexpr std::string_view BAD_SIZE = "update information has a download size that cannot be read";
constexpr std::string_view NO_SIZE = "update information is missing its download size";
constexpr std::string_view BAD_MINIMUM = "update information has a minimum macOS version that cannot be read";
constexpr std::string_view REACH = "Couldn't reach the update server. Check your internet connection.";

// Unicode white space at both ends.
std::string trim_unicode(std::string_view s) {
    auto is_space = [](char32_t c) {
        return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
               (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
               c == 0x3000;
    };
    std::size_t begin = s.size(), end = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        if (is_space(utf8::next_char(s, i))) continue;
        if (begin == s.size()) begin = at;
        end = i;
    }
    return begin < end ? std::string(s.substr(begin, end - begin)) : std::string();
}

std::string text_member(const Json& doc, const char* key) {
    if (!doc.is_object()) return {};
    auto it = doc.find(key);
    return (it != doc.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// A member given more than once has no one reading: the check cannot say what the manifest offers.
std::optional<std::string> given_twice(const Json& doc, const char* key) {
    const auto it = doc.is_object() ? doc.find(key) : doc.end();
    if (it == doc.end() || !model::de::is_given_twice(*it)) return std::nullopt;
    return "update information gives its " + std::string(key) + " more than once";
}

// The version names the staged copy's folder: only letters, digits, ".", "+" and "-".
bool safe_version(std::string_view v) {
    for (char c : v) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '+' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A version compares only when it is read one way: it opens with a number, no piece between its
// separators is empty ("1.0..9", "1.0.-9" and "1.0.2-" read as 1.0 or 1.0.9 or 1.0.2 by whoever
// reads them), every piece that opens with a digit is a number ("3GB", "1e5" and "0x10" are not)
// and none is too long to read; otherwise it would pass for "not newer". A piece that opens with
// a letter is a label ("rc1", "beta").
bool readable_version(std::string_view version) {
    if (version_parts(version).empty()) return false;
    std::string v = trim_unicode(version);
    std::string_view rest = v;
    while (rest.starts_with('v')) rest.remove_prefix(1);
    while (true) {
        const auto cut = rest.find_first_of(".-+");
        const std::string_view piece = rest.substr(0, cut);
        if (piece.empty() || (is_digit(piece.front()) && !text::parse_unsigned(piece))) return false;
        if (cut == std::string_view::npos) return true;
        rest.remove_prefix(cut + 1);
    }
}

// A macOS version: numbers parted by single dots ("13", "14.2.1").
bool macos_version(std::string_view v) {
    while (true) {
        const auto cut = v.find('.');
        const std::string_view piece = v.substr(0, cut);
        if (piece.empty() || !is_digit(piece.front()) || !text::parse_unsigned(piece)) return false;
        if (cut == std::string_view::npos) return true;
        v.remove_prefix(cut + 1);
    }
}

// The minimum macOS version: none given reads as empty; one given must be a version as text.
std::expected<std::string, std::string> minimum_member(const Json& doc) {
    if (!doc.is_object()) return std::string();
    const auto it = doc.find("minimum_macos");
    if (it == doc.end()) return std::string();
    if (it->is_string())
        if (std::string v = trim_unicode(it->get<std::string>()); macos_version(v)) return v;
    return std::unexpected(std::string(BAD_MINIMUM));
}

// The download's size: a whole count of bytes a disk image can have, from 1 to what a disk can
// hold. None given or 0 is no size: the dialog would offer a download of 0 B.
std::expected<std::uint64_t, std::string> size_member(const Json& doc) {
    const auto it = doc.is_object() ? doc.find("size") : doc.end();
    if (it == doc.end()) return std::unexpected(std::string(NO_SIZE));
    if (it->is_number_unsigned())
        if (const auto bytes = bound::bytes(it->get<std::uint64_t>()); bytes && *bytes > 0) return *bytes;
    return std::unexpected(std::string(BAD_SIZE));
}

}  // namespace

std::string manifest_url() {
    if (const char* env = std::getenv("TIDYVANE_UPDATE_URL"); env && utf8::is_valid(env)) return env;
    return "https://" + std::string(UPDATE_HOST) + "/tidyvane/latest.json";
}

std::vector<std::uint64_t> version_parts(std::string_view version) {
    std::string v = trim_unicode(version);
    std::string_view rest = v;
    while (rest.starts_with('v')) rest.remove_prefix(1);
    std::vector<std::uint64_t> parts;
    while (true) {
        const auto cut = rest.find_first_of(".-+");
        const std::string_view piece = rest.substr(0, cut);
        if (piece.empty()) break;
        auto n = text::parse_unsigned(piece);
        if (!n) break;
        parts.push_back(*n);
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return parts;
}

bool is_newer(std::string_view published, std::string_view running) {
    const auto a = version_parts(published), b = version_parts(running);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::uint64_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

std::string friendly_curl_error(std::string_view curl_err) {
    const std::string_view t = text::trim(curl_err);
    if (t.find("403") != std::string_view::npos)
        return "The update server refused the request (HTTP 403). A company network filter may be blocking " +
               std::string(UPDATE_HOST) + ".";
    if (t.find("404") != std::string_view::npos) return "No update information has been published yet.";
    for (std::string_view s : {"resolve host", "connect", "timed out"})
        if (t.find(s) != std::string_view::npos) return std::string(REACH);
    return "Couldn't check for updates: " + std::string(t);
}

std::expected<Check, std::string> read_manifest(std::string_view text) {
    const std::string decoded = utf8::decode_lossy(text);
    const auto parsed = model::de::parse(decoded);
    if (!parsed) return std::unexpected("update information is unreadable: " + parsed.error());
    const Json& doc = *parsed;
    // What names the app and the release: given more than once, the manifest offers no one release.
    for (const char* key : {"bundle_id", "version", "url", "sha256"})
        if (auto twice = given_twice(doc, key)) return std::unexpected(std::move(*twice));
    if (doc.is_object()) {
        if (auto it = doc.find("bundle_id"); it != doc.end() && it->is_string() && it->get<std::string>() != BUNDLE_ID)
            return std::unexpected("update information is for " + it->get<std::string>() + ", not Tidyvane");
    }
    Release r;
    r.version = trim_unicode(text_member(doc, "version"));
    r.url = trim_unicode(text_member(doc, "url"));
    r.sha256 = text::ascii_lower(trim_unicode(text_member(doc, "sha256")));
    r.notes = trim_unicode(text_member(doc, "notes"));
    if (r.version.empty() || !safe_version(r.version) || !(r.url.starts_with("https://") || r.url.starts_with("file://")))
        return std::unexpected(std::string(MISSING));
    const bool hex = r.sha256.size() == 64 &&
                     r.sha256.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!hex) return std::unexpected(std::string("update information is missing a valid SHA-256"));
    if (!readable_version(r.version)) return std::unexpected(std::string(BAD_VERSION));
    // The download's size and the macOS it needs describe a download: with none to offer, the app
    // is up to date whatever they say.
    if (!is_newer(r.version, VERSION)) return Check{Check::UpToDate{}};
    for (const char* key : {"size", "minimum_macos"})
        if (auto twice = given_twice(doc, key)) return std::unexpected(std::move(*twice));
    const auto size = size_member(doc);
    if (!size) return std::unexpected(size.error());
    r.size = *size;
    auto minimum = minimum_member(doc);
    if (!minimum) return std::unexpected(minimum.error());
    r.minimum_macos = std::move(*minimum);
    return Check{Check::Available{std::move(r)}};
}

std::string curl_failure(std::string_view err, int code, int signal) {
    const std::string said = utf8::decode_lossy(err);
    if (!text::trim(said).empty()) return said;
    if (signal != 0) return "curl was ended by signal " + std::to_string(signal);
    return "curl exited with status " + std::to_string(code);
}

std::expected<Check, std::string> check(std::chrono::milliseconds bound) {
    auto out = proc::run(tools::path(tools::curl),
                         {"-fsSL", "--max-time", "20", "-H", "Cache-Control: no-cache", manifest_url()},
                         {.timeout = bound});
    if (!out && out.error() == proc::timed_out(bound)) return std::unexpected(std::string(REACH));
    // A manifest is a few hundred bytes: one past the byte bound is no manifest.
    if (!out && proc::is_too_much(out.error())) return std::unexpected("update information is unreadable: " + out.error());
    if (!out) return std::unexpected("couldn't run curl: " + out.error());
    if (out->code != 0) return std::unexpected(friendly_curl_error(curl_failure(out->err, out->code, out->signal)));
    return read_manifest(out->out);
}

}  // namespace tovel::updater
