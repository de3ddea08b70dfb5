/*
 * Backs the optimize page: runs the tool's maintenance preview as a background job, keeps the last
 * report, and turns it into a headline, a short summary and per-section status rows for the page.
 * The real optimize run and the quick tools are handed to Terminal, and each hand-off comes back
 * as a sentence that tell shows as a notice or an error. refresh starts nothing while a preview
 * runs, and take_report is where a finished preview lands: it stores the report, then emits
 * reportChanged and notifies.
 */
#include "pages/optimize/optimize.hpp"

#include <QGuiApplication>

#include <algorithm>
#include <filesystem>

#include "kit/actions.hpp"
#include "tovel/text.hpp"

namespace tovel::views::optimize {
namespace {


// At most this many diagnosis lines reach the summary, and this many lines per section below; the
// rest are not drawn.
constexpr std::size_t SUMMARY_SHOWN = 3;
constexpr std::size_t SECTION_LINES_SHOWN = 4;

// A line that says something could not be read looks like a failure, whatever its glyph.
std::optional<ops::LineStatus> shown_status(const ops::OptimizeLine& line) {
    // An unread line is drawn as a cross even when its own status is a check, so a failed read
    // never looks fine.
    return line.unread() ? std::optional<ops::LineStatus>(ops::LineStatus::Cross) : line.status;
}

QVariantMap line_map(const ops::OptimizeLine& line, const kit::StatusColors& colors) {
    const auto style = kit::status_style(shown_status(line), colors);
    return {{"icon", style.icon}, {"color", style.color}, {"text", to_qstring(text::visible(line.text))}};
}

// Scans left to right and skips past each match, so replaced text is never rescanned: "it's" with
// ' replaced by '\'' gives "it'\''s".
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i).starts_with(from)) {
            out += to;
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

// The answer follows this priority order, not the order of the lines: a section holding a check
// line and then a warning line yields Warning.
std::optional<ops::LineStatus> section_status(const ops::OptimizeSection& section) {
    using S = ops::LineStatus;
    for (S wanted : {S::Cross, S::Warning, S::Bullseye, S::Check, S::Dash, S::CircledDot})
        for (const auto& line : section.lines)
            if (line.status && S::Value(*line.status) == S::Value(wanted)) return wanted;
    return std::nullopt;
}

bool says_unread(const std::vector<ops::OptimizeLine>& lines) {
    return std::ranges::any_of(lines, [](const ops::OptimizeLine& line) { return line.unread(); });
}

bool improvable(std::optional<ops::LineStatus> status) {
    return status && (*status == ops::LineStatus::Warning || *status == ops::LineStatus::Bullseye);
}

// A banner line starting with "Would apply" wins over any count; otherwise sections marked warning
// or bullseye are counted, so two such sections and one check give "2 tasks can be improved".
std::string headline(const ops::OptimizeReport* report, bool running) {
    if (!report) return running ? "Checking maintenance tasks\u2026" : "Optimize your Mac";
    for (const auto& line : report->banner)
        if (line.starts_with("Would apply")) return line;
    std::size_t n = 0;
    bool failed = says_unread(report->diagnosis);
    for (const auto& section : report->sections) {
        n += improvable(section_status(section)) ? 1 : 0;
        failed = failed || says_unread(section.lines);
    }
    if (n != 0) return std::to_string(n) + " tasks can be improved";
    // Nothing to improve in what was read is no verdict on what was not.
    return failed ? "Some checks could not be read" : "Your Mac is in good shape";
}

std::string tool_command_line(std::string_view command, bool admin) {
    if (!admin) return std::string(command);
    // Each single quote is closed, escaped and reopened so the command survives the outer quotes:
    // echo 'a' becomes sudo /bin/sh -c 'echo '\''a'\'''.
    return "sudo /bin/sh -c '" + replace_all(command, "'", "'\\''") + "'";
}

std::string tool_script(std::string_view command_line) {
    // Quotes are stripped from the echoed copy because it sits inside the script's own
    // single-quoted echo, where any quote would end the string early.
    const std::string shown = replace_all(command_line, "'", "");
    return "#!/bin/sh\n# Written by Tidyvane.\nclear\necho '$ " + shown + "'\n" + std::string(command_line) +
           "\nstatus=$?\necho\necho \"[Tidyvane] done (status $status) \u2014 you can close this window.\"\n";
}

std::expected<std::string, std::string> tool_sentence(const std::expected<void, kit::TerminalFailure>& opened) {
    // The quick tools word every failure alike, whichever step it was.
    if (!opened) return std::unexpected("Could not open Terminal: " + opened.error().reason);
    return "Opened Terminal.";
}

// The preview job is limited by the kit's query bound.
OptimizeView::OptimizeView(QObject* parent) : PageView(parent) { preview_.set_bound(kit::QUERY_BOUND); }

void OptimizeView::refresh() {
    // A second refresh while a preview runs is dropped rather than queued.
    if (preview_.running()) return;
    // A new preview clears the last one's failure; a notice stays.
    if (!error().isEmpty()) clear_message();
    // The tool call runs in the job; its result returns through the second callback, which either
    // stores the report or shows the failure.
    preview_.start([] { return kit::with_cli([](const cli::TovelCli& tool) { return tool.optimize_preview(); }); },
                   [this](kit::TaskResult<ops::OptimizeReport> r) {
                       if (r)
                           take_report(std::move(*r));
                       else
                           set_error(r.error());
                   });
}

void OptimizeView::take_report(ops::OptimizeReport report) {
    report_ = std::move(report);
    emit reportChanged();
    notify();
}

// The real run starts only from the dialog's accept callback.
void OptimizeView::confirmApply() {
    ask({QStringLiteral("opt-confirm"), QStringLiteral("Optimize your Mac?"),
         QStringLiteral("Terminal opens with `tov optimize`. Tasks such as DNS, Spotlight and periodic maintenance ask "
                        "for your administrator password there. Protected items in Settings are skipped."),
         QStringLiteral("Optimize"), false},
        [this] { apply(); });
}

void OptimizeView::apply() {
    // Runs the tool's optimize subcommand under the name tidyvane-optimize and reports the outcome
    // through tell.
    kit::run_in_terminal(*this, "tidyvane-optimize", {"optimize"}, *QGuiApplication::clipboard(),
                         [this](std::expected<std::string, std::string> sentence) {
                             // Only a run that reached Terminal will finish there.
                             if (sentence) *sentence += " Press \u21bb when it finishes.";
                             tell(sentence);
                         });
}

void OptimizeView::runTool(const QString& id) {
    // An id matching no quick tool does nothing and shows nothing.
    for (const auto& tool : QUICK_TOOLS) {
        if (to_qstring(tool.id) != id) continue;
        const auto told = [this](const std::expected<std::string, std::string>& sentence) { tell(sentence); };
        // A tool without a command is the Touch ID one, which runs the tool's own touchid
        // subcommand instead of a script.
        if (!tool.command) {
            kit::run_in_terminal(*this, "tidyvane-touchid", {"touchid"}, *QGuiApplication::clipboard(), told);
            return;
        }
        // Written afresh: a fixed name in a shared folder could be planted or rewritten by someone
        // else before sudo runs it.
        kit::open_script_in_terminal(*this, "tidyvane-" + std::string(tool.id),
                                     tool_script(tool_command_line(*tool.command, tool.admin)),
                                     [told](std::expected<void, kit::TerminalFailure> opened) { told(tool_sentence(opened)); });
        return;
    }
}

void OptimizeView::tell(const std::expected<std::string, std::string>& sentence) {
    if (sentence)
        set_message(*sentence);
    else
        set_error(sentence.error());
}

// ---- drawing ----

QString OptimizeView::headline_text() const { return to_qstring(headline(report_ ? &*report_ : nullptr, preview_.running())); }

// Empty when there is no report or the report has no title.
QString OptimizeView::system_line() const { return report_ && report_->title ? to_qstring(text::visible(*report_->title)) : QString(); }

QVariantList OptimizeView::summary_lines() const {
    QVariantList out;
    if (!report_) return out;
    const auto colors = kit::StatusColors::from_theme();
    // Stops at whichever comes first, the diagnosis size or the limit, so a short diagnosis is
    // never overrun.
    for (std::size_t i = 0; i < report_->diagnosis.size() && i < SUMMARY_SHOWN; ++i)
        out.push_back(line_map(report_->diagnosis[i], colors));
    return out;
}

QVariantList OptimizeView::sections() const {
    QVariantList out;
    if (!report_) return out;
    const auto colors = kit::StatusColors::from_theme();
    for (const auto& section : report_->sections) {
        const auto style = kit::status_style(
            says_unread(section.lines) ? std::optional<ops::LineStatus>(ops::LineStatus::Cross) : section_status(section), colors);
        QVariantList lines;
        for (std::size_t i = 0; i < section.lines.size() && i < SECTION_LINES_SHOWN; ++i)
            lines.push_back(line_map(section.lines[i], colors));
        out.push_back(QVariantMap{{"title", to_qstring(text::visible(section.header))}, {"icon", style.icon}, {"color", style.color}, {"lines", lines}});
    }
    return out;
}

// Built from the fixed quick-tool table, which is why the property is constant.
QVariantList OptimizeView::tools() const {
    QVariantList out;
    for (const auto& tool : QUICK_TOOLS)
        out.push_back(QVariantMap{{"id", to_qstring(tool.id)}, {"icon", to_qstring(tool.icon)}, {"title", to_qstring(tool.title)}, {"subtitle", to_qstring(tool.subtitle)}});
    return out;
}

}  // namespace tovel::views::optimize
