#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGTexture>
#include <QSGTransformNode>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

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

struct Sprite {
    QSGOpacityNode* fade = nullptr;
    QSGImageNode* image = nullptr;
};

class OrbNode final : public QSGNode {
public:
    OrbNode(QQuickWindow* window, std::shared_ptr<const Layers> layers, qreal dpr)
        : layers_(std::move(layers)), dpr_(dpr) {
        auto texture = [window](const QImage& img) {
            return std::unique_ptr<QSGTexture>(window->createTextureFromImage(img));
        };
        base_tex_ = texture(layers_->base);
        cover_tex_ = texture(layers_->cover);
        comet_tex_ = texture(layers_->comet);
        marks_tex_ = texture(layers_->marks);

        base_ = image(window, base_tex_.get());
        appendChildNode(base_);
        auto sprite = [&](const QRect& cell) {
            Sprite s;
            if (cell.isEmpty()) return s;
            s.fade = new QSGOpacityNode;
            s.fade->setOpacity(0);
            s.image = image(window, marks_tex_.get());
            s.image->setSourceRect(cell);
            s.fade->appendChildNode(s.image);
            appendChildNode(s.fade);
            return s;
        };
        for (std::size_t i = 0; i < layers_->mark_cell.size(); ++i) {
            rims_.push_back(sprite(layers_->rim_cell[i]));
            marks_.push_back(sprite(layers_->mark_cell[i]));
        }
        cover_ = image(window, cover_tex_.get());
        appendChildNode(cover_);
        comet_fade_ = new QSGOpacityNode;
        comet_turn_ = new QSGTransformNode;
        comet_ = image(window, comet_tex_.get());
        comet_turn_->appendChildNode(comet_);
        comet_fade_->appendChildNode(comet_turn_);
        appendChildNode(comet_fade_);
    }

    const std::shared_ptr<const Layers>& layers() const { return layers_; }

    void place(const OrbStyle& style, bool busy, float t, qreal side) {
        const QRectF square(0, 0, side, side);
        base_->setRect(square);
        cover_->setRect(square);
        comet_->setRect(square);
        const float c = float(side / 2), r = float(side / 1.22 / 2);
        for (auto* list : {&rims_, &marks_})
            for (Sprite& s : *list)
                if (s.fade) s.fade->setOpacity(0);
        const qreal pad = PAD / dpr_;
        for (const OrbMark& m : orb_marks(style, orb_turn(style, busy, t), c, c, r)) {
            Sprite& s = (m.rim ? rims_ : marks_)[m.feature];
            if (!s.fade) continue;
            const QSizeF full = orb_mark_full_size(orb_surface(style.kind)[m.feature], r * float(dpr_)) / dpr_;
            const qreal sx = m.rect.width() / full.width(), sy = m.rect.height() / full.height();
            s.image->setRect(m.rect.adjusted(-pad * sx, -pad * sy, pad * sx, pad * sy));
            s.fade->setOpacity(m.opacity);
        }
        comet_fade_->setOpacity(busy ? 1 : 0);
        if (busy) {
            QMatrix4x4 turn;
            turn.translate(c, c);
            turn.rotate(orb_comet_angle(t) * 180 / std::numbers::pi_v<float>, 0, 0, 1);
            turn.translate(-c, -c);
            comet_turn_->setMatrix(turn);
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
    std::unique_ptr<QSGTexture> base_tex_, cover_tex_, comet_tex_, marks_tex_;
    QSGImageNode* base_ = nullptr;
    QSGImageNode* cover_ = nullptr;
    QSGImageNode* comet_ = nullptr;
    QSGOpacityNode* comet_fade_ = nullptr;
    QSGTransformNode* comet_turn_ = nullptr;
    std::vector<Sprite> rims_, marks_;
};

}  // namespace

OrbItem::OrbItem(QQuickItem* parent) : QQuickItem(parent) {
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
    schedule();
}

void OrbItem::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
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
    node->place(style(), busy_, clock(), side);
    return node;
}

void OrbItem::schedule() {
    using namespace std::chrono;
    if (!window() || !isVisible() || !orb_wants_frames(busy_)) {
        timer_.stop();
        return;
    }
    if (timer_.isActive()) return;
    // Frames fall on a shared grid, so the planets of a window turn on the same frames.
    const float diameter = float(std::min(width(), height()) / 1.22);
    const double interval = orb_frame_ticks(style(), busy_, diameter) * 1000.0 / 60;
    const double now = duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    const double due = (std::floor(now / interval) + 1) * interval;
    timer_.start(std::max(1, int(std::lround(due - now))));
}

void OrbItem::advance() {
    if (!window() || !isVisible()) return;
    ++frames_asked_;
    update();
    schedule();
}

void OrbItem::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size()) update();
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
