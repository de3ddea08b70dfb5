#include "tovel/parse.hpp"
#include "tovel/text.hpp"

namespace tovel::parse {

std::vector<ReplyLine> reply_lines(std::string_view text) {
    std::vector<ReplyLine> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) {
            out.push_back({text, false});
            break;
        }
        std::string_view line = text.substr(0, end);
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
    if (!ended) return {Given::Kind::Cut, {}};
    return {Given::Kind::Once, text};
}

}  // namespace

Given one_line(std::string_view text, const std::function<bool(std::string_view line)>& takes) {
    std::size_t times = 0;
    ReplyLine found;
    for (const ReplyLine& line : reply_lines(text)) {
        if (!takes(line.text)) continue;
        if (times++ == 0) found = line;
    }
    return counted(times, found.text, found.ended);
}

Given only_line(std::string_view text) {
    return one_line(text, [](std::string_view line) { return !text::trim(line).empty(); });
}

KeyLines::KeyLines(std::string_view text, std::string_view separator) {
    for (const ReplyLine& line : reply_lines(text)) {
        const auto at = line.text.find(separator);
        if (at == std::string_view::npos) continue;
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
    return found ? counted(times, found->value, found->ended) : Given{};
}

Given one_place(std::string_view text, std::string_view needle) {
    const auto at = text.find(needle);
    if (at == std::string_view::npos || needle.empty()) return {};
    if (text.find(needle, at + 1) != std::string_view::npos) return {Given::Kind::Twice, {}};
    return {Given::Kind::Once, text.substr(at + needle.size())};
}

}  // namespace tovel::parse
