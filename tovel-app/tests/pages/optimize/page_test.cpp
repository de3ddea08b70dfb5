/*
 * Drives the Optimize page end to end in a real window. A fake `tov` prints a fixed preview after
 * a short pause, and a fake terminal launcher only logs its arguments. Each test builds an
 * OptimizeRoad, opens the page through the shell's app and waits for the check to finish. It then
 * checks the report's layout, the confirm dialog and how runs and tools are handed to Terminal, by
 * mouse or by keys alone.
 */
#include <gtest/gtest.h>

#include <QQuickWindow>

#include <functional>

#include "frame/app.hpp"
#include "app_test_support.hpp"
#include "frame/shell.hpp"
#include "test_support.hpp"
#include "pages/optimize/optimize.hpp"

using namespace tovel;
using tovel::testing::find_item;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// A preview with five summary lines and four task groups, one of them seven lines long.
constexpr const char* REPORT = R"(Optimize
DRY RUN MODE
⚙ System macOS 15.1 (arm64)
✓ Disk: 120 GB free
✓ Memory: 16 GB
◎ Swap in use: 2 GB
✓ Uptime: 3 days
✓ Battery: healthy
➤ Network
⚠ DNS cache is stale
✓ Wi-Fi ok
➤ Spotlight
◎ Index is rebuilding
➤ Maintenance
✗ Periodic scripts failed
⚠ Logs are <i>large</i> &amp; old
✓ a
✓ b
✓ c
✓ d
✓ e
➤ Caches
✓ Fonts
)";

struct OptimizeRoad {
    test::TempDir tmp;
    // Members are built in declaration order, so tmp exists before these paths are taken from it.
    // PATH puts tmp/bin first so the fake launcher wins, and keeps /usr/bin and /bin for sleep and
    // cat.
    test::ScopedEnv root_env{"TOVEL_GUI_CLI_ROOT", (tmp / "tool").string()};
    // Points the app's temporary files into tmp/t, where the DNS test looks for its .command file.
    test::ScopedEnv tmpdir{"TMPDIR", (tmp / "t").string()};
    test::ScopedEnv path{"PATH", (tmp / "bin").string() + ":/usr/bin:/bin"};
    tovel::testing::PageRoad page;
    // Bound once at construction; it stays valid as long as page lives.
    std::unique_ptr<QQuickWindow>& window = page.window;

    OptimizeRoad(int width, int height) {
        // The pause keeps the check running long enough for the first test to see the busy
        // headline and the disabled run button. The quoted heredoc prints the report literally,
        // markup and entities included.
        test::write_script(tmp / "tool/tov", std::string("sleep 0.3\ncat <<'EOF'\n") + REPORT + "EOF\n");
        // Created up front, since TMPDIR names this directory for the app to write into.
        fs::create_directories(tmp / "t");
        // Appends its arguments to terminal.log instead of opening any window.
        test::write_script(tmp / "bin/x-terminal-emulator", "echo \"$@\" >> '" + (tmp / "terminal.log").string() + "'\n");
        page.open_window(width, height);
    }
    // The window goes first (its last state's layout checked at both sizes), before the fakes.
    ~OptimizeRoad() { page.close_window(); }

    views::optimize::OptimizeView* open() {
        // The window's shell property leads to the app. After switching pages, the view slot is
        // cast and comes back null if it is not an OptimizeView.
        auto* app = window->property("shell").value<app::shell::AppShell*>()->app();
        app->set_page(app::Page::Optimize);
        return qobject_cast<views::optimize::OptimizeView*>(app->view_slot(app::Page::Optimize));
    }
    QQuickItem* item(const QString& name) { return find_item(window.get(), name); }
    QString text(const QString& name) { return tovel::testing::text_of(window.get(), name); }
    void click(const QString& name) { tovel::testing::click(window.get(), name); }
    void shot(const char* name) { tovel::testing::shot(window.get(), name); }
};

}  // namespace

