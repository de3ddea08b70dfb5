#include "pages/apps/list_tab.hpp"

#include "kit/list_model.hpp"
#include "kit/page_view.hpp"

namespace tovel::views::apps {

ListTab::ListTab(QObject* parent, const QStringList& roles, const QString& key)
    : View(parent), model_(new kit::ListModel(roles, key, this)) {}

ListTab::~ListTab() = default;

QAbstractItemModel* ListTab::model() const { return model_; }

// A read may take long (Homebrew asks the network): the page shows its clock and Stop.
void ListTab::watch(kit::JobBase& job) { job.set_bound(kit::LONG_WORK); }

void ListTab::set_error(std::optional<std::string> text) {
    const QString line = text ? to_qstring(one_line(*text)) : QString();
    const QString whole = text ? to_qstring(*text) : QString();
    if (line == error_ && whole == error_detail_) return;
    error_ = line;
    error_detail_ = whole;
    notify();
}

void ListTab::draw(const QList<QVariantMap>& rows) {
    model_->set_rows(rows);
    notify();
}

}  // namespace tovel::views::apps
