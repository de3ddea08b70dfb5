/*
 * Checks a Qt Quick window's item tree for layout defects: text that runs past or is cut by its
 * box, interactive items that overlap, and items or scroll areas that reach past the window.
 * check_layout walks the shown items once, collecting texts and interactive items. It checks each
 * text, then compares every pair of visible targets in the same popup layer, and finally tests
 * each target against the window rectangle. check_layout_at_both_sizes drives this from a gtest:
 * it resizes the window to two fixed sizes, waits until the findings settle, saves a screenshot
 * and reports each finding, then can restore the size and scroll offsets. An environment variable
 * read by layout_mode decides whether findings are skipped, only logged, or also fail the test.
 */
#include "layout_check.hpp"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "app_test_support.hpp"

namespace tovel::testing {

namespace {

// Sub-pixel differences come from font metrics and rounding; a pixel is not a defect.
constexpr double kTolerance = 1.0;

// inherits matches subclasses too, and a null object never matches.
bool is_a(const QObject* o, const char* cls) { return o && o->inherits(cls); }
bool is_flickable(const QQuickItem* i) { return is_a(i, "QQuickFlickable"); }
bool is_text(const QQuickItem* i) { return is_a(i, "QQuickText"); }

// Strips generated QML suffixes and the QQuick prefix for readable paths: "QQuickText" becomes
// "Text" and "Card_QMLTYPE_3" becomes "Card".
QString type_name(const QObject* o) {
    static const QRegularExpression qml_suffix(QStringLiteral("_QML(TYPE)?_\\d+"));
    QString name = QString::fromLatin1(o->metaObject()->className());
    name.remove(qml_suffix);
    if (name.startsWith(QLatin1String("QQuick"))) name = name.mid(6);
    return name;
}

// The item's objectName, or the types from the nearest named ancestor down ("card > Row > Text[2]").
QString item_path(const QQuickItem* item) {
    QStringList parts;
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->objectName().isEmpty()) {
            parts.prepend(i->objectName());
            break;
        }
        if (!i->parentItem()) break;  // the window's root item says nothing
        QString part = type_name(i);
        // index counts only earlier siblings with the same type name, so the third Text among a
        // Row's children gets "[2]"; a type that appears once gets no index.
        const auto siblings = i->parentItem()->childItems();
        int same = 0, index = 0;
        for (const QQuickItem* s : siblings) {
            if (s == i) index = same;
            if (type_name(s) == part) ++same;
        }
        if (same > 1) part += QStringLiteral("[%1]").arg(index);
        parts.prepend(part);
    }
    return parts.join(QStringLiteral(" > "));
}

// Opacity is multiplied up through every ancestor, so 0.5 × 0.5 × 0.02 = 0.005 counts as not shown
// even though each item is visible.
bool shown(const QQuickItem* item) {
    if (!item->isVisible()) return false;
    double opacity = 1.0;
    for (const QQuickItem* i = item; i; i = i->parentItem()) opacity *= i->opacity();
    return opacity > 0.01;
}

// The walk starts at of's parent, so an item is not its own ancestor; a null of gives false.
bool is_ancestor(const QQuickItem* a, const QQuickItem* of) {
    for (const QQuickItem* i = of ? of->parentItem() : nullptr; i; i = i->parentItem())
        if (i == a) return true;
    return false;
}

// The popup an item belongs to (nullptr: the window's own layer).
const QQuickItem* layer_of(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (is_a(i, "QQuickPopupItem")) return i;
    return nullptr;
}

// The part of the item left visible by the ancestors that clip.
QRectF visible_rect(const QQuickItem* item, const QRectF& local) {
    // Only clipping ancestors narrow the rectangle, and the walk stops early once nothing is left.
    QRectF r = item->mapRectToScene(local);
    for (const QQuickItem* i = item->parentItem(); i && !r.isEmpty(); i = i->parentItem())
        if (i->clip()) r &= i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
    return r;
}
QRectF visible_rect(const QQuickItem* item) { return visible_rect(item, QRectF(0, 0, item->width(), item->height())); }

QRectF scene_rect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// Each edge gets one pixel of slack: an inner right edge at 100.8 against an outer one at 100
// passes, while 101.5 sticks out.
bool sticks_out(const QRectF& inner, const QRectF& outer) {
    return inner.left() < outer.left() - kTolerance || inner.top() < outer.top() - kTolerance ||
           inner.right() > outer.right() + kTolerance || inner.bottom() > outer.bottom() + kTolerance;
}

