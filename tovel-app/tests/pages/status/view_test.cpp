#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QtTest/QTest>

#include <cmath>
#include <limits>

#include "app_test_support.hpp"
#include "pages/status/status.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using tovel::testing::wait_until;
using views::status::StatusView;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A view on a clock the test steps, with quick fake readers; the status helper is the real stand-in
// unless a test points the tool somewhere else.
struct Bench {
    test::ToolsReset reset;
    test::TempDir bin;
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", std::string(TOVEL_VENDOR_DIR)};
    StatusView view;
    StatusView::Clock::time_point base = StatusView::Clock::now();
    StatusView::Clock::duration offset{};

    Bench() {
        tools::set_override(tools::top, test::write_script(bin / "top", "echo PID MEM POWER\necho PID MEM POWER\n").string());
        tools::set_override(tools::pmset, test::write_script(bin / "pmset", "echo 'No thermal warning level has been recorded'\n").string());
        tools::set_override(tools::ioreg, test::write_script(bin / "ioreg", "echo '+-o GPU  <class GPU>'\n"
                                                                   "echo '  \"PerformanceStatistics\" = {\"Device Utilization %\"=12,\"x\"=1}'\n").string());
        view.set_clock([this] { return base + offset; });
    }
};

}  // namespace

TEST(StatusView, SamplesFromTheHelperAndGainsAPointPerSample) {
    Bench b;
    EXPECT_FALSE(b.view.hasSample());
    EXPECT_EQ(b.view.waitingText(), "Reading sensors…");
    b.view.drawn();
    ASSERT_TRUE(wait_until([&] { return b.view.hasSample(); }));
    EXPECT_EQ(b.view.cpu_history().size(), 1u);
    EXPECT_GT(b.view.sample()->snapshot.cpu.per_core.size(), 0u);
    // The next sample adds one point to every history; the GPU read is in by then.
    b.view.drawn();
    ASSERT_TRUE(wait_until([&] { b.view.drawn(); return b.view.cpu_history().size() == 2; }));
    EXPECT_EQ(b.view.memory_history().size(), 2u);
    EXPECT_EQ(b.view.network_history().size(), 2u);
    EXPECT_EQ(b.view.gpu_history().size(), 2u);
    EXPECT_EQ(b.view.gpu_history().back(), 12.0f);
    EXPECT_EQ(b.view.sample()->gpu, 12.0);
    EXPECT_EQ(b.view.sample()->thermal, "Normal");
    // Rows come from the real process listing; ours is named after the app.
    ASSERT_TRUE(wait_until([&] { b.view.drawn(); return !b.view.rows().empty(); }));
    bool own = false;
    for (const auto& r : b.view.rows()) own = own || (r.name == "Tidyvane" && r.pid == QCoreApplication::applicationPid());
    EXPECT_TRUE(own);
    const QVariantMap cards = b.view.cards();
    for (const char* card : {"health", "cpu", "gpu", "memory", "power", "disk", "network", "thermal"})
        EXPECT_TRUE(cards.contains(card)) << card;
    EXPECT_EQ(cards["gpu"].toMap()["value"].toString(), "12");
}

TEST(StatusView, HiddenFourSecondsEndsHelperAndSamplerShownAgainStartsThem) {
    Bench b;
    b.view.shown();
    b.view.drawn();
    EXPECT_TRUE(b.view.polling());
    ASSERT_TRUE(wait_until([&] { return b.view.watching(); }));
    ASSERT_TRUE(wait_until([&] { return b.view.hasSample(); }));
    b.offset += 3900ms;  // not yet 4 whole seconds
    QTest::qWait(400);
    EXPECT_TRUE(b.view.watching());
    EXPECT_TRUE(b.view.polling());
    b.offset += 100ms;
    ASSERT_TRUE(wait_until([&] { return !b.view.polling(); }));
    EXPECT_FALSE(b.view.watching());
    EXPECT_FALSE(b.view.readers_running());
    const std::size_t points = b.view.cpu_history().size();

    b.view.drawn();
    b.view.drawn();
    EXPECT_TRUE(b.view.polling());
    ASSERT_TRUE(wait_until([&] { return b.view.watching(); }));
    ASSERT_TRUE(wait_until([&] { return b.view.cpu_history().size() > points; }));
}

