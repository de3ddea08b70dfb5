#pragma once
#include <QQuickItem>
#include <QRectF>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <optional>
#include <vector>

#include "kit/paint.hpp"

class QPainter;

namespace tovel::views::ui {

// The fixed look of one page's planet.
struct OrbStyle {
    float dark_h, dark_s, dark_l;
    float light_h, light_s, light_l;
    float spin;          // radians per second
    std::uint8_t kind;   // surface recipe 0..5; anything else draws as 4
    bool operator==(const OrbStyle&) const = default;
};

// The six looks the pages use, by kind.
extern const OrbStyle ORB_STYLES[6];

// A look as the orb's `look` property takes it: darkH, darkS, darkL, lightH, lightS, lightL,
// spin and kind.
QVariantMap look_map(const OrbStyle& style);
OrbStyle look_from_map(const QVariantMap& map);

// One surface mark.
struct Feature {
    float latitude;   // radians, positive is up
    float longitude;  // radians before turning
    float size;       // half-height as a fraction of the radius
    float stretch;    // widening along the turn
    Hsla color;
    bool rim;
};

// The surface of a kind, the same on every call.
std::vector<Feature> orb_features(std::uint8_t kind);

// One mark of the surface at a moment: which feature, its rim or the mark itself, where it lies
// and the opacity it is drawn at (the colour's own alpha aside).
struct OrbMark {
    std::size_t feature;
    bool rim;
    QRectF rect;
    float opacity;
};

// The marks on the near side at turn angle theta, for a planet centred at (cx, cy) of radius r,
// in drawing order.
std::vector<OrbMark> orb_marks(const OrbStyle& style, float theta, float cx, float cy, float r);
// A feature's mark facing the viewer (its widest), and its colour (a rim is white).
QSizeF orb_mark_full_size(const Feature& ft, float r);
QColor orb_mark_color(const Feature& ft, bool rim);
const std::vector<Feature>& orb_surface(std::uint8_t kind);

// The still layers: glow and body under the marks; cap, limb and highlight over them; the comet
// at an angle.
void paint_orb_base(QPainter& p, const OrbStyle& style, float cx, float cy, float r);
void paint_orb_cover(QPainter& p, const OrbStyle& style, float cx, float cy, float r);
void paint_orb_comet(QPainter& p, float cx, float cy, float r, float angle);
float orb_turn(const OrbStyle& style, bool busy, float t);
float orb_comet_angle(float t);

// Paints one planet into the bounds at animation time t; the planet sits at the left of a
// wide canvas, sized by the height.
void paint_orb(QPainter& p, const QRectF& bounds, const OrbStyle& style, bool busy, float t);

// Whether a planet wants another frame: while busy, or while the animation clock runs.
bool orb_wants_frames(bool busy);

// How many sixtieths of a second may pass between two frames of a planet: a power of two, so
// planets of one window change on the same frames; an idle planet moves about a pixel a frame,
// at no more than 30 frames a second.
inline constexpr int ORB_MAX_TICKS = 16;
int orb_frame_ticks(const OrbStyle& style, bool busy, float size);

// QML: Orb { kind: 2; busy: true; size: 36 } is 1.22 × size square. The layers are drawn once
// per look and size into textures; a frame only moves, scales and fades the marks and turns
// the comet, and frames come only while the planet is shown and turning. A page with a look of
// its own sets `look` instead of `kind`.
class OrbItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Orb)
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QVariantMap look READ look WRITE setLook NOTIFY kindChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
public:
    explicit OrbItem(QQuickItem* parent = nullptr);

    int kind() const { return kind_; }
    void setKind(int kind);
    QVariantMap look() const { return look_map(style()); }
    void setLook(const QVariantMap& look);
    bool busy() const { return busy_; }
    void setBusy(bool busy);
    qreal size() const { return size_; }
    void setSize(qreal size);

    bool animating() const { return timer_.isActive(); }

signals:
    void kindChanged();
    void busyChanged();
    void sizeChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    const OrbStyle& style() const;
    void schedule();
    void advance();
    void turn_comet();

    int kind_ = 0;
    std::optional<OrbStyle> look_;
    bool busy_ = false;
    qreal size_ = 36;
    QTimer timer_;
    QQuickItem* comet_ = nullptr;
    QMetaObject::Connection frame_conn_;
};

}  // namespace tovel::views::ui
