// UI-thread time of one check-box click in the clean review, with one group of many rows open.
// Usage: bench_review_click [rows] [clicks]   (a display, or QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "../bench_window.hpp"
#include "pages/clean/clean.hpp"
#include "platform/access.hpp"

// Registers the statically linked QML plugin's types so that the main window's QML can load them.
Q_IMPORT_QML_PLUGIN(TidyvanePlugin)

namespace {

// Searches depth first and returns the first item whose objectName matches, the root itself
// included. A null root, or no match anywhere below it, gives null.
QQuickItem* find(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* hit = find(child, name)) return hit;
    return nullptr;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Takes the upper middle value for an even count: four values give index 2, the third
    // smallest. An empty vector gives 0.
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // No Full Disk Access on an empty home: the page does not scan by itself.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    tovel::platform::set_system_for_tests(tovel::platform::System::Mac);
    QApplication app(argc, argv);
    // A value atoi cannot read gives 0. With 0 rows the scan result has no items.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int clicks = argc > 2 ? std::atoi(argv[2]) : 21;
    QQmlEngine engine;
    QQuickWindow* window = tovel::bench::show_main_window(engine);
    if (!window) return 1;
    if (!QTest::qWaitForWindowExposed(window)) return 1;

    auto* shell = window->property("shell").value<tovel::app::shell::AppShell*>();
    tovel::app::TovelApp* tapp = shell->app();
    tapp->set_page(tovel::app::Page::Clean);
    auto* view = qobject_cast<tovel::views::clean::CleanView*>(tapp->view_slot(tovel::app::Page::Clean));
    tovel::views::clean::ScanResult result;
    for (int i = 0; i < rows; ++i) {
        // Sizes fall with the index. With 1000 rows, row 0 is 4,096,000 bytes and row 999 is
        // 4,096. Even-numbered rows pass true for the bool field.
        result.items.push_back({"cache " + std::to_string(i), "/nowhere/cache-" + std::to_string(i), std::nullopt,
                                tovel::views::clean::ItemKind::path(), std::size_t(i),
                                std::uint64_t(rows - i) * 4096, i % 2 == 0, tovel::views::clean::Group::AppCaches});
        // Keeps total_bytes equal to the sum of the item sizes.
        result.total_bytes += std::uint64_t(rows - i) * 4096;
    }
    // The scan is accepted, then the review is opened, then group 0 is expanded. The 500 ms wait
    // lets the expanded rows be made before the check box is looked up.
    view->accept_scan(result);
    view->openReview();
    view->toggleGroup(0);
    QTest::qWait(500);

    QQuickItem* check = find(window->contentItem(), QStringLiteral("item-check:3"));
    // With no such check box (for example, the group did not open), the run ends with code 1.
    if (!check) {
        std::fprintf(stderr, "no check box in view\n");
        return 1;
    }
    // The centre is taken once, so every click hits the same box and toggles it back and forth.
    const QPoint at = check->mapToScene(QPointF(check->width() / 2, check->height() / 2)).toPoint();
    bool swapped = false;
    // With a direct connection the flag is set at the swap itself, whichever thread emits the
    // signal.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swapped = true; }, Qt::DirectConnection);
    std::vector<double> handled, drawn;
    for (int i = 0; i < clicks; ++i) {
        QTest::qWait(100);
        swapped = false;
        QElapsedTimer t;
        t.start();
        // The press and release are delivered before the call returns, so the time read next
        // covers their handling.
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        handled.push_back(t.nsecsElapsed() / 1e6);
        // Waits at most 2 s. On a timeout the drawn time records roughly that wait.
        QTest::qWaitFor([&] { return swapped; }, 2000);
        drawn.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("review click, %d rows in the group, %d clicks: handler median %.2f ms (max %.2f), "
                "to the next frame median %.2f ms\n",
                rows, clicks, median(handled), *std::max_element(handled.begin(), handled.end()), median(drawn));
    return 0;
}
