#pragma once
#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string_view>
#include <utility>
#include <vector>

namespace tovel::app::theme {

inline constexpr int FONT_SIZE = 14;
inline constexpr int RADIUS = 7;
inline constexpr int RADIUS_LARGE = 10;
inline constexpr const char* FONT_FAMILY = "Inter";

// The named colour slots the app sets for the control library.
const std::vector<std::pair<std::string_view, QColor>>& palette_slots();
// A slot's colour; an invalid colour for a name the app does not set.
QColor slot(std::string_view name);

// The controls' palette: every role from the slots above, dark throughout.
QPalette dark_palette();

// Gives a window's controls the dark palette; every window the app opens calls it.
void apply_palette(QObject* window);

// Dark controls with the app's palette, base font and radii. Call once, before any window and
// before the first QML engine loads Qt Quick Controls.
void apply_theme();

// The theme as QML sees it: Theme.color("button.primary.background"), Theme.radius, ...
class ThemeValues : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(int fontSize READ font_size CONSTANT)
    Q_PROPERTY(int radius READ radius CONSTANT)
    Q_PROPERTY(int radiusLarge READ radius_large CONSTANT)
    Q_PROPERTY(bool shadow READ shadow CONSTANT)
    Q_PROPERTY(qreal fontDpi READ font_dpi CONSTANT)

public:
    using QObject::QObject;
    Q_INVOKABLE QColor color(const QString& name) const;
    int font_size() const { return FONT_SIZE; }
    int radius() const { return RADIUS; }
    int radius_large() const { return RADIUS_LARGE; }
    bool shadow() const { return true; }
    // The dots per inch that turn a font's point size into pixels.
    qreal font_dpi() const;
};

}  // namespace tovel::app::theme
