// The apps page's readers: Spotlight's dates and values, the "ago" texts, Homebrew's outdated
// report, the upgrade commands and System Events' login items. Properties: Spotlight gives one
// pair of dates per application however its output is cut; a login item's name, quoted for its
// removal, reads back as that same name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/apps/inventory.hpp"
#include "pages/apps/startup.hpp"
#include "pages/apps/updates.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/text.hpp"

using namespace tovel;
using namespace tovel::views::apps;

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)parse_mdls_date(text);
    const auto values = split_mdls(text);
    for (const auto& v : values) (void)parse_mdls_date(v);

    // Spotlight over as many applications as the input has lines, answering with the input.
    std::vector<std::string> paths;
    for (auto line : text::lines(text.substr(0, 256))) paths.emplace_back(line);
    const MdlsRun run = [&](const std::vector<std::string>& asked) -> std::optional<std::string> {
        if (asked.size() == 1 && !asked.front().empty() && asked.front().front() == '/') return std::nullopt;
        return std::string(text);
    };
    check(spotlight_dates(paths, run).size() == paths.size());

    if (size >= 16) {
        std::int64_t t = 0, now = 0;
        std::memcpy(&t, data, 8);
        std::memcpy(&now, data + 8, 8);
        check(!ago(t, now).empty());
    }

    if (auto outdated = parse_outdated(text)) {
        (void)update_all_command(*outdated);
        for (const auto& o : *outdated) (void)shell_script(update_one_command(o));
    }
    (void)shell_script(text);

    if (const auto names = parse_login_items(text)) {
        std::string quoted = "{";
        for (std::size_t i = 0; i < names->size(); ++i) quoted += (i ? ", " : "") + applescript_string((*names)[i]);
        check(parse_login_items(quoted + "}") == names);
    }
    return 0;
}