// What a user can press, type into or reach with Tab. A scroll area is not: what it holds is.
bool is_interactive(const QQuickItem* item) {
    // Checked in order: disabled items and scroll areas are excluded first, a MouseArea counts
    // only if it accepts some button, and text fields count only while editable; anything else
    // counts if it is a listed control, takes Tab focus, or holds an enabled TapHandler.
    if (!item->isEnabled() || is_flickable(item)) return false;
    if (is_a(item, "QQuickMouseArea")) return item->property("acceptedButtons").toInt() != 0;
    if (is_a(item, "QQuickTextInput") || is_a(item, "QQuickTextEdit")) return !item->property("readOnly").toBool();
    for (const char* control : {"QQuickAbstractButton", "QQuickSlider", "QQuickRangeSlider", "QQuickDial",
                                "QQuickComboBox", "QQuickSpinBox"})
        if (is_a(item, control)) return true;
    if (item->activeFocusOnTab()) return true;
    for (const QObject* child : item->children())
        if (is_a(child, "QQuickTapHandler") && child->property("enabled").toBool()) return true;
    return false;
}

// Keeps each finding on one line: newlines become a return symbol, and text over 40 characters
// keeps 39 plus an ellipsis.
QString quoted(QString text) {
    text.replace(QLatin1Char('\n'), QStringLiteral("\u23CE"));
    if (text.size() > 40) text = text.left(39) + QStringLiteral("\u2026");
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Each side is rounded, so 120.4 by 18.6 prints as "120×19".
QString size_text(double w, double h) { return QStringLiteral("%1\u00D7%2").arg(qRound(w)).arg(qRound(h)); }

// Where the glyphs sit inside the text's box, by its alignment.
QRectF content_rect(const QQuickItem* text) {
    // With width 100, contentWidth 60 and AlignHCenter, x is 20. Left and top alignment leave 0,
    // and content wider than a right-aligned box gives a negative x.
    const double cw = text->property("contentWidth").toDouble();
    const double ch = text->property("contentHeight").toDouble();
    const int h_align = text->property("effectiveHorizontalAlignment").toInt();
    const int v_align = text->property("verticalAlignment").toInt();
    double x = 0, y = 0;
    if (h_align & Qt::AlignRight) x = text->width() - cw;
    else if (h_align & Qt::AlignHCenter) x = (text->width() - cw) / 2;
    if (v_align & Qt::AlignBottom) y = text->height() - ch;
    else if (v_align & Qt::AlignVCenter) y = (text->height() - ch) / 2;
    return QRectF(x, y, cw, ch);
}

// A text laid straight into a scroll area that scrolls that way runs past its box on purpose.
bool scrolls_on_purpose(const QQuickItem* text, bool horizontal) {
    // Only a text whose parent is the scroll area's contentItem qualifies, and only when that
    // scroll area's content really exceeds its size in the asked direction.
    const QQuickItem* content = text->parentItem();
    const QQuickItem* flick = content ? content->parentItem() : nullptr;
    if (!is_flickable(flick) || flick->property("contentItem").value<QQuickItem*>() != content) return false;
    return horizontal ? flick->property("contentWidth").toDouble() > flick->width() + kTolerance
                      : flick->property("contentHeight").toDouble() > flick->height() + kTolerance;
}

// Empty texts are skipped. An overflow finding returns before the cut check, so each text yields
// at most one finding.
void check_text(const QQuickItem* text, std::vector<LayoutFinding>& out) {
    const QString value = text->property("text").toString();
    if (value.isEmpty()) return;
    const QRectF content = content_rect(text);
    // A text wholly hidden by clipping ancestors is not seen; an empty box with glyphs is.
    if (visible_rect(text, content | QRectF(0, 0, std::max(text->width(), 1.0), std::max(text->height(), 1.0))).isEmpty())
        return;
    // contentWidth 130 in a 120-wide box is wide unless a horizontally scrolling area holds the
    // text.
    const bool wide = content.width() > text->width() + kTolerance && !scrolls_on_purpose(text, true);
    const bool tall = content.height() > text->height() + kTolerance && !scrolls_on_purpose(text, false);
    // Elided down to an ellipsis or less: the box has no room for the text at all.
    const int lines = std::max(1, text->property("lineCount").toInt());
    // With contentHeight 40 over 2 lines, one line is 20 high; an elided text only 15 wide counts
    // as squeezed.
    const bool squeezed = text->property("truncated").toBool() && text->width() < content.height() / lines;
    if (wide || tall || squeezed) {
        out.push_back({LayoutFinding::Kind::TextOverflow, item_path(text), {},
                       quoted(value) + QStringLiteral(" needs ") + size_text(content.width(), content.height()) +
                           QStringLiteral(" in ") + size_text(text->width(), text->height())});
        return;
    }
    // Cut by a container that clips and does not scroll; past a scroll area, what is hidden
    // scrolls into view. A text wholly hidden by the clip is not seen at all.
    const QRectF glyphs = text->mapRectToScene(content);
    // The nearest clipping ancestor that cuts part of the glyphs is named. Clips beyond the first
    // scroll area are ignored, and clips that hold the glyphs whole are passed over.
    for (const QQuickItem* i = text->parentItem(); i; i = i->parentItem()) {
        if (is_flickable(i)) break;
        if (!i->clip()) continue;
        const QRectF box = scene_rect(i);
        if (sticks_out(glyphs, box) && glyphs.intersects(box)) {
            out.push_back({LayoutFinding::Kind::TextCut, item_path(text), item_path(i),
                           quoted(value) + QStringLiteral(" cut by ") + item_path(i)});
            return;
        }
    }
}

// Whether a is drawn (and so takes the press) above b: their branches under the nearest common
// ancestor, by z and then by order (an ancestor is below what it holds).
bool drawn_above(const QQuickItem* a, const QQuickItem* b) {
    // Both chains run root first, and n becomes the length of their shared prefix. If a's whole
    // chain is shared, a is an ancestor of b and below it; if b's is, a is above. Otherwise the
    // first differing items are siblings: a higher z wins, then a later place in childItems, so
    // equal z with indexes 3 and 1 gives true.
    std::vector<const QQuickItem*> chain_a, chain_b;
    for (const QQuickItem* i = a; i; i = i->parentItem()) chain_a.insert(chain_a.begin(), i);
    for (const QQuickItem* i = b; i; i = i->parentItem()) chain_b.insert(chain_b.begin(), i);
    std::size_t n = 0;
    while (n < chain_a.size() && n < chain_b.size() && chain_a[n] == chain_b[n]) ++n;
    if (n == chain_a.size()) return false;
    if (n == chain_b.size()) return true;
    const QQuickItem* x = chain_a[n];
    const QQuickItem* y = chain_b[n];
    if (x->z() != y->z()) return x->z() > y->z();
    const auto siblings = x->parentItem()->childItems();
    return siblings.indexOf(const_cast<QQuickItem*>(x)) > siblings.indexOf(const_cast<QQuickItem*>(y));
}

// A press area under a whole row, with the row's own controls above it, is one target in another
// on purpose: the controls take their presses, the rest of the row takes the others.
bool nested_on_purpose(const QQuickItem* outer, const QRectF& outer_rect, const QQuickItem* inner, const QRectF& inner_rect) {
    // The outer item counts as a press area if it is a MouseArea or not a Control. The inner item
    // must fit inside it within tolerance, and the outer one must not be drawn above it, or it
    // would take the inner item's presses.
    const bool press_area = is_a(outer, "QQuickMouseArea") || !is_a(outer, "QQuickControl");
    return press_area && !sticks_out(inner_rect, outer_rect) && !drawn_above(outer, inner);
}

// Both lists are filled in one pre-order pass, so children follow their parents.
struct Walk {
    std::vector<const QQuickItem*> texts;
    std::vector<const QQuickItem*> interactive;
};

// Skipping an item that is not shown prunes its whole subtree. A zero-size interactive item is not
// collected, but its children are still walked.
void walk(const QQuickItem* item, Walk& w) {
    if (!shown(item)) return;
    if (is_text(item)) w.texts.push_back(item);
    if (is_interactive(item) && item->width() > 0 && item->height() > 0) w.interactive.push_back(item);
    for (const QQuickItem* child : item->childItems()) walk(child, w);
}

// found keeps being overwritten, so the scroll area nearest the root is returned; the item itself
// is never considered.
const QQuickItem* outermost_flickable(const QQuickItem* item) {
    const QQuickItem* found = nullptr;
    for (const QQuickItem* i = item->parentItem(); i; i = i->parentItem())
        if (is_flickable(i)) found = i;
    return found;
}

}  // namespace

