#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/model/clean.hpp"

namespace tovel::parse {

// A size written as a number and an optional unit (base 1024) in whole bytes.
std::optional<std::uint64_t> parse_human_size(std::string_view text);

// A count followed by the word "item" or "items".
std::optional<std::uint64_t> parse_item_count(std::string_view text);

// The clean list file the tool's clean preview writes. An item's path is the line's text before
// its annotation, trimmed; it is refused (ops::read_listed) when the line could be read as
// another path that exists: its spelling with the spaces that were trimmed, or the line cut at
// another "#". Reads the file system for that.
model::CleanPreview parse_clean_list(std::string_view text);

// What a tool's text reply gives for one figure. Two lines that give it, with one value or two, are
// two readings; a line the reply cut short (its last, without the line feed every tool ends its
// lines with) may hold a part of one. Either leaves the figure unread: never the first or the last
// of two, never a part of a number. The one place each line reader of a tool decides it.
struct Given {
    enum class Kind : std::uint8_t { Absent, Once, Twice, Cut };
    Kind kind = Kind::Absent;
    std::string_view text;  // the reading, when given once

    bool absent() const { return kind == Kind::Absent; }
    bool once() const { return kind == Kind::Once; }
    // Given, but not as one whole reading.
    bool unread() const { return kind == Kind::Twice || kind == Kind::Cut; }
    // The reading when given once; none otherwise.
    std::optional<std::string_view> value() const {
        return once() ? std::optional(text) : std::nullopt;
    }
    bool operator==(const Given&) const = default;
};

// One line of a reply, without its end (a line feed, and a carriage return right before it).
struct ReplyLine {
    std::string_view text;
    bool ended = true;  // false for a last line the reply cut short
};
// The reply's lines; a final line feed starts no other line.
std::vector<ReplyLine> reply_lines(std::string_view text);

// The one line of the reply that `takes` takes: Twice when two or more do, Cut when the one is a
// line the reply cut short. A last line cut short that `takes` does not take may be the start of
// one it would: unless two lines are taken, that is Cut too where `could_be` says the cut line may
// begin such a line (without `could_be`, any may: a line is taken for what it holds anywhere).
Given one_line(std::string_view text, const std::function<bool(std::string_view line)>& takes,
               const std::function<bool(std::string_view cut)>& could_be = {});
// The one line of a reply that gives a single value (sysctl -n, df's line, ipconfig): its only
// line that is not blank.
Given only_line(std::string_view text);

// The reply's lines of "key<separator>value", as vm_stat, route, memory_pressure and pmset write
// them: a line's key is its text before its first separator and its value the rest, white space
// trimmed from both. A line without the separator has no key; cut short, it may be the start of
// the line of any key it begins, which is then Cut.
class KeyLines {
public:
    KeyLines(std::string_view text, std::string_view separator);
    // What the reply gives for `key` (compared exactly, case and all).
    Given operator[](std::string_view key) const;

private:
    struct Entry {
        std::string_view key, value;
        bool ended;
    };
    std::vector<Entry> entries_;
    std::string_view separator_;
    // A last line cut short before its separator: the key of one line or another.
    std::optional<std::string_view> cut_;
};

// A reply that lists several things (accelerators, hardware ports, resolvers), cut into its
// records: each opens at a line `opens` takes and runs to the next such line. Each record's text
// keeps its line feeds, so the one the reply cut short ends without one. What comes before the
// first record is no record's.
struct Records {
    std::string_view before;
    std::vector<std::string_view> each;
};
Records records(std::string_view text, const std::function<bool(std::string_view line)>& opens);

// What follows `needle` to the end of the reply, where it stands once; Twice where it stands more
// than once (a dictionary's keys may stand on one line or several).
Given one_place(std::string_view text, std::string_view needle);

}  // namespace tovel::parse
