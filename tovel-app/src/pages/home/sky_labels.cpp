/*
 * Bridges QML's flat number lists to the solar placement code: each call unpacks the lists into
 * boxes, runs place_labels or body_at, and flattens the result back for QML.
 */
#include "pages/home/sky_labels.hpp"

#include "pages/home/solar.hpp"

namespace tovel::views::home {
namespace {

std::vector<Box> boxes(const QList<qreal>& v) {
    std::vector<Box> out;
    // Four numbers per box; a trailing group of fewer than four is dropped.
    for (qsizetype i = 0; i + 3 < v.size(); i += 4) out.push_back({v[i], v[i + 1], v[i + 2], v[i + 3]});
    return out;
}

}  // namespace

QList<qreal> SkyLabels::place(const QList<qreal>& pictures, const QList<qreal>& sizes, const QList<qreal>& area) const {
    std::vector<Box> label_sizes;
    for (qsizetype i = 0; i + 1 < sizes.size(); i += 2) label_sizes.push_back({0, 0, sizes[i], sizes[i + 1]});
    const std::vector<Box> a = boxes(area);
    QList<qreal> out;
    // No area given means an empty box, which no spot fits inside, so every label falls back to
    // its fewest-overlap spot.
    for (const Box& b : place_labels(boxes(pictures), label_sizes, a.empty() ? Box{} : a.front()))
        out << b.x << b.y << b.w << b.h;
    return out;
}

int SkyLabels::bodyAt(const QList<qreal>& pictures, const QList<qreal>& labels, qreal x, qreal y) const {
    return body_at(boxes(pictures), boxes(labels), {x, y});
}

}  // namespace tovel::views::home