TEST(OptimizePage, ShowsTheReportAndHandsTheRunToTerminal) {
    OptimizeRoad road(1200, 760);
    auto* view = road.open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(wait_until([&] { return view->running(); }));
    EXPECT_EQ(road.text("opt-headline"), "Checking maintenance tasks\u2026");
    EXPECT_EQ(road.text("opt-recheck"), "Checking\u2026");
    EXPECT_FALSE(road.item("opt-run")->isEnabled());
    ASSERT_TRUE(wait_until([&] { return !view->running(); }));

    EXPECT_EQ(road.text("opt-headline"), "2 tasks can be improved");
    EXPECT_EQ(road.text("opt-system"), "macOS 15.1 (arm64)");
    // Of the report's five summary lines, only indices 0 to 2 get items.
    EXPECT_NE(road.item("opt-summary:2"), nullptr);
    EXPECT_EQ(road.item("opt-summary:3"), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_NE(road.item(QStringLiteral("task:%1").arg(i)), nullptr) << i;
    int shown = 0;
    // Group 2 is the seven-line Maintenance group. Only children carrying modelData count, and
    // four of them are shown.
    for (QQuickItem* child : road.item("task-lines:2")->childItems()) shown += child->property("modelData").isValid();
    EXPECT_EQ(shown, 4);
    // A line with markup shows as the text it is.
    QQuickItem* markup = nullptr;
    // A std::function lets the lambda call itself. It walks the whole subtree and keeps the last
    // item whose text mentions Logs.
    const std::function<void(QQuickItem*)> look = [&](QQuickItem* at) {
        if (at->property("text").toString().contains("Logs")) markup = at;
        for (QQuickItem* child : at->childItems()) look(child);
    };
    look(road.item("task-lines:2"));
    ASSERT_NE(markup, nullptr);
    EXPECT_EQ(markup->property("text").toString(), "Logs are <i>large</i> &amp; old");
    // Plain text keeps the tags and the entity from being rendered.
    EXPECT_EQ(markup->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_TRUE(road.item("opt-run")->isEnabled());
    road.shot("optimize-report");

    road.click("opt-run");
    QObject* dialog = road.window->findChild<QObject*>(QStringLiteral("opt-confirm"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString(), "Optimize your Mac?");
    road.shot("optimize-confirm");
    // Accepts directly instead of clicking a button in the dialog.
    QMetaObject::invokeMethod(dialog, "accept");
    const QString opened = QStringLiteral(
        "Opened Terminal running `tov 'optimize'` (also on your clipboard). Press \u21bb when it finishes.");
    // On failure, the notice actually shown is streamed for diagnosis.
    ASSERT_TRUE(wait_until([&] { return road.text("opt-notice") == opened; })) << road.text("opt-notice").toStdString();

    road.click("tool-dns");
    ASSERT_TRUE(wait_until([&] { return road.text("opt-notice") == "Opened Terminal."; })) << road.text("opt-notice").toStdString();
    // A tool run leaves its script under TMPDIR, that is tmp/t.
    EXPECT_TRUE(fs::exists(road.tmp / "t/tidyvane-tool-dns.command"));
}

TEST(OptimizePage, FitsTheSmallestWindow) {
    OptimizeRoad road(880, 560);
    auto* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->report().has_value() && !view->running(); }));
    QQuickItem* scroll = road.item("opt-scroll");
    ASSERT_NE(scroll, nullptr);
    // The tool cards and the task cards stay inside the page's width.
    for (const char* name : {"tool-touchid", "task:3"}) {
        QQuickItem* i = road.item(name);
        ASSERT_NE(i, nullptr) << name;
        // Maps the card's right edge into the scroll view's coordinates, so any horizontal
        // overflow shows up as an x beyond its width.
        EXPECT_LE(i->mapToItem(scroll, QPointF(i->width(), 0)).x(), scroll->width()) << name;
    }
    road.shot("optimize-small");
}

TEST(OptimizePage, KeysAloneConfirmTheRunAndOpenATool) {
    OptimizeRoad road(880, 560);
    auto* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->report().has_value() && !view->running(); }));
    ASSERT_TRUE(road.page.tab_to("opt-run"));
    road.page.press_key(Qt::Key_Space);
    QObject* dialog = road.window->findChild<QObject*>(QStringLiteral("opt-confirm"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    // Escape closes the dialog without running, so no notice appears.
    road.page.press_key(Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return !dialog->property("opened").toBool(); }));
    EXPECT_EQ(road.text("opt-notice"), "");
    // Tab goes on to the tools in reading order; arrows move between them, Return runs one.
    ASSERT_TRUE(road.page.tab_to("opt-refresh"));
    ASSERT_TRUE(road.page.tab_to("tool-dns", 3));
    road.shot("optimize-keys-tool");
    // Left then Right should bring focus back to the DNS card before Return runs it.
    road.page.press_key(Qt::Key_Left);
    road.page.press_key(Qt::Key_Right);
    EXPECT_TRUE(road.item("tool-dns")->hasActiveFocus());
    road.page.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.text("opt-notice") == "Opened Terminal."; })) << road.text("opt-notice").toStdString();
}
