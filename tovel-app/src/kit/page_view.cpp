/*
 * Implements the shared parts of every page's view: the unread note that rewords an empty result,
 * the one-line form of status text, and a message line and an error line that replace each other.
 * It also keeps one pending confirmation, whose callback is held until answer() takes it, and
 * finds a page's long-running job. Jobs reach the views above them by walking QObject parents up
 * to the nearest page.
 */
#include "kit/page_view.hpp"

#include <QList>
#include <QPointer>

#include "kit/actions.hpp"
#include "kit/bounds.hpp"
#include "kit/job.hpp"

#include "tovel/text.hpp"
#include "tovel/utf8.hpp"

namespace tovel::views {

void View::set_unread(const files::Unreads& unread) {
    unread_ = to_qstring(kit::unread_line(unread));
    unread_detail_ = to_qstring(kit::unread_detail(unread));
}

// Once any files could not be read, an empty result is reported as limited to what was read, in
// place of the caller's wording.
QString View::noneFound(const QString& none) const {
    return unread_.isEmpty() ? none : QStringLiteral("Nothing found in what could be read.");
}

std::string one_line(std::string_view text, std::size_t max) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    const std::string line = text::visible(text);
    // Count characters, not bytes, and never cut inside one.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Continuation bytes (10xxxxxx) are skipped, so `i` only stops on a lead byte and the cut
        // never splits a character.
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        // The post-increment means a text of exactly `max` characters is kept whole; with max 3,
        // "abcd" returns "abc…", cut at the lead byte of the fourth character.
        if (chars++ == max) return line.substr(0, i) + "\u2026";
    }
    return line;
}

void PageView::shown() {
    if (!shown_) {
        // shown_ is set before first_shown runs, so a shown() call made from inside it does not
        // run first_shown again.
        shown_ = true;
        first_shown();
    }
    each_shown();
}

void PageView::set_message(std::string_view text, std::size_t max) {
    message_ = to_qstring(one_line(text, max));
    error_.clear();
    error_detail_.clear();
    emit messageChanged();
}

void PageView::set_error(std::string_view text, std::size_t max) {
    error_ = to_qstring(one_line(text, max));
    // The detail keeps the raw text, untrimmed and uncut.
    error_detail_ = to_qstring(text);
    message_.clear();
    emit messageChanged();
}

void PageView::clear_message() {
    // Returns early so that nothing is emitted when both lines are already empty.
    if (message_.isEmpty() && error_.isEmpty()) return;
    message_.clear();
    error_.clear();
    error_detail_.clear();
    emit messageChanged();
}

void PageView::clear_last_scan() {
    // Only an error or the Stop line is cleared; any other message stays.
    if (!error_.isEmpty() || message_ == to_qstring(kit::STOPPED_BY_USER)) clear_message();
}

bool PageView::stopped() { return kit::run_stopped(); }

void PageView::ask(Ask q, std::function<void()> on_yes) {
    // A stopped run leaves any question already open, and its callback, as they were.
    if (stopped()) return;
    on_yes_ = std::move(on_yes);
    emit askRequested(QVariantMap{
        {QStringLiteral("id"), q.id},
        {QStringLiteral("title"), q.title},
        {QStringLiteral("body"), q.body},
        {QStringLiteral("ok"), q.ok},
        {QStringLiteral("destructive"), q.destructive},
        {QStringLiteral("note"), q.note},
    });
}

void PageView::answer(bool yes) {
    // The callback is taken out and reset before it runs, so a second answer does nothing, and a
    // callback that calls ask() keeps its new question.
    auto on_yes = std::move(on_yes_);
    on_yes_ = nullptr;
    if (yes && on_yes) on_yes();
}

kit::JobBase* PageView::long_job() const {
    // The page's own jobs come first, in the order it declares them; then those of its parts.
    for (kit::JobBase* job : findChildren<kit::JobBase*>(Qt::FindDirectChildrenOnly))
        if (job->stoppable()) return job;
    // This search is recursive and covers the direct children again, but any stoppable one among
    // them has already returned.
    for (kit::JobBase* job : findChildren<kit::JobBase*>())
        if (job->stoppable()) return job;
    return nullptr;
}

namespace {

// The views from child's parent up to the nearest page, nearest first; none without a page.
QList<QPointer<View>> views_up_to_page(const QObject& child) {
    QList<QPointer<View>> views;
    for (QObject* up = child.parent(); up; up = up->parent()) {
        if (auto* view = qobject_cast<View*>(up)) views.append(view);
        // The page is itself a View, so it is appended before the walk stops.
        if (qobject_cast<PageView*>(up)) return views;
    }
    // With no page above, the list is empty and nothing is notified.
    return {};
}

}  // namespace

void PageView::job_ran(const QObject& job) {
    for (const QPointer<View>& view : views_up_to_page(job))
        if (view) view->notify();
}

void PageView::job_ticked(const QObject& job) {
    for (const QPointer<View>& view : views_up_to_page(job))
        if (view) emit view->workChanged();
}

}  // namespace tovel::views
