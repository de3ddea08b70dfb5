/*
 * Defines the app's dark look from one table of named colours. `slot` looks names up in that
 * table, and `dark_palette` maps Qt palette roles onto those names. `apply_theme` installs the
 * Basic style, that palette and the base font application-wide. It must run before windows and the
 * first engine, as the header requires. `apply_palette` then copies the same palette into each QML
 * window's palette object by role name, and `ThemeValues` hands slot colours and fixed sizes to
 * QML.
 */
#include "frame/theme.hpp"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickStyle>
#include <QScreen>

namespace tovel::app::theme {

const std::vector<std::pair<std::string_view, QColor>>& palette_slots() {
    // A function-local static, built on first use; C++ makes that first initialisation
    // thread-safe. Lookups return the first entry with a matching name, so a duplicated name would
    // hide its later entries.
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

QColor slot(std::string_view name) {
    // A linear scan over the table on every call, comparing names exactly and case-sensitively.
    for (const auto& [key, colour] : palette_slots())
        if (key == name) return colour;
    // An unknown name gives a default-constructed QColor, which is invalid.
    return {};
}

// Roles without a slot of their own get dark values too.
QPalette dark_palette() {
    QPalette p;
    // The two-argument `setColor` writes every colour group, so the Disabled group starts out
    // equal to Active.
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
    // These roles have no slot in the table, so they get fixed colours.
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(0x868B97));
    // Only these three text roles and Button get their own disabled colours; every other disabled
    // role keeps the active colour written above.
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

void apply_theme() {
    // Basic draws from the palette alone, so the system's light or dark appearance never shows.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Applied application-wide, so windows created later inherit it.
    QGuiApplication::setPalette(dark_palette());
    QFont font(QString::fromLatin1(FONT_FAMILY));
    // Sized in pixels, so the base size does not change with the screen's dots per inch; QML
    // converts point sizes through `fontDpi` instead.
    font.setPixelSize(FONT_SIZE);
    QGuiApplication::setFont(font);
}

void apply_palette(QObject* window) {
    // Reads the window's QML `palette` property as an object. A window without one yields null and
    // is left unchanged.
    auto* palette = window->property("palette").value<QObject*>();
    if (!palette) return;
    // The disabled sub-group may be missing; if so, only the active colours are written.
    auto* disabled = palette->property("disabled").value<QObject*>();
    const QPalette p = dark_palette();
    for (const auto& [name, role] : ROLES) {
        // Each role is written by its QML property name from ROLES, so those names must match the
        // palette object's properties.
        palette->setProperty(name, p.color(QPalette::Active, role));
        if (disabled) disabled->setProperty(name, p.color(QPalette::Disabled, role));
    }
}

// An unknown name returns an invalid colour, as `slot` does.
QColor ThemeValues::color(const QString& name) const { return slot(name.toStdString()); }

qreal ThemeValues::font_dpi() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen it falls back to 96.
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}


}  // namespace tovel::app::theme
