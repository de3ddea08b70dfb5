#pragma once
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <string>
#include <string_view>

#include "kit/view.hpp"

namespace tovel::views::kit {
class JobBase;
}
Q_MOC_INCLUDE("kit/job.hpp")

namespace tovel::views {

// A question for the user, answered in the window's one confirmation dialog.
struct Ask {
    QString id;     // the dialog's element id while it asks ("lo-confirm"); buttons are id-ok, id-cancel
    QString title;
    QString body;
    QString ok = QStringLiteral("OK");
    bool destructive = true;  // opens with the focus on Cancel
    QString note;             // small muted line under the body, when given
};

// What a status keeps: a line's worth; an outcome sentence naming what stayed and why, shown where
// it wraps to a few lines, keeps more.
inline constexpr std::size_t LINE_CHARS = 160;
inline constexpr std::size_t SENTENCE_CHARS = 480;

// A status, a failure, a name or a reason as one line, the one way any of them is put in a status
// line or a row: trimmed, every line break and other control character made visible
// (text::visible), cut to `max` characters with "…".
std::string one_line(std::string_view text, std::size_t max = LINE_CHARS);

// Base of every page's view: shown once, a message and an error line, asking, navigating.
class PageView : public tovel::views::View {
    Q_OBJECT
    QML_NAMED_ELEMENT(PageView)
    QML_UNCREATABLE("a base of the page views")
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(QString error READ error NOTIFY messageChanged)
    Q_PROPERTY(QString errorDetail READ error_detail NOTIFY messageChanged)
    // The page's job running long work (for its elapsed time and Stop button), or null; `changed`
    // is emitted whenever work of the page starts or stops.
    Q_PROPERTY(tovel::views::kit::JobBase* longJob READ long_job NOTIFY changed)

public:
    using View::View;

    // Called by the shell each time the page's QML is shown; the first call runs first_shown(),
    // every call each_shown().
    Q_INVOKABLE void shown();
    bool was_shown() const { return shown_; }

    QString message() const { return message_; }
    QString error() const { return error_; }
    QString error_detail() const { return error_detail_; }
    // Each replaces the other: a page shows a message or an error, never both. Each is cut to
    // `max` characters (one_line); an error's detail keeps it whole.
    void set_message(std::string_view text, std::size_t max = LINE_CHARS);
    void set_error(std::string_view text, std::size_t max = LINE_CHARS);
    void clear_message();
    // Before the page's next scan: the last one's failure and its Stop line no longer hold; a line
    // of what a move did stays.
    void clear_last_scan();

    // Whether the step running now follows from work the user stopped (kit::run_stopped): such a
    // step asks nothing, hands nothing off and starts no change, whatever the work earned before
    // the Stop. The user's next action begins a new run.
    static bool stopped();

    // Asks the user; on_yes runs on the UI thread if they confirm. A newer question replaces one
    // still open. A step of a stopped run asks nothing.
    void ask(Ask question, std::function<void()> on_yes);
    // The dialog's answer for this view's open question.
    Q_INVOKABLE void answer(bool yes);
    bool asking() const { return bool(on_yes_); }

    // The first job that runs long work (see kit/job.hpp) among the view's children however
    // deep (a tab's jobs are the page's too), or null.
    kit::JobBase* long_job() const;
    // A job's start or stop redraws every view from the job up to its page, however deep the job
    // sits (a tab's jobs are the page's too); its tick moves their work on. A job with no page
    // above it is left to its owner.
    static void job_ran(const QObject& job);
    static void job_ticked(const QObject& job);

    // Asks the shell to show another page, named by its row in the page table.
    template <class PageId> void go_to(PageId page) { emit navigate(int(page)); }
    Q_INVOKABLE void goTo(int page) { emit navigate(page); }

signals:
    void messageChanged();
    void askRequested(const QVariantMap& question);
    void navigate(int page);

protected:
    // The page's work on its first showing (a first scan, a first read).
    virtual void first_shown() {}
    // What the page looks at again on every showing (a state outside the app that may have changed).
    virtual void each_shown() {}

private:
    bool shown_ = false;
    QString message_;
    QString error_;
    QString error_detail_;
    std::function<void()> on_yes_;
};

}  // namespace tovel::views