TEST(StatusView, WithoutTheHelperItsMessageAndARetryAfterFiveWholeSeconds) {
    Bench b;
    test::TempDir tool;
    test::write_script(tool / "tov", "exit 0\n");
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", tool.path().string()};
    b.view.drawn();
    ASSERT_TRUE(wait_until([&] { return b.view.watch_error().has_value(); }));
    const std::string message = *b.view.watch_error();
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(b.view.waitingText().toStdString(), views::one_line(message));
    EXPECT_FALSE(b.view.watching());

    // The helper appears, but the next try waits for 5 whole seconds after the failure.
    fs::create_directories(tool / "bin");
    fs::copy_file(fs::path(TOVEL_VENDOR_DIR) / "bin/status-go", tool / "bin/status-go");
    b.offset += 4900ms;
    b.view.drawn();
    QTest::qWait(400);
    EXPECT_FALSE(b.view.watching());
    b.offset += 100ms;
    b.view.drawn();
    ASSERT_TRUE(wait_until([&] { return b.view.watching(); }));
    ASSERT_TRUE(wait_until([&] { b.view.drawn(); return b.view.hasSample(); }));
    EXPECT_FALSE(b.view.watch_error().has_value());
}

// The helper runs as long as the view wants it: leaving the page or dropping the view ends it.
TEST(StatusView, HelperEndsWhenThePageIsLeftOrTheViewGoes) {
    for (const bool drop : {false, true}) {
        Bench b;
        test::TempDir tool;
        const fs::path pid_file = tool / "helper.pid";
        test::write_script(tool / "tov", "exit 0\n");
        fs::create_directories(tool / "bin");
        test::write_script(tool / "bin/status-go",
                           "echo $$ > '" + pid_file.string() + "'\nwhile :; do echo '{}'; sleep 0.2; done\n");
        test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", tool.path().string()};
        auto view = std::make_unique<StatusView>();
        view->set_clock([&b] { return b.base + b.offset; });
        view->drawn();
        ASSERT_TRUE(wait_until([&] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; })) << drop;
        const pid_t pid = std::stoi(test::read_file(pid_file));
        EXPECT_EQ(::kill(pid, 0), 0);
        if (drop) {
            view.reset();
        } else {
            b.offset += 4s;
            ASSERT_TRUE(wait_until([&] { return !view->watching(); }));
        }
        EXPECT_TRUE(wait_until([&] { return ::kill(pid, 0) != 0; })) << drop;
        EXPECT_FALSE(view && view->watch_error().has_value());
    }
}

namespace {

// A sound sample with every card's figures.
model::Json good_sample() {
    return model::Json::parse(R"({"health_score":88,"uptime_seconds":3600,"procs":300,"trash_size":1024,
        "cpu":{"usage":20,"per_core":[10,30],"core_count":8,"logical_cpu":8,"load1":1.5},
        "memory":{"used":8589934592,"total":17179869184,"available":8589934592,"used_percent":50,"swap_used":0,
                  "swap_total":1073741824,"cached":1024,"pressure":"normal"},
        "disks":[{"mount":"/","used":107374182400,"total":536870912000,"used_percent":20,"purgeable":1073741824}],
        "disk_io":{"read_rate":1,"write_rate":2},
        "network":[{"name":"en0","rx_rate_mbs":1,"tx_rate_mbs":0.5}],
        "batteries":[{"percent":80,"status":"discharging","time_left":"3:12","cycle_count":100,"capacity":90}],
        "top_processes":[]})");
}

// The good sample with `change` put over it (lists replaced whole).
model::Json over_good(const model::Json& change) {
    model::Json sample = good_sample();
    sample.merge_patch(change);
    return sample;
}

QString card_text(const StatusView& view, const char* card, const char* key) {
    return view.cards()[card].toMap()[key].toString();
}

}  // namespace