QString LayoutFinding::to_string() const {
    switch (kind) {
    case Kind::TextOverflow: return QStringLiteral("text runs past its bounds: ") + item + QLatin1Char(' ') + detail;
    case Kind::TextCut: return QStringLiteral("text cut: ") + item + QLatin1Char(' ') + detail;
    case Kind::Overlap: return QStringLiteral("overlap: ") + item + QStringLiteral(" and ") + other + QLatin1Char(' ') + detail;
    case Kind::OffWindow: return QStringLiteral("off the window: ") + item + QLatin1Char(' ') + detail;
    }
    return {};
}

// A null root gives no findings. Texts are checked before targets, so text findings come first.
std::vector<LayoutFinding> check_layout(QQuickItem* root, QSizeF window_size) {
    std::vector<LayoutFinding> out;
    if (!root) return out;
    Walk w;
    walk(root, w);
    for (const QQuickItem* t : w.texts) check_text(t, out);

    struct Target {
        const QQuickItem* item;
        QRectF rect;
    };
    std::vector<Target> targets;
    // Targets carry their clipped rectangle, and interactive items clipped away entirely are
    // dropped.
    for (const QQuickItem* i : w.interactive) {
        const QRectF r = visible_rect(i);
        if (!r.isEmpty()) targets.push_back({i, r});
    }
    // Each unordered pair is compared once.
    for (std::size_t a = 0; a < targets.size(); ++a)
        for (std::size_t b = a + 1; b < targets.size(); ++b) {
            const Target& x = targets[a];
            const Target& y = targets[b];
            // Items in different popups, or one in a popup and one in the window layer, are never
            // compared; neither are an item and something it holds.
            if (layer_of(x.item) != layer_of(y.item)) continue;
            if (is_ancestor(x.item, y.item) || is_ancestor(y.item, x.item)) continue;
            const QRectF both = x.rect & y.rect;
            // The shared area must exceed one pixel both ways, so a 0.8-pixel sliver is ignored.
            if (both.width() <= kTolerance || both.height() <= kTolerance) continue;
            // Tried both ways because either item may be the enclosing press area.
            if (nested_on_purpose(x.item, x.rect, y.item, y.rect) || nested_on_purpose(y.item, y.rect, x.item, x.rect))
                continue;
            out.push_back({LayoutFinding::Kind::Overlap, item_path(x.item), item_path(y.item),
                           QStringLiteral("share ") + size_text(both.width(), both.height()) + QStringLiteral(" at ") +
                               QStringLiteral("%1,%2").arg(qRound(both.x())).arg(qRound(both.y()))});
        }

    const QRectF window(QPointF(0, 0), window_size);
    std::set<const QQuickItem*> flicks_seen;
    for (const Target& t : targets) {
        if (const QQuickItem* flick = outermost_flickable(t.item)) {
            // What a scroll area holds can scroll into view; the scroll area itself must fit.
            if (!flicks_seen.insert(flick).second) continue;
            // Each outermost scroll area is judged once, by its clipped rectangle, and named with
            // the first target found inside it.
            const QRectF r = visible_rect(flick);
            if (!r.isEmpty() && sticks_out(r, window))
                out.push_back({LayoutFinding::Kind::OffWindow, item_path(flick), item_path(t.item),
                               QStringLiteral("(scroll area holding ") + item_path(t.item) + QStringLiteral(") spans ") +
                                   size_text(r.width(), r.height()) + QStringLiteral(" at %1,%2").arg(qRound(r.x())).arg(qRound(r.y()))});
            continue;
        }
        // Targets outside any scroll area are judged by their own clipped rectangle.
        if (sticks_out(t.rect, window))
            out.push_back({LayoutFinding::Kind::OffWindow, item_path(t.item), {},
                           QStringLiteral("spans ") + size_text(t.rect.width(), t.rect.height()) +
                               QStringLiteral(" at %1,%2").arg(qRound(t.rect.x())).arg(qRound(t.rect.y()))});
    }
    return out;
}

