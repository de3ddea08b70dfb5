#pragma once
// A path read from a program's text (a reply line, a list file): the bytes it gives, one reading
// or none. Every reader that yields a path the app acts on goes through here.
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::ops {

// Why a listed path is shown but never acted on.
inline constexpr std::string_view HOLDS_CONTROL = "its path holds a control character";
inline constexpr std::string_view READ_TWO_WAYS = "its line can be read as more than one path";
inline constexpr std::string_view ONLY_OTHER_READING = "it is not there as listed, but another reading of its line is";
inline constexpr std::string_view NOT_THERE = "it is not there as listed";
inline constexpr std::string_view LOOK_ALIKE = "it is not there as listed, but a name like it is";
inline constexpr std::string_view NOT_FULL_PATH = "its path is not a full path";

// True when the text holds a C0 control byte (NUL, tab, CR, LF, ESC, BEL…), DEL, or a C1
// control character (U+0080 to U+009F written in UTF-8).
bool holds_control(std::string_view text);

// "~" as the home folder and a leading "~/" joined to it as bytes, so "~//x" stays under the home
// folder; any other text as it is. Nothing else is expanded: "$HOME" is a name like any other.
std::filesystem::path join_home(std::string_view text, const std::filesystem::path& home);

// A listing's lines, split at line feeds: `line` without the carriage return that may end it (a
// CRLF line end), `whole` with it, since a name may end in that byte too.
struct ListedLine {
    std::string_view line;
    std::string_view whole;
};
// Split one at a time as they are read, so a reply of many lines costs no list of them.
class ListedLines {
public:
    class Iterator {
    public:
        using value_type = ListedLine;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        explicit Iterator(std::string_view text) : rest_(text), done_(text.empty()) {
            if (!done_) take();
        }
        const ListedLine& operator*() const { return at_; }
        const ListedLine* operator->() const { return &at_; }
        Iterator& operator++() {
            if (rest_.empty())
                done_ = true;
            else
                take();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return done_; }

    private:
        void take();
        std::string_view rest_;
        ListedLine at_;
        bool done_ = true;
    };
    explicit ListedLines(std::string_view text) : text_(text) {}
    Iterator begin() const { return Iterator(text_); }
    std::default_sentinel_t end() const { return {}; }

private:
    std::string_view text_;
};
ListedLines listed_lines(std::string_view text);

// How one listed line reads as a path: the spelling its fixed parts give, every other spelling
// the same line could be taken for (cut at another separator, or with a byte its format leaves
// open to doubt: an escape sequence or a carriage return at its end), and the spellings a reader
// that repairs lines would take (its path with the spaces at its end trimmed).
struct PathReadings {
    std::string path;
    std::vector<std::string> others;
    std::vector<std::string> repairs;
    // More other readings than are tried: the line is not one reading.
    bool countless = false;
    bool operator==(const PathReadings&) const = default;

    // Records a spelling unless it is the path itself or already recorded; past a bound the line
    // counts as countless instead.
    void add_other(std::string_view other);
    void add_repair(std::string_view repair);
    static constexpr std::size_t MAX_OTHERS = 16;
};

// None when something (a link included, never followed) is at `path`. Otherwise LOOK_ALIKE when
// the folder that lacks the first missing name holds a name that prints like it: the same but for
// letter case or Unicode form, white space or commas at its ends, or characters a printer could
// not show ("?" or U+FFFD in the listed name stand for any). Else NOT_THERE. Reads the file system.
std::optional<std::string> not_there(const std::filesystem::path& path);

// The one reading of a listed line, or the path as listed with why it is refused.
struct ListedPath {
    std::filesystem::path path;
    std::optional<std::string> refused;
    bool operator==(const ListedPath&) const = default;
};

// The path of `readings`, joined to `home` by join_home, refused (ops::refused_listing) when it
// holds a control character, "..", or bytes that are not known; refused when another reading of
// its line names something on disk (whether or not its own path does too), or when its own path
// is not there while a repaired spelling is or a name like it is (not_there). Spellings that are
// not absolute are never looked up. Reads the file system.
ListedPath read_listed(const PathReadings& readings, const std::filesystem::path& home);
// The same for a listing whose paths are written out in full: "~" is not joined.
ListedPath read_listed(const PathReadings& readings);

}  // namespace tovel::ops
