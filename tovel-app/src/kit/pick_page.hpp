#pragma once
#include <QAbstractItemModel>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <set>
#include <string>

#include "kit/page_view.hpp"
#include "kit/trash_flow.hpp"
#include "kit/trash_pick.hpp"

namespace tovel::views::kit {

// A page that lists what its scan found and moves what the user ticks to the Trash: the list,
// its selection line and the Trash button, as every such page shows them.
class PickPageView : public tovel::views::PageView {
    Q_OBJECT
    QML_NAMED_ELEMENT(PickPageView)
    QML_UNCREATABLE("a base of the page views")
    Q_PROPERTY(bool showResults READ showResults NOTIFY changed)
    Q_PROPERTY(bool moving READ moving NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* rows READ rowModel CONSTANT)
    Q_PROPERTY(QString selectedLine READ selectedLine NOTIFY changed)
    Q_PROPERTY(QString trashLabel READ trashLabel NOTIFY changed)
    Q_PROPERTY(bool trashEnabled READ trashEnabled NOTIFY changed)
    Q_PROPERTY(QVariantMap work READ work NOTIFY workChanged)

public:
    // The outcome of a move is told in `wording`; the page redraws when one starts and ends.
    PickPageView(TrashWording wording, QObject* parent);

    virtual bool showResults() const = 0;
    virtual QString summary() const = 0;
    virtual QAbstractItemModel* rowModel() const = 0;
    virtual QString selectedLine() const = 0;
    virtual QString trashLabel() const = 0;
    bool moving() const { return trash_.running(); }
    bool trashEnabled() const { return pick_.can_move(); }
    QVariantMap work() const { return trash_.work(); }

    // For tests.
    const std::set<std::string>& selected() const { return pick_.ticks(); }
    // What was recorded of each row as found, with what may never go.
    const std::vector<TrashItem>& records() const { return pick_.records(); }

protected:
    virtual void redraw() = 0;

    TrashFlow trash_{this};
    TrashPick pick_;
};

}  // namespace tovel::views::kit
