#pragma once
// One table of hostile figures: what a tool, a reply or the status helper may write where a figure
// stands, run through every reader of a figure. A reader gives the figure only when the text is a
// number in its own form and in the range its figure can take; anything else is unknown ("--",
// named), and no verdict reads normal beside it. Every wait on a command ends with a sentence.
// Grow the table in figures.cpp, not a reader's copy.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::test::hostile {

// One hostile form of a figure.
struct Figure {
    std::string what;
    std::string text;  // as written where the figure stands
    // Its value when the text is a plain decimal number (JSON's grammar: an optional minus, digits,
    // an optional fraction and exponent) that is finite as a double; none for anything else.
    std::optional<double> number;
};

// The table.
const std::vector<Figure>& figures();

// Whether a reader of a figure from `lo` to `hi` (`whole`: a count) may take `f` as a figure.
bool readable(const Figure& f, double lo, double hi, bool whole = false);

// Whether a reader of a tool's text reply may take `f` as a figure from `lo` to `hi`: a decimal
// number as the tools write one (digits with at most one point, or only digits where `whole`; an
// optional leading sign), nothing around it. Leading zeros and a leading "+" read as the number.
bool readable_text(const Figure& f, double lo, double hi, bool whole = false);
// The same for a column a tool prints with a fixed format (ps's shares): no sign but a minus, no
// leading zero before another digit, a point only between digits.
bool readable_printed(const Figure& f, double lo, double hi, bool whole = false);

// The figure as a JSON value: the number where the text is one JSON carries, else the text as a
// JSON string (its bytes escaped).
std::string json_value(const Figure& f);
// The figure as a JSON string, whatever it holds: for a member that is text (a clock reading).
std::string json_text(const Figure& f);

// How a faked command answers.
enum class Answer {
    Replies,          // writes its reply and exits 0
    RepliesOnStderr,  // writes its reply on standard error only and exits 0: the wrong stream
    FailsWithReply,   // writes a good-looking reply and exits 1
    Missing,          // is not there to start
    NeverEnds,        // writes its reply and never exits
    Floods,           // writes its reply, then hundreds of megabytes more (not among answers())
};
// Every way but Floods, in order; and each by name, for a test's trace.
const std::vector<Answer>& answers();
// Every way and Floods: for the readers a flood is tried on.
const std::vector<Answer>& answers_and_flood();
std::string_view answer_name(Answer answer);

// How long a test waits on a command that answers as `answer` says: one that never ends, a short
// while (HANG) that the test waits out; any other, long enough (LONG) that a busy machine never
// ends a command that answers.
inline constexpr std::chrono::milliseconds HANG{2000};
inline constexpr std::chrono::milliseconds LONG{60000};
constexpr std::chrono::milliseconds bound_for(Answer answer) { return answer == Answer::NeverEnds ? HANG : LONG; }

// Makes a fake command at `at` that writes `reply` (any bytes) and answers as `answer` says; gives
// the path to run, which for Missing is a path where nothing is.
std::filesystem::path fake_command(const std::filesystem::path& at, const std::string& reply, Answer answer);

// `text` with every "{}" replaced by `value`: a fixture reply with the figure put in its place.
std::string with_figure(std::string_view text, std::string_view value);

// A JSON member given more than once, with one value or several: no one reading of it, whichever
// value comes first or last. Each value is the member's own (SOUND), another that also reads
// alone (OTHER), or a JSON value as written.
inline constexpr std::string_view SOUND = "\x01sound";
inline constexpr std::string_view OTHER = "\x01other";
struct Twice {
    std::string what;
    std::vector<std::string> values;
};
// Every such form: every reader of a JSON member is given each of them as a row of its table.
const std::vector<Twice>& given_twice();
// A JSON reply template whose "{}" stands for a member's value ("key": {}), with that member given
// as `form` says: its key written again before each further value.
std::string with_twice(std::string_view text, const Twice& form, std::string_view sound, std::string_view other);

// A JSON reply cut short: the template with `value` in its "{}" place, ending inside that value,
// right after it, or just before the reply's own end. No form of it is a reading.
struct Cut {
    std::string what;
    std::string text;
};
std::vector<Cut> cut_short(std::string_view text, std::string_view value);

// The forms a line reader's reply may give the line of a figure in: once, as tools write it, and
// each way one reading or none holds. Every line reader's table runs through every form; only
// Once reads, every other is that figure unread (or, for a reply that lacks its line, none).
enum class LineForm {
    Once,             // the line once, whole: read as before
    TwiceAlike,       // the line twice, one value
    TwiceDiffering,   // the line twice, a value each
    WholeReplyTwice,  // the whole reply, then the whole reply again
    CutBefore,        // the reply stops before the line (exits 0): the line is missing
    CutInside,        // the reply stops inside the figure, without a line feed
    CutAtLineEnd,     // the reply stops after the figure's line, before its line feed
};
const std::vector<LineForm>& line_forms();
std::string_view line_form_name(LineForm form);

// A reply whose figure stands on `line` (with "{}" for the figure, and no line feed), between
// `before` and `after` (whole lines), given in `form`: `value` is the figure, `other` the second
// value of TwiceDiffering. CutInside keeps the first half of `value` (at least one character).
std::string reply_in_form(LineForm form, std::string_view before, std::string_view line, std::string_view after,
                          std::string_view value, std::string_view other);

}  // namespace tovel::test::hostile
