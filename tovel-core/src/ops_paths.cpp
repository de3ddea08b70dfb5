/*
 * Converts between full paths and their home-relative "~" forms. tilde_path walks the components
 * of `path` and `home` side by side; if every home component matches, the remainder is shown after
 * "~/", and otherwise the whole path is shown through cli::display_path. expand_home trims white
 * space, puts the home text in place of ${HOME} and $HOME, and then resolves a leading "~".
 */
#include "tovel/ops_paths.hpp"

#include "tovel/cli.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {
namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    // Moving past the inserted text means a replacement that itself holds `from` is not expanded
    // again.
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
}

}  // namespace

std::string tilde_path(const fs::path& path, const fs::path& home) {
    auto p = path.begin();
    for (auto h = home.begin(); h != home.end(); ++h, ++p) {
        if (h->empty() && std::next(h) == home.end()) break;  // home given with a trailing separator
        if (p == path.end() || *p != *h) return cli::display_path(path);
    }
    fs::path rest;
    for (; p != path.end(); ++p) rest /= *p;
    // A path equal to home, such as /home/a with home /home/a, leaves nothing over and reads as
    // "~".
    if (rest.empty()) return "~";
    return "~/" + cli::display_path(rest);
}

fs::path expand_home(std::string_view text, const fs::path& home) {
    const auto ws = " \t\r\n\f\v";
    const auto b = text.find_first_not_of(ws);
    std::string s = b == std::string_view::npos ? std::string() : std::string(text.substr(b, text.find_last_not_of(ws) - b + 1));
    const std::string home_text = cli::display_path(home);
    replace_all(s, "${HOME}", home_text);
    replace_all(s, "$HOME", home_text);
    // Only a lone "~" or a "~/" prefix is expanded; "~name" stays a literal path.
    if (s == "~") return home;
    if (s.starts_with("~/")) return home / s.substr(2);
    return fs::path(s);
}

}  // namespace tovel::ops
