#pragma once
#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pages/analyze/caches.hpp"
#include "pages/analyze/rings.hpp"
#include "pages/analyze/treemap.hpp"
#include "tovel/scan.hpp"

// The side list's rows and the map's tiles, built from one copy of the folder's entries.
namespace tovel::views::analyze {

inline constexpr std::size_t TILE_ITEMS = 14;
inline constexpr std::size_t SIDE_ROWS = 200;
inline constexpr std::size_t GREW_ROWS = 5;
// Row numbers: entries from 0, insights from 1000, the grown entries from 2000.
inline constexpr int INSIGHT_ROWS_FROM = 1000;
inline constexpr int GREW_ROWS_FROM = 2000;

// The side rows' and the tiles' roles, named once for the two models and their rows.
namespace role {
inline const QString key("key"), kind("kind"), number("number"), text("text"), name("name"), size("size"),
    measuring("measuring"), badge("badge"), up("up"), icon("icon"), insight("insight"), dot("dot"),
    selected("selected"), reason("reason"), reasonDetail("reasonDetail"), x("x"), y("y"), w("w"), h("h"),
    small("small"), room("room"), done("done"), item("item");
}  // namespace role

// "folder", "file" or "app-window" for a bundle.
QString icon_for(const scan::Node& node);

// What the page marks on a row: its growth, whether it is selected, why it could not be moved.
struct RowMarks {
    std::function<std::optional<Growth>(const scan::Node&)> growth;
    std::function<bool(const scan::Node&)> selected;
    // The reason's one line and its whole text: why the entry did not move, or could not be read;
    // empty for neither.
    std::function<std::pair<std::string, std::string>(const scan::Node&)> failure;
};

struct SideRows {
    QList<QVariantMap> rows;
    std::map<int, scan::NodePtr> nodes;  // by row number
};

// The grown entries (when any) under "Grew …", then every entry, then the insights under
// "Insights". `segs` gives each entry its arc's colour dot (none in the map); `insights` are
// shown at the top level only.
SideRows side_rows(const std::vector<scan::NodePtr>& entries, const std::vector<scan::NodePtr>& insights,
                   const std::vector<Seg>& segs, const RowMarks& marks);

// One tile of the map: an entry, or the entries after the 14th together.
struct Tile {
    scan::NodePtr node;  // empty for the others tile
    std::uint64_t count = 0;
    std::uint64_t size = 0;
};

// The 14 largest entries of some size, then one tile for the rest.
std::vector<Tile> pick_tiles(const std::vector<scan::NodePtr>& entries);
// The tile model's rows for the tiles laid out in `rects` (those too small to draw left out).
QList<QVariantMap> tile_rows(const std::vector<Tile>& tiles, const std::vector<TileRect>& rects,
                             const std::function<bool(const scan::Node&)>& selected);

}  // namespace tovel::views::analyze
