/*
 * Sets up the app's single dark look. colours() and palette_slots() are fixed tables built on
 * first use, and slot() looks a colour up by name. dark_palette() maps Qt's palette roles onto
 * those names, and apply_theme() installs that palette with the Basic style and the app font.
 * apply_palette() copies the same palette into a QML window's own palette object, and pt() and
 * px() turn design sizes into font points and whole pixels.
 */
#include "kit/theme.hpp"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickStyle>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tovel::views::kit::theme {

namespace {

// Opaque white at the given alpha, the base of the translucent layers in colours().
QColor white(float alpha) { return QColor::fromRgbF(1, 1, 1, alpha); }

// Changes the alpha of a copy; the caller's colour is left as it was.
QColor with_alpha(QColor colour, float alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

}  // namespace

// Built once, on the first call, and kept for the program's life, so returned references stay
// valid. C++ requires designated initializers in the order Colours declares its members, so a new
// colour goes in at its declared place.
const Colours& colours() {
    static const Colours c{
        .text_primary = QColor(0xF4F5F7),
        .text_secondary = QColor(0xB9BDC7),
        .text_muted = QColor(0x868B97),
        .accent = QColor(0x6FA8FF),
        .surface = white(0.055f),
        .surface_border = white(0.08f),
        .band = QColor(0x1C1F27),
        .segment_track = white(0.07f),
        .chip = white(0.08f),
        .icon_hover = white(0.10f),
        .segment_selected = white(0.14f),
        .cta_disabled = white(0.15f),
        .cta_fill = QColor::fromHslF(0, 0, 0.97f, 1),
        .cta_text = QColor::fromHslF(0.62f, 0.20f, 0.10f, 1),
        .meter_track = white(0.08f),
        .green = QColor(0x5FD08A),
        .amber = QColor(0xF0B45A),
        .red = QColor(0xEF6B63),
        .row_hover = white(0.07f),
        .accent_surface = QColor(0x2A3550),
        .hairline = white(0.08f),
        .divider = QColor(0x2C303A),
        .field_fill = white(0.06f),
        .icon_placeholder = white(0.10f),
        .mark_border = white(0.25f),
        .popup_fill = QColor(0x23262F),
        .chart_well = QColor::fromRgbF(0, 0, 0, 0.15f),
        .hint_text = white(0.25f),
        .percent_disc = QColor::fromHslF(0.62f, 0.45f, 0.08f, 0.55f),
        .percent_text = white(0.96f),
        .water_figure = QColor::fromHslF(0.56f, 0.8f, 0.66f, 1),
        .legend_line = white(0.6f),
        .memory_spark = QColor::fromHslF(0.11f, 0.7f, 0.7f, 1),
        .disk_fill = QColor::fromHslF(0.08f, 0.55f, 0.65f, 1),
        .volume_fill = QColor::fromHslF(0.07f, 0.55f, 0.62f, 1),
        .ring_label = QColor::fromHslF(0, 0, 0.1f, 0.85f),
        .ring_label_hover = QColor::fromHslF(0, 0, 0.05f, 1),
        .tile = QColor::fromHslF(0.29f, 0.20f, 0.40f, 1),
        .tile_done = QColor::fromHslF(0.29f, 0.26f, 0.46f, 1),
        .tile_hover = QColor::fromHslF(0.29f, 0.28f, 0.52f, 1),
        .tile_selected = QColor::fromHslF(0.58f, 0.45f, 0.48f, 1),
        .tile_text = white(0.85f),
        .dot_enabled = white(0.30f),
        .dot_disabled = with_alpha(QColor(0xEF6B63), 0.60f),
        .clean_screen = QColor(Qt::black),
        .mark_glyph = QColor(Qt::white),
    };
    return c;
}

// The primary screen's logical vertical DPI; 96 when there is no screen yet or none at all.
qreal font_dpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// Turns a pixel size into points at that DPI: 16 at 96 DPI gives 12 pt, and at 72 DPI points equal
// pixels. Only the primary screen is consulted.
qreal pt(qreal size) { return size * 72 / font_dpi(); }

// Rounds half up and never returns less than 1: 2.5 gives 3, 2.4 gives 2, and 0.4 or any negative
// size gives 1.
int px(qreal size) { return std::max(1, static_cast<int>(std::floor(size + 0.5))); }

// Named colours for the controls, searched in order by slot(), so a name listed twice resolves to
// its first entry; several names share one value.
const std::vector<std::pair<std::string_view, QColor>>& palette_slots() {
    static const std::vector<std::pair<std::string_view, QColor>> table{
        {"accent.background", QColor(0x2A3550)},
        {"accent.foreground", QColor(0x6FA8FF)},
        {"background", QColor(0x1C1F27)},
        {"border", QColor(0x3A3F4B)},
        {"button.background", QColor(0x2A2E38)},
        {"button.active.background", QColor(0x34415F)},
        {"button.foreground", QColor(0xF4F5F7)},
        {"button.hover.background", QColor(0x34415F)},
        {"button.primary.background", QColor(0xF4F5F7)},
        {"button.primary.active.background", QColor(0xDADDE3)},
        {"button.primary.foreground", QColor(0x14161C)},
        {"button.primary.hover.background", QColor(0xFFFFFF)},
        {"button.secondary.background", QColor(0x2A3550)},
        {"button.secondary.active.background", QColor(0x34415F)},
        {"button.secondary.foreground", QColor(0x6FA8FF)},
        {"button.secondary.hover.background", QColor(0x34415F)},
        {"caret", QColor(0x6FA8FF)},
        {"danger.background", QColor(0xEF6B63)},
        {"danger.foreground", QColor(0x240B09)},
        {"foreground", QColor(0xF4F5F7)},
        {"input.border", QColor(0x6A7080)},
        {"link", QColor(0x6FA8FF)},
        {"link.active", QColor(0x5590E8)},
        {"link.hover", QColor(0x8DBBFF)},
        {"list.background", QColor(0x2A2E38)},
        {"list.active.background", QColor(0x34415F)},
        {"list.active.border", QColor(0x6FA8FF)},
        {"list.hover.background", QColor(0x2A3550)},
        {"muted.background", QColor(0x2A2E38)},
        {"muted.foreground", QColor(0xB9BDC7)},
        {"popover.background", QColor(0x2B2F3A)},
        {"popover.foreground", QColor(0xF4F5F7)},
        {"primary.background", QColor(0x6FA8FF)},
        {"primary.active.background", QColor(0x5590E8)},
        {"primary.foreground", QColor(0x0D1424)},
        {"primary.hover.background", QColor(0x8DBBFF)},
        {"progress.bar.background", QColor(0x6FA8FF)},
        {"ring", QColor(0x6FA8FF)},
        {"scrollbar.background", QColor(0x20232B)},
        {"scrollbar.thumb.background", QColor(0x3A3F4B)},
        {"scrollbar.thumb.hover.background", QColor(0x6FA8FF)},
        {"secondary.background", QColor(0x2A3550)},
        {"secondary.active.background", QColor(0x5590E8)},
        {"secondary.foreground", QColor(0xB9BDC7)},
        {"secondary.hover.background", QColor(0x34415F)},
        {"selection.background", QColor(0x2A3550)},
        {"sidebar.background", QColor(0x20232B)},
        {"sidebar.accent.background", QColor(0x2A3550)},
        {"sidebar.accent.foreground", QColor(0x6FA8FF)},
        {"sidebar.border", QColor(0x2C303A)},
        {"sidebar.foreground", QColor(0xB9BDC7)},
        {"sidebar.primary.background", QColor(0x6FA8FF)},
        {"sidebar.primary.foreground", QColor(0x0D1424)},
        {"success.background", QColor(0x5FD08A)},
        {"success.foreground", QColor(0x10210F)},
        {"table.background", QColor(0x2A2E38)},
        {"table.active.background", QColor(0x34415F)},
        {"table.active.border", QColor(0x6FA8FF)},
        {"table.head.background", QColor(0x1C1F27)},
        {"table.hover.background", QColor(0x2A3550)},
        {"warning.background", QColor(0xF0B45A)},
        {"warning.foreground", QColor(0x241A06)},
    };
    return table;
}

// A linear search over the table. A name not in it gives a default QColor, which is invalid, so a
// misspelt name is not reported.
QColor slot(std::string_view name) {
    for (const auto& [key, colour] : palette_slots())
        if (key == name) return colour;
    return {};
}

// Roles without a slot of their own get dark values too.
QPalette dark_palette() {
    // QPalette::setColor(role, colour) fills the role in every colour group, so each line below
    // also sets the disabled and inactive values.
    QPalette p;
    const auto set = [&](QPalette::ColorRole role, std::string_view name) { p.setColor(role, slot(name)); };
    set(QPalette::Window, "background");
    set(QPalette::WindowText, "foreground");
    set(QPalette::Base, "list.background");
    set(QPalette::AlternateBase, "sidebar.background");
    set(QPalette::Text, "foreground");
    set(QPalette::Button, "button.background");
    set(QPalette::ButtonText, "button.foreground");
    set(QPalette::Highlight, "primary.background");
    set(QPalette::HighlightedText, "primary.foreground");
    set(QPalette::Light, "button.hover.background");
    set(QPalette::Midlight, "popover.background");
    set(QPalette::Mid, "border");
    set(QPalette::Dark, "button.active.background");
    set(QPalette::ToolTipBase, "popover.background");
    set(QPalette::ToolTipText, "popover.foreground");
    set(QPalette::Link, "link");
    set(QPalette::LinkVisited, "link.active");
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Shadow, Qt::black);
    // Placeholder text uses the same grey as text_muted in colours().
    p.setColor(QPalette::PlaceholderText, QColor(0x868B97));
    // The disabled group is overwritten after the all-group settings above; if it were set
    // earlier, those calls would undo it.
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x868B97));
    p.setColor(QPalette::Disabled, QPalette::Button, slot("muted.background"));
    return p;
}

