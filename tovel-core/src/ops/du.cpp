#include "tovel/ops/du.hpp"

#include <sys/stat.h>

#include "tovel/bound.hpp"
#include "tovel/parse.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {

std::optional<std::uint64_t> parse_du(std::string_view output) {
    const auto words = text::fields(output);
    if (words.empty()) return std::nullopt;
    const auto kib = text::parse_unsigned(words.front());
    // The size is whole once something follows it; a reply that stops right after its digits may
    // have stopped inside them.
    const bool ended = words.front().data() + words.front().size() < output.data() + output.size();
    if (!kib || !ended) return std::nullopt;
    // du asked about one place writes one size: a second line that begins with a size (the place
    // given twice, with one size or two) is a second reading. A name that spans lines is not.
    const auto size_line = [](std::string_view line) {
        const auto first = text::fields(line);
        const auto tab = line.find('\t');
        return !first.empty() && text::parse_unsigned(first.front()) && tab != std::string_view::npos &&
               tab == std::size_t(first.front().data() + first.front().size() - line.data());
    };
    if (parse::one_line(output, size_line).kind == parse::Given::Kind::Twice) return std::nullopt;
    return bound::bytes(*kib, 1024);
}

std::optional<Usage> du(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // A big tree may hold many places du names on its error stream as unreadable.
    auto out = proc::run_text(tools::path(tools::du), {"-sk", path.native()}, {.max_bytes = proc::LISTING_BYTES});
    if (!out) return std::nullopt;
    const auto bytes = parse_du(out->out);
    // A du that succeeded without a size it could give is a failure on the place, never a size.
    if (out->code == 0) return Usage{bytes, bytes ? std::nullopt : std::optional(std::string(UNREADABLE_REPLY))};
    // du names each place it could not read on its error stream; the first says enough.
    return Usage{bytes, tools::failure(tools::du, out->code, out->err)};
}

}  // namespace tovel::ops
