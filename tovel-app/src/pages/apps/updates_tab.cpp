#include "pages/apps/updates_tab.hpp"

#include "kit/list_model.hpp"

namespace tovel::views::apps {

UpdatesTabView::UpdatesTabView(PageView& page, const AppsSources& sources)
    : View(&page),
      page_(page),
      sources_(sources),
      model_(new kit::ListModel({"key", "name", "cask", "line"}, "key", this)) {
    load_.set_bound(kit::QUERY_BOUND);
    connect(&load_, &kit::JobBase::runningChanged, this, &UpdatesTabView::busyChanged);
    // The note falls back on the page's error line.
    connect(&page, &PageView::messageChanged, this, &View::notify);
}

UpdatesTabView::~UpdatesTabView() = default;

QAbstractItemModel* UpdatesTabView::updateModel() const { return model_; }

int UpdatesTabView::state() const {
    if (!outdated_) return Checking;
    if (!outdated_->empty()) return List;
    return failure_ ? CheckFailed : UpToDate;
}

QString UpdatesTabView::header() const {
    return QStringLiteral("%1 updates available").arg(outdated_ ? outdated_->size() : 0);
}

QString UpdatesTabView::note() const {
    if (failure_) return to_qstring(*failure_);
    if (!page_.error().isEmpty()) return page_.error();
    return QStringLiteral("Homebrew formulae and casks are on their latest versions.");
}

void UpdatesTabView::redraw() {
    QList<QVariantMap> rows;
    if (outdated_) {
        for (const auto& o : *outdated_)
            rows.push_back({
                {"key", to_qstring((o.cask ? "c:" : "f:") + o.name)},
                {"name", to_qstring(o.name)},
                {"cask", o.cask},
                {"line", to_qstring(o.installed + " \u2192 " + o.current + "  \u00B7  Homebrew " +
                                    (o.cask ? "cask" : "formula"))},
            });
    }
    model_->set_rows(rows);
    notify();
}

void UpdatesTabView::load() {
    if (load_.running()) return;
    load_.start([load = sources_.load_outdated] { return load(); },
                [this](views::kit::TaskResult<std::vector<Outdated>> r) {
                    if (r) {
                        outdated_ = std::move(*r);
                        failure_.reset();
                    } else {
                        // An empty list, so the tab shows the failure rather than the check.
                        outdated_ = std::vector<Outdated>{};
                        failure_ = r.error();
                    }
                    redraw();
                });
    redraw();
}

void UpdatesTabView::forget() {
    outdated_.reset();
    redraw();
}

void UpdatesTabView::updateAll() { run_shell("brew-upgrade", update_all_command(outdated_.value_or(std::vector<Outdated>{}))); }

void UpdatesTabView::updateOne(int row) {
    if (!outdated_ || row < 0 || row >= int(outdated_->size())) return;
    run_shell("brew-upgrade-one", update_one_command((*outdated_)[std::size_t(row)]));
}

}  // namespace tovel::views::apps
