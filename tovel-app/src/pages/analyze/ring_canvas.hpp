#pragma once
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "pages/analyze/analyze.hpp"

namespace tovel::views::analyze {

// The three rings of the folder on screen, painted from the view's arcs. It repaints when the
// view redraws or the hover moves, and every frame only while the arcs are opening. It tells
// which arc or the centre a pointer is over, and hands the view that arc's number. With the
// keyboard focus it outlines the focused arc: arrows move along and across the rings, Return and
// Space act as a click, the Menu key or Shift+F10 opens the item menu on it.
class RingCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(AnalyzeRings)
    Q_PROPERTY(tovel::views::analyze::AnalyzeView* view READ view WRITE setView NOTIFY viewChanged)

public:
    explicit RingCanvas(QQuickItem* parent = nullptr);

    AnalyzeView* view() const { return view_; }
    void setView(AnalyzeView* view);
    void paint(QPainter* painter) override;

signals:
    void viewChanged();
    // A right-click, or the menu keys on the focused arc (byKey; x, y its middle); the page opens
    // the item menu for the hovered arc.
    void menuRequested(double x, double y, bool byKey);

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void follow_view();
    RingHit hit_at(const QPointF& at) const;

    QPointer<AnalyzeView> view_;
    QMetaObject::Connection pace_;
    bool was_opening_ = false;
};

}  // namespace tovel::views::analyze
