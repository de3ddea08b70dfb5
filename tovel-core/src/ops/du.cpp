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

std::optional<std::uint64_t> du(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    auto out = proc::run_text(tools::path(tools::du), {"-sk", path.native()});
    if (!out) return std::nullopt;
    return parse_du(out->out);
}

}  // namespace tovel::ops
