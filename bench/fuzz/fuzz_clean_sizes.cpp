// The clean list file and the size readers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovel/devcaches.hpp"
#include "tovel/parse.hpp"
#include "tovel/text.hpp"

using namespace tovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)parse::parse_clean_list(text);
    (void)devcaches::parse_du_total(text);
    for (const auto line : text::lines(text)) {
        (void)parse::parse_human_size(line);
        (void)parse::parse_item_count(line);
        (void)text::parse_unsigned(line);
    }
    return 0;
}