// A sample that reports what no Mac can never replaces a sound one; with nothing sound to keep,
// it is shown, each absurd figure as "--".
TEST(StatusView, AbsurdSampleKeepsTheSoundOneOrShowsDashes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        model::Json sample;
        const char* card;
        const char* key;
        const char* shown;  // what that figure shows when nothing sound came before
    } cases[] = {
        {model::Json::parse(R"({"memory":{"used_percent":-1e308}})"), "memory", "value", "--"},
        {model::Json{{"memory", {{"used_percent", nan}}}}, "memory", "value", "--"},
        {model::Json::parse(R"({"memory":{"used":18446744073709551615}})"), "memory", "line", "-- · 0 B swap"},
        {model::Json::parse(R"({"memory":{"used":17179869184,"total":8589934592}})"), "memory", "line", "-- · 0 B swap"},
        {model::Json::parse(R"({"memory":{"swap_used":18446744073709551615,"swap_total":18446744073709551615}})"),
         "memory", "line", "8.0 GB · -- swap"},
        {model::Json{{"cpu", {{"usage", inf}}}}, "cpu", "value", "--"},
        {model::Json::parse(R"({"cpu":{"usage":100.6}})"), "cpu", "value", "--"},
        // "normal" is said only beside figures that were read.
        {model::Json::parse(R"({"cpu":{"usage":5,"logical_cpu":-8}})"), "cpu", "line", "-- · -- cores · Load avg 1.5"},
        {model::Json::parse(R"({"cpu":{"per_core":[10,-3]}})"), "cpu", "value", "--"},
        // A share that looks sane beside figures of its group that cannot be: the group is unread.
        {model::Json::parse(R"({"cpu":{"usage":85,"per_core":[85,500]}})"), "cpu", "value", "--"},
        {model::Json::parse(R"({"memory":{"used_percent":50,"used":17179869184,"total":8589934592}})"), "memory",
         "value", "--"},
        {model::Json::parse(R"({"memory":{"used_percent":50,"cached":18446744073709551615}})"), "memory", "value", "--"},
        {model::Json::parse(R"({"network":[{"name":"en0","rx_rate_mbs":3},{"name":"en1","rx_rate_mbs":-1}]})"),
         "network", "number", "--"},
        {model::Json::parse(R"({"network":[{"name":"en0","tx_rate_mbs":3},{"name":"en1","rx_rate_mbs":1e300}]})"),
         "network", "upload", "Upload --"},
        {model::Json::parse(R"({"health_score":-5})"), "health", "score", "--"},
        {model::Json::parse(R"({"uptime_seconds":18446744073709551615})"), "health", "uptime", "--"},
        {model::Json::parse(R"({"disks":[{"mount":"/","total":1,"purgeable":18446744073709551615}]})"), "disk", "number", "--"},
        {model::Json::parse(R"({"disks":[{"mount":"/","total":1,"used":0,"purgeable":1024}]})"), "disk", "number", "--"},
        {model::Json::parse(R"({"disks":[{"mount":"/","total":18446744073709551615}]})"), "disk", "total", "--"},
        {model::Json::parse(R"({"disks":[{"mount":"/","used_percent":250}]})"), "disk", "fraction", "0"},
        {model::Json::parse(R"({"disks":[{"mount":"/"}],"disk_io":{"read_rate":-0.5}})"), "disk", "io",
         "Read -- · Write 2.0 MB/s"},
        {model::Json::parse(R"({"network":[{"name":"en0","rx_rate_mbs":-1}]})"), "network", "number", "--"},
        {model::Json::parse(R"({"batteries":[{"percent":101}]})"), "power", "percent", "--"},
        {model::Json::parse(R"({"batteries":[{"percent":50,"cycle_count":-1}]})"), "power", "cycles", "-- cycles"},
        {model::Json::parse(R"({"cpu":{"usage":5,"logical_cpu":2147483647}})"), "cpu", "line", "-- · -- cores · Load avg 1.5"},
        {model::Json::parse(R"({"cpu":{"usage":5,"logical_cpu":0,"core_count":0}})"), "cpu", "line",
         "-- · -- cores · Load avg 1.5"},
        // Members left out are unknown, never their defaults.
        {model::Json::parse(R"({"health_score":null})"), "health", "score", "--"},
        {model::Json::parse(R"({"uptime_seconds":null})"), "health", "uptime", "--"},
        {model::Json::parse(R"({"cpu":{"load1":null}})"), "cpu", "line", "-- · 8 cores · Load avg --"},
        {model::Json::parse(R"({"memory":{"pressure":"high"}})"), "memory", "chip", "Pressure --"},
        {model::Json::parse(R"({"memory":{"used":null}})"), "memory", "value", "--"},
        {model::Json::parse(R"({"batteries":null})"), "power", "value", "--"},
        {model::Json::parse(R"({"network":null})"), "network", "number", "--"},
        {model::Json::parse(R"({"disks":null})"), "disk", "number", "--"},
        {model::Json::parse(R"({"disks":[{"mount":"/","total":0,"used_percent":0}]})"), "disk", "total", "--"},
        {model::Json::parse(R"({"disks":[{"mount":"/","total":0,"used":0}]})"), "disk", "number", "--"},
        {model::Json::parse(R"({"thermal":{"cpu_temp":1e9}})"), "thermal", "headline", "--"},
        {model::Json::parse(R"({"cpu":{"usage":5,"logical_cpu":8,"load1":-5}})"), "cpu", "line",
         "-- · 8 cores · Load avg --"},
        {model::Json::parse(R"({"cpu":{"usage":5,"logical_cpu":8,"load1":"n/a"}})"), "cpu", "line",
         "-- · 8 cores · Load avg --"},
        {model::Json::parse(R"({"thermal":{"cpu_temp":"hot"}})"), "thermal", "headline", "--"},
        {model::Json::parse(R"({"batteries":[{"percent":50,"status":"discharging","time_left":"-0:30"}]})"), "power",
         "status", "On battery · -- left"},
        {model::Json::parse(R"({"batteries":[{"percent":50,"status":"discharging","time_left":"9999:99"}]})"), "power",
         "status", "On battery · -- left"},
    };
    for (const auto& c : cases) {
        const std::string what = c.sample.dump();
        const model::Json sample = over_good(c.sample);
        StatusView kept;
        ASSERT_TRUE(kept.offer_sample(good_sample())) << what;
        EXPECT_FALSE(kept.offer_sample(sample)) << what;
        EXPECT_EQ(kept.sample()->snapshot.health_score, 88) << what;
        EXPECT_TRUE(card_text(kept, "health", "stale").startsWith("Figures from ")) << what;
        EXPECT_TRUE(card_text(kept, "health", "stale").endsWith(" \u00B7 the latest reading could not be used")) << what;
        EXPECT_EQ(kept.cpu_history().size(), 1u) << what;

        StatusView fresh;
        ASSERT_TRUE(fresh.offer_sample(sample)) << what;
        EXPECT_EQ(card_text(fresh, c.card, c.key), c.shown) << what;
        // Judged as a whole: never "normal" beside a figure it could not read.
        EXPECT_TRUE(card_text(fresh, "health", "verdict").startsWith("Couldn't read: ")) << what;
        EXPECT_FALSE(std::isnan(fresh.memory_history().back())) << what;
        // A share shown as "--" draws no point of its own in the history, nor a core's bar.
        const std::string_view card = c.card;
        if ((card == "cpu" || card == "memory") && std::string_view(c.key) == "value" && std::string_view(c.shown) == "--") {
            EXPECT_EQ((std::string_view(c.card) == "cpu" ? fresh.cpu_history() : fresh.memory_history()).back(), 0) << what;
            EXPECT_TRUE(fresh.cards()["cpu"].toMap()["cores"].toList().isEmpty() || std::string_view(c.card) != "cpu")
                << what;
        }
        EXPECT_TRUE(fresh.offer_sample(sample)) << what;  // nothing sound to keep yet
        EXPECT_TRUE(fresh.offer_sample(good_sample())) << what;
        EXPECT_FALSE(fresh.offer_sample(sample)) << what;
    }

    // Figures a sample leaves out are not known: a partial sample does not replace a sound one,
    // and alone it shows its gaps as "--" and names them.
    StatusView partial;
    ASSERT_TRUE(partial.offer_sample(good_sample()));
    EXPECT_EQ(card_text(partial, "health", "verdict"), "All systems normal");
    EXPECT_FALSE(partial.offer_sample(model::Json::parse(R"({"memory":{"used_percent":50}})")));
    StatusView alone;
    ASSERT_TRUE(alone.offer_sample(model::Json::parse(R"({"memory":{"used_percent":50}})")));
    EXPECT_EQ(card_text(alone, "memory", "value"), "--");
    EXPECT_EQ(card_text(alone, "disk", "number"), "--");
    EXPECT_EQ(card_text(alone, "health", "score"), "--");
    EXPECT_EQ(card_text(alone, "health", "uptime"), "--");
    EXPECT_TRUE(card_text(alone, "health", "verdict").startsWith("Couldn't read: health score, uptime, "));
}

