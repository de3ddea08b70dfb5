/*
 * Works out which page a window opens on, from an environment value matched loosely against the
 * page table's display names, and implements TovelApp, the model that QML reads. TovelApp keeps
 * the current page, creates each page's view the first time it is needed and stores it in views_,
 * and routes page questions through one dialog slot held in asker_ and asking_. It also owns an
 * optional caffeinate child process for keep-awake. Most property reads go through info(current_),
 * so changing current_ and then calling notify() refreshes them all together.
 */
#include "frame/app.hpp"

#include <QCoreApplication>
#include <QVariantMap>

#include <cstdlib>

#include "frame/qml_engine.hpp"
#include "tovel/tools.hpp"
#include "tovel/utf8.hpp"
#include "kit/ui_clock.hpp"

namespace tovel::app {

// Indexes the table by the enum's value, so row i of pages() must hold the page whose value is i;
// nothing checks the range here.
const PageInfo& info(Page page) { return pages()[static_cast<std::size_t>(page)]; }

namespace {

using views::to_qstring;

// Folds A–Z to a–z; any other code unit passes through, narrowed to char.
char ascii_lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char(c - u'A' + u'a') : char(c); }

// ASCII letters match either case; every other character only itself.
bool matches_name(const QString& wanted, std::string_view name) {
    // bare is the name with its spaces removed, so "AI Tools" becomes "AITools", to match
    // first_page, which strips spaces from wanted; each byte of name becomes one Latin-1
    // character.
    QString bare;
    for (char c : name)
        if (c != ' ') bare += QLatin1Char(c);
    // Different lengths can never match, and checking first keeps the loop's bare[i] inside bare.
    if (wanted.size() != bare.size()) return false;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const char16_t a = wanted[i].unicode();
        const char16_t b = bare[i].unicode();
        if (a == b) continue;
        // A non-ASCII wanted character that was not equal has already failed; otherwise both sides
        // are folded, so "aitools" matches "AITools".
        if (a >= 0x80 || ascii_lower(a) != ascii_lower(b)) return false;
    }
    return true;
}

}  // namespace

// Example: " ai-tools " is trimmed to "ai-tools", loses its dash to become "aitools", and matches
// the "AI Tools" row, giving Page::AiTools. An unset value, invalid UTF-8 or a value that matches
// no row gives Home, and rows are tried in table order.
Page first_page(const std::optional<std::string_view>& value) {
    if (!value || !utf8::is_valid(*value)) return Page::Home;
    // trimmed drops surrounding whitespace; then inner spaces, dashes and underscores go, so
    // "AI-Tools", "ai_tools" and "ai tools" all read the same.
    QString wanted = to_qstring(*value).trimmed();
    wanted.remove(QLatin1Char(' '));
    wanted.remove(QLatin1Char('-'));
    wanted.remove(QLatin1Char('_'));
    for (const PageInfo& p : pages())
        if (matches_name(wanted, p.name)) return p.page;
    return Page::Home;
}

Page first_page_from_env() {
    const char* raw = std::getenv("TOVEL_GUI_PAGE");
    if (!raw) return Page::Home;
    return first_page(std::string_view(raw));
}

// Reads TOVEL_GUI_PAGE each time an object is constructed, so each new window picks its first page
// from the environment again.
TovelApp::TovelApp(QObject* parent) : TovelApp(first_page_from_env(), parent) {}

TovelApp::TovelApp(Page first, QObject* parent) : views::View(parent), current_(first) {}

TovelApp::~TovelApp() {
    // Ends keep-awake with the window; caffeinate also watches our pid should we crash.
    if (keep_awake_) {
        // Disconnecting first stops a finished signal from calling notify() on an object that is
        // being destroyed.
        keep_awake_->disconnect(this);
        keep_awake_->kill();
        keep_awake_->waitForFinished(1000);  // QProcess would wait in its destructor anyway
    }
}

void TovelApp::set_page(Page page) {
    if (page == current_) return;
    current_ = page;
    views::ui::set_paused(false);
    notify();
}

void TovelApp::setPage(int page) {
    // Rejects integers from QML that are out of range before the cast, so views_ and pages() are
    // never indexed past PAGE_COUNT.
    if (page < 0 || page >= int(PAGE_COUNT)) return;
    set_page(static_cast<Page>(page));
}

QObject* TovelApp::current_view() {
    // A reference, so that a view created here is written back into views_ and reused on later
    // visits.
    auto& slot = views_[static_cast<std::size_t>(current_)];
    if (!slot) slot = create_view(current_);
    return slot;
}

