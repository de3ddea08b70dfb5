#include "pages/apps/list_tab.hpp"

#include "kit/list_model.hpp"

namespace tovel::views::apps {

ListTab::ListTab(QObject* parent, const QStringList& roles)
    : View(parent), model_(new kit::ListModel(roles, QStringLiteral("key"), this)) {}

ListTab::~ListTab() = default;

QAbstractItemModel* ListTab::model() const { return model_; }

void ListTab::watch(kit::JobBase& job) {
    job.set_bound(kit::QUERY_BOUND);
    connect(&job, &kit::JobBase::runningChanged, this, &ListTab::busyChanged);
}

void ListTab::draw(const QList<QVariantMap>& rows) {
    model_->set_rows(rows);
    notify();
}

}  // namespace tovel::views::apps
