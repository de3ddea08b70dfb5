#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGTexture>
#include <QSGTransformNode>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

#include "kit/frame_pace.hpp"
#include "kit/orb.hpp"
#include "kit/ui_clock.hpp"

namespace tovel::views::ui {
namespace {

constexpr int PAD = 2;  // device pixels around each mark's picture, for its soft edge

// Everything of one look at one size that does not move, drawn once.
struct Layers {
    QImage base, cover, comet, marks;
    std::vector<QRect> mark_cell, rim_cell;  // by feature, in the marks picture
};

struct LayerKey {
    std::array<float, 6> colours;
    int kind;
    int side;  // device pixels
    int dpr_percent;
    auto operator<=>(const LayerKey&) const = default;
};

QImage blank(int side) {
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

std::shared_ptr<const Layers> draw_layers(const OrbStyle& style, int side, qreal dpr) {
    auto layers = std::make_shared<Layers>();
    const float half = side / 2.0f, r = side / 1.22f / 2;
    auto paint = [&](QImage& img, auto&& draw) {
        img = blank(side);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    };
    paint(layers->base, [&](QPainter& p) { paint_orb_base(p, style, half, half, r); });
    paint(layers->cover, [&](QPainter& p) { paint_orb_cover(p, style, half, half, r); });
    // The comet at angle 0, scaled so its strokes keep their widths in logical pixels.
    paint(layers->comet, [&](QPainter& p) {
        p.scale(dpr, dpr);
        const float h = static_cast<float>(half / dpr);
        paint_orb_comet(p, h, h, static_cast<float>(r / dpr), 0);
    });

    // Each mark at its widest, packed in rows; a frame scales and fades it.
    const auto& surface = orb_surface(style.kind);
    std::vector<std::pair<QSize, QColor>> cells;
    std::vector<int> owner;  // feature of each cell
    std::vector<bool> is_rim;
    for (std::size_t i = 0; i < surface.size(); ++i) {
        const QSizeF full = orb_mark_full_size(surface[i], r);
        const QSize cell(int(std::ceil(full.width())) + 2 * PAD, int(std::ceil(full.height())) + 2 * PAD);
        for (bool rim : {true, false}) {
            if (rim && !surface[i].rim) continue;
            cells.push_back({cell, orb_mark_color(surface[i], rim)});
            owner.push_back(int(i));
            is_rim.push_back(rim);
        }
    }
    const int row_width = std::max(256, side * 2);
    std::vector<QRect> placed;
    int x = 0, y = 0, row_height = 0;
    for (const auto& [size, colour] : cells) {
        if (x + size.width() > row_width && x > 0) {
            x = 0;
            y += row_height;
            row_height = 0;
        }
        placed.emplace_back(QPoint(x, y), size);
        x += size.width();
        row_height = std::max(row_height, size.height());
    }
    layers->marks = QImage(row_width, std::max(1, y + row_height), QImage::Format_ARGB32_Premultiplied);
    layers->marks.fill(Qt::transparent);
    layers->mark_cell.assign(surface.size(), {});
    layers->rim_cell.assign(surface.size(), {});
    QPainter p(&layers->marks);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const QSizeF full = orb_mark_full_size(surface[owner[c]], r);
        const QRectF quad(placed[c].x() + PAD, placed[c].y() + PAD, full.width(), full.height());
        const qreal radius = std::min(quad.width(), quad.height()) / 2;
        p.setBrush(cells[c].second);
        p.drawRoundedRect(quad, radius, radius);
        (is_rim[c] ? layers->rim_cell : layers->mark_cell)[owner[c]] = placed[c];
    }
    return layers;
}

// A page shows the same planets again and again: keep the pictures of recent looks and sizes.
std::shared_ptr<const Layers> layers_for(const OrbStyle& style, int side, qreal dpr) {
    static std::mutex lock;
    static std::map<LayerKey, std::shared_ptr<const Layers>> cache;
    const LayerKey key{{style.dark_h, style.dark_s, style.dark_l, style.light_h, style.light_s, style.light_l},
                       style.kind, side, int(std::lround(dpr * 100))};
    std::lock_guard guard(lock);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() >= 24) cache.clear();
    return cache[key] = draw_layers(style, side, dpr);
}

// The planet's root moves it onto whole device pixels: the software renderer then copies its
// pictures as they are instead of filtering every pixel of them on each frame.
class OrbNode final : public QSGTransformNode {
public:
    OrbNode(QQuickWindow* window, std::shared_ptr<const Layers> layers, qreal dpr)
        : layers_(std::move(layers)), dpr_(dpr) {
        auto texture = [window](const QImage& img) {
            return std::unique_ptr<QSGTexture>(window->createTextureFromImage(img));
        };
        base_tex_ = texture(layers_->base);
        cover_tex_ = texture(layers_->cover);
        marks_tex_ = texture(layers_->marks);

        base_ = image(window, base_tex_.get());
        appendChildNode(base_);
        window_ = window;
        marks_root_ = new QSGTransformNode;
        appendChildNode(marks_root_);
        cover_ = image(window, cover_tex_.get());
        appendChildNode(cover_);
    }

