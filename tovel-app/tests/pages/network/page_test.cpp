/*
 * Tests the network page, first through its pure text functions at their rounding and range edges,
 * then through the app window with every tool faked. `NetworkRoad` writes each fake as a shell
 * script that appends its own name to `runs.log` before doing its work, so `runs` can count how
 * often each tool ran. The speed test fake blocks until a `go` file appears, and `reply` writes
 * the reply, standard error and tail before creating `go`. That lets a test inspect the running
 * state before the result arrives. The page tests cover the first reading and refreshes, speed
 * test success and failure, missing tools, and keyboard-only use.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QQuickWindow>

#include <memory>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "pages/network/network.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::network;
using tovel::testing::find_item;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

// Rounding is to the nearest whole millisecond, with halves going to the even neighbour (0.5→0,
// 2.5→2, 3.5→4). The lag word comes from the raw value, not the rounded one: 99.99 prints "100"
// but is still Moderate. Values at or above 30 are Moderate and values at or above 100 are High.
TEST(NetworkTexts, RoundingAndWordsAtTheirEdges) {
    struct Latency {
        std::optional<double> ms;
        const char* text;
    } latencies[] = {
        {std::nullopt, "no reply"},       {29.7, "30 ms \u00B7 Low lag"},       {30, "30 ms \u00B7 Moderate lag"},
        {99.99, "100 ms \u00B7 Moderate lag"}, {100, "100 ms \u00B7 High lag"}, {0.5, "0 ms \u00B7 Low lag"},
        {2.5, "2 ms \u00B7 Low lag"},     {3.5, "4 ms \u00B7 Low lag"},
        // Round trips no network takes, from a ping gone wrong.
        {std::nan(""), "--"}, {-42, "--"}, {99999999999999991611392.0, "--"}, {INFINITY, "--"}, {-0.0, "0 ms \u00B7 Low lag"},
    };
    // On failure the input is printed, or -1 when there is no reading.
    for (const Latency& l : latencies) EXPECT_EQ(latency_text(l.ms), l.text) << (l.ms ? *l.ms : -1);
    struct Rpm {
        std::optional<double> rpm;
        const char* word;
    } rpms[] = {
        {std::nullopt, "Responsiveness not measured"}, {1000, "High responsiveness"}, {999.9, "Medium responsiveness"},
        {300, "Medium responsiveness"},                {299.9, "Low responsiveness"}, {0, "Low responsiveness"},
        {60'000'000, "High responsiveness"},
        // What no network gives is unknown, never a word of the scale.
        {1e20, "Responsiveness unknown"},  {60'000'001, "Responsiveness unknown"}, {-1, "Responsiveness unknown"},
        {-0.0, "Low responsiveness"},      {std::nan(""), "Responsiveness unknown"},
        {INFINITY, "Responsiveness unknown"}, {-INFINITY, "Responsiveness unknown"},
    };
    // Valid readings run from 0 to 60,000,000; -0.0 counts as 0, and anything outside that range,
    // NaN or infinite, is unknown.
    for (const Rpm& r : rpms) EXPECT_EQ(responsiveness_word(r.rpm), r.word);
    // An empty connection still labels the interface, and missing latencies read "no reply", not
    // "--".
    EXPECT_EQ(connection_values(Connection{"", "Network", "", "", {}, {}, {}}),
              (std::vector<std::string>{"Network ()", "", "", "", "no reply", "no reply"}));
    // 1.5 ms rounds to 2 under half-to-even rounding; 120 ms is at or above 100 and so High.
    EXPECT_EQ(connection_values(Connection{"en0", "Wi-Fi", "10.0.0.2", "10.0.0.1", {"1.1.1.1", "9.9.9.9"}, 1.5, 120}),
              (std::vector<std::string>{"Wi-Fi (en0)", "10.0.0.2", "10.0.0.1", "1.1.1.1, 9.9.9.9",
                                        "2 ms \u00B7 Low lag", "120 ms \u00B7 High lag"}));
}

namespace {

// The app's window on the network page, every tool faked; each fake logs its name when run.
struct NetworkRoad {
    test::TempDir bin;
    test::ToolsReset reset;
    tovel::testing::PageRoad page;
    std::unique_ptr<QQuickWindow>& window = page.window;
    // Initialised from `bin`, which works only because `bin` is declared first and members
    // initialise in declaration order.
    fs::path log = bin / "runs.log";

    // The window goes first (its last state's layout checked at both sizes), before the fakes.
    ~NetworkRoad() { page.close_window(); }

    // The tool override points at the script path that `write_script` returns; the log line is
    // appended before `body` runs, so a fake that fails is still counted.
    void fake(std::string_view tool, const std::string& name, const std::string& body) {
        tools::set_override(tool, test::write_script(bin / name, "echo " + name + " >> '" + log.string() + "'\n" + body)
                                      .string());
    }
    void fake_all() {
        const fs::path fixtures = fs::path(TIDYVANE_TESTS_DIR) / "pages/network/fixtures";
        // The route lookup takes a moment, so a refresh can arrive while a reading runs.
        fake(tools::route, "route", "sleep 0.3\ncat '" + (fixtures / "route.txt").string() + "'\n");
        // The leading space checks that the page trims the address it shows.
        fake(tools::ipconfig, "ipconfig", "echo ' 192.168.1.20'\n");
        fake(tools::networksetup, "networksetup", "cat '" + (fixtures / "hardware_ports.txt").string() + "'\n");
        std::string resolvers;
        int n = 0;
        for (const char* s : {"10.0.0.1", "10.0.0.1", "1.1.1.1", "9.9.9.9", "8.8.8.8"})
            resolvers += "resolver #" + std::to_string(++n) + "\\n  nameserver[0] : " + s + "\\n";
        fake(tools::scutil, "scutil", "printf '" + resolvers + "'\n");
        fake(tools::ping, "ping", "cat '" + (fixtures / "ping.txt").string() + "'\n");
        std::string nettop = ",bytes_in,bytes_out,\\n";
        // The busiest process has markup in its name.
        for (int i = 1; i <= 20; ++i) nettop += (i == 20 ? "<i>x</i>&amp;" : "proc" + std::to_string(i)) + "." + std::to_string(100 + i) + "," +
                                                std::to_string(i * 1000) + "," + std::to_string(i * 24) + ",\\n";
        fake(tools::nettop, "nettop", "printf '" + nettop + "'\n");
        // The speed test answers what the file "reply" holds once the file "go" exists.
        fake(tools::network_quality, "nq",
             test::wait_for_file(bin / "go") + "\nrm '" + (bin / "go").string() +
                 "'\ncat '" + (bin / "reply").string() + "'\ncat '" + (bin / "err").string() + "' >&2\n. '" +
                 (bin / "tail").string() + "'\n");
    }
    void show() {
        // The window opens before the page is switched, so the network page's first reading starts
        // after the first frame.
        page.open_window(1200, 760);
        app()->set_page(app::Page::Network);
    }
    // The app is reached through the shell that the window exposes as its "shell" property.
    app::TovelApp* app() { return window->property("shell").value<app::shell::AppShell*>()->app(); }
    NetworkView* view() { return qobject_cast<NetworkView*>(app()->view_slot(app::Page::Network)); }
    int runs(const std::string& name) {
        int n = 0;
        // Only exact lines match, so "nq" never counts toward a name like "nettop".
        for (const std::string& line : split(test::read_file(log)))
            if (line == name) ++n;
        return n;
    }
    // Text after the last newline is dropped; every logged name ends in one because `echo` adds
    // it.
    static std::vector<std::string> split(const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t i; (i = text.find('\n', start)) != std::string::npos; start = i + 1)
            out.push_back(text.substr(start, i - start));
        return out;
    }
    QQuickItem* item(const QString& name) { return find_item(window.get(), name); }
    bool shown(const QString& name) {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
    QString text(const QString& name) {
        QQuickItem* i = item(name);
        // A missing item yields "<missing>", so a text check fails with a readable value instead
        // of dereferencing null.
        return i ? i->property("text").toString() : QStringLiteral("<missing>");
    }
    void click(const QString& name) {
        QQuickItem* i = item(name);
        // These ASSERTs return from `click` only; the calling test keeps running after a failed
        // click.
        ASSERT_NE(i, nullptr) << name.toStdString();
        ASSERT_TRUE(i->isVisible()) << name.toStdString();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
    }
    // `tail` is shell run after the reply is written: how the run ends.
    void reply(const std::string& out, const std::string& err = "", const std::string& tail = "exit 0") {
        test::write_file(bin / "reply", out);
        test::write_file(bin / "err", err);
        test::write_file(bin / "tail", tail + "\n");
        // `go` is written last, so the waiting fake never reads a half-written reply, error or
        // tail.
        test::write_file(bin / "go", "");
    }
    // Saves the picture and checks the layout at both window sizes.
    void shot(const char* name) { tovel::testing::shot(window.get(), name); }
};

}  // namespace

TEST(NetworkPage, ReadsOnceAfterTheFirstFrameAndAgainOnlyOnRefresh) {
    NetworkRoad road;
    road.fake_all();
    road.show();
    NetworkView* view = road.view();
    ASSERT_NE(view, nullptr);
    // The route fake sleeps 0.3 s, so the reading indicator is still visible right after `show`.
    EXPECT_TRUE(road.shown("net-reading"));
    ASSERT_TRUE(wait_until([&] { return view->connection() && !view->reading(); }));
    EXPECT_FALSE(road.shown("net-reading"));
    const std::pair<const char*, const char*> rows[] = {
        {"Interface", "Wi-Fi (en0)"},  {"IP address", "192.168.1.20"},
        {"Router", "192.168.1.1"},     {"DNS", "10.0.0.1, 1.1.1.1, 9.9.9.9"},
        {"Router latency", "6 ms \u00B7 Low lag"}, {"Internet latency", "6 ms \u00B7 Low lag"},
    };
    // Both latencies come from the single ping fixture, whose 5.678 ms average rounds to 6.
    for (const auto& [label, value] : rows) EXPECT_EQ(road.text(QStringLiteral("net-row:") + label), value) << label;

    // Twenty processes: twelve rows, each meter against the largest total of all.
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(road.shown(QStringLiteral("traffic-row:%1").arg(i))) << i;
    EXPECT_EQ(road.item("traffic-row:12"), nullptr);
    EXPECT_EQ(road.text("traffic-name:0"), "<i>x</i>&amp;");
    // Plain text format keeps the markup in the name from being rendered.
    EXPECT_EQ(road.item("traffic-name:0")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_DOUBLE_EQ(road.item("traffic-meter:0")->property("fraction").toDouble(), 1.0);
    // Row 11 is process 9 (rows run from 20 down), so its meter is 9*1024 / (20*1024) = 9/20.
    EXPECT_NEAR(road.item("traffic-meter:11")->property("fraction").toDouble(), 9.0 / 20, 1e-6);
    EXPECT_FALSE(road.shown("traffic-unread"));
    road.shot("network-read");

    EXPECT_EQ(road.runs("route"), 1);
    EXPECT_EQ(road.runs("nettop"), 1);
    // The ping fake runs twice, once for the router and once for the internet probe; the speed
    // test has not been started.
    EXPECT_EQ(road.runs("ping"), 2);
    EXPECT_EQ(road.runs("nq"), 0);

    // Leaving and coming back reads nothing; two quick refreshes read once more.
    road.app()->set_page(app::Page::Home);
    road.app()->set_page(app::Page::Network);
    EXPECT_FALSE(view->reading());
    EXPECT_EQ(road.runs("route"), 1);
    // The next reading: the busiest process's count went backwards and another prints 1e20.
    road.fake(tools::nettop, "nettop", "printf ',bytes_in,bytes_out,\\n<i>x</i>&amp;.120,5,480,\\n"
                                       "proc19.119,19000,456,\\nodd.7,1e20,3,\\n'\n");
    road.click("traffic-refresh");
    road.click("traffic-refresh");
    // Two clicks in a row start only one reading; the route count of two after it finishes proves
    // the second click added none.
    EXPECT_TRUE(view->reading());
    EXPECT_EQ(road.text("net-row:Router"), "192.168.1.1");  // the earlier reading stays meanwhile
    ASSERT_TRUE(wait_until([&] { return !view->reading(); }));
    EXPECT_EQ(road.runs("route"), 2);
    EXPECT_EQ(road.runs("nettop"), 2);
    EXPECT_EQ(road.text("traffic-name:0"), "proc19");
    EXPECT_DOUBLE_EQ(road.item("traffic-meter:0")->property("fraction").toDouble(), 1.0);
    // Row 1 is an unreadable row placed after the readable ones, so its meter shows zero.
    EXPECT_EQ(road.item("traffic-meter:1")->property("fraction").toDouble(), 0.0);
    EXPECT_TRUE(road.shown("traffic-unread"));
    // Unreadable rows are named here in the order the tool printed them, with the markup shown as
    // is.
    EXPECT_EQ(road.text("traffic-unread"), "Couldn't read the traffic of <i>x</i>&amp;, odd");
}

// Covers a full speed test run and several failures, checking which figures stay on screen after
// each.
TEST(NetworkPage, SpeedTestFromPromptToResultAndAFailureKeepsTheFigures) {
    NetworkRoad road;
    road.fake_all();
    road.show();
    NetworkView* view = road.view();
    EXPECT_TRUE(road.shown("speed-run"));
    EXPECT_EQ(road.text("speed-headline"), "How fast is your connection?");
    road.click("speed-run");
    // The state becomes "running" as soon as the button is clicked, while the fake still waits on
    // `go`.
    EXPECT_EQ(view->speedState(), "running");
    EXPECT_TRUE(road.shown("speed-testing"));
    EXPECT_FALSE(road.shown("speed-run"));
    EXPECT_EQ(road.text("speed-measuring"), "Measuring download, upload and responsiveness (about 20 s)");
    // The kit's clock counts the test's time beside its Stop.
    ASSERT_NE(view->long_job(), nullptr);
    EXPECT_TRUE(road.text("speed-elapsed").endsWith(" s")) << road.text("speed-elapsed").toStdString();
    EXPECT_TRUE(road.shown("speed-stop"));
    road.shot("network-testing");
    // Throughput is divided by 1,000,000 and rounded half to even: 12.5→"12", 13.5→"14", and a
    // base RTT of 20.5→"20". An empty interface name reads "Default route".
    road.reply(R"({"dl_throughput": 12500000, "ul_throughput": 13500000, "responsiveness": 1000, "base_rtt": 20.5,
                   "interface_name": ""})");
    ASSERT_TRUE(wait_until([&] { return view->speedState() == "result"; }));
    const std::pair<const char*, const char*> figures[] = {
        {"Download", "12"}, {"Upload", "14"}, {"Responsiveness", "1000"}, {"Idle latency", "20"}};
    for (const auto& [label, value] : figures)
        EXPECT_EQ(road.item(QStringLiteral("speed-value:") + label)->property("value").toString(), value) << label;
    EXPECT_EQ(road.text("speed-summary"), "Default route \u00B7 High responsiveness");
    EXPECT_FALSE(road.shown("speed-error"));
    road.shot("network-result");

    // A failed test keeps the earlier figures and shows why in red.
    road.click("speed-again");
    EXPECT_EQ(view->speedState(), "running");
    // A long multi-line reason is one line on the page, whole in its detail.
    road.reply(R"({"error_code": -1009})", "  offline\n  at probe()\n  at main()\n");
    ASSERT_TRUE(wait_until([&] { return view->speedState() == "result"; }));
    EXPECT_EQ(road.text("speed-error"), "speed test failed: offline\u21B5  at probe()\u21B5  at main()");
    EXPECT_EQ(view->error_detail(), "speed test failed: offline\n  at probe()\n  at main()");
    EXPECT_TRUE(road.shown("speed-error"));
    // The failed run leaves the previous result's figures on screen.
    EXPECT_EQ(road.item("speed-value:Download")->property("value").toString(), "12");
    road.shot("network-failed");
    // A run that printed figures and then failed shows none of them.
    for (const char* tail : {"exit 1", "kill -9 $$"}) {
        road.click("speed-again");
        // Figures printed before a failing exit or a SIGKILL are thrown away; the earlier result
        // stays.
        road.reply(R"({"dl_throughput": 25e7, "ul_throughput": 4e7, "responsiveness": 5})", "", tail);
        ASSERT_TRUE(wait_until([&] { return view->speedState() == "result"; })) << tail;
        EXPECT_TRUE(road.text("speed-error").startsWith("speed test failed: networkQuality ")) << tail;
        EXPECT_EQ(road.item("speed-value:Download")->property("value").toString(), "12") << tail;
        EXPECT_EQ(road.text("speed-summary"), "Default route \u00B7 High responsiveness") << tail;
    }
    // The next test clears the message.
    road.click("speed-again");
    // The old error disappears as soon as the next run starts, before any reply arrives.
    EXPECT_FALSE(road.shown("speed-error"));
    road.reply(R"({"dl_throughput": 1e6, "ul_throughput": 2e6})");
    ASSERT_TRUE(wait_until([&] { return view->speedState() == "result"; }));
    // A responsiveness the reply leaves out removes its figure entirely instead of showing "--".
    EXPECT_EQ(road.item("speed-figure:Responsiveness"), nullptr);
    EXPECT_EQ(road.text("speed-summary"), "Default route \u00B7 Responsiveness not measured");
    // Figures no network gives are unknown, the responsiveness word with them.
    road.click("speed-again");
    // Every value is outside what a network can give, so each shows "--" and the summary names all
    // four.
    road.reply(R"({"dl_throughput": 1e300, "ul_throughput": -8e6, "responsiveness": 1e20, "base_rtt": 1e12})");
    ASSERT_TRUE(wait_until([&] { return view->speedState() == "result"; }));
    for (const char* label : {"Download", "Upload", "Responsiveness", "Idle latency"})
        EXPECT_EQ(road.item(QStringLiteral("speed-value:") + label)->property("value").toString(), "--") << label;
    EXPECT_EQ(road.text("speed-summary"),
              "Default route \u00B7 Couldn't read: download, upload, responsiveness, idle latency");
}

// Runs the page with every tool path pointing at a missing file.
TEST(NetworkPage, WithoutTheToolsNothingIsReadAndTheSpeedTestSaysWhy) {
    NetworkRoad road;
    for (std::string_view tool : {tools::route, tools::ipconfig, tools::networksetup, tools::scutil, tools::ping,
                                  tools::nettop, tools::network_quality})
        tools::set_override(tool, "/nonexistent/tool");
    road.show();
    NetworkView* view = road.view();
    ASSERT_TRUE(wait_until([&] { return view->connection() && !view->reading(); }));
    EXPECT_EQ(road.text("net-row:Interface"), "Network ()");
    EXPECT_EQ(road.text("net-row:DNS"), "");
    // With no route there is no router to ping, so the row reads "no reply"; the internet latency
    // is "--" because the ping itself could not run.
    EXPECT_EQ(road.text("net-row:Router latency"), "no reply");  // no router: none pinged
    EXPECT_EQ(road.text("net-row:Internet latency"), "--");      // no ping to ask
    EXPECT_EQ(road.item("traffic-row:0"), nullptr);
    road.click("speed-run");
    ASSERT_TRUE(wait_until([&] { return !view->speedBusy(); }));
    // A speed test whose tool cannot start falls back to the prompt and shows the reason.
    EXPECT_EQ(view->speedState(), "prompt");
    EXPECT_TRUE(road.shown("speed-run"));
    EXPECT_EQ(road.text("speed-error"), "networkQuality is not available: No such file or directory");
    // The window is resized to the smaller size before the final screenshot.
    road.window->resize(880, 560);
    road.shot("network-880x560");
}

// Drives the speed test and the traffic refresh with Tab, Space and Return only.
TEST(NetworkPage, KeysAloneRunTheSpeedTestAndRefresh) {
    NetworkRoad road;
    road.fake_all();
    road.show();
    NetworkView* view = road.view();
    ASSERT_TRUE(wait_until([&] { return view->connection() && !view->reading(); }));
    ASSERT_TRUE(road.page.tab_to("speed-run"));
    road.shot("network-keys-run");
    road.page.press_key(Qt::Key_Space);
    EXPECT_EQ(view->speedState(), "running");
    road.reply(R"({"dl_throughput": 12500000, "ul_throughput": 13500000, "responsiveness": 1000, "base_rtt": 20.5})");
    ASSERT_TRUE(wait_until([&] { return view->speedState() == "result"; }));
    ASSERT_TRUE(road.page.tab_to("speed-again"));
    road.page.press_key(Qt::Key_Return);
    EXPECT_EQ(view->speedState(), "running");
    road.reply(R"({"dl_throughput": 1e6})");
    ASSERT_TRUE(wait_until([&] { return view->speedState() == "result"; }));
    // On to the traffic card's refresh, after the speed test in reading order.
    ASSERT_TRUE(road.page.tab_to("traffic-refresh"));
    road.page.press_key(Qt::Key_Space);
    EXPECT_TRUE(view->reading());
    ASSERT_TRUE(wait_until([&] { return !view->reading(); }));
    // The key-driven refresh triggers the second route lookup, after the first reading on show.
    EXPECT_EQ(road.runs("route"), 2);
}
