#pragma once
#include <QPointer>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "pages/analyze/analyze.hpp"

namespace tovel::views::analyze {

// The three rings of the folder on screen, painted from the view's arcs. It repaints when the
// view redraws or the hover moves, and every frame only while the arcs are opening. It tells
// which arc or the centre a pointer is over, and hands the view that arc's number.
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
    // A right-click; the page opens the item menu for the hovered arc.
    void menuRequested(double x, double y);

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void follow_view();
    RingHit hit_at(const QPointF& at) const;

    QPointer<AnalyzeView> view_;
    QTimer frames_;
    bool was_opening_ = false;
};

}  // namespace tovel::views::analyze