    const std::shared_ptr<const Layers>& layers() const { return layers_; }

    // `side` is the pictures' own size in logical pixels, so they are drawn unscaled.
    void place(const OrbStyle& style, bool busy, float t, qreal side) {
        const QRectF square(0, 0, side, side);
        base_->setRect(square);
        cover_->setRect(square);
        const float c = float(side / 2), r = float(side / 1.22 / 2);
        // The marks in sight are placed afresh each frame over the one picture of them all: a
        // node for each is cheaper than keeping them all and hiding most (and the software
        // renderer misplaces nodes that come back into sight).
        while (QSGNode* old = marks_root_->firstChild()) {
            marks_root_->removeChildNode(old);
            delete old;
        }
        const qreal pad = PAD / dpr_;
        for (const OrbMark& m : orb_marks(style, orb_turn(style, busy, t), c, c, r)) {
            const QRect cell = (m.rim ? layers_->rim_cell : layers_->mark_cell)[m.feature];
            if (cell.isEmpty()) continue;
            const QSizeF full = orb_mark_full_size(orb_surface(style.kind)[m.feature], r * float(dpr_)) / dpr_;
            const qreal sx = m.rect.width() / full.width(), sy = m.rect.height() / full.height();
            auto* fade = new QSGOpacityNode;
            fade->setOpacity(m.opacity);
            QSGImageNode* mark = image(window_, marks_tex_.get());
            mark->setSourceRect(cell);
            mark->setRect(m.rect.adjusted(-pad * sx, -pad * sy, pad * sx, pad * sy));
            fade->appendChildNode(mark);
            marks_root_->appendChildNode(fade);
        }
    }

private:
    static QSGImageNode* image(QQuickWindow* window, QSGTexture* texture) {
        QSGImageNode* node = window->createImageNode();
        node->setTexture(texture);
        node->setFiltering(QSGTexture::Linear);
        return node;
    }

    std::shared_ptr<const Layers> layers_;
    qreal dpr_;
    std::unique_ptr<QSGTexture> base_tex_, cover_tex_, marks_tex_;
    QSGImageNode* base_ = nullptr;
    QSGImageNode* cover_ = nullptr;
    QQuickWindow* window_ = nullptr;
    QSGNode* marks_root_ = nullptr;
};

// The comet, drawn once and turned as an item: the software renderer places a turning node
// inside an item wrongly, an item's own rotation it places right.
class CometItem final : public QQuickItem {
public:
    CometItem(OrbItem* orb, std::function<const OrbStyle&()> style)
        : QQuickItem(orb), orb_(orb), style_(std::move(style)) {
        setFlag(ItemHasContents);
    }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
        auto* node = static_cast<QSGImageNode*>(old);
        const qreal side = std::min(width(), height());
        if (!(side > 0) || !window()) {
            delete node;
            return nullptr;
        }
        const qreal dpr = window()->effectiveDevicePixelRatio();
        auto layers = layers_for(style_(), int(std::ceil(side * dpr)), dpr);
        if (!node || layers != layers_) {
            delete node;
            layers_ = layers;
            node = window()->createImageNode();
            node->setTexture(window()->createTextureFromImage(layers_->comet));
            node->setOwnsTexture(true);
            node->setFiltering(QSGTexture::Linear);
        }
        node->setRect(QRectF(0, 0, side, side));
        return node;
    }

private:
    OrbItem* orb_;
    std::function<const OrbStyle&()> style_;
    std::shared_ptr<const Layers> layers_;
};

}  // namespace

