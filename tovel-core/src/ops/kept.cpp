#include "tovel/ops/kept.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <system_error>

#include "tovel/files.hpp"
#include "tovel/names.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/process.hpp"
#include "tovel/utf8.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {
namespace {

// One part of a glob.
struct Token {
    enum class Kind { Literal, Any, Star, Set } kind = Kind::Literal;
    char32_t c = 0;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // a set's characters, as ranges
    bool negated = false;

    bool takes(char32_t x) const {
        switch (kind) {
            case Kind::Literal: return x == c;
            case Kind::Any: return true;
            case Kind::Star: return true;
            case Kind::Set: {
                bool in = false;
                for (const auto& [lo, hi] : ranges) in = in || (x >= lo && x <= hi);
                return in != negated;
            }
        }
        return false;
    }
};

std::vector<char32_t> chars(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) out.push_back(utf8::next_char(text, i));
    return out;
}

// "[" opens a set only when a "]" closes it; otherwise it is itself.
std::vector<Token> tokens(std::string_view pattern) {
    const auto p = chars(pattern);
    std::vector<Token> out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        if (c == '*') {
            if (out.empty() || out.back().kind != Token::Kind::Star) out.push_back({Token::Kind::Star});
        } else if (c == '?') {
            out.push_back({Token::Kind::Any});
        } else if (c == '\\' && i + 1 < p.size()) {
            out.push_back({Token::Kind::Literal, p[++i]});
        } else if (c == '[') {
            Token set{Token::Kind::Set};
            std::size_t j = i + 1;
            if (j < p.size() && (p[j] == '!' || p[j] == '^')) {
                set.negated = true;
                ++j;
            }
            bool closed = false;
            for (bool first = true; j < p.size(); first = false) {
                if (p[j] == ']' && !first) {
                    closed = true;
                    break;
                }
                char32_t lo = p[j];
                if (lo == '\\' && j + 1 < p.size()) lo = p[++j];
                char32_t hi = lo;
                if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
                    hi = p[j + 2];
                    j += 2;
                }
                set.ranges.emplace_back(lo, hi);
                ++j;
            }
            if (closed) {
                out.push_back(std::move(set));
                i = j;
            } else {
                out.push_back({Token::Kind::Literal, c});
            }
        } else {
            out.push_back({Token::Kind::Literal, c});
        }
    }
    return out;
}

bool is_glob(std::string_view entry) { return entry.find_first_of("*?[") != std::string_view::npos; }

}  // namespace

namespace {

// A glob read once, matched a piece of text at a time: the state is the set of positions in the
// pattern the text read so far can have reached (a star also matches nothing).
class Glob {
public:
    using State = std::vector<bool>;

    explicit Glob(std::string_view pattern) : toks_(tokens(pattern)) {}

    State start() const {
        State s(toks_.size() + 1, false);
        s[0] = true;
        close(s);
        return s;
    }
    // Reads `text` on from `s`; false once no position is left.
    bool read(State& s, std::string_view text) const {
        const std::size_t n = toks_.size();
        State next(n + 1, false);
        for (std::size_t at = 0; at < text.size();) {
            const char32_t c = utf8::next_char(text, at);
            std::fill(next.begin(), next.end(), false);
            bool any = false;
            for (std::size_t i = 0; i < n; ++i) {
                if (!s[i] || !toks_[i].takes(c)) continue;
                next[toks_[i].kind == Token::Kind::Star ? i : i + 1] = true;
                any = true;
            }
            if (!any) return false;
            close(next);
            s.swap(next);
        }
        return true;
    }
    bool whole(const State& s) const { return s.back(); }

private:
    void close(State& s) const {
        for (std::size_t i = 0; i < toks_.size(); ++i)
            if (s[i] && toks_[i].kind == Token::Kind::Star) s[i + 1] = true;
    }

