/*
 * Drives the Updates tab. load runs the blocking outdated check as a job; its result fills list_,
 * or on failure fills it with an empty list and sets failure_. redraw turns list_ into model rows
 * after each change. state, header and note derive what the tab shows from list_, failure_ and the
 * page's error line. The upgrade actions build a brew command from list_ and open it in Terminal,
 * and any failure goes to the error line.
 */
#include "pages/apps/updates_tab.hpp"

#include "kit/actions.hpp"
#include "tovel/text.hpp"

namespace tovel::views::apps {
namespace {

// The rows' roles, named once for the model and its rows.
namespace role {
const QString key("key"), name("name"), cask("cask"), line("line");
}  // namespace role

}  // namespace

UpdatesTabView::UpdatesTabView(PageView& page, const AppsSources& sources)
    : ListTab(&page, {role::key, role::name, role::cask, role::line}, role::key), page_(page), sources_(sources) {
    watch(load_);
    // The note falls back on the page's error line.
    connect(&page, &PageView::messageChanged, this, &View::notify);
}

int UpdatesTabView::state() const {
    // No list means a check is pending or the list was forgotten, so Checking wins even while
    // failure_ still holds an old error.
    if (!list_) return Checking;
    if (!list_->empty()) return List;
    // A failed check stores an empty list, so it arrives here and reads CheckFailed rather than
    // UpToDate.
    return failure_ ? CheckFailed : UpToDate;
}

QString UpdatesTabView::header() const {
    return QStringLiteral("%1 updates available").arg(list_ ? list_->size() : 0);
}

QString UpdatesTabView::note() const {
    if (failure_) return to_qstring(*failure_);
    if (!page_.error().isEmpty()) return page_.error();
    return QStringLiteral("Homebrew formulae and casks are on their latest versions.");
}

void UpdatesTabView::redraw() {
    QList<QVariantMap> rows;
    if (list_) {
        // The key's prefix keeps a formula and a cask of the same name apart, e.g. "f:foo" and
        // "c:foo".
        for (const auto& o : *list_)
            rows.push_back({
                {role::key, to_qstring((o.cask ? "c:" : "f:") + o.name)},
                {role::name, to_qstring(text::visible(o.name))},
                {role::cask, o.cask},
                {role::line, to_qstring(o.installed + " \u2192 " + o.current + "  \u00B7  Homebrew " +
                                        (o.cask ? "cask" : "formula"))},
            });
    }
    draw(rows);
}

void UpdatesTabView::load() {
    // A check under way is kept rather than restarted, so repeated calls while it runs do nothing.
    if (load_.running()) return;
    // An error from an earlier upgrade is cleared before the new check.
    set_error(std::nullopt);
    load_.start([load = sources_.load_outdated] { return load(); },
                [this](views::kit::TaskResult<std::vector<Outdated>> r) {
                    if (r) {
                        list_ = std::move(*r);
                        failure_.reset();
                    } else {
                        // An empty list, so the tab shows the failure rather than the check.
                        list_ = std::vector<Outdated>{};
                        failure_ = r.error();
                    }
                    redraw();
                });
    // Drawn once more at start, before the job finishes, with whatever list_ holds now.
    redraw();
}

void UpdatesTabView::forget() {
    list_.reset();
    redraw();
}

void UpdatesTabView::upgrade_in_terminal(std::string_view tag, const std::string& command) {
    set_error(std::nullopt);
    kit::after_launch(*this, [tag = std::string(tag), command] { return run_shell(tag, command); },
                      [this](const kit::Launched& opened) {
                          if (!opened) set_error("Couldn't start the upgrade: " + opened.error());
                      });
}

void UpdatesTabView::updateAll() {
    // With no list yet, an empty vector goes in and the command is plain "brew upgrade".
    upgrade_in_terminal("brew-upgrade", update_all_command(list_.value_or(std::vector<Outdated>{})));
}

void UpdatesTabView::updateOne(int row) {
    // row indexes list_ in its drawn order; a missing list or an out-of-range row does nothing.
    if (!list_ || row < 0 || row >= int(list_->size())) return;
    upgrade_in_terminal("brew-upgrade-one", update_one_command((*list_)[std::size_t(row)]));
}

}  // namespace tovel::views::apps