OrbItem::OrbItem(QQuickItem* parent) : QQuickItem(parent) {
    comet_ = new CometItem(this, [this]() -> const OrbStyle& { return style(); });
    comet_->setVisible(false);
    setFlag(ItemHasContents);
    setImplicitWidth(1.22 * size_);
    setImplicitHeight(1.22 * size_);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &OrbItem::advance);
}

const OrbStyle& OrbItem::style() const {
    return look_ ? *look_ : ORB_STYLES[kind_ >= 0 && kind_ <= 5 ? kind_ : 4];
}

void OrbItem::setLook(const QVariantMap& look) {
    const OrbStyle style = look_from_map(look);
    if (look_ == style) return;
    look_ = style;
    emit kindChanged();
    update();
    schedule();
}

void OrbItem::setKind(int kind) {
    if (kind == kind_) return;
    kind_ = kind;
    emit kindChanged();
    update();
    comet_->update();
    schedule();
}

void OrbItem::turn_comet() {
    comet_->setVisible(busy_);
    if (busy_) comet_->setRotation(orb_comet_angle(clock()) * 180 / std::numbers::pi_v<float>);
}

void OrbItem::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    turn_comet();
    emit busyChanged();
    update();
    schedule();
}

void OrbItem::setSize(qreal size) {
    if (size == size_) return;
    size_ = size;
    setImplicitWidth(1.22 * size_);
    setImplicitHeight(1.22 * size_);
    emit sizeChanged();
}

QSGNode* OrbItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<OrbNode*>(old);
    const qreal side = std::min(width(), height());
    if (!(side > 0) || !window()) {
        delete node;
        return nullptr;
    }
    const qreal dpr = window()->effectiveDevicePixelRatio();
    const int device_side = int(std::ceil(side * dpr));
    auto layers = layers_for(style(), device_side, dpr);
    if (!node || node->layers() != layers) {
        delete node;
        node = new OrbNode(window(), std::move(layers), dpr);
    }
    const QPointF at = mapToScene(QPointF(0, 0));
    const auto snap = [dpr](qreal v) { return std::round(v * dpr) / dpr - v; };
    QMatrix4x4 shift;
    shift.translate(float(snap(at.x())), float(snap(at.y())));
    if (node->matrix() != shift) node->setMatrix(shift);
    node->place(style(), busy_, clock(), device_side / dpr);
    return node;
}

void OrbItem::schedule() {
    if (!window() || !isVisible() || !orb_wants_frames(busy_)) {
        timer_.stop();
        return;
    }
    if (timer_.isActive()) return;
    // Frames fall on a shared grid, so the planets of a window turn on the same frames.
    const float diameter = float(std::min(width(), height()) / 1.22);
    timer_.start(ms_to_grid(orb_frame_ticks(style(), busy_, diameter) * 1000.0 / 60));
}

void OrbItem::advance() {
    if (!window() || !isVisible()) return;
    update();
    turn_comet();
    schedule();
}

void OrbItem::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size()) {
        const qreal side = std::min(now.width(), now.height());
        comet_->setSize(QSizeF(side, side));
        comet_->update();
        update();
    } else if (now.topLeft() != before.topLeft()) {
        update();  // snaps to the pixel grid again
    }
}

void OrbItem::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemSceneChange) {
        disconnect(frame_conn_);
        if (data.window)
            // A paused planet stands still; the next frame the window draws for any other
            // reason starts it again once the clock runs.
            frame_conn_ = connect(data.window, &QQuickWindow::frameSwapped, this, [this] { schedule(); },
                                  Qt::QueuedConnection);
    }
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged) {
        if (isVisible()) update();
        schedule();
    }
}

}  // namespace tovel::views::ui
