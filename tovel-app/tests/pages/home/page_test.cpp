#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QSignalSpy>

#include <chrono>
#include <cmath>
#include <memory>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "kit/frame_pace.hpp"
#include "kit/ui_clock.hpp"
#include "pages/home/home.hpp"
#include "pages/home/junk.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::home;
using namespace std::chrono_literals;
using tovel::testing::find_item;
using tovel::testing::wait_until;

namespace {

// The app's window on the home page with a disk of 1000 GiB, 400 GiB of it free.
struct HomeRoad {
    test::TempDir bin;
    test::ToolsReset reset;
    tovel::testing::PageRoad page;
    std::unique_ptr<QQuickWindow>& window = page.window;

    explicit HomeRoad(int width = 1200, int height = 760) {
        tools::set_override(tools::df, test::write_script(bin / "df", "echo 'Filesystem 1024-blocks Used Available'\n"
                                                                      "echo '/dev/disk1 1048576000 600 419430400 60%'\n")
                                           .string());
        page.open_window(width, height);
        views::ui::set_paused(false);
    }
    // Draws half a second apart on a fixed date, however slowly the machine makes them: the
    // entrance ends after six frames and the bodies then hold still.
    void steady_frames() {
        view()->set_seam({[this] { return now; }, [] { return TODAY; }, [] { return true; },
                          [this] { return QSizeF(window->size()); }});
        QObject::connect(views::ui::FramePace::of(window.get()), &views::ui::FramePace::frame, view(),
                         [this] { now += 500ms; });
        window->update();
        ASSERT_TRUE(wait_until([&] { return view()->progress() >= 1; }, 30000));
        QTest::qWait(50);
    }
    static constexpr double TODAY = 1797206400.0;  // 14 Dec 2026 00:00 UTC
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    ~HomeRoad() {
        page.close_window();  // checks the last state's layout at both sizes
        views::ui::set_paused(false);
    }
    app::TovelApp* app() { return window->property("shell").value<app::shell::AppShell*>()->app(); }
    HomeView* view() { return qobject_cast<HomeView*>(app()->view_slot(app::Page::Home)); }
    QQuickItem* item(const QString& name) { return find_item(window.get(), name); }
    QString text(const QString& name) {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QStringLiteral("<missing>");
    }
    QPoint centre(const QString& name) {
        QQuickItem* i = item(name);
        return i ? i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint() : QPoint(-1, -1);
    }
    void click(const QString& name) {
        ASSERT_NE(item(name), nullptr) << name.toStdString();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(name));
    }
    // Back on the home page once its entrance has played, so that the bodies hold still.
    void home() {
        app()->set_page(app::Page::Home);
        ASSERT_TRUE(wait_until([&] { return item("home-page") != nullptr; }));
        ASSERT_TRUE(wait_until([&] { return view()->progress() >= 1; }, 30000));
    }
    // Saves the picture and checks the layout at both window sizes.
    void shot(const char* name) { tovel::testing::shot(window.get(), name); }
};

}  // namespace

TEST(HomePage, WaterCardAndEveryBodyOpensItsPage) {
    HomeRoad road;
    ASSERT_NE(road.view(), nullptr);
    ASSERT_TRUE(wait_until([&] { return road.text("home-water-figure") == "40%"; }));
    EXPECT_EQ(road.text("home-water-free"), "400 GB free of 1000 GB");
    EXPECT_EQ(road.text("home-water-message"), "Scan for junk to see how much water you can save.");
    EXPECT_FALSE(road.item("home-water-legend")->isVisible());
    EXPECT_EQ(road.text("home-name:2"), "Earth \u00B7 40% water");
    road.steady_frames();
    EXPECT_EQ(road.text("home-footer"), QString::fromStdString(footer_text(HomeRoad::TODAY)));
    road.shot("home-1200x760");

    Junk::of(road.app())->set(200ull << 30);
    road.window->update();  // the sky may be at rest: the change shows in the next frame
    ASSERT_TRUE(wait_until([&] { return road.item("home-water-legend")->isVisible(); }));
    EXPECT_EQ(road.text("home-water-message"),
              "200 GB of junk is drying your Earth. Clean it and the water rises to 60%.");
    EXPECT_EQ(road.text("home-save-water"), "Save water \u00B7 200 GB");
    road.click("home-save-water");
    ASSERT_TRUE(wait_until([&] { return road.app()->current_page() == app::Page::Clean; }));

    const std::pair<int, app::Page> bodies[] = {
        {0, app::Page::Optimize}, {1, app::Page::Network}, {2, app::Page::Clean},     {3, app::Page::Apps},
        {4, app::Page::Analyze},  {6, app::Page::Doctor},  {7, app::Page::Purge},     {SUN, app::Page::Status},
        {MOON, app::Page::AiTools},
    };
    tools::set_override(tools::ping, "/nonexistent/ping");  // Venus opens the network page
    for (const auto& [body, page] : bodies) {
        road.home();
        road.click(QStringLiteral("home-body:%1").arg(body));
        EXPECT_TRUE(wait_until([&, page = page] { return road.app()->current_page() == page; })) << body;
    }
    // Saturn offers its five tools.
    road.home();
    road.click("home-body:5");
    ASSERT_TRUE(wait_until([&] { return road.item("home-tool:Duplicates") != nullptr; }));
    road.shot("home-saturn-tools");
    road.click("home-tool:Duplicates");
    EXPECT_TRUE(wait_until([&] { return road.app()->current_page() == app::Page::Duplicates; }));
}

