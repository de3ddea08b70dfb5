#pragma once
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <vector>

// A check of what a window shows, walking its item tree: texts that run past their bounds,
// interactive items on top of each other, interactive items off the window.
namespace tovel::testing {

struct LayoutFinding {
    enum class Kind {
        TextOverflow,  // a text's content runs past its own box
        TextCut,       // a text is cut by a clipping container that does not scroll
        Overlap,       // two interactive items share an area
        OffWindow,     // an interactive item (or the scroll area holding it) lies past the window
    };
    Kind kind;
    QString item;   // objectName, or a path of names and types from the nearest named ancestor
    QString other;  // the second item of an overlap; the clipping container of a cut text
    QString detail;

    QString to_string() const;
};

// Looks at the window as it stands.
std::vector<LayoutFinding> check_layout(QQuickWindow* window);
// The same on a tree of its own (fixtures), measured against the window's area.
std::vector<LayoutFinding> check_layout(QQuickItem* root, QSizeF window_size);

// TIDYVANE_LAYOUT_CHECK: enforce (the default: each finding fails the test), report (findings
// go to stderr and to screenshots/layout-report.txt) or off.
enum class LayoutMode { Off, Report, Enforce };
LayoutMode layout_mode();

// The page harness's check: looks at the window at 1200 × 760 and at 880 × 560, saves
// "<test>-<state>-<w>x<h>.png" at each and reports per layout_mode(); then gives the window its
// size and scroll positions back unless `restore` is false (the window is about to go).
void check_layout_at_both_sizes(QQuickWindow* window, const QString& state, bool restore = true);

}  // namespace tovel::testing
