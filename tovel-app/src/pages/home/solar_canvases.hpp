#pragma once
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/paint.hpp"

class QPainter;

// The home page's painted pictures: the starfield, the orbits with the Sun's glow and the
// asteroid belt, Saturn's rings and the Earth's water globe. Each paints from its values and
// the animation time alone, so two paints at one time give the same picture.
namespace tovel::views::home {

struct Disc {
    float x, y, r;
    ui::Hsla color;
};

// The stars at time t over a canvas of that size.
std::vector<Disc> stars(float width, float height, float t);
// The Sun's glow and the belt's rocks around a system of side S at time t.
std::vector<Disc> sun_glow(float S, float t);
std::vector<Disc> rocks(float S, float t);

// One body of water: its polygon's surface then bottom points.
std::vector<QPointF> water_polygon(QPointF c, float r, float level, float phase);
// The after-line's dashes as (x from, x to) pairs relative to the centre, at height y; none
// unless the line is asked for and lies above the water by more than 0.005.
struct Dashes {
    float y = 0;
    std::vector<std::pair<float, float>> spans;
};
Dashes after_dashes(QPointF c, float r, bool after_line, float after, float level);

void paint_starfield(QPainter& p, const QRectF& bounds, float t);
void paint_orbits(QPainter& p, const QRectF& bounds, std::optional<int> hovered, float S, float t);
void paint_saturn(QPainter& p, const QRectF& bounds, float box_width, float box_height, float d, bool front);
void paint_water_globe(QPainter& p, const QRectF& bounds, bool after_line, float after, float level, float t);

// A painted item of the sky that repaints on each frame while animations run.
class SkyCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit SkyCanvas(QQuickItem* parent = nullptr);

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    // Whether the picture follows the clock (Saturn's rings stand still).
    virtual bool moves() const { return true; }

private:
    void onFrame();
    QMetaObject::Connection frame_conn_;
};

class StarfieldItem : public tovel::views::home::SkyCanvas {
    Q_OBJECT
    QML_NAMED_ELEMENT(HomeStarfield)
public:
    using SkyCanvas::SkyCanvas;
    void paint(QPainter* painter) override;
};

class OrbitsItem : public tovel::views::home::SkyCanvas {
    Q_OBJECT
    QML_NAMED_ELEMENT(HomeOrbits)
    Q_PROPERTY(int hovered MEMBER hovered_ NOTIFY changed)
    Q_PROPERTY(qreal systemSize MEMBER system_size_ NOTIFY changed)
public:
    explicit OrbitsItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void changed();

private:
    int hovered_ = -1;
    qreal system_size_ = 360;
};

class SaturnRingsItem : public tovel::views::home::SkyCanvas {
    Q_OBJECT
    QML_NAMED_ELEMENT(HomeSaturnRings)
    Q_PROPERTY(qreal planetSize MEMBER planet_size_ NOTIFY changed)
    Q_PROPERTY(bool front MEMBER front_ NOTIFY changed)
public:
    explicit SaturnRingsItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void changed();

protected:
    bool moves() const override { return false; }

private:
    qreal planet_size_ = 12;
    bool front_ = false;
};

class WaterGlobeItem : public tovel::views::home::SkyCanvas {
    Q_OBJECT
    QML_NAMED_ELEMENT(HomeWaterGlobe)
    Q_PROPERTY(bool afterLine MEMBER after_line_ NOTIFY changed)
    Q_PROPERTY(qreal after MEMBER after_ NOTIFY changed)
    Q_PROPERTY(qreal level MEMBER level_ NOTIFY changed)
public:
    explicit WaterGlobeItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void changed();

private:
    bool after_line_ = false;
    qreal after_ = 0;
    qreal level_ = 0;
};

}  // namespace tovel::views::home