    std::vector<Token> toks_;
};

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view text, bool prefix) {
    const Glob glob(pattern);
    auto s = glob.start();
    if (!glob.read(s, text)) return false;
    // With `prefix`, any position still reached will do: more text may follow.
    return prefix || glob.whole(s);
}

namespace {

enum class Look { None, Found, Unfinished };

std::function<void(std::size_t)> GLOB_STATES;

// Whether something inside `folder` matches `pattern` (folded), each entry spelled below the
// folder's spellings `belows` ("…/"), links not followed, going only where the pattern can still
// match. A folder it cannot read, or the worker's Stop, leave the look unfinished unless a match
// was found.
Look look_inside(const fs::path& folder, const std::vector<std::string>& belows, std::string_view pattern) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Look::None;
    const Glob glob(pattern);
    // Each folder entered and not yet listed through, with where the pattern stands after each
    // spelling of it: dropped once its listing is done, so only the way down is kept.
    using States = std::vector<Glob::State>;
    std::map<fs::path, States> entered;
    // Keyed as its entries name it: a trailing separator aside.
    const auto key = [](const fs::path& at) { return (at / "x").parent_path(); };
    States& first = entered[key(folder)];
    for (const auto& below : belows)
        if (auto s = glob.start(); glob.read(s, below)) first.push_back(std::move(s));
    if (first.empty()) return Look::None;
    const auto meet = [&](const fs::path& entry, unsigned char type) {
        const auto states = entered.find(entry.parent_path());
        if (states == entered.end()) return files::Step::Pass;
        const std::string name = names::fold(entry.filename().native());
        States inner;
        for (const auto& state : states->second) {
            auto s = state;
            if (!glob.read(s, name)) continue;
            if (glob.whole(s)) return files::Step::Stop;
            inner.push_back(std::move(s));
        }
        if (inner.empty() || !(type == DT_DIR || (type == DT_UNKNOWN && files::is_folder_no_follow(entry))))
            return files::Step::Pass;
        std::erase_if(inner, [&](Glob::State& s) { return !glob.read(s, "/"); });
        if (inner.empty()) return files::Step::Pass;
        entered[entry] = std::move(inner);
        if (GLOB_STATES) GLOB_STATES(entered.size());
        return files::Step::Enter;
    };
    const files::Looked looked = files::look_inside(folder, proc::current_stop(), meet,
                                                    [&](const fs::path& at) { entered.erase(key(at)); });
    if (looked.stopped) return Look::Found;
    return looked.whole ? Look::None : Look::Unfinished;
}

// A file as a save or an edit would change it: which file, its size and its times.
std::string stamp_of(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return "none";
#if defined(__APPLE__)
    const timespec modified = st.st_mtimespec, changed = st.st_ctimespec;
#else
    const timespec modified = st.st_mtim, changed = st.st_ctim;
#endif
    const auto at = [](const timespec& t) { return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec); };
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           at(modified) + ":" + at(changed);
}

}  // namespace

bool KeptPlaces::outdated() const { return whitelist_ && stamp_of(*whitelist_) != stamp_; }

KeptPlaces KeptPlaces::of_home(const fs::path& home, const GivenUp& given_up) { return read(home, true, given_up); }

KeptPlaces KeptPlaces::protected_of_home(const fs::path& home) { return read(home, false, {}); }

KeptPlaces KeptPlaces::read(const fs::path& home, bool separate, const GivenUp& given_up) {
    KeptPlaces kept;
    kept.whitelist_ = whitelist_file(home);
    kept.stamp_ = stamp_of(*kept.whitelist_);
    if (separate)
        for (const auto& row : SEPARATE_ITEMS)
            if (!given_up || !given_up(row)) kept.add_separate(home / row.folder, row.label, row.hint);
    auto list = read_config_entries(whitelist_file(home));
    if (!list) {
        kept.unread_ = std::string(WHITELIST_UNREAD) + " (" + list.error().display() + ")";
        return kept;
    }
    for (const auto& entry : list->entries)
        if (!list->unclear.contains(entry)) kept.add_whitelisted(entry, home);
    return kept;
}

