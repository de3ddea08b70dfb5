#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>
#include <cmath>

#include "app_test_support.hpp"
#include "kit/ui_clock.hpp"
#include "pages/home/home.hpp"
#include "pages/home/junk.hpp"
#include "test_support.hpp"
#include "tovel/planets.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::home;
using namespace std::chrono_literals;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// A home view whose clocks and window the test sets.
struct Fixed {
    test::TempDir bin;
    test::ToolsReset reset;
    std::chrono::steady_clock::time_point now{};
    double unix_time = 1797206400.0;  // 14 Dec 2026 00:00 UTC
    bool active = true;
    QSizeF size{1200, 760};
    HomeView view;

    Fixed() {
        tools::set_override(tools::df, test::write_script(bin / "df", "echo 'Filesystem 1024-blocks Used Available'\n"
                                                                      "echo '/dev/disk1 1000 600 250 60%'\n")
                                           .string());
        view.set_seam({[this] { return now; }, [this] { return unix_time; }, [this] { return active; },
                       [this] { return size; }});
        views::ui::set_paused(false);
    }
    ~Fixed() {
        views::ui::set_paused(false);
    }
    void step(std::chrono::milliseconds d) {
        now += d;
        unix_time += std::chrono::duration<double>(d).count();
    }
    double x(int body) const { return view.layout()[body * 3]; }
    double y(int body) const { return view.layout()[body * 3 + 1]; }
    double d(int body) const { return view.layout()[body * 3 + 2]; }
};

}  // namespace

TEST(HomeView, BodiesStandWhereTheFormulasPutThem) {
    Fixed f;
    // The view was made at the zero instant: the first draw is the entrance's first frame.
    f.view.draw();
    EXPECT_FLOAT_EQ(f.view.progress(), 0);
    const double S = 686;
    const double first_jd = f.unix_time / 86400 + 2440587.5 - 150;
    for (int r = 0; r < 8; ++r) {
        const double lambda = planets::longitude(PLANETS[std::size_t(r)].index, first_jd);
        const double R = S * (0.13 + 0.044 * r);
        EXPECT_NEAR(f.x(r), S / 2 + R * std::cos(lambda), 1e-3) << r;
        EXPECT_NEAR(f.y(r), S / 2 - R * std::sin(lambda), 1e-3) << r;
    }
    // Drawn every half second, the entrance ends 2.6 s in, at today's positions.
    for (int i = 0; i < 6; ++i) {
        f.step(500ms);
        f.view.draw();
    }
    EXPECT_FLOAT_EQ(f.view.progress(), 1);
    const double jd = f.unix_time / 86400 + 2440587.5;
    EXPECT_DOUBLE_EQ(f.view.picture_jd(), jd);
    for (int r = 0; r < 8; ++r) {
        const double lambda = planets::longitude(PLANETS[std::size_t(r)].index, jd);
        const double R = S * (0.13 + 0.044 * r);
        EXPECT_NEAR(f.x(r), S / 2 + R * std::cos(lambda), 1e-3) << r;
        EXPECT_NEAR(f.y(r), S / 2 - R * std::sin(lambda), 1e-3) << r;
        EXPECT_NEAR(f.d(r), std::max(12.0, S * PLANETS[std::size_t(r)].size), 1e-3) << r;
    }
    EXPECT_DOUBLE_EQ(f.x(SUN), S / 2);
    EXPECT_NEAR(f.d(SUN), 0.115 * S, 1e-3);
    const double D = S * 0.016 + f.d(2) / 2, lm = moon_longitude(jd);
    EXPECT_NEAR(f.x(MOON), f.x(2) + D * std::cos(lm), 1e-3);
    EXPECT_NEAR(f.y(MOON), f.y(2) - D * std::sin(lm), 1e-3);

    // Hovering grows a planet by 1.18 and the Moon keeps to the grown Earth; the Sun stays.
    f.view.enterBody(2);
    f.step(16ms);
    f.view.draw();
    EXPECT_NEAR(f.d(2), S * 0.046 * 1.18, 1e-3);
    EXPECT_NEAR(std::hypot(f.x(MOON) - f.x(2), f.y(MOON) - f.y(2)), S * 0.016 + S * 0.046 * 1.18 / 2, 1e-3);
    f.view.enterBody(SUN);
    f.view.leaveBody(2);  // no longer the hovered one: the Sun keeps its hover
    EXPECT_EQ(f.view.hovered(), SUN);
    f.view.draw();
    EXPECT_NEAR(f.d(SUN), 0.115 * S, 1e-3);
    f.view.leaveBody(SUN);
    EXPECT_EQ(f.view.hovered(), -1);

    // A small window keeps the system at 360 px.
    f.size = QSizeF(692, 900);
    f.view.draw();
    EXPECT_EQ(f.view.systemSize(), 360);
}