namespace {

// The controls' palette roles by their QML names.
const std::pair<const char*, QPalette::ColorRole> ROLES[] = {
    {"window", QPalette::Window},
    {"windowText", QPalette::WindowText},
    {"base", QPalette::Base},
    {"alternateBase", QPalette::AlternateBase},
    {"text", QPalette::Text},
    {"button", QPalette::Button},
    {"buttonText", QPalette::ButtonText},
    {"brightText", QPalette::BrightText},
    {"highlight", QPalette::Highlight},
    {"highlightedText", QPalette::HighlightedText},
    {"light", QPalette::Light},
    {"midlight", QPalette::Midlight},
    {"mid", QPalette::Mid},
    {"dark", QPalette::Dark},
    {"shadow", QPalette::Shadow},
    {"toolTipBase", QPalette::ToolTipBase},
    {"toolTipText", QPalette::ToolTipText},
    {"link", QPalette::Link},
    {"linkVisited", QPalette::LinkVisited},
    {"placeholderText", QPalette::PlaceholderText},
};

}  // namespace

// QQuickStyle::setStyle only takes effect before the QML engine first loads the controls, so this
// must run before any window is created. The palette and font set here are the app-wide defaults.
void apply_theme() {
    // Basic draws from the palette alone, so the system's light or dark appearance never shows.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setPalette(dark_palette());
    // The font size is set in pixels, so it does not follow the screen's DPI the way a point size
    // would.
    QFont font(QString::fromLatin1(FONT_FAMILY));
    font.setPixelSize(FONT_SIZE);
    QGuiApplication::setFont(font);
}

void apply_palette(QObject* window) {
    // The QML window's palette is reached through its property as a QObject; a window without one
    // is left as it is.
    auto* palette = window->property("palette").value<QObject*>();
    if (!palette) return;
    // The disabled group is optional: when it is absent, only the active colours are copied.
    auto* disabled = palette->property("disabled").value<QObject*>();
    const QPalette p = dark_palette();
    for (const auto& [name, role] : ROLES) {
        // Each QML name in ROLES gets the role's active colour, and the disabled subgroup gets the
        // role's disabled colour, both taken from a freshly built dark_palette().
        palette->setProperty(name, p.color(QPalette::Active, role));
        if (disabled) disabled->setProperty(name, p.color(QPalette::Disabled, role));
    }
}

// Converts the QML-side name to UTF-8 and looks it up like slot(); an unknown name gives an
// invalid colour.
QColor Tokens::color(const QString& name) const { return slot(name.toStdString()); }

}  // namespace tovel::views::kit::theme
