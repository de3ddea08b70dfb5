/*
 * Turns an app bundle's icon into a 64 px PNG once and serves it from a per-user cache folder
 * after that. app_icon_png names the cache file with cache_file_name, a SipHash of the bundle
 * path, and returns that file when it already exists. Otherwise it finds the icon in one of three
 * places: the file that Info.plist names (read through plist_value), AppIcon.icns, or the first
 * .icns in Resources. It converts the icon with sips inside a private temporary folder and then
 * writes the result into the cache atomically. bundle_of finds the app that holds a given path.
 */
#include "kit/icons.hpp"

#include <bit>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tovel/files.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

namespace fs = std::filesystem;

namespace tovel::views::icons {
namespace {

// Reads n bytes, at most 8, as a little-endian integer; n of 0 gives 0.
std::uint64_t load_le(const char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

bool exists_no_follow(const fs::path& p) {
    std::error_code ec;
    // symlink_status looks at a link itself, so a link counts as present even when its target is
    // missing; an error reads as absent.
    return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

// The state is keyed from k0 and k1. Each whole 8-byte word is mixed in with c_rounds rounds, the
// last block is mixed in the same way, and d_rounds rounds follow after v2 is flipped with 0xff.
std::uint64_t siphash(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
    std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL, v1 = k1 ^ 0x646f72616e646f6dULL;
    std::uint64_t v2 = k0 ^ 0x6c7967656e657261ULL, v3 = k1 ^ 0x7465646279746573ULL;
    auto round = [&] {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    };
    // This is the input size rounded down to a multiple of 8: 13 bytes give 8 here and leave a
    // 5-byte tail.
    const std::size_t whole = bytes.size() / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        const std::uint64_t m = load_le(bytes.data() + i, 8);
        v3 ^= m;
        for (int r = 0; r < c_rounds; ++r) round();
        v0 ^= m;
    }
    // The low byte of the length goes in the top byte, above the 0 to 7 tail bytes; for 13 bytes
    // that is 13 << 56 joined with the last 5 bytes.
    const std::uint64_t b = (static_cast<std::uint64_t>(bytes.size()) << 56) | load_le(bytes.data() + whole, bytes.size() - whole);
    v3 ^= b;
    for (int r = 0; r < c_rounds; ++r) round();
    v0 ^= b;
    v2 ^= 0xff;
    for (int r = 0; r < d_rounds; ++r) round();
    return v0 ^ v1 ^ v2 ^ v3;
}

std::string cache_file_name(std::string_view bundle) {
    // The path's components back to back, then a length tally, so "a/b" and "ab" differ.
    std::string input;
    std::uint64_t tally = 0;
    std::size_t pos = 0;
    bool after_slash = false;
    // Using <= visits the part after the last slash as well. Empty parts, which come from doubled,
    // leading or trailing slashes, are skipped, and so is "." after a slash.
    // "/Applications//X.app/" therefore feeds "ApplicationsX.app" with the lengths 12 and 5.
    while (pos <= bundle.size()) {
        const std::size_t slash = std::min(bundle.find('/', pos), bundle.size());
        const std::string_view part = bundle.substr(pos, slash - pos);
        if (!part.empty() && !(part == "." && after_slash)) {
            input += part;
            // The rotation makes the tally depend on the order of the lengths, so "ab/c" and
            // "a/bc" share their concatenation but not their tally.
            tally = std::rotr(tally + part.size(), 2);
        }
        after_slash = true;
        pos = slash + 1;
    }
    // The tally is appended as 8 little-endian bytes.
    for (int i = 0; i < 8; ++i) input += static_cast<char>((tally >> (8 * i)) & 0xff);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.png", static_cast<unsigned long long>(siphash(1, 3, 0, 0, input)));
    return name;
}

std::string cache_dir() {
    // When HOME is unset, the folder goes under /tmp instead.
    const char* home = std::getenv("HOME");
    return (fs::path(home ? home : "/tmp") / "Library/Caches/tidyvane/icons").string();
}

std::optional<std::string> plist_value(const std::string& bundle, const std::string& key) {
    const auto plist = (fs::path(bundle) / "Contents/Info.plist").string();
    // A failed plutil run, or output that is blank after trimming, gives none.
    const auto out = tools::run(tools::plutil, {"-extract", key, "raw", "-o", "-", plist});
    if (!out.ok()) return std::nullopt;
    std::string value(text::trim(out.out));
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<std::string> bundle_of(std::string_view path) {
    // Bundle extensions are matched in any case, as the Mac's file system does.
    constexpr std::string_view EXT = ".app/";
    // The scan runs from the left, so the first match is the outermost bundle:
    // "/A/X.app/Contents/Y.app/b" gives "/A/X.app". Only ".app" followed by a slash matches, and
    // at + 4 drops that slash.
    for (std::size_t at = 0; at + EXT.size() <= path.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; i < EXT.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(path[at + i])) == EXT[i];
        if (same) return std::string(path.substr(0, at + 4));
    }
    return std::nullopt;
}

std::optional<std::string> app_icon_png(const std::string& bundle) {
    const fs::path dir = cache_dir();
    const fs::path target = dir / cache_file_name(bundle);
    // A cached file is served as it is, with no check against the bundle's current icon.
    if (exists_no_follow(target)) return target.string();

    const fs::path resources = fs::path(bundle) / "Contents/Resources";
    std::optional<fs::path> source;
    if (auto name = plist_value(bundle, "CFBundleIconFile")) {
        fs::path candidate = resources / *name;
        // An icon name given without an extension is looked up as an .icns file.
        if (!fs::path(*name).has_extension()) candidate += ".icns";
        if (exists_no_follow(candidate)) source = candidate;
    }
    if (!source && exists_no_follow(resources / "AppIcon.icns")) source = resources / "AppIcon.icns";
    if (!source) {
        std::error_code ec;
        // An error listing Resources ends the search with no icon found.
        for (fs::directory_iterator it(resources, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() == ".icns") {
                source = it->path();
                break;
            }
        }
    }
    if (!source) return std::nullopt;

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::nullopt;

    // The converter writes into a folder of our own (nothing can be planted there); its result
    // then enters the cache whole, so an interrupted conversion is never served.
    std::string work = (dir / ".convert-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the path in place and creates the folder.
    if (::mkdtemp(work.data()) == nullptr) return std::nullopt;
    const fs::path converted = fs::path(work) / "icon.png";
    const auto run =
        tools::run(tools::sips, {"-s", "format", "png", "-Z", "64", source->string(), "--out", converted.string()});
    std::optional<std::string> png;
    if (run.ok()) {
        if (const files::Fd fd = files::open_regular(converted.c_str())) {
            if (auto bytes = proc::read_to_end(fd.get())) png = std::move(*bytes);
        }
    }
    // The work folder is removed whether or not the conversion succeeded.
    fs::remove_all(work, ec);
    if (!png || !files::write_atomic(target, *png)) return std::nullopt;
    return target.string();
}

}  // namespace tovel::views::icons
