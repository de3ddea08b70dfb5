/*
 * Reads values out of reply text line by line and reports how each was found as a Given. The
 * result is Once with its text, Twice when the value appears more than once, Cut when the reply's
 * last, unterminated line may have held it, or a default Given when it is absent. reply_lines is
 * the base for one_line, only_line and KeyLines, and its `ended` flag marks the line that had no
 * newline. one_place searches for a substring instead of a line. records cuts text into slices at
 * the lines a predicate says open a record.
 */
#include "tovel/parse.hpp"
#include "tovel/text.hpp"

namespace tovel::parse {

std::vector<ReplyLine> reply_lines(std::string_view text) {
    std::vector<ReplyLine> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) {
            // Only the last piece can lack a newline; text ending in "\n" adds no empty line, and
            // empty text gives no lines.
            out.push_back({text, false});
            break;
        }
        std::string_view line = text.substr(0, end);
        // A CRLF ending is dropped only from lines that did end.
        if (line.ends_with('\r')) line.remove_suffix(1);
        out.push_back({line, true});
        text.remove_prefix(end + 1);
    }
    return out;
}

namespace {

Given counted(std::size_t times, std::string_view text, bool ended) {
    if (times == 0) return {};
    if (times > 1) return {Given::Kind::Twice, {}};
    // A single match on an unterminated line may have been cut short, so its text is not trusted.
    if (!ended) return {Given::Kind::Cut, {}};
    return {Given::Kind::Once, text};
}

}  // namespace

Given one_line(std::string_view text, const std::function<bool(std::string_view line)>& takes,
               const std::function<bool(std::string_view cut)>& could_be) {
    std::size_t times = 0;
    ReplyLine found;
    bool maybe = false;  // the line the reply cut short may have been one more
    for (const ReplyLine& line : reply_lines(text)) {
        if (!takes(line.text)) {
            // A non-matching unterminated line might be the start of a matching one; could_be
            // narrows that, and without it any such line counts.
            maybe = maybe || (!line.ended && (!could_be || could_be(line.text)));
            continue;
        }
        if (times++ == 0) found = line;
    }
    // Two whole matches already make Twice, whatever the cut line held.
    if (maybe && times < 2) return {Given::Kind::Cut, {}};
    return counted(times, found.text, found.ended);
}

Given only_line(std::string_view text) {
    return one_line(text, [](std::string_view line) { return !text::trim(line).empty(); });
}

KeyLines::KeyLines(std::string_view text, std::string_view separator) : separator_(separator) {
    for (const ReplyLine& line : reply_lines(text)) {
        const auto at = line.text.find(separator);
        if (at == std::string_view::npos) {
            // Only an unterminated line with no separator is kept as the cut line; one with a
            // separator becomes an entry whose `ended` is false.
            if (!line.ended) cut_ = line.text;
            continue;
        }
        entries_.push_back({text::trim(line.text.substr(0, at)), text::trim(line.text.substr(at + separator.size())), line.ended});
    }
}

Given KeyLines::operator[](std::string_view key) const {
    std::size_t times = 0;
    const Entry* found = nullptr;
    for (const Entry& e : entries_) {
        if (e.key != key) continue;
        if (times++ == 0) found = &e;
    }
    if (times < 2 && cut_) {
        // The cut line is this key's when what it holds may begin "key<separator>", blanks around
        // the key and all.
        const std::string_view begun = text::trim(*cut_);
        // With key "size" and separator ": ", the cut text "siz" counts as Cut because the key
        // begins with it. So does "size :", since its trimmed tail ":" begins the separator.
        if (key.starts_with(begun) || (begun.starts_with(key) && separator_.starts_with(text::trim(begun.substr(key.size())))))
            return {Given::Kind::Cut, {}};
    }
    // The first entry with this key is the one used; a repeated key gives Twice.
    return found ? counted(times, found->value, found->ended) : Given{};
}

Given one_place(std::string_view text, std::string_view needle) {
    const auto at = text.find(needle);
    // find returns 0 for an empty needle, so that case is rejected after the search.
    if (at == std::string_view::npos || needle.empty()) return {};
    // The second search starts one byte on, so overlapping occurrences such as "aa" in "aaa" also
    // count as Twice.
    if (text.find(needle, at + 1) != std::string_view::npos) return {Given::Kind::Twice, {}};
    return {Given::Kind::Once, text.substr(at + needle.size())};
}

Records records(std::string_view text, const std::function<bool(std::string_view line)>& opens) {
    Records out;
    std::optional<std::size_t> opened;  // where the record being read opened
    const auto close = [&](std::size_t at) {
        // Text before the first opening line goes to `before`; if no line opens a record, `before`
        // is the whole text. Each record slice keeps its line endings.
        if (opened) out.each.push_back(text.substr(*opened, at - *opened));
        else out.before = text.substr(0, at);
    };
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        // As in reply_lines, "\r" is dropped only from lines that ended with "\n".
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (opens(line)) {
            close(at);
            opened = at;
        }
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    close(text.size());
    return out;
}

}  // namespace tovel::parse
