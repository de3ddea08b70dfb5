/*
 * Builds the QML row maps for the side list and for the treemap's tiles. side_rows fills rows in
 * display order and, alongside, maps each row number to its node, so the page can resolve a row
 * back to its node. Separate number ranges keep one node's appearances apart, for example when it
 * is listed both as an entry and as a grown entry. pick_tiles chooses which entries become tiles,
 * and tile_rows pairs those tiles index by index with rects laid out elsewhere, so both lists must
 * come in the same order.
 */
#include "pages/analyze/rows.hpp"

#include <QColor>

#include <algorithm>

#include "kit/paint.hpp"
#include "kit/tasks.hpp"
#include "kit/view.hpp"

namespace tovel::views::analyze {

QString icon_for(const scan::Node& node) {
    const std::string& name = node.name();
    // The ".app" suffix is checked before is_dir, so a bundle folder gets the app icon.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".app") == 0) return "app-window";
    return node.is_dir() ? "folder" : "file";
}

SideRows side_rows(const std::vector<scan::NodePtr>& entries, const std::vector<scan::NodePtr>& insights,
                   const std::vector<Seg>& segs, const RowMarks& marks) {
    SideRows out;
    // Heading rows carry number −1 and never enter the nodes map.
    auto heading = [&](const char* key, const std::string& text, bool grew) {
        out.rows.push_back({{role::key, key},
                            {role::kind, "heading"},
                            {role::number, -1},
                            {role::text, to_qstring(text)},
                            {role::up, grew}});
    };
    auto row = [&](int number, const scan::NodePtr& node) {
        // A node listed twice gets two row numbers, both pointing to it.
        out.nodes[number] = node;
        QColor dot(Qt::transparent);
        // The colour comes from the first depth-0 arc holding this node; nodes with no such arc
        // keep a transparent dot.
        for (const Seg& s : segs)
            if (s.depth == 0 && s.node == node) {
                dot = ui::to_qcolor(sunburst::color(s, false, false));
                break;
            }
        // growth is absent or carries a diff; the badge shows any diff, but up is set only for a
        // positive one.
        const auto g = marks.growth(*node);
        const auto [reason, detail] = marks.failure(*node);
        out.rows.push_back({{role::key, "an-row:" + QString::number(number)},
                            {role::kind, "row"},
                            {role::number, number},
                            {role::name, to_qstring(kit::middle_truncate(kit::name_line(node->name()), 24))},
                            {role::size, to_qstring(size_label(*node))},
                            {role::measuring, !node->is_done()},
                            {role::badge, g ? to_qstring("\u00B7 " + signed_bytes(g->diff)) : QString()},
                            {role::up, g && g->diff > 0},
                            {role::icon, icon_for(*node)},
                            {role::insight, node->is_insight()},
                            {role::dot, dot},
                            {role::selected, marks.selected(*node)},
                            {role::reason, to_qstring(reason)},
                            {role::reasonDetail, to_qstring(detail)}});
    };

    struct Grew {
        scan::NodePtr node;
        Growth growth;
    };
    std::vector<Grew> grew;
    for (const auto& e : entries)
        if (const auto g = marks.growth(*e); g && g->diff > 0) grew.push_back({e, *g});
    // Largest growth first; the stable sort keeps the entries' own order among equal diffs.
    std::stable_sort(grew.begin(), grew.end(), [](const Grew& a, const Grew& b) { return a.growth.diff > b.growth.diff; });
    if (!grew.empty()) {
        // The heading's time comes from the largest grower's growth record.
        heading("head:grew", "Grew " + since_label(grew.front().growth.when), true);
        // At most GREW_ROWS are listed, numbered from GREW_ROWS_FROM.
        for (std::size_t i = 0; i < grew.size() && i < GREW_ROWS; ++i) row(GREW_ROWS_FROM + int(i), grew[i].node);
        heading("head:all", "Everything", false);
    }
    // Capped at SIDE_ROWS, so entry numbers 0–199 stay below INSIGHT_ROWS_FROM.
    for (std::size_t i = 0; i < entries.size() && i < SIDE_ROWS; ++i) row(int(i), entries[i]);
    std::vector<scan::NodePtr> shown;
    for (const auto& n : insights)
        if (n->size() != 0 || !n->is_done() || n->is_partial()) shown.push_back(n);
    if (!shown.empty()) {
        heading("head:insights", "Insights", false);
        for (std::size_t i = 0; i < shown.size(); ++i) row(INSIGHT_ROWS_FROM + int(i), shown[i]);
    }
    return out;
}

std::vector<Tile> pick_tiles(const std::vector<scan::NodePtr>& entries) {
    std::vector<Tile> tiles;
    std::uint64_t others = 0, rest = 0;
    for (const auto& e : entries) {
        const std::uint64_t s = e->size();
        // Empty entries neither get a tile nor count among the rest.
        if (s == 0) continue;
        // The first TILE_ITEMS non-empty entries, in the order given, become tiles.
        if (tiles.size() < TILE_ITEMS) {
            tiles.push_back({e, 0, s});
        } else {
            others += s;
            ++rest;
        }
    }
    // The others tile has no node and carries the remaining count and their summed size.
    if (rest != 0 && others != 0) tiles.push_back({nullptr, rest, others});
    return tiles;
}

QList<QVariantMap> tile_rows(const std::vector<Tile>& tiles, const std::vector<TileRect>& rects,
                             const std::function<bool(const scan::Node&)>& selected) {
    QList<QVariantMap> rows;
    // Stops at the shorter of the two lists.
    for (std::size_t i = 0; i < tiles.size() && i < rects.size(); ++i) {
        const TileLook look = tile_look(rects[i]);
        // Undrawn tiles are skipped, but the kept rows still use the tile's index i, so keys and
        // numbers can have gaps.
        if (!look.drawn) continue;
        const Tile& t = tiles[i];
        QVariantMap m{{role::key, "tile:" + QString::number(i)},
                      {role::number, int(i)},
                      {role::x, look.x},
                      {role::y, look.y},
                      {role::w, look.w},
                      {role::h, look.h},
                      {role::small, look.small},
                      {role::room, look.room},
                      {role::item, bool(t.node)}};
        if (t.node) {
            m.insert(role::name, to_qstring(kit::name_line(t.node->name())));
            m.insert(role::size, to_qstring(size_label(*t.node)));
            m.insert(role::icon, icon_for(*t.node));
            m.insert(role::done, t.node->is_done());
            m.insert(role::selected, selected(*t.node));
        } else {
            // The others tile shows its count and summed size, and is always done and never
            // selected.
            m.insert(role::name, to_qstring(std::to_string(t.count) + " items"));
            m.insert(role::size, to_qstring(kit::format_bytes(t.size)));
            m.insert(role::icon, "folders");
            m.insert(role::done, true);
            m.insert(role::selected, false);
        }
        rows.push_back(m);
    }
    return rows;
}

}  // namespace tovel::views::analyze