// Uses the window's content item and size; a null window gives no findings.
std::vector<LayoutFinding> check_layout(QQuickWindow* window) {
    return window ? check_layout(window->contentItem(), window->size()) : std::vector<LayoutFinding>{};
}

// The value is trimmed and lowercased; anything other than "off" or "report", including unset,
// enforces.
LayoutMode layout_mode() {
    const QByteArray v = qgetenv("TIDYVANE_LAYOUT_CHECK").trimmed().toLower();
    if (v == "off") return LayoutMode::Off;
    if (v == "report") return LayoutMode::Report;
    return LayoutMode::Enforce;
}

namespace {

// Items with identical paths give identical lines, so duplicates are dropped.
QStringList finding_lines(QQuickWindow* window) {
    QStringList lines;
    for (const LayoutFinding& f : check_layout(window)) lines << f.to_string();
    lines.removeDuplicates();
    return lines;
}

// Looks again a frame later until two looks agree (a resize lays out over several polishes;
// animations may keep moving, so the looks are bounded).
QStringList settled_findings(QQuickWindow* window) {
    QQuickTest::qWaitForPolish(window);
    QStringList last = finding_lines(window);
    // At most 20 more looks 20 ms apart; if they never agree, the last look is returned.
    for (int look = 0; look < 20; ++look) {
        QTest::qWait(20);
        QQuickTest::qWaitForPolish(window);
        QStringList now = finding_lines(window);
        if (now == last) break;
        last = std::move(now);
    }
    return last;
}

// Nothing is measured until the content item has the new size and a polish has run.
void resize_and_settle(QQuickWindow* window, QSize size) {
    window->resize(size);
    wait_until([&] { return window->contentItem()->size() == QSizeF(size); });
    QQuickTest::qWaitForPolish(window);
}

// Yields "Suite.Name" with slashes replaced so it can go into a screenshot file name; outside a
// running test it is "test".
QString current_test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return QStringLiteral("test");
    QString name = QString::fromStdString(std::string(info->test_suite_name()) + "." + info->name());
    return name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

// Follows the window's shell, then its app, then pageId; any missing link gives "-".
QString page_of(QQuickWindow* window) {
    auto* shell = window->property("shell").value<QObject*>();
    auto* app = shell ? shell->property("app").value<QObject*>() : nullptr;
    const QString id = app ? app->property("pageId").toString() : QString();
    return id.isEmpty() ? QStringLiteral("-") : id;
}

// An iterative depth-first pass over the whole tree, hidden items included. QPointer lets a
// restore skip scroll areas deleted in the meantime.
std::vector<std::pair<QPointer<QQuickItem>, QPointF>> scroll_positions(QQuickItem* item) {
    std::vector<std::pair<QPointer<QQuickItem>, QPointF>> out;
    std::vector<QQuickItem*> todo{item};
    while (!todo.empty()) {
        QQuickItem* i = todo.back();
        todo.pop_back();
        if (is_flickable(i))
            out.emplace_back(QPointer<QQuickItem>(i), QPointF(i->property("contentX").toDouble(), i->property("contentY").toDouble()));
        for (QQuickItem* c : i->childItems()) todo.push_back(c);
    }
    return out;
}

// Each line goes to stderr and is appended to layout-report.txt in the screenshot directory, which
// is created if needed. A failed open skips the file, and only Enforce adds a non-fatal gtest
// failure.
void report(const QString& line, LayoutMode mode) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    QDir().mkpath(QStringLiteral(TIDYVANE_SCREENSHOT_DIR));
    QFile file(QStringLiteral(TIDYVANE_SCREENSHOT_DIR "/layout-report.txt"));
    if (file.open(QIODevice::Append | QIODevice::Text)) file.write((line + QLatin1Char('\n')).toUtf8());
    if (mode == LayoutMode::Enforce) ADD_FAILURE() << line.toStdString();
}

}  // namespace