// A helper that stops with figures on screen is reported over them: it stopped, why, that it is
// tried again, and when the figures are from. Then the next sample clears it.
TEST(StatusView, AHelperThatStopsUnderAnOldSampleIsReported) {
    // The sample is taken before what follows it, which would otherwise take its place.
    const std::string sample = R"(echo '{"health_score":88,"cpu":{"logical_cpu":8}}'; sleep 1)";
    const struct {
        const char* what;
        std::string script;
        const char* reason;
    } cases[] = {
        {"dies", sample + "\necho 'collector crashed' >&2\nexit 1\n", "collector crashed"},
        {"sends garbage", sample + "\necho 'not a sample'\nsleep 600\n", "bad status sample: "},
        {"sends an over-long line", sample + "\nhead -c 300000 /dev/zero | tr '\\0' x\necho\nsleep 600\n",
         "bad status sample: line longer than 262144 bytes"},
    };
    for (const auto& c : cases) {
        Bench b;
        test::TempDir tool;
        test::write_script(tool / "tov", "exit 0\n");
        fs::create_directories(tool / "bin");
        test::write_script(tool / "bin/status-go", c.script);
        test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", tool.path().string()};
        b.view.drawn();
        ASSERT_TRUE(wait_until([&] { b.view.drawn(); return b.view.watch_error().has_value(); })) << c.what;
        ASSERT_TRUE(b.view.hasSample()) << c.what;
        const QString stale = card_text(b.view, "health", "stale");
        EXPECT_TRUE(stale.startsWith("Figures from ")) << c.what << ": " << stale.toStdString();
        EXPECT_TRUE(stale.contains(QStringLiteral(" \u00B7 the status helper stopped and is being retried (") + c.reason))
            << c.what << ": " << stale.toStdString();
        EXPECT_TRUE(b.view.offer_sample(model::Json::parse(R"({"health_score":90,"cpu":{"logical_cpu":8}})"))) << c.what;
        EXPECT_EQ(card_text(b.view, "health", "stale"), "") << c.what;
    }
}