QObject* TovelApp::view_slot(Page page) const { return views_[static_cast<std::size_t>(page)]; }

// Each page's view comes to life on its first visit, made by its row of the page table. It asks
// through the window's one dialog and moves to other pages by signal.
QObject* TovelApp::create_view(Page page) {
    const PageInfo& page_info = info(page);
    // The TovelApp is passed as the factory's parent.
    views::PageView* view = page_info.make(this);
    view->setObjectName(to_qstring(info(page).id));
    // Queued, so a page that asks to navigate finishes its current handler before set_page changes
    // the current page and its properties.
    connect(view, &views::PageView::navigate, this, [this](int to) { setPage(to); }, Qt::QueuedConnection);
    // Only one question is held at a time: if a different page asks while one is waiting, the
    // earlier page gets "no"; if the same page asks again, its question is simply replaced.
    connect(view, &views::PageView::askRequested, this, [this, view](const QVariantMap& question) {
        if (asker_ && asker_ != view) asker_->answer(false);
        asker_ = view;
        asking_ = question;
        emit askingChanged();
    });
    return view;
}

// The asker is copied and cleared, and the dialog state emptied, before the answer is delivered,
// so a page that asks again from inside its answer sets a new question that is not wiped
// afterwards; the QPointer reads null if that page has been deleted.
void TovelApp::answer(bool yes) {
    QPointer<views::PageView> asker = asker_;
    asker_ = nullptr;
    asking_.clear();
    emit askingChanged();
    if (asker) asker->answer(yes);
}

void TovelApp::pageShown() {
    // current_view() may create the view here, so shown() can be the first call a new page view
    // receives.
    if (auto* view = qobject_cast<views::PageView*>(current_view())) view->shown();
}

// Reading keepAwake also prunes a caffeinate process that has ended: it is released and false is
// returned.
bool TovelApp::keep_awake() {
    if (!keep_awake_) return false;
    if (keep_awake_->state() != QProcess::NotRunning) return true;
    release_keep_awake();
    return false;
}

// Disconnects before releasing so a late finished or error signal cannot call notify(); deletion
// waits for the event loop.
void TovelApp::release_keep_awake() {
    if (!keep_awake_) return;
    keep_awake_->disconnect(this);
    keep_awake_->deleteLater();
    keep_awake_ = nullptr;
}

void TovelApp::toggleKeepAwake() {
    if (keep_awake_) {
        QProcess* running = keep_awake_;
        running->disconnect(this);
        running->kill();
        // Waits at most 2000 ms for the killed process to end before the object is released.
        running->waitForFinished(2000);
        release_keep_awake();
    } else {
        auto* process = new QProcess(this);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setInputChannelMode(QProcess::ForwardedInputChannel);
        const QString pid = QString::number(QCoreApplication::applicationPid());
        process->start(QString::fromStdString(tools::path(tools::caffeinate)),
                       {QStringLiteral("-d"), QStringLiteral("-i"), QStringLiteral("-m"), QStringLiteral("-w"), pid});
        // A start that fails at once leaves the state NotRunning; the process is deleted and
        // keep_awake_ stays null.
        if (process->state() == QProcess::NotRunning) {
            delete process;  // could not start: stay off, quietly
        } else {
            keep_awake_ = process;
            // Ended from outside, or failed to start after all: the pill goes away.
            connect(process, &QProcess::finished, this, [this] { notify(); });
            connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
                if (e == QProcess::FailedToStart) notify();
            });
        }
    }
    // Notifies in every branch, including a failed start, so QML reads keepAwake again.
    notify();
}

QString TovelApp::page_id() const {
    return to_qstring(info(current_).id);
}

QUrl TovelApp::page_source() const {
    return qml_url(to_qstring(info(current_).qml));
}

QColor TovelApp::backdrop_top() const { return views::ui::to_qcolor(info(current_).top); }
QColor TovelApp::backdrop_bottom() const { return views::ui::to_qcolor(info(current_).bottom); }

// Follows PILL_PAGES order; each entry carries the page's integer value, which QML can pass back
// to setPage.
QVariantList TovelApp::pill_pages() const {
    QVariantList out;
    for (Page p : PILL_PAGES) {
        const PageInfo& i = info(p);
        out.append(QVariantMap{
            {QStringLiteral("page"), static_cast<int>(p)},
            {QStringLiteral("name"), to_qstring(i.name)},
            {QStringLiteral("id"), to_qstring(i.id)},
        });
    }
    return out;
}

}  // namespace tovel::app
