#include "pages/apps/startup_tab.hpp"

#include <utility>

#include "kit/actions.hpp"
#include "tovel/text.hpp"

namespace tovel::views::apps {
namespace {

// The rows' roles, named once for the model and its rows.
namespace role {
const QString key("key"), label("label"), sub("sub"), dot("dot"), group("group"), hasPlist("hasPlist"), kind("kind"),
    enabled("enabled"), enabledUnknown("enabledUnknown"), refused("refused");
}  // namespace role

// The kind, then what is known of its state: running, or disabled, and what a failed report left
// unknown; a refused item says why instead.
std::string sub_of(const StartupItem& s) {
    std::string sub(kind_text(s.kind));
    if (s.refused) return sub + " \u00B7 " + text::visible(*s.refused);
    if (s.running) return sub + " \u00B7 running";
    if (s.enabled_unknown)
        sub += " \u00B7 disabled state unknown";
    else if (!s.enabled)
        sub += " \u00B7 disabled";
    if (s.running_unknown) sub += " \u00B7 running state unknown";
    return sub;
}

// The dot shows running, else enabled or disabled; a state a failed report left open claims none.
const char* dot_of(const StartupItem& s) {
    if (s.running) return "running";
    if (s.running_unknown || s.enabled_unknown) return "unknown";
    return s.enabled ? "enabled" : "disabled";
}

}  // namespace

StartupTabView::StartupTabView(PageView& page, const AppsSources& sources)
    : ListTab(&page,
              {role::key, role::label, role::sub, role::dot, role::group, role::hasPlist, role::kind, role::enabled,
               role::enabledUnknown, role::refused},
              role::key),
      sources_(sources) {
    watch(load_);
}

void StartupTabView::redraw() {
    QList<QVariantMap> rows;
    if (list_) {
        for (std::size_t i = 0; i < list_->size(); ++i) {
            const auto& s = (*list_)[i];
            const bool new_group = i == 0 || (*list_)[i - 1].kind != s.kind;
            rows.push_back({
                {role::key, QString::number(i) + QLatin1Char(':') + to_qstring(s.label)},
                {role::label, to_qstring(text::visible(s.label))},
                {role::sub, to_qstring(sub_of(s))},
                {role::dot, QString::fromLatin1(dot_of(s))},
                {role::group, new_group ? to_qstring(group_title(s.kind)) : QString()},
                {role::hasPlist, s.plist.has_value()},
                {role::kind, int(s.kind)},
                {role::enabled, s.enabled},
                {role::enabledUnknown, s.enabled_unknown.has_value()},
                {role::refused, s.refused.has_value()},
            });
        }
    }
    draw(rows);
}

void StartupTabView::load() {
    if (load_.running()) return;
    change_then_reload({});
}

void StartupTabView::forget() {
    list_.reset();
    redraw();
}

// A stop during a change keeps its answer (what the change did) and reads the list afresh in a
// job of its own; a stop during a read alone answers that it was stopped.
void StartupTabView::change_then_reload(Change change) {
    set_error(stopped_note_);
    const bool changing = bool(change);
    load_.set_stop_keeps_result(changing);
    load_.set_changes(changing);
    load_.start(
        [change = std::move(change), load = sources_.load_startup](std::stop_token stop) -> views::kit::TaskResult<Read> {
            Read read;
            if (change)
                if (auto done = change(); !done) read.change_failure = done.error();
            if (stop.stop_requested()) {
                read.stopped = true;
                if (!read.change_failure) read.change_failure = std::string(views::kit::STOPPED_BY_USER);
                return read;
            }
            read.items = load(read.unread);
            return read;
        },
        [this](views::kit::TaskResult<Read> r) {
            if (r && r->stopped) {
                stopped_note_ = std::move(r->change_failure);
                change_then_reload({});
                return;
            }
            // A read that failed leaves the list unread and says so; the next refresh tries again.
            if (r) {
                list_ = std::move(r->items);
                set_unread(r->unread);
                set_error(r->change_failure ? std::move(r->change_failure) : std::exchange(stopped_note_, std::nullopt));
            } else {
                stopped_note_.reset();
                set_error("Couldn't read the login items and launch agents: " + r.error());
            }
            redraw();
        });
    redraw();
}

void StartupTabView::reveal(int row) {
    if (!list_ || row < 0 || row >= int(list_->size())) return;
    const auto& item = (*list_)[std::size_t(row)];
    if (item.plist) kit::reveal_in_finder(*this, item.plist->string(), [this](const std::string& why) { set_error(why); });
}

void StartupTabView::removeLoginItem(int row) {
    if (!list_ || load_.running() || row < 0 || row >= int(list_->size())) return;
    const StartupItem item = (*list_)[std::size_t(row)];
    if (item.kind != StartupKind::LoginItem || item.refused) return;
    list_.reset();
    change_then_reload([item] { return remove_login_item(item); });
}

void StartupTabView::switchAgent(int row, bool on) {
    if (!list_ || load_.running() || row < 0 || row >= int(list_->size())) return;
    const StartupItem item = (*list_)[std::size_t(row)];
    if (item.kind != StartupKind::UserAgent || item.refused) return;
    list_.reset();
    change_then_reload([item, on] { return set_agent_enabled(item, on); });
}

}  // namespace tovel::views::apps