TEST(HomePage, HoverGrowsAPlanetAndBrightensItsLabel) {
    HomeRoad road;
    road.steady_frames();
    HomeView* view = road.view();
    // The sky comes to rest (a fast machine gets there before the pointer moves): hovering still
    // grows the planet.
    ASSERT_TRUE(wait_until([] { return views::ui::paused(); }, 30000));
    const qreal before = view->layout()[3 * 3 + 2];
    QTest::mouseMove(road.window.get(), road.centre("home-body:3"));
    ASSERT_TRUE(wait_until([&] { return view->hovered() == 3; }));
    EXPECT_TRUE(wait_until([&] { return std::abs(view->layout()[3 * 3 + 2] - before * 1.18) < 1e-3; }))
        << view->layout()[3 * 3 + 2] << " vs " << before * 1.18;
    EXPECT_EQ(road.item("home-label:3")->property("color").value<QColor>(), QColor("#F4F5F7"));
    EXPECT_EQ(road.item("home-label:4")->property("color").value<QColor>(), QColor("#B9BDC7"));
    road.shot("home-hover-mars");
    // The Moon's label is there only under the pointer.
    EXPECT_FALSE(road.item("home-label:9")->isVisible());
}

namespace {

// The tooltip every item shares, as it shows now: its label's text, and its box.
struct Tip {
    bool shown = false;
    QString text;
    QSizeF box, padding;
};
std::ostream& operator<<(std::ostream& out, const Tip& t) {
    return out << (t.shown ? "shown " : "hidden ") << '"' << t.text.toStdString() << "\" " << t.box.width() << 'x'
               << t.box.height() << " padding " << t.padding.width() << 'x' << t.padding.height();
}
Tip shared_tip(QQuickWindow* window) {
    QQuickItem* kit = find_item(window, QStringLiteral("kit-tooltips"));
    auto* tip = kit ? kit->property("tip").value<QObject*>() : nullptr;
    if (!tip) return {};
    auto* label = tip->property("contentItem").value<QQuickItem*>();
    return {tip->property("visible").toBool() && tip->property("opacity").toReal() > 0,
            label ? label->property("text").toString() : QString(),
            {tip->property("width").toReal(), tip->property("height").toReal()},
            {tip->property("leftPadding").toReal() + tip->property("rightPadding").toReal(),
             tip->property("topPadding").toReal() + tip->property("bottomPadding").toReal()}};
}

}  // namespace

// Pointing at a body, or walking to one by keys, shows that body's words in its tooltip.
TEST(HomePage, ABodysTooltipShowsItsText) {
    HomeRoad road;
    road.steady_frames();
    const auto shows = [&](const QString& text) {
        return wait_until([&] {
            const Tip t = shared_tip(road.window.get());
            return t.shown && t.text == text && t.box.width() > t.padding.width() + 20 &&
                   t.box.height() > t.padding.height() + 5;
        });
    };
    // From outside the sky: the pointer may still rest where an earlier test left it.
    QTest::mouseMove(road.window.get(), QPoint(140, 600));
    QTest::mouseMove(road.window.get(), road.centre("home-body:3"));
    ASSERT_TRUE(wait_until([&] { return road.view()->hovered() == 3; }));
    EXPECT_TRUE(shows(QString::fromUtf8("Mars \u00B7 Apps: Uninstall apps and what they leave behind")))
        << shared_tip(road.window.get());
    QTest::mouseMove(road.window.get(), road.centre("home-body:8"));
    ASSERT_TRUE(wait_until([&] { return road.view()->hovered() == SUN; }));
    EXPECT_TRUE(shows(QString::fromUtf8("Sun \u00B7 Status: live CPU, memory, disk and network")))
        << shared_tip(road.window.get());
    road.shot("home-tooltip-sun");

    // From the keys: the Sun first, then Right to Mercury.
    QTest::mouseMove(road.window.get(), QPoint(140, 600));
    ASSERT_TRUE(road.page.tab_to("home-system"));
    road.page.press_key(Qt::Key_Right);
    ASSERT_TRUE(wait_until([&] { return road.view()->hovered() == 0; }));
    EXPECT_TRUE(shows(QString::fromUtf8("Mercury \u00B7 Optimize: Quick fixes that speed your Mac up")))
        << shared_tip(road.window.get());
}