TEST(HomeView, PausesWhenIdleOrInactiveAndReplaysTheEntranceAfterAGap) {
    Fixed f;
    f.view.draw();
    f.step(3s);  // a gap: the entrance starts again
    f.view.draw();
    EXPECT_FLOAT_EQ(f.view.progress(), 0);
    f.step(600ms);  // not more than 0.6 s: it goes on
    f.view.draw();
    EXPECT_GT(f.view.progress(), 0);
    f.step(610ms);
    f.view.draw();
    EXPECT_FLOAT_EQ(f.view.progress(), 0);

    // Drawn on every frame for 10 s after the last mouse move, then paused.
    f.view.mouseMoved();
    for (int i = 0; i < 20; ++i) {
        f.step(500ms);
        f.view.draw();
        EXPECT_FALSE(views::ui::paused()) << i;
    }
    f.step(500ms);
    f.view.draw();
    EXPECT_TRUE(views::ui::paused());
    // Paused, the sky stands still whatever the wall clock says: a stray draw moves nothing and
    // so asks for no further frame.
    const QList<qreal> still = f.view.layout();
    QSignalSpy frames(&f.view, &HomeView::frame);
    f.step(500ms);
    f.unix_time += 30 * 86400.0;
    f.view.draw();
    EXPECT_EQ(f.view.layout(), still);
    EXPECT_EQ(frames.count(), 0);

    // A mouse move much later resumes without replaying the entrance.
    f.step(30s);
    QSignalSpy redraws(&f.view, &HomeView::redrawRequested);
    f.view.mouseMoved();
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_FALSE(views::ui::paused());
    f.step(16ms);
    f.view.draw();
    EXPECT_FLOAT_EQ(f.view.progress(), 1);
    EXPECT_FALSE(views::ui::paused());
    // A move while running only stamps the time.
    f.view.mouseMoved();
    EXPECT_EQ(redraws.count(), 1);

    // An inactive window pauses at once, even during the entrance.
    f.active = false;
    f.step(3s);
    f.view.draw();
    EXPECT_FLOAT_EQ(f.view.progress(), 0);
    EXPECT_TRUE(views::ui::paused());
}

TEST(HomeView, ReadsTheDiskWhileDrawnAtMostEvery30Seconds) {
    Fixed f;
    const fs::path log = f.bin / "df.log";
    tools::set_override(tools::df, test::write_script(f.bin / "df", test::log_args(log) +
                                                                      "echo 'Filesystem 1024-blocks Used Available'\n"
                                                                      "echo '/dev/disk1 1000 600 250 60%'\n")
                                       .string());
    test::ScopedEnv home("HOME", "");
    EXPECT_EQ(f.view.figure(), "");
    f.view.draw();
    EXPECT_TRUE(f.view.reading_disk());
    EXPECT_EQ(f.view.figure(), "\u2026");
    ASSERT_TRUE(wait_until([&] {
        f.step(16ms);
        f.view.draw();
        return f.view.disk().has_value();
    }));
    EXPECT_EQ(test::read_file(log), "[-k][/]\n");
    EXPECT_EQ(f.view.disk()->free, 250u * 1024);
    EXPECT_EQ(f.view.figure(), "25%");
    EXPECT_EQ(f.view.bodies()[2].toMap()["name"].toString(), "Earth \u00B7 25% water");
    EXPECT_EQ(f.view.bodies()[2].toMap()["tooltip"].toString(),
              "Earth \u00B7 Clean: Its water is your free space. Clean junk to raise it");
    // Junk is absent until a clean scan finishes.
    EXPECT_EQ(f.view.water_message(), "Scan for junk to see how much water you can save.");
    Junk junk;
    f.view.set_junk(&junk);
    junk.set(0);
    f.view.draw();
    EXPECT_EQ(f.view.water_message(), "No junk left. Your Earth holds all the water it can.");
    EXPECT_TRUE(f.view.legend());

    f.step(29s);
    f.view.draw();
    EXPECT_FALSE(f.view.reading_disk());
    f.step(1s);
    f.view.draw();
    EXPECT_TRUE(f.view.reading_disk());
}

// A failed df, or one whose figures no disk holds, is not measured, and says so rather than
// measuring for ever or showing a believable figure.
TEST(HomeView, AFailedDfCountsAsNotMeasured) {
    const std::string head = "echo 'Filesystem 1024-blocks Used Available'\n";
    const struct {
        std::string df;  // empty: no df at all
        const char* said;
    } cases[] = {
        {"", "Couldn't measure your disk. df could not be run"},
        {head + "echo '/dev/disk1 1000 600 250 60%'\necho 'df: /: I/O error' >&2\nexit 1\n",
         "Couldn't measure your disk. df: /: I/O error"},
        {head + "echo '/dev/disk1 232783872 1 18014398509481984'\n", "Couldn't measure your disk. df gave no figures"},
        {head + "echo '/dev/disk1 18446744073709551615 1 18446744073709551615'\n",
         "Couldn't measure your disk. df gave no figures"},
    };
    for (const auto& c : cases) {
        Fixed f;
        tools::set_override(tools::df, c.df.empty() ? (f.bin / "missing").string()
                                                    : test::write_script(f.bin / "df", c.df).string());
        ASSERT_TRUE(wait_until([&] {
            f.step(16ms);
            f.view.draw();
            return f.view.water_message().startsWith("Couldn't measure your disk.");
        })) << c.df;
        EXPECT_TRUE(f.view.water_message().startsWith(c.said)) << f.view.water_message().toStdString();
        EXPECT_FALSE(f.view.disk().has_value());
        EXPECT_EQ(f.view.figure(), "--");
        EXPECT_EQ(f.view.freeLine(), "Free disk space");
        EXPECT_FLOAT_EQ(f.view.level(), 0);  // an unknown fills no globe
        EXPECT_EQ(f.view.bodies()[2].toMap()["name"].toString(), "Earth");
    }
}
