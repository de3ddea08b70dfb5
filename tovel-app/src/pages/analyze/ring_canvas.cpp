/*
 * A painted Qt Quick item that draws an AnalyzeView's ring segments and passes hover, clicks and
 * keys back to that view. It repaints when the view emits changed, centreChanged or focusMoved.
 * While the opening animation runs, the window's frame pace drives a repaint on every frame. It
 * reports its size to the view so that the view's layout and hit-tests match the painted geometry.
 * Menus are asked for through menuRequested, with a point and whether the keyboard asked.
 */
#include "pages/analyze/ring_canvas.hpp"

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include "kit/frame_pace.hpp"
#include "kit/paint.hpp"
#include "kit/theme.hpp"

namespace tovel::views::analyze {

// Left presses select or open an arc; right presses open the menu.
RingCanvas::RingCanvas(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
}

// While the arcs open, each frame the window's pace makes repaints them.
void RingCanvas::itemChange(ItemChange change, const ItemChangeData& data) {
    // On a scene change, the connection to the old window's pace is dropped before connecting to
    // the new window's, if there is one.
    QQuickPaintedItem::itemChange(change, data);
    if (change != ItemSceneChange) return;
    disconnect(pace_);
    if (QQuickWindow* w = window())
        pace_ = connect(ui::FramePace::of(w), &ui::FramePace::frame, this, [this] {
            // Repaints only while opened() is below 1, so idle frames draw nothing.
            if (view_ && view_->opened() < 1.0f) update();
        });
}

void RingCanvas::setView(AnalyzeView* view) {
    if (view_ == view) return;
    // Cuts every connection from the old view to this item, so the old view no longer triggers
    // repaints.
    if (view_) disconnect(view_, nullptr, this, nullptr);
    view_ = view;
    if (view_) {
        connect(view_, &View::changed, this, &RingCanvas::follow_view);
        connect(view_, &AnalyzeView::centreChanged, this, &RingCanvas::follow_view);
        connect(view_, &AnalyzeView::focusMoved, this, &RingCanvas::follow_view);
        // The view gets the current size at once; geometryChange only reports later changes.
        view_->set_rings_bounds({0, 0, float(width()), float(height())});
    }
    follow_view();
    emit viewChanged();
}

void RingCanvas::follow_view() {
    setCursor(view_ && view_->ringsHand() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void RingCanvas::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickPaintedItem::geometryChange(now, before);
    if (view_) view_->set_rings_bounds({0, 0, float(now.width()), float(now.height())});
}

void RingCanvas::paint(QPainter* painter) {
    if (!view_) return;
    const float opened = view_->opened();
    const bool opening = opened < 1.0f;
    // The same geometry comes from the current size in hit_at and in the key menu, so painting and
    // hit-testing agree.
    const RingGeometry g = ring_geometry({0, 0, float(width()), float(height())});
    const auto& segs = view_->segs();
    const RingHit hover = view_->hover();
    painter->setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const Seg& seg = segs[i];
        const auto outline = arc_outline(g, seg, opened);
        if (outline.empty()) continue;
        QPolygonF polygon;
        polygon.reserve(static_cast<qsizetype>(outline.size()));
        for (const ArcPoint& p : outline) polygon << QPointF(p.x, p.y);
        const bool hovered = hover.kind == RingHit::Kind::Segment && hover.index == i;
        const bool selected = seg.node && view_->selected(*seg.node);
        QPainterPath path;
        path.addPolygon(polygon);
        path.closeSubpath();
        painter->fillPath(path, ui::to_qcolor(sunburst::color(seg, hovered, selected)));
        if (hovered || selected) {
            // Selection wins over hover: opacity 0.95 and width 2 against 0.6 and 1.5.
            QPen pen(ui::to_qcolor({0, 0, 1, selected ? 0.95f : 0.6f}), selected ? 2.0 : 1.5);
            pen.setJoinStyle(Qt::RoundJoin);
            painter->strokePath(path, pen);
        }
    }
    // The keyboard focus: a ring in the focus colour around the focused arc, over its fill.
    if (hasActiveFocus() && view_->ringFocus() >= 0) {
        const auto outline = arc_outline(g, segs[std::size_t(view_->ringFocus())], opened);
        if (!outline.empty()) {
            QPolygonF polygon;
            for (const ArcPoint& p : outline) polygon << QPointF(p.x, p.y);
            QPen pen(kit::theme::slot("ring"), 2.5);
            pen.setJoinStyle(Qt::RoundJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawPolygon(polygon);
        }
    }
    // Requests the next frame while opening, which keeps the pace handler above repainting.
    if (opening && window()) ui::FramePace::of(window())->next();
    // The first ring's names wait for the arcs to open; tell the page once they have.
    if (was_opening_ && !opening) QMetaObject::invokeMethod(view_, &AnalyzeView::labelsChanged, Qt::QueuedConnection);
    was_opening_ = opening;
}

RingHit RingCanvas::hit_at(const QPointF& at) const {
    const RingGeometry g = ring_geometry({0, 0, float(width()), float(height())});
    return hit_test(g, view_->segs(), float(at.x()), float(at.y()));
}

void RingCanvas::hoverMoveEvent(QHoverEvent* event) {
    if (view_) view_->hover_ring(hit_at(event->position()));
}

void RingCanvas::hoverLeaveEvent(QHoverEvent*) {
    if (view_) view_->hover_ring({});
}

void RingCanvas::mousePressEvent(QMouseEvent* event) {
    if (!view_) return;
    const QPointF at = event->position();
    const RingHit hit = hit_at(at);
    if (event->button() == Qt::RightButton) {
        // Hover is set first, so the menu that opens acts on the arc under the pointer.
        view_->hover_ring(hit);
        emit menuRequested(at.x(), at.y(), false);
    } else {
        view_->press_ring(hit);
    }
    event->accept();
}

void RingCanvas::keyPressEvent(QKeyEvent* event) {
    if (!view_) return QQuickPaintedItem::keyPressEvent(event);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Right: view_->step_ring_focus(RingStep::Next); break;
    case Qt::Key_Left: view_->step_ring_focus(RingStep::Previous); break;
    case Qt::Key_Down: view_->step_ring_focus(RingStep::Out); break;
    case Qt::Key_Up: view_->step_ring_focus(RingStep::In); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: view_->press_ring_focus(); break;
    case Qt::Key_F10:
        // Shift+F10 works like the Menu key; a plain F10 is passed on.
        if (!shift) return event->ignore();
        [[fallthrough]];
    case Qt::Key_Menu: {
        const int focus = view_->ringFocus();
        if (focus < 0) return event->ignore();
        view_->show_ring_focus();
        const Seg& seg = view_->segs()[std::size_t(focus)];
        const RingGeometry g = ring_geometry({0, 0, float(width()), float(height())});
        // The point sits at the arc's middle angle, halfway across its ring band. Angles run
        // clockwise from the top (x = sin, y = −cos), so mid = 0 at depth 0 gives a point straight
        // above the centre at hole + 0.5 × width.
        const float mid = (seg.start + seg.end) / 2, r = g.hole + (float(seg.depth) + 0.5f) * g.width;
        emit menuRequested(g.cx + r * std::sin(mid), g.cy - r * std::cos(mid), true);
        break;
    }
    default: return event->ignore();
    }
    event->accept();
}

void RingCanvas::focusInEvent(QFocusEvent* event) {
    QQuickPaintedItem::focusInEvent(event);
    // Gaining focus shows the focused arc in the centre, as a hover would.
    if (view_) view_->show_ring_focus();
    update();
}

void RingCanvas::focusOutEvent(QFocusEvent* event) {
    QQuickPaintedItem::focusOutEvent(event);
    // Repaints so that the focus ring disappears.
    update();
}

}  // namespace tovel::views::analyze
