/*
 * Holds the app's design tokens: compile-time constants for the rem, radii, font families and type
 * scale, plus one shared Colours table reached through colours(). C++ code reads the constants and
 * colours() directly. Tokens republishes every value to QML as a CONSTANT property of the Ui
 * singleton, so both sides draw on the same numbers. Fractional rem sizes are meant to go through
 * pt() as point sizes, while whole sizes are used as pixels. apply_theme must run once, before any
 * window and before Qt Quick Controls loads; apply_palette then dresses each window with the
 * palette built from palette_slots().
 */
#pragma once
#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string_view>
#include <utility>
#include <vector>

// The app's design tokens: colours by role, the type scale, radii and the rem, read by C++ here
// and by QML through the one singleton `Ui`.
namespace tovel::views::kit::theme {

// 1 rem is the base font size.
inline constexpr int FONT_SIZE = 14;
// REM is a qreal copy of FONT_SIZE so that fractional multiples stay in floating point: 0.75 * REM
// gives 10.5, not a truncated 10.
inline constexpr qreal REM = FONT_SIZE;
inline constexpr int RADIUS = 7;
inline constexpr int RADIUS_LARGE = 10;
// These are kept as plain C strings; Tokens turns them into QString with fromLatin1 on each read.
inline constexpr const char* FONT_FAMILY = "Inter";
inline constexpr const char* MONO_FAMILY = "Menlo";

// Type scale. Sizes in rem are fractional and go through pt(); the absolute ones are whole px.
inline constexpr qreal SIZE_SMALL = 0.75 * REM;
// 0.875 * 14 = 12.25, which is not a whole pixel, so this size must pass through pt() rather than
// font.pixelSize.
inline constexpr qreal SIZE_BODY = 0.875 * REM;
inline constexpr qreal SIZE_BASE = REM;
// 1.5 * 14 = 21, the same value Tokens::rems(1.5) returns.
inline constexpr qreal SIZE_LARGE = 1.5 * REM;
// From here the scale is fixed whole pixels that do not follow REM, so changing FONT_SIZE leaves
// these sizes as they are.
inline constexpr int SIZE_TINY = 10;
inline constexpr int SIZE_FIGURE = 20;
inline constexpr int SIZE_TITLE = 22;
inline constexpr int SIZE_HEADLINE = 24;
inline constexpr int SIZE_DISPLAY = 26;
inline constexpr int SIZE_VALUE = 28;
inline constexpr int SIZE_HERO = 30;
inline constexpr int SIZE_HUGE = 40;

// A single instance is reached through colours(), and each colour getter in Tokens reads one field
// of it. A new colour needs a field here, a Q_PROPERTY and a getter, or QML cannot see it.
struct Colours {
    // Roles used across the app; the groups below serve the widget kit, status, rows and fields,
    // and charts.
    QColor text_primary, text_secondary, text_muted, accent, surface, surface_border;
    // Widget kit
    QColor band, segment_track, chip, icon_hover, segment_selected, cta_disabled, cta_fill, cta_text,
        meter_track;
    // Status
    QColor green, amber, red;
    // Rows, rules and fields
    QColor row_hover, accent_surface, hairline, divider, field_fill, icon_placeholder, mark_border,
        popup_fill, chart_well;
    // Figures and charts
    QColor hint_text, percent_disc, percent_text, water_figure, legend_line, memory_spark, disk_fill,
        volume_fill, ring_label, ring_label_hover, tile, tile_done, tile_hover, tile_selected,
        tile_text, dot_enabled, dot_disabled, clean_screen, mark_glyph;
};
// Returns a const reference to the shared table, so callers read it but cannot change it through
// this call.
const Colours& colours();

// The dots per inch that turn a font's point size into pixels.
qreal font_dpi();
// A px size as points: font.pixelSize takes whole pixels only, font.pointSize keeps 10.5 px.
qreal pt(qreal size);
// A px size rounded to whole pixels, at least 1.
int px(qreal size);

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

// The tokens as QML sees them: Ui.textPrimary, Ui.sizeTitle, Ui.pt(0.75 * Ui.rem), Ui.color("border").
class Tokens : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Ui)
    QML_SINGLETON
    Q_PROPERTY(qreal rem READ rem CONSTANT)
    Q_PROPERTY(int fontSize READ font_size CONSTANT)
    Q_PROPERTY(QString fontFamily READ font_family CONSTANT)
    Q_PROPERTY(QString monoFamily READ mono_family CONSTANT)
    Q_PROPERTY(qreal fontDpi READ font_dpi CONSTANT)
    Q_PROPERTY(int radius READ radius CONSTANT)
    Q_PROPERTY(int radiusLarge READ radius_large CONSTANT)
    Q_PROPERTY(bool shadow READ shadow CONSTANT)

    Q_PROPERTY(qreal sizeSmall READ size_small CONSTANT)
    Q_PROPERTY(qreal sizeBody READ size_body CONSTANT)
    Q_PROPERTY(qreal sizeBase READ size_base CONSTANT)
    Q_PROPERTY(qreal sizeLarge READ size_large CONSTANT)
    Q_PROPERTY(int sizeTiny READ size_tiny CONSTANT)
    Q_PROPERTY(int sizeFigure READ size_figure CONSTANT)
    Q_PROPERTY(int sizeTitle READ size_title CONSTANT)
    Q_PROPERTY(int sizeHeadline READ size_headline CONSTANT)
    Q_PROPERTY(int sizeDisplay READ size_display CONSTANT)
    Q_PROPERTY(int sizeValue READ size_value CONSTANT)
    Q_PROPERTY(int sizeHero READ size_hero CONSTANT)
    Q_PROPERTY(int sizeHuge READ size_huge CONSTANT)

    Q_PROPERTY(QColor textPrimary READ text_primary CONSTANT)
    Q_PROPERTY(QColor textSecondary READ text_secondary CONSTANT)
    Q_PROPERTY(QColor textMuted READ text_muted CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor surfaceBorder READ surface_border CONSTANT)
    Q_PROPERTY(QColor band READ band CONSTANT)
    Q_PROPERTY(QColor segmentTrack READ segment_track CONSTANT)
    Q_PROPERTY(QColor chip READ chip CONSTANT)
    Q_PROPERTY(QColor iconHover READ icon_hover CONSTANT)
    Q_PROPERTY(QColor segmentSelected READ segment_selected CONSTANT)
    Q_PROPERTY(QColor ctaDisabled READ cta_disabled CONSTANT)
    Q_PROPERTY(QColor ctaFill READ cta_fill CONSTANT)
    Q_PROPERTY(QColor ctaText READ cta_text CONSTANT)
    Q_PROPERTY(QColor meterTrack READ meter_track CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor rowHover READ row_hover CONSTANT)
    Q_PROPERTY(QColor accentSurface READ accent_surface CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor divider READ divider CONSTANT)
    Q_PROPERTY(QColor fieldFill READ field_fill CONSTANT)
    Q_PROPERTY(QColor iconPlaceholder READ icon_placeholder CONSTANT)
    Q_PROPERTY(QColor markBorder READ mark_border CONSTANT)
    Q_PROPERTY(QColor popupFill READ popup_fill CONSTANT)
    Q_PROPERTY(QColor chartWell READ chart_well CONSTANT)
    Q_PROPERTY(QColor hintText READ hint_text CONSTANT)
    Q_PROPERTY(QColor percentDisc READ percent_disc CONSTANT)
    Q_PROPERTY(QColor percentText READ percent_text CONSTANT)
    Q_PROPERTY(QColor waterFigure READ water_figure CONSTANT)
    Q_PROPERTY(QColor legendLine READ legend_line CONSTANT)
    Q_PROPERTY(QColor memorySpark READ memory_spark CONSTANT)
    Q_PROPERTY(QColor diskFill READ disk_fill CONSTANT)
    Q_PROPERTY(QColor volumeFill READ volume_fill CONSTANT)
    Q_PROPERTY(QColor ringLabel READ ring_label CONSTANT)
    Q_PROPERTY(QColor ringLabelHover READ ring_label_hover CONSTANT)
    Q_PROPERTY(QColor tile READ tile CONSTANT)
    Q_PROPERTY(QColor tileDone READ tile_done CONSTANT)
    Q_PROPERTY(QColor tileHover READ tile_hover CONSTANT)
    Q_PROPERTY(QColor tileSelected READ tile_selected CONSTANT)
    Q_PROPERTY(QColor tileText READ tile_text CONSTANT)
    Q_PROPERTY(QColor dotEnabled READ dot_enabled CONSTANT)
    Q_PROPERTY(QColor dotDisabled READ dot_disabled CONSTANT)
    Q_PROPERTY(QColor cleanScreen READ clean_screen CONSTANT)
    Q_PROPERTY(QColor markGlyph READ mark_glyph CONSTANT)

