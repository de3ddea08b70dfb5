#include "tovel/ops/du.hpp"

#include <sys/stat.h>

#include <limits>

#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {

std::optional<std::uint64_t> parse_du(std::string_view output) {
    const auto words = text::fields(output);
    if (words.empty()) return std::nullopt;
    const auto kib = text::parse_unsigned(words.front());
    if (!kib || *kib > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
    return *kib * 1024;
}

std::optional<Usage> du(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    auto out = proc::run_text(tools::path(tools::du), {"-sk", path.native()});
    if (!out) return std::nullopt;
    const auto bytes = parse_du(out->out);
    if (out->code == 0) return bytes ? std::optional(Usage{*bytes, std::nullopt}) : std::nullopt;
    // du names each place it could not read on its error stream; the first says enough.
    const auto said = text::lines(out->err);
    std::string why(said.empty() ? std::string_view() : text::trim(said.front()));
    if (why.empty()) why = "du exited with status " + std::to_string(out->code);
    return Usage{bytes.value_or(0), std::move(why)};
}

}  // namespace tovel::ops
