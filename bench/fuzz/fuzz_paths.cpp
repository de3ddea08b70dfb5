// Path normalisation, the home-folder forms and the guard. A path the guard accepts is absolute,
// has no ".." and, however it is spelled, is neither a refused folder nor the home folder.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/cli.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/utf8.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

// Components without empty and "." ones, ASCII letters lower-cased.
std::vector<std::string> key(std::string_view p) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= p.size()) {
        const std::size_t slash = std::min(p.find('/', at), p.size());
        std::string part(p.substr(at, slash - at));
        for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!part.empty() && part != ".") out.push_back(part);
        at = slash + 1;
    }
    return out;
}

const char* const refused[] = {"/", "/System", "/Library", "/Applications", "/Users", "/usr", "/bin",
                               "/sbin", "/etc", "/private", "/var", "/opt", "/Volumes", "/Users/ann"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos) return 0;
    const fs::path home = "/Users/ann";

    if (!utf8::is_valid(ops::tilde_path(text, home))) std::abort();
    (void)ops::expand_home(text, home);
    const fs::path normal = cli::lexical_normalize(text);
    if (cli::lexical_normalize(normal) != normal) std::abort();

    // Prefixed with "/" so that most inputs are absolute.
    for (const std::string& path : {text, "/" + text}) {
        if (!ops::guard_path(path, home)) continue;
        if (path.empty() || path.front() != '/') std::abort();
        const auto k = key(path);
        for (const auto& part : k)
            if (part == "..") std::abort();
        for (const char* folder : refused)
            if (k == key(folder)) std::abort();
    }
    return 0;
}