// One sample cannot make the page draw without end: each list is cut to its bound.
TEST(StatusView, ListsOfASampleAreCapped) {
    model::Json huge = model::Json::object();
    huge["cpu"]["usage"] = 50;  // the bars show beside a processor share that is read
    huge["cpu"]["per_core"] = model::Json::array();
    for (int i = 0; i < 5000; ++i) huge["cpu"]["per_core"].push_back(50);
    for (const char* list : {"disks", "network", "batteries", "top_processes"}) {
        huge[list] = model::Json::array();
        for (int i = 0; i < 1000; ++i) huge[list].push_back(model::Json::object());
    }
    StatusView view;
    ASSERT_TRUE(view.offer_sample(huge));
    const auto& s = view.sample()->snapshot;
    EXPECT_EQ(s.cpu.per_core.size(), views::status::MAX_CORE_BARS);
    EXPECT_EQ(s.disks.size(), views::status::MAX_DISKS);
    EXPECT_EQ(s.network.size(), views::status::MAX_INTERFACES);
    EXPECT_EQ(s.batteries.size(), views::status::MAX_BATTERIES);
    EXPECT_EQ(s.top_processes.size(), views::status::MAX_TOP_PROCESSES);
    EXPECT_EQ(view.cards()["cpu"].toMap()["cores"].toList().size(), qsizetype(views::status::MAX_CORE_BARS));
}

