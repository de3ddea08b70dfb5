// The disk page's caches: the scan-totals and folder-sizes files and their path escaping.
// Properties: any bytes escape to one line of valid UTF-8 that reads back as the same bytes;
// what the writers write, the readers read back as the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pages/analyze/caches.hpp"
#include "tovel/text.hpp"
#include "tovel/utf8.hpp"

using namespace tovel;
using namespace tovel::views::analyze;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::vector<std::pair<std::string, OldSize>> as_list(const SizeMap& m) {
    std::vector<std::pair<std::string, OldSize>> out;
    for (const auto& [path, old] : m) out.emplace_back(path.native(), old);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string escaped = escape_path(bytes);
    check(utf8::is_valid(escaped));
    check(escaped.find_first_of(std::string_view("\t\n\r\0", 4)) == std::string::npos);
    const auto back = unescape_path(escaped);
    check(back && *back == bytes);
    (void)unescape_path(bytes);

    // The input as a file's text (with and without the header), then written and read again.
    const std::string text = std::string(CACHE_HEADER) + "\n" + std::string(bytes);
    (void)parse_scan_totals(bytes);
    const auto totals = parse_scan_totals(text);
    const auto totals_again = parse_scan_totals(scan_totals_text(totals));
    check(totals_again.size() == totals.size());
    for (std::size_t i = 0; i < totals.size(); ++i) {
        check(totals_again[i].count == totals[i].count);
        check(totals_again[i].path.native() == totals[i].path.native());
    }
    const SizeMap sizes = parse_folder_sizes(text);
    check(as_list(parse_folder_sizes(folder_sizes_text(sizes))) == as_list(sizes));

    // Each input line as a path of its own.
    std::vector<ScanTotal> lines;
    SizeMap line_sizes;
    std::uint64_t n = 0;
    for (std::string_view line : text::lines(bytes)) {
        lines.push_back({++n, std::filesystem::path(std::string(line))});
        line_sizes[std::filesystem::path(std::string(line))] = {n, n};
    }
    const auto read = parse_scan_totals(scan_totals_text(lines));
    check(read.size() == lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) check(read[i].path.native() == lines[i].path.native());
    check(as_list(parse_folder_sizes(folder_sizes_text(line_sizes))) == as_list(line_sizes));
    return 0;
}
