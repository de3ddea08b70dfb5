/*
 * Quotes words for a POSIX shell and for AppleScript string literals. shell_quote_text quotes each
 * run of whole UTF-8 characters with shell_quote and turns each run of stray bytes into a printf
 * of octal escapes. The line therefore stays valid text while the shell rebuilds the exact bytes.
 */
#include "tovel/shell_quote.hpp"

#include "tovel/utf8.hpp"

namespace tovel {

std::string shell_quote(std::string_view word) {
    std::string out = "'";
    for (const char c : word) {
        // Inside single quotes only the quote itself is special, so it is closed, an escaped quote
        // is added and the quote is reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

std::optional<std::string> shell_quote_text(std::string_view word) {
    // A NUL byte cannot be part of any shell argument, so such a word gets no quoting at all.
    if (word.find('\0') != std::string_view::npos) return std::nullopt;
    // A byte that starts no whole character: the decoder gives U+FFFD for it and steps one byte.
    const auto stray = [&](std::size_t i) {
        std::size_t next = i;
        return utf8::next_char(word, next) == 0xFFFD && next == i + 1;
    };
    std::string out;
    for (std::size_t i = 0; i < word.size();) {
        std::size_t end = i;
        while (end < word.size() && !stray(end)) utf8::next_char(word, end);
        if (end > i) {
            out += shell_quote(word.substr(i, end - i));
            i = end;
            continue;
        }
        out += "\"$(printf '";
        for (; i < word.size() && stray(i); ++i) {
            const auto b = static_cast<unsigned char>(word[i]);
            out += '\\';
            // Each byte becomes three octal digits: 0xFF is 255, which gives 3, 7 and 7, so \377.
            out += static_cast<char>('0' + (b >> 6));
            out += static_cast<char>('0' + ((b >> 3) & 7));
            out += static_cast<char>('0' + (b & 7));
        }
        out += "')\"";
    }
    // Only an empty word leaves out empty, and it then quotes as ''.
    return out.empty() ? shell_quote(word) : out;
}

std::string applescript_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::vector<std::string> shell_quote_all(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    out.reserve(words.size());
    for (const auto& w : words) out.push_back(shell_quote(w));
    return out;
}

}  // namespace tovel
