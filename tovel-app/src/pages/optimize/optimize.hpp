#pragma once
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/ops/replies.hpp"
#include "kit/job.hpp"
#include "kit/actions.hpp"
#include "kit/page_view.hpp"

namespace tovel::views::optimize {

// A quick tool: one system command run in Terminal, or (with no command) the tool's "touchid".
struct QuickTool {
    std::string_view id;
    std::string_view icon;
    std::string_view title;
    std::string_view subtitle;
    std::optional<std::string_view> command;
    bool admin;
};

inline constexpr std::array<QuickTool, 3> QUICK_TOOLS{{
    {"tool-purge-mem", "memory-stick", "Free up memory", "Purge inactive memory", "/usr/sbin/purge", true},
    {"tool-dns", "globe", "Flush DNS cache", "Fix stale website lookups",
     "/usr/bin/dscacheutil -flushcache; /usr/bin/killall -HUP mDNSResponder", true},
    {"tool-touchid", "fingerprint-pattern", "Touch ID for sudo", "Approve admin tasks by finger", std::nullopt, false},
}};

// The first of cross, warning, bullseye, check, dash and circled dot found among the lines.
std::optional<ops::LineStatus> section_status(const ops::OptimizeSection& section);
// Whether any of the lines says something could not be read.
bool says_unread(const std::vector<ops::OptimizeLine>& lines);
// Only a warning or a bullseye marks a section that can be improved.
bool improvable(std::optional<ops::LineStatus> status);
// The hero's headline for the last report (or none) and whether a preview runs.
std::string headline(const ops::OptimizeReport* report, bool running);
// What a quick tool runs: an administrator command goes to "sudo /bin/sh -c" in single quotes.
std::string tool_command_line(std::string_view command, bool admin);
// The script a quick tool hands to Terminal.
std::string tool_script(std::string_view command_line);
// A quick tool's hand-off as the page words it: the notice, or what failed.
std::expected<std::string, std::string> tool_sentence(const std::expected<void, kit::TerminalFailure>& opened);

// The optimize page: the tool's maintenance preview, the real run handed to Terminal, and three
// quick tools.
class OptimizeView : public tovel::views::PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool hasReport READ has_report NOTIFY changed)
    Q_PROPERTY(QString headline READ headline_text NOTIFY changed)
    Q_PROPERTY(QString systemLine READ system_line NOTIFY changed)
    Q_PROPERTY(QVariantList summaryLines READ summary_lines NOTIFY changed)
    Q_PROPERTY(bool canOptimize READ can_optimize NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY reportChanged)
    Q_PROPERTY(QVariantList tools READ tools CONSTANT)

public:
    explicit OptimizeView(QObject* parent = nullptr);

    bool running() const { return preview_.running(); }
    bool has_report() const { return report_.has_value(); }
    QString headline_text() const;
    QString system_line() const;
    QVariantList summary_lines() const;
    bool can_optimize() const { return report_ && !preview_.running(); }
    QVariantList sections() const;
    QVariantList tools() const;

    Q_INVOKABLE void refresh();
    // Asks before handing the real run to Terminal.
    Q_INVOKABLE void confirmApply();
    Q_INVOKABLE void runTool(const QString& id);

    // What a finished preview does.
    void take_report(ops::OptimizeReport report);

    // For tests.
    const std::optional<ops::OptimizeReport>& report() const { return report_; }

signals:
    void reportChanged();

protected:
    void first_shown() override { refresh(); }

private:
    void apply();
    // A hand-off's sentence as the notice, or its failure as the error.
    void tell(const std::expected<std::string, std::string>& sentence);

    std::optional<ops::OptimizeReport> report_;
    kit::Job<ops::OptimizeReport> preview_{this};
};

}  // namespace tovel::views::optimize
