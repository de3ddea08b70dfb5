#include "tovel/ops/du.hpp"

#include <sys/stat.h>

#include <cstdlib>

#include "tovel/bound.hpp"
#include "tovel/ops/paths.hpp"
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

std::string du_note(std::string note, const fs::path& given, const fs::path& home) {
    const std::string& spelled = given.native();
    if (spelled.empty()) return note;
    // du's own form ("du: /p/x: why") and GNU's quoted one ("du: cannot read directory '/p/x': why"):
    // the place starts after a space or a quote, and `given` ends where a name, the reason or the
    // quote follows.
    for (std::size_t at = note.find(spelled); at != std::string::npos; at = note.find(spelled, at + 1)) {
        const std::size_t end = at + spelled.size();
        const bool starts = at == 0 || note[at - 1] == ' ' || note[at - 1] == '\'';
        const bool whole = spelled.back() == '/' || end == note.size() || note[end] == '/' || note[end] == ':' ||
                           note[end] == '\'';
        if (starts && whole) return note.replace(at, spelled.size(), tilde_path(given, home));
    }
    return note;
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
    const char* home = std::getenv("HOME");
    return Usage{bytes, du_note(tools::failure(tools::du, out->code, out->err), path, home && *home ? home : "/")};
}

}  // namespace tovel::ops
