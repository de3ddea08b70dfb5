// The clean list file and the size readers. One size or unknown: a note that reads as a size reads
// as no size at all once another size stands beside it, before or after.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tovel/devcaches.hpp"
#include "tovel/parse.hpp"
#include "tovel/text.hpp"

using namespace tovel;

namespace {

// The one item of a clean list line "/p  # <note>".
model::CleanPreviewItem item_of(const std::string& note) {
    const auto preview = parse::parse_clean_list("/p  # " + note + "\n");
    if (preview.items.size() != 1) std::abort();
    return preview.items[0];
}

void check_one_size(std::string_view note) {
    const auto one = item_of(std::string(note));
    if (!one.size || one.counted_under) return;
    // Another size, never the same as the one read.
    const std::string other = *one.size == 3221225472u ? "7 KB" : "3.0 GB";
    for (const std::string& both : {std::string(note) + ", " + other, other + ", " + std::string(note)}) {
        const auto two = item_of(both);
        // Text after "counted under " names an entry, not a size.
        if (two.counted_under) continue;
        if (two.size || !two.size_unreadable) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)parse::parse_clean_list(text);
    (void)devcaches::parse_du_total(text);
    for (const auto line : text::lines(text)) {
        (void)parse::parse_human_size(line);
        (void)parse::parse_item_count(line);
        (void)text::parse_unsigned(line);
        check_one_size(line);
    }
    return 0;
}