public:
    using QObject::QObject;

    // A named slot of the controls' palette ("border", "popover.background", ...).
    Q_INVOKABLE QColor color(const QString& name) const;
    // Forwards to the free function so that QML and C++ turn a px size into points with the same
    // font_dpi(), e.g. Ui.pt(0.75 * Ui.rem) gets the 10.5 px small size as points.
    Q_INVOKABLE qreal pt(qreal size) const { return theme::pt(size); }
    // As the free px() declares, it rounds to a whole pixel and never returns less than 1, so a
    // tiny fraction still yields 1.
    Q_INVOKABLE int px(qreal size) const { return theme::px(size); }
    // Scales by REM with no rounding: rems(0.875) gives 12.25, which a pixel size would still need
    // px() or pt() to use.
    Q_INVOKABLE qreal rems(qreal n) const { return n * REM; }

    // These getters back CONSTANT properties, so QML bindings read each once and are never
    // notified of a change.
    qreal rem() const { return REM; }
    int font_size() const { return FONT_SIZE; }
    // Builds a new QString from the Latin-1 constant on every read.
    QString font_family() const { return QString::fromLatin1(FONT_FAMILY); }
    QString mono_family() const { return QString::fromLatin1(MONO_FAMILY); }
    // Delegates to theme::font_dpi(). Because the property is CONSTANT, QML keeps whatever value
    // it read first.
    qreal font_dpi() const { return theme::font_dpi(); }
    int radius() const { return RADIUS; }
    int radius_large() const { return RADIUS_LARGE; }
    // Fixed to true, so every QML reader of Ui.shadow gets the same answer.
    bool shadow() const { return true; }

    // The rem sizes come back as qreal and carry their fractions; the getters from size_tiny on
    // return whole ints.
    qreal size_small() const { return SIZE_SMALL; }
    qreal size_body() const { return SIZE_BODY; }
    qreal size_base() const { return SIZE_BASE; }
    qreal size_large() const { return SIZE_LARGE; }
    int size_tiny() const { return SIZE_TINY; }
    int size_figure() const { return SIZE_FIGURE; }
    int size_title() const { return SIZE_TITLE; }
    int size_headline() const { return SIZE_HEADLINE; }
    int size_display() const { return SIZE_DISPLAY; }
    int size_value() const { return SIZE_VALUE; }
    int size_hero() const { return SIZE_HERO; }
    int size_huge() const { return SIZE_HUGE; }

    // Each colour getter calls colours() and returns its own copy of one field. Each getter's name
    // must match the READ name in its Q_PROPERTY above; if the two are out of step, moc cannot
    // build the property.
    QColor text_primary() const { return colours().text_primary; }
    QColor text_secondary() const { return colours().text_secondary; }
    QColor text_muted() const { return colours().text_muted; }
    QColor accent() const { return colours().accent; }
    QColor surface() const { return colours().surface; }
    QColor surface_border() const { return colours().surface_border; }
    QColor band() const { return colours().band; }
    QColor segment_track() const { return colours().segment_track; }
    QColor chip() const { return colours().chip; }
    QColor icon_hover() const { return colours().icon_hover; }
    QColor segment_selected() const { return colours().segment_selected; }
    QColor cta_disabled() const { return colours().cta_disabled; }
    QColor cta_fill() const { return colours().cta_fill; }
    QColor cta_text() const { return colours().cta_text; }
    QColor meter_track() const { return colours().meter_track; }
    QColor green() const { return colours().green; }
    QColor amber() const { return colours().amber; }
    QColor red() const { return colours().red; }
    QColor row_hover() const { return colours().row_hover; }
    QColor accent_surface() const { return colours().accent_surface; }
    QColor hairline() const { return colours().hairline; }
    QColor divider() const { return colours().divider; }
    QColor field_fill() const { return colours().field_fill; }
    QColor icon_placeholder() const { return colours().icon_placeholder; }
    QColor mark_border() const { return colours().mark_border; }
    QColor popup_fill() const { return colours().popup_fill; }
    QColor chart_well() const { return colours().chart_well; }
    QColor hint_text() const { return colours().hint_text; }
    QColor percent_disc() const { return colours().percent_disc; }
    QColor percent_text() const { return colours().percent_text; }
    QColor water_figure() const { return colours().water_figure; }
    QColor legend_line() const { return colours().legend_line; }
    QColor memory_spark() const { return colours().memory_spark; }
    QColor disk_fill() const { return colours().disk_fill; }
    QColor volume_fill() const { return colours().volume_fill; }
    QColor ring_label() const { return colours().ring_label; }
    QColor ring_label_hover() const { return colours().ring_label_hover; }
    QColor tile() const { return colours().tile; }
    QColor tile_done() const { return colours().tile_done; }
    QColor tile_hover() const { return colours().tile_hover; }
    QColor tile_selected() const { return colours().tile_selected; }
    QColor tile_text() const { return colours().tile_text; }
    QColor dot_enabled() const { return colours().dot_enabled; }
    QColor dot_disabled() const { return colours().dot_disabled; }
    QColor clean_screen() const { return colours().clean_screen; }
    // The last getter backs Ui.markGlyph and, like the rest, has no setter, so QML can only read
    // it.
    QColor mark_glyph() const { return colours().mark_glyph; }
};

}  // namespace tovel::views::kit::theme