void KeptPlaces::add_separate(const fs::path& folder, std::string_view label, std::string_view hint) {
    index_.add(folder, places_.size());
    places_.push_back({std::string(label), std::string(hint), false});
}

void KeptPlaces::add_whitelisted(std::string_view entry, const fs::path& home) {
    const fs::path path = expand_home(entry, home);
    if (!path.is_absolute()) return;
    const std::size_t before = places_.size();
    // Spelled as it is, the entry may name a file whose name holds "*" itself.
    add_separate(path, entry, {});
    places_[before].whitelisted = true;
    if (is_glob(path.native())) globs_.emplace_back(names::fold_path(path), before);
}

std::string KeptPlaces::said_unfinished(std::size_t place) const {
    return "it may hold " + places_[place].label + ", one of your protected paths: " + std::string(files::LOOK_UNFINISHED);
}

std::string KeptPlaces::said(std::size_t place, How how) const {
    const Place& p = places_[place];
    if (p.whitelisted) {
        const bool glob = is_glob(p.label);
        const char* verb = how == How::Holds ? "it holds " : how == How::Inside ? "it is in " : glob ? "it matches " : "it is ";
        return verb + p.label + ", one of your protected paths";
    }
    const char* verb = how == How::Holds ? "it holds " : how == How::Inside ? "it is in " : "it is ";
    return verb + p.label + ", which Tidyvane won't clean: " + p.hint;
}

std::optional<std::string> KeptPlaces::reason(const fs::path& path) const {
    if (unread_) return unread_;
    // A path that is not a full path names no place here (and no road acts on one).
    if (!path.is_absolute()) return std::nullopt;
    if (const auto hit = index_.find(path)) return said(hit->place, hit->how);
    // Where the entry really lies: the folders above it resolved, its own name kept.
    const auto lies = real_parents(path);
    const bool elsewhere = lies && path_key(*lies) != path_key(path);

    // Whitelist globs, against the path and the folders above it as spelled, where the entry lies
    // and where it leads.
    const auto real = resolved_as_far(path);
    std::vector<std::string> keys, lies_keys, real_keys;
    for (const auto& p : path_and_above(path)) keys.push_back(names::fold_path(p));
    if (elsewhere)
        for (const auto& p : path_and_above(*lies)) lies_keys.push_back(names::fold_path(p));
    if (real)
        for (const auto& p : path_and_above(*real)) real_keys.push_back(names::fold_path(p));
    // What a glob may match below the path: looked for inside the folder where it really is.
    std::vector<std::string> belows;
    for (const auto* texts : {&keys, &lies_keys, &real_keys})
        if (!texts->empty()) belows.push_back(texts->front().ends_with('/') ? texts->front() : texts->front() + "/");
    for (const auto* texts : {&keys, &lies_keys, &real_keys}) {
        if (texts->empty()) continue;
        const std::string& self = texts->front();
        for (const auto& [glob, at] : globs_) {
            // A star takes a "/" too: a folder above that matches says more than the path's own match.
            for (std::size_t i = 1; i < texts->size(); ++i)
                if (glob_matches(glob, (*texts)[i])) return said(at, How::Inside);
            if (glob_matches(glob, self)) return said(at, How::Is);
        }
    }
    for (const auto& [glob, at] : globs_) {
        if (std::ranges::none_of(belows, [&](const std::string& below) { return glob_matches(glob, below, true); }))
            continue;
        switch (look_inside(real.value_or(path), belows, glob)) {
            case Look::Found: return said(at, How::Holds);
            case Look::Unfinished: return said_unfinished(at);
            case Look::None: break;
        }
    }
    return std::nullopt;
}

namespace testing {
void on_glob_states(std::function<void(std::size_t)> hook) { GLOB_STATES = std::move(hook); }
}  // namespace testing

}  // namespace tovel::ops
