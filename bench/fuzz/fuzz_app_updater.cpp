// The update manifest and the version order. The input is cut at NUL bytes: the first piece is
// the manifest (and curl's error text); the first three pieces are versions. Properties: is_newer
// is a strict weak order (irreflexive, asymmetric, transitive, and "neither is newer" transitive);
// a manifest is read as a release or up to date only with a version given once that has parts and
// no empty piece, and a release always has a download size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovel/model/json.hpp"
#include "tovel/utf8.hpp"
#include "updater/check.hpp"

using namespace tovel::updater;

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> v;
    for (std::size_t at = 0; v.size() < 3;) {
        const auto end = text.find('\0', at);
        v.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    if (const auto read = read_manifest(v[0])) {
        // Read with the one decoder, a version given more than once is no text: never read.
        const auto parsed = tovel::model::de::parse(tovel::utf8::decode_lossy(v[0]));
        check(parsed && parsed->is_object() && parsed->contains("version") && parsed->at("version").is_string());
        const tovel::model::Json& doc = *parsed;
        const std::string version = doc.at("version").get<std::string>();
        check(!version_parts(version).empty());
        check(version.find("..") == std::string::npos && !version.ends_with('.') && !version.ends_with('-'));
        if (const auto* a = std::get_if<Check::Available>(&read->outcome))
            check(a->release.size > 0 && doc.contains("size") && !tovel::model::de::is_given_twice(doc.at("size")));
    }
    (void)friendly_curl_error(v[0]);
    while (v.size() < 3) v.push_back("1.0");
    const auto& a = v[0];
    const auto& b = v[1];
    const auto& c = v[2];
    (void)version_parts(a);
    for (auto x : v) check(!is_newer(x, x));
    const bool ab = is_newer(a, b), ba = is_newer(b, a), bc = is_newer(b, c), cb = is_newer(c, b);
    const bool ac = is_newer(a, c), ca = is_newer(c, a);
    check(!(ab && ba) && !(bc && cb) && !(ac && ca));
    if (ab && bc) check(ac);
    if (cb && ba) check(ca);
    // Equivalence (neither newer) is transitive.
    if (!ab && !ba && !bc && !cb) check(!ac && !ca);
    return 0;
}
