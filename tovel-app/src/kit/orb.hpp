#pragma once
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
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
};

// The six looks the pages use, by kind.
extern const OrbStyle ORB_STYLES[6];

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

// Paints one planet into the bounds at animation time t; the planet sits at the left of a
// wide canvas, sized by the height.
void paint_orb(QPainter& p, const QRectF& bounds, const OrbStyle& style, bool busy, float t);

// Whether a planet wants another frame: while busy, or while the animation clock runs.
bool orb_wants_frames(bool busy);

// QML: Orb { kind: 2; busy: true; size: 36 } is 1.22 × size square.
class OrbItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Orb)
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
public:
    explicit OrbItem(QQuickItem* parent = nullptr);

    int kind() const { return kind_; }
    void setKind(int kind);
    bool busy() const { return busy_; }
    void setBusy(bool busy);
    qreal size() const { return size_; }
    void setSize(qreal size);

    void paint(QPainter* painter) override;

signals:
    void kindChanged();
    void busyChanged();
    void sizeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void onFrameSwapped();

    int kind_ = 0;
    bool busy_ = false;
    qreal size_ = 36;
    QMetaObject::Connection frame_conn_;
};

}  // namespace tovel::views::ui