void check_layout_at_both_sizes(QQuickWindow* window, const QString& state, bool restore) {
    const LayoutMode mode = layout_mode();
    // Off mode, a null window or a hidden window does nothing.
    if (mode == LayoutMode::Off || !window || !window->isVisible()) return;
    const QSize original = window->size();
    // Offsets are captured before any resize, since resizing can move them.
    const auto scrolls = scroll_positions(window->contentItem());
    std::vector<QSize> sizes{QSize(1200, 760), QSize(880, 560)};
    if (original == sizes[1]) std::swap(sizes[0], sizes[1]);  // the size the test left first
    const QString test = current_test_name();
    const QString page = page_of(window);
    for (const QSize size : sizes) {
        // No resize when the window is already at this size.
        if (window->size() != size) resize_and_settle(window, size);
        const QStringList findings = settled_findings(window);
        const QString wxh = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        // The screenshot name joins test, state and size, for example "Suite.Case-open-880x560".
        save_screenshot(grab(window), test + QLatin1Char('-') + state + QLatin1Char('-') + wxh);
        for (const QString& f : findings)
            report(QStringLiteral("layout: %1 %2/%3 %4: %5").arg(page, test, state, wxh, f), mode);
    }
    // Without restore, the window stays at the last size checked.
    if (!restore) return;
    if (window->size() != original) resize_and_settle(window, original);
    // Offsets are set after the size is restored so they apply to the restored layout.
    for (const auto& [flick, at] : scrolls) {
        if (!flick) continue;
        flick->setProperty("contentX", at.x());
        flick->setProperty("contentY", at.y());
    }
    QQuickTest::qWaitForPolish(window);
}

}  // namespace tovel::testing