// A helper that starts and never writes is ended after the query bound; the placeholder says so
// and offers a retry, which starts the stream again at once.
TEST(StatusView, SilentHelperEndsWithASentenceAndARetry) {
    Bench b;
    test::TempDir tool;
    const fs::path pid_file = tool / "helper.pid";
    test::write_script(tool / "tov", "exit 0\n");
    fs::create_directories(tool / "bin");
    test::write_script(tool / "bin/status-go", "echo $$ > '" + pid_file.string() + "'\nexec sleep 600\n");
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", tool.path().string()};
    views::kit::BoundOverride bound(views::kit::QUERY_BOUND, 300ms);
    b.view.drawn();
    ASSERT_TRUE(wait_until([&] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; }));
    const pid_t pid = std::stoi(test::read_file(pid_file));
    ASSERT_TRUE(wait_until([&] { b.view.drawn(); return b.view.canRetry(); }));
    EXPECT_EQ(b.view.waitingText(), "The status helper timed out after 1 s without a reading.");
    EXPECT_FALSE(b.view.watching());
    EXPECT_TRUE(wait_until([&] { return ::kill(pid, 0) != 0; }));
    // No new try by itself, however long the page stays.
    b.offset += 60s;
    b.view.drawn();
    QTest::qWait(300);
    EXPECT_FALSE(b.view.watching());

    test::write_script(tool / "bin/status-go", "while :; do echo '{\"health_score\": 91}'; sleep 0.1; done\n");
    b.view.retryStream();
    EXPECT_FALSE(b.view.canRetry());
    EXPECT_EQ(b.view.waitingText(), "Reading sensors…");
    ASSERT_TRUE(wait_until([&] { b.view.drawn(); return b.view.hasSample(); }));
    EXPECT_EQ(b.view.sample()->snapshot.health_score, 91);
}

// A helper that floods: huge samples as fast as it can write keep the page working on capped
// lists; lines past the bound end the stream with a reason instead of filling memory.
TEST(StatusView, FloodingHelperIsCappedOrEnded) {
    Bench b;
    test::TempDir tool;
    test::write_script(tool / "tov", "exit 0\n");
    fs::create_directories(tool / "bin");
    const auto flood = [&](int cores) {
        test::write_script(tool / "bin/status-go",
                           "line=$(awk 'BEGIN { printf \"{\\\"cpu\\\":{\\\"per_core\\\":[\"; for (i = 1; i < " +
                               std::to_string(cores) + "; i++) printf \"1,\"; print \"1]}}\" }')\n"
                               "while :; do echo \"$line\"; done\n");
    };
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", tool.path().string()};

    flood(20000);  // about 40 KB a line
    b.view.drawn();
    ASSERT_TRUE(wait_until([&] { b.view.drawn(); return b.view.hasSample(); }));
    EXPECT_EQ(b.view.sample()->snapshot.cpu.per_core.size(), views::status::MAX_CORE_BARS);
    b.offset += 4s;  // leave the page: the helper goes
    ASSERT_TRUE(wait_until([&] { return !b.view.watching(); }));

    flood(200000);  // past the line bound
    b.offset += 10s;
    b.view.drawn();
    ASSERT_TRUE(wait_until([&] { b.view.drawn(); return b.view.watch_error().has_value(); }));
    EXPECT_EQ(*b.view.watch_error(), "bad status sample: line longer than 262144 bytes");
    EXPECT_FALSE(b.view.watching());
}
