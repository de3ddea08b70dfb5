/*
 * Bridges the kit's drawing and progress helpers to QML. A progress snapshot travels as a
 * QVariantMap: snapshot_map writes five keys, and snapshot_from reads them back so that panelTexts
 * can rebuild the WorkSnapshot and return the panel's texts. Three painted items draw with
 * QPainter: a recoloured SVG icon, a sparkline, and a ring arc. Each of them repaints through
 * update() after a setter.
 */
#include "kit/widgets.hpp"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include "kit/actions.hpp"
#include "kit/paint.hpp"

namespace tovel::views::kit {

QVariantMap snapshot_map(const WorkSnapshot& s) {
    // The counts go out as doubles, the one number type of QML's JavaScript.
    return {{"current", QString::fromStdString(s.current)},
            {"itemsDone", static_cast<double>(s.items_done)},
            {"itemsTotal", static_cast<double>(s.items_total)},
            {"bytesDone", static_cast<double>(s.bytes_done)},
            {"bytesTotal", static_cast<double>(s.bytes_total)}};
}

namespace {

// Negatives and NaN both become 0, since a comparison with NaN is false.
std::uint64_t to_u64(double v) { return v > 0 ? static_cast<std::uint64_t>(v) : 0; }

// A missing key reads as an empty string or 0.0, so an empty map gives an empty snapshot.
WorkSnapshot snapshot_from(const QVariantMap& m) {
    WorkSnapshot s;
    s.current = m.value("current").toString().toStdString();
    s.items_done = to_u64(m.value("itemsDone").toDouble());
    s.items_total = to_u64(m.value("itemsTotal").toDouble());
    s.bytes_done = to_u64(m.value("bytesDone").toDouble());
    s.bytes_total = to_u64(m.value("bytesTotal").toDouble());
    return s;
}

}  // namespace




QColor KitHelpers::withAlpha(const QColor& color, double factor) const {
    return ui::with_alpha_factor(color, static_cast<float>(factor));
}

double KitHelpers::barHeight(double percent) const { return ui::bar_height(static_cast<float>(percent)); }

double KitHelpers::barAlpha(double percent) const { return ui::bar_alpha_factor(static_cast<float>(percent)); }

QVariantMap KitHelpers::panelTexts(const QString& title, const QVariantMap& snapshot) const {
    const WorkSnapshot s = snapshot_from(snapshot);
    return {{"title", QString::fromStdString(ui::panel_title(title.toStdString(), s))},
            {"count", QString::fromStdString(ui::panel_count(s))},
            {"fraction", static_cast<double>(ui::panel_fraction(s))},
            {"item", QString::fromStdString(ui::panel_item_line(s))}};
}

IconItem::IconItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitWidth(15);
    setImplicitHeight(15);
}

void IconItem::setName(const QString& name) {
    // Setting the same name again neither emits a signal nor repaints.
    if (name == name_) return;
    name_ = name;
    emit nameChanged();
    update();
}

void IconItem::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit colorChanged();
    update();
}

QByteArray IconItem::svg(const QString& name, const QColor& color) {
    QString stem = name;
    // Both "icons/rotate-cw.svg" and "rotate-cw" reduce to the stem "rotate-cw", which names
    // ":/qt/qml/Tidyvane/assets/rotate-cw.svg".
    if (stem.startsWith(QLatin1String("icons/"))) stem = stem.mid(6);
    if (stem.endsWith(QLatin1String(".svg"))) stem.chop(4);
    QFile file(QStringLiteral(":/qt/qml/Tidyvane/assets/%1.svg").arg(stem));
    // An empty stem or a resource that will not open gives an empty array, which paint() treats as
    // nothing to draw.
    if (stem.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
    QByteArray text = file.readAll();
    // Every "currentColor" becomes the colour as #rrggbb; HexRgb drops the alpha, which paint()
    // applies as painter opacity instead.
    text.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    return text;
}

void IconItem::paint(QPainter* painter) {
    // The file is read and recoloured again on every paint.
    const QByteArray text = svg(name_, color_);
    if (text.isEmpty()) return;
    QSvgRenderer renderer(text);
    painter->setOpacity(color_.alphaF());
    renderer.render(painter, QRectF(0, 0, width(), height()));
}

SparklineItem::SparklineItem(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void SparklineItem::setValues(const QList<qreal>& v) {
    // Unlike IconItem's setters, these emit and repaint even when the value is unchanged.
    values_ = v;
    emit changed();
    update();
}

void SparklineItem::setColor(const QColor& c) {
    color_ = c;
    emit changed();
    update();
}

void SparklineItem::setMaximum(qreal m) {
    maximum_ = m;
    emit changed();
    update();
}

void SparklineItem::paint(QPainter* p) {
    const float x = 0, y = 0, w = static_cast<float>(width()), h = static_cast<float>(height());
    const auto n = values_.size();
    // With fewer than two values there is no line to draw, so a flat 1.5 px rule is drawn 2 px
    // above the bottom.
    if (n <= 1) {
        p->fillRect(QRectF(x, y + h - 2, w, 1.5), color_);
        return;
    }
    // A maximum of zero or less falls back to 1.
    const float m = maximum_ > 0 ? static_cast<float>(maximum_) : 1.0f;
    std::vector<float> vals(values_.begin(), values_.end());
    // The points are spaced evenly across the width: 5 values on 100 px give a step of 100 / 4 =
    // 25.
    const auto pts = ui::sparkline_points(vals, x, y, h, w / static_cast<float>(n - 1), m);
    // The area starts at the bottom-left corner, runs through the points and closes along the
    // bottom edge.
    QPainterPath area(QPointF(x, y + h));
    for (const auto& pt : pts) area.lineTo(pt.x, pt.y);
    area.lineTo(x + w, y + h);
    area.closeSubpath();
    p->setPen(Qt::NoPen);
    p->setBrush(ui::with_alpha_factor(color_, 0.18f));
    p->drawPath(area);
    QPainterPath line(QPointF(pts.front().x, pts.front().y));
    for (std::size_t i = 1; i < pts.size(); ++i) line.lineTo(pts[i].x, pts[i].y);
    QPen pen(color_);
    pen.setWidthF(1.6);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawPath(line);
}

RingArcItem::RingArcItem(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void RingArcItem::setColor(const QColor& c) {
    color_ = c;
    emit changed();
    update();
}

void RingArcItem::setFraction(qreal f) {
    // Clamping here lets paint() use the fraction as it is.
    fraction_ = ui::clamp01(static_cast<float>(f));
    emit changed();
    update();
}

void RingArcItem::paint(QPainter* p) {
    auto stroke = [p](const std::vector<QPointF>& pts, const QColor& c) {
        QPen pen(c);
        pen.setWidthF(3);
        p->setPen(pen);
        p->drawPolyline(pts.data(), static_cast<int>(pts.size()));
    };
    const float w = static_cast<float>(width());
    // The whole ring is drawn first as a 10% white track, and the value arc is drawn over it only
    // when the fraction is above zero.
    stroke(ui::ring_arc(0, 0, w, 1), QColor::fromRgbF(1, 1, 1, 0.10f));
    if (fraction_ > 0) stroke(ui::ring_arc(0, 0, w, static_cast<float>(fraction_)), color_);
}

}  // namespace tovel::views::kit