TEST(HomePage, AnIdlePageAsksForNoFrames) {
    HomeRoad road;
    HomeView* view = road.view();
    // A clock that the test steps: each draw is half a second after the one before, so the
    // draws play the entrance out and then sit 10 s without a mouse move. The wall clock runs
    // with it, and the pointer rests over the page while the bodies move under it.
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    view->set_seam({[&now] { return now; },
                    [&now, start] { return 1797206400.0 + std::chrono::duration<double>(now - start).count(); },
                    [] { return true; }, [&road] { return QSizeF(road.window->size()); }});
    QObject::connect(views::ui::FramePace::of(road.window.get()), &views::ui::FramePace::frame, view,
                     [&now] { now += 500ms; });
    QTest::mouseMove(road.window.get(), QPoint(140, 600));
    road.window->update();
    ASSERT_TRUE(wait_until([] { return views::ui::paused(); }, 30000));
    // Readings that answer late redraw once, rightly; idle means after they are in.
    auto* shell = road.window->property("shell").value<app::shell::AppShell*>();
    ASSERT_TRUE(wait_until([&] { return !shell->version_text().isEmpty() && !view->reading_disk(); }, 30000));
    QTest::qWait(300);
    ASSERT_TRUE(views::ui::paused());
    QSignalSpy frames(road.window.get(), &QQuickWindow::frameSwapped);
    QTest::qWait(500);
    EXPECT_EQ(frames.count(), 0);
    // A mouse move resumes at once, without replaying the entrance.
    QTest::mouseMove(road.window.get(), QPoint(600, 700));
    EXPECT_FALSE(views::ui::paused());
    ASSERT_TRUE(wait_until([&] { return frames.count() > 2; }));
    EXPECT_FLOAT_EQ(view->progress(), 1);
}

TEST(HomePage, SmallWindow) {
    HomeRoad road(880, 560);
    road.steady_frames();
    EXPECT_EQ(road.view()->systemSize(), 486);
    // The left column and the system sit side by side without overlapping.
    QQuickItem* left = road.item("home-left");
    QQuickItem* system = road.item("home-system");
    EXPECT_LE(left->mapToScene(QPointF(left->width(), 0)).x(), system->mapToScene(QPointF(0, 0)).x());
    QQuickItem* footer = road.item("home-footer");
    EXPECT_LE(footer->mapToScene(QPointF(0, footer->height())).y(), 560);
    road.shot("home-880x560");
}

TEST(HomePage, KeysAloneOpenABodyAndSaturnsTools) {
    HomeRoad road(880, 560);
    road.steady_frames();
    // Tab reaches the sky after the water card's button; the Sun is first, arrows walk outwards.
    ASSERT_TRUE(road.page.tab_to("home-system"));
    QQuickItem* cursor = road.item("home-cursor");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(road.view()->hovered(), SUN);
    road.page.press_key(Qt::Key_Right);
    road.page.press_key(Qt::Key_Right);
    EXPECT_EQ(road.view()->hovered(), 1);  // Venus
    road.shot("home-keys-venus");
    tools::set_override(tools::ping, "/nonexistent/ping");  // Venus opens the network page
    road.page.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.app()->current_page() == app::Page::Network; }));

    // Back home, Left from the Sun wraps round to Neptune, then Saturn: Space offers its tools,
    // Down moves within them, Escape closes them, Return opens one.
    road.home();
    ASSERT_TRUE(road.page.tab_to("home-system"));
    road.page.press_key(Qt::Key_Left);
    EXPECT_EQ(road.view()->hovered(), 7);
    road.page.press_key(Qt::Key_Left);
    road.page.press_key(Qt::Key_Left);
    EXPECT_EQ(road.view()->hovered(), 5);
    road.page.press_key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] {
        QQuickItem* first = road.item("home-tool:Homebrew");
        return first && first->hasActiveFocus();
    }));
    road.page.press_key(Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return road.item("home-system")->hasActiveFocus(); }));
    road.page.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] {
        QQuickItem* first = road.item("home-tool:Homebrew");
        return first && first->hasActiveFocus();
    }));
    road.page.press_key(Qt::Key_Down);
    EXPECT_TRUE(road.item("home-tool:Leftovers")->hasActiveFocus());
    road.shot("home-keys-saturn-tools");
    road.page.press_key(Qt::Key_Return);
    EXPECT_TRUE(wait_until([&] { return road.app()->current_page() == app::Page::Leftovers; }));
}
