#include "tovel/ops/listed.hpp"

#include <algorithm>

#include "tovel/files.hpp"
#include "tovel/names.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/utf8.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {

bool holds_control(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return true;
        // U+0080 to U+009F are C2 80 to C2 9F; a lone byte of that range is not UTF-8 and names
        // no control character.
        if (c == 0xc2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9f) return true;
        }
    }
    return false;
}

fs::path join_home(std::string_view text, const fs::path& home) {
    if (home.empty() || (text != "~" && !text.starts_with("~/"))) return fs::path(std::string(text));
    if (text == "~") return home;
    // Bytes, not path joining: the library lets an absolute right side replace the home.
    std::string joined = home.native();
    while (!joined.empty() && joined.back() == '/') joined.pop_back();
    joined.append(text.substr(1));
    return fs::path(std::move(joined));
}

void ListedLines::Iterator::take() {
    const std::size_t nl = rest_.find('\n');
    at_.whole = rest_.substr(0, nl);
    at_.line = at_.whole;
    if (nl != std::string_view::npos && at_.line.ends_with('\r')) at_.line.remove_suffix(1);
    rest_ = nl == std::string_view::npos ? std::string_view() : rest_.substr(nl + 1);
}

ListedLines listed_lines(std::string_view text) { return ListedLines(text); }

namespace {

void add_spelling(PathReadings& readings, std::vector<std::string>& list, std::string_view spelling) {
    if (readings.countless || spelling == readings.path || std::ranges::find(list, spelling) != list.end()) return;
    if (readings.others.size() + readings.repairs.size() == PathReadings::MAX_OTHERS) {
        readings.countless = true;
        return;
    }
    list.emplace_back(spelling);
}

}  // namespace

void PathReadings::add_other(std::string_view other) { add_spelling(*this, others, other); }

void PathReadings::add_repair(std::string_view repair) { add_spelling(*this, repairs, repair); }

namespace {

// Marks in a name's characters: any one character, and any run of them (none included).
constexpr char32_t ONE = 0x110000;
constexpr char32_t ANY_RUN = 0x110001;

// What a printer leaves at a name's ends when it pads or separates: white space of any kind
// (the no-break space included) and commas.
bool padding(char32_t c) {
    return c == ' ' || c == ',' || (c >= 0x09 && c <= 0x0d) || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200b) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000 ||
           c == 0xfeff;
}

// A name's characters as a look-alike is told: folded (names::fold), its padding left out. In a
// listed name (`wild`), a run of "?" or U+FFFD (a byte that is not UTF-8 reads as one) stands for
// one character or more that could not be printed.
std::vector<char32_t> loose(std::string_view name, bool wild) {
    const std::string folded = names::fold(name);
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < folded.size();) {
        const char32_t c = utf8::next_char(folded, i);
        if (wild && (c == '?' || c == 0xfffd)) {
            if (out.empty() || out.back() != ANY_RUN) {
                out.push_back(ONE);
                out.push_back(ANY_RUN);
            }
        } else {
            out.push_back(c);
        }
    }
    const auto first = std::ranges::find_if_not(out, padding);
    out.erase(out.begin(), first);
    while (!out.empty() && padding(out.back())) out.pop_back();
    return out;
}

// Whether `text` matches `pattern` (loose, with its marks). Greedy with one step back to the last
// run: linear in practice, never worse than the product of the lengths.
bool matches(const std::vector<char32_t>& pattern, const std::vector<char32_t>& text) {
    std::size_t p = 0, t = 0, run = std::string::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == ONE || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == ANY_RUN) {
            run = p++;
            mark = t;
        } else if (run != std::string::npos) {
            p = run + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == ANY_RUN) ++p;
    return p == pattern.size();
}

// Whether `folder` holds a name other than `name` that prints like it.
bool holds_look_alike(const fs::path& folder, std::string_view name) {
    const files::Dir dir = files::open_folder(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    const auto pattern = loose(name, true);
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view seen(entry->d_name);
        if (seen == "." || seen == ".." || seen == name) continue;
        if (matches(pattern, loose(seen, false))) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> not_there(const fs::path& path) {
    if (files::exists_no_follow(path)) return std::nullopt;
    // The first name on the way that is not there: its folder is where a look-alike would be.
    fs::path folder;
    for (const auto& part : path) {
        const fs::path next = folder / part;
        if (!part.empty() && part != "." && part != "/" && !files::exists_no_follow(next))
            return std::string(holds_look_alike(folder, part.native()) ? LOOK_ALIKE : NOT_THERE);
        folder = next;
    }
    return std::string(NOT_THERE);
}

namespace {

ListedPath read(const PathReadings& readings, const fs::path* home) {
    const auto join = [&](std::string_view text) { return home ? join_home(text, *home) : fs::path(std::string(text)); };
    ListedPath out{join(readings.path), refused_listing(join(readings.path))};
    if (out.refused) return out;
    if (readings.countless) {
        out.refused = std::string(READ_TWO_WAYS);
        return out;
    }
    // A relative spelling would be looked up wherever the app happens to run.
    const auto there = [&](const std::string& spelling) {
        const fs::path p = join(spelling);
        return p.is_absolute() && p != out.path && files::exists_no_follow(p);
    };
    if (std::ranges::any_of(readings.others, there))
        out.refused = std::string(files::exists_no_follow(out.path) ? READ_TWO_WAYS : ONLY_OTHER_READING);
    else if (std::ranges::any_of(readings.repairs, there) && !files::exists_no_follow(out.path))
        out.refused = std::string(ONLY_OTHER_READING);
    else if (out.path.is_absolute() && not_there(out.path) == LOOK_ALIKE)
        out.refused = std::string(LOOK_ALIKE);
    return out;
}

}  // namespace

ListedPath read_listed(const PathReadings& readings, const fs::path& home) { return read(readings, &home); }

ListedPath read_listed(const PathReadings& readings) { return read(readings, nullptr); }

}  // namespace tovel::ops
