/*
 * Builds one shared table of hostile figure texts, each paired with its value when the text is a
 * finite number in JSON's grammar, plus the helpers tests use to place those texts in replies.
 * Three readers judge a figure against a grammar and a range: `readable` uses the stored value,
 * `readable_text` and `readable_printed` use the text. `fake_command` writes a shell script that
 * answers one way per `Answer`. `with_figure`, `with_twice`, `cut_short` and `reply_in_form` build
 * reply text from a template whose "{}" marks the figure. Each table is a function-local static,
 * built once on its first call.
 */
#include "hostile/figures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <stdexcept>

#include "test_support.hpp"

namespace tovel::test::hostile {
namespace fs = std::filesystem;

namespace {

std::optional<double> plain_number(const std::string& text) {
    // The match must cover the whole text, so "+5", "007", "5.", "nan", "inf" and a number with
    // any byte after it give none.
    static const std::regex json_number(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?)");
    if (!std::regex_match(text, json_number)) return std::nullopt;
    const double value = std::strtod(text.c_str(), nullptr);
    // "1e309" fits the grammar, but strtod returns infinity for it, so this check drops it.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::vector<Figure> make_figures() {
    const std::vector<std::pair<std::string, std::string>> forms = {
        {"a word", "n/a"},
        {"a word that reads as a state", "hot"},
        {"empty", ""},
        {"spaces only", "   "},
        {"a negative", "-5"},
        {"a negative time", "-0:30"},
        {"a negative time of an hour and more", "-1:30"},
        {"a clock past any battery", "9999:99"},
        {"a fraction", "1.5"},
        {"zero", "0"},
        {"one", "1"},
        {"2^31 - 1", "2147483647"},
        {"2^63", "9223372036854775808"},
        {"2^64", "18446744073709551616"},
        {"1e308", "1e308"},
        {"past what a double holds", "1e309"},
        {"NaN", "nan"},
        {"NaN as JSON writers spell it", "NaN"},
        {"infinity", "inf"},
        {"minus infinity", "-inf"},
        {"a number with a unit", "5 GB"},
        {"a number with a unit glued on", "5GB"},
        {"a percent sign", "50%"},
        {"a space inside a number", "1 000"},
        {"a decimal comma", "1,5"},
        {"a comma between thousands", "12,300"},
        {"hexadecimal", "0x10"},
        {"a leading plus", "+5"},
        {"leading zeros", "007"},
        {"a trailing point", "5."},
        {"a doubled point", "1..5"},
        {"a point before a minus", "1.-5"},
        {"a trailing minus", "5-"},
        {"an escape sequence after a number", "4\x1b[0m"},
        {"a bell after a number", "4\a"},
        {"a carriage return inside a number", "4\r2"},
        {"a NUL after a number", std::string("4\0", 2)},
        {"just past the bound of a count (2^40 + 1)", "1099511627777"},
        {"just past the bound of a size (2^53 + 2)", "9007199254740994"},
    };
    std::vector<Figure> out;
    // Each row's value is computed here, once, so the table, `readable` and `json_value` agree on
    // which texts are numbers.
    for (const auto& [what, text] : forms) out.push_back({what, text, plain_number(text)});
    return out;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

const std::vector<Figure>& figures() {
    static const std::vector<Figure> table = make_figures();
    return table;
}

bool readable(const Figure& f, double lo, double hi, bool whole) {
    if (!f.number) return false;
    const double n = *f.number;
    // A count also needs an integral value, so "1.5" fails where `whole` is set. "1e308" passes as
    // whole if the range allows it, because a double that large has no fraction.
    return n >= lo && n <= hi && (!whole || n == std::floor(n));
}

bool readable_text(const Figure& f, double lo, double hi, bool whole) {
    static const std::regex count(R"([+-]?[0-9]+)");
    static const std::regex decimal(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+))");
    // This grammar accepts a sign, leading zeros and a bare trailing point. "007" reads as 7 and
    // "+5" as 5. "5." passes as a decimal but not as a count. "1e308", "-0:30" and "1,5" fail.
    if (!std::regex_match(f.text, whole ? count : decimal)) return false;
    const double n = std::strtod(f.text.c_str(), nullptr);
    return std::isfinite(n) && n >= lo && n <= hi;
}

bool readable_printed(const Figure& f, double lo, double hi, bool whole) {
    static const std::regex count(R"(-?(0|[1-9][0-9]*))");
    static const std::regex decimal(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?)");
    // "-5" and "0" pass. "+5", "007", "5." and "1e308" fail.
    if (!std::regex_match(f.text, whole ? count : decimal)) return false;
    const double n = std::strtod(f.text.c_str(), nullptr);
    return std::isfinite(n) && n >= lo && n <= hi;
}

// A number row is written bare, keeping its own spelling such as "1e308". "1e309", "NaN" and "+5"
// become JSON strings.
std::string json_value(const Figure& f) { return f.number ? f.text : json_string(f.text); }

std::string json_text(const Figure& f) { return json_string(f.text); }

const std::vector<Answer>& answers() {
    static const std::vector<Answer> all = {Answer::Replies, Answer::RepliesOnStderr, Answer::FailsWithReply,
                                            Answer::Missing, Answer::NeverEnds};
    return all;
}

const std::vector<Answer>& answers_and_flood() {
    // The lambda runs once; it copies `answers()` in its order and appends Floods last.
    static const std::vector<Answer> all = [] {
        auto ways = answers();
        ways.push_back(Answer::Floods);
        return ways;
    }();
    return all;
}

std::string_view answer_name(Answer answer) {
    switch (answer) {
        case Answer::Replies: return "replies";
        case Answer::RepliesOnStderr: return "replies on standard error only";
        case Answer::FailsWithReply: return "fails with a good-looking reply";
        case Answer::Missing: return "is missing";
        case Answer::NeverEnds: return "never ends";
        case Answer::Floods: return "floods its output";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

fs::path fake_command(const fs::path& at, const std::string& reply, Answer answer) {
    if (answer == Answer::Missing) {
        std::error_code ec;
        // Any file already at `at` is removed and an error is ignored, so the returned path names
        // nothing.
        fs::remove(at, ec);
        return at;
    }
    // The reply lives beside the script as `at` plus ".reply`, and `cat` copies it, so any bytes,
    // NUL included, reach the output unchanged.
    const fs::path body = fs::path(at.native() + ".reply");
    write_file(body, reply);
    std::string script = "cat '" + body.string() + "'" + (answer == Answer::RepliesOnStderr ? " >&2" : "") + "\n";
    if (answer == Answer::FailsWithReply) script += "exit 1\n";
    // exec replaces the shell, so the process the test waits on is the sleep itself.
    if (answer == Answer::NeverEnds) script += "exec sleep 100000\n";
    // After the reply come 419430400 zero bytes, that is 400 × 1048576, or 400 MiB.
    if (answer == Answer::Floods) script += "head -c 419430400 /dev/zero\n";
    return write_script(at, script);
}

const std::vector<Twice>& given_twice() {
    // SOUND and OTHER are markers here; `with_twice` swaps in the caller's two values, and
    // "\"n/a\"" and "null" are copied as written.
    static const std::vector<Twice> table = {
        {"given twice, the same value", {std::string(SOUND), std::string(SOUND)}},
        {"given twice, two values", {std::string(SOUND), std::string(OTHER)}},
        {"given twice, the other value first", {std::string(OTHER), std::string(SOUND)}},
        {"given twice, a word first", {"\"n/a\"", std::string(SOUND)}},
        {"given twice, null first", {"null", std::string(SOUND)}},
        {"given twice, null last", {std::string(SOUND), "null"}},
        {"given three times", {std::string(SOUND), std::string(OTHER), std::string(SOUND)}},
    };
    return table;
}

// Only the first "{}" is filled. For example, take `{"load": {}}`: the slot is at 9, blanks are
// skipped back to the colon at 7, and the closing quote is at 6 and the opening one at 1, so the
// key is "load" with its quotes. The values SOUND and OTHER then give `{"load": S,"load":O}`.
std::string with_twice(std::string_view text, const Twice& form, std::string_view sound, std::string_view other) {
    const auto slot = text.find("{}");
    if (slot == std::string_view::npos) throw std::invalid_argument("no \"{}\" in the template");
    // The key is the last quoted text before the slot, with only a colon and blanks between.
    std::size_t at = slot;
    while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\n' || text[at - 1] == '\t')) --at;
    if (at == 0 || text[at - 1] != ':') throw std::invalid_argument("no key before \"{}\"");
    --at;
    while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\n' || text[at - 1] == '\t')) --at;
    const auto close = at - 1;
    const auto open = text.rfind('"', close - 1);
    if (text[close] != '"' || open == std::string_view::npos) throw std::invalid_argument("no key before \"{}\"");
    const std::string key(text.substr(open, close - open + 1));
    std::string member;
    for (const auto& value : form.values) {
        if (!member.empty()) member += "," + key + ":";
        // A value that is neither marker is inserted raw as JSON text.
        member += value == SOUND ? std::string(sound) : value == OTHER ? std::string(other) : value;
    }
    return std::string(text.substr(0, slot)) + member + std::string(text.substr(slot + 2));
}

std::vector<Cut> cut_short(std::string_view text, std::string_view value) {
    // `whole` has every "{}" filled, but the cut offsets come from the first slot, so they are
    // right only for the first figure. For example, `{"n": {}}` with "42" gives `{"n": 42` (end
    // 8), `{"n": 42` again before the last non-blank byte, `{"n": ` before the figure, and `{"n":
    // 4` inside it.
    const std::string whole = with_figure(text, value);
    const auto slot = text.find("{}");
    const std::size_t end = slot + value.size();
    const std::size_t last = whole.find_last_not_of(" \t\r\n");
    std::vector<Cut> cuts = {
        {"cut short right after the figure", whole.substr(0, end)},
        {"cut short before its end", whole.substr(0, last)},
        {"cut short before the figure", whole.substr(0, slot)},
    };
    // A one-character value has no inside to cut at.
    if (value.size() > 1) cuts.push_back({"cut short inside the figure", whole.substr(0, slot + value.size() / 2)});
    return cuts;
}

std::string with_figure(std::string_view text, std::string_view value) {
    std::string out;
    for (std::size_t at = 0;;) {
        const auto hole = text.find("{}", at);
        // When no "{}" remains, hole is npos and this appends the rest of the text.
        out += text.substr(at, hole - at);
        if (hole == std::string_view::npos) return out;
        out += value;
        at = hole + 2;
    }
}

const std::vector<LineForm>& line_forms() {
    static const std::vector<LineForm> all = {LineForm::Once,      LineForm::TwiceAlike, LineForm::TwiceDiffering,
                                              LineForm::WholeReplyTwice, LineForm::CutBefore, LineForm::CutInside,
                                              LineForm::CutAtLineEnd};
    return all;
}

std::string_view line_form_name(LineForm form) {
    switch (form) {
        case LineForm::Once: return "once";
        case LineForm::TwiceAlike: return "given twice with one value";
        case LineForm::TwiceDiffering: return "given twice with two values";
        case LineForm::WholeReplyTwice: return "the whole reply given twice";
        case LineForm::CutBefore: return "cut short before its line";
        case LineForm::CutInside: return "cut short inside its figure";
        case LineForm::CutAtLineEnd: return "cut short before its line feed";
    }
    return "?";
}

std::string reply_in_form(LineForm form, std::string_view before, std::string_view line, std::string_view after,
                          std::string_view value, std::string_view other) {
    const std::string once = with_figure(line, value) + "\n";
    const std::string whole = std::string(before) + once + std::string(after);
    switch (form) {
        case LineForm::Once: return whole;
        case LineForm::TwiceAlike: return std::string(before) + once + once + std::string(after);
        case LineForm::TwiceDiffering: return std::string(before) + once + with_figure(line, other) + "\n" + std::string(after);
        case LineForm::WholeReplyTwice: return whole + whole;
        case LineForm::CutBefore: return std::string(before);
        case LineForm::CutInside: {
            // Only the text before the first "{}" is kept; anything after the figure on that line
            // is dropped.
            const std::string head(line.substr(0, line.find("{}")));
            // A value of "7" is kept whole, while "42" keeps "4"; neither ends with a line feed.
            return std::string(before) + head + std::string(value.substr(0, std::max<std::size_t>(1, value.size() / 2)));
        }
        case LineForm::CutAtLineEnd: return std::string(before) + with_figure(line, value);
    }
    // Reached only for a value outside the enumerators.
    return whole;
}

}  // namespace tovel::test::hostile
