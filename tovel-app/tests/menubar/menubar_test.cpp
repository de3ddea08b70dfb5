#include <QAction>
#include <QMenu>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "frame/main_window.hpp"
#include "frame/menubar_nav.hpp"
#include "frame/quit.hpp"
#include "menubar/menubar.hpp"
#include "test_support.hpp"

using namespace tovel;
using namespace std::chrono_literals;
using menubar::Clock;
using test::ScopedEnv;
using test::TempDir;
using tovel::testing::wait_until;

namespace {

platform::TrayStatusItem* tray_item() {
    menubar::Tray* t = menubar::tray();
    return t ? dynamic_cast<platform::TrayStatusItem*>(t->item.get()) : nullptr;
}

QString title() { return tray_item()->icon()->toolTip().section(QLatin1Char('\n'), 1); }

std::vector<QString> rows() {
    std::vector<QString> out;
    for (QAction* a : tray_item()->menu()->actions()) out.push_back(a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

void click(const QString& text) {
    for (QAction* a : tray_item()->menu()->actions())
        if (a->text() == text) a->trigger();
}

// Each test gets its own preferences and leaves no item behind.
struct Scope {
    TempDir home;
    ScopedEnv env{"HOME", home.path().string()};
    test::ToolsReset tools;
    views::kit::PrefsStore prefs{tovel::prefs::file(home.path())};
    Scope(bool menu_bar = true, bool alert = true) {
        prefs.update([&](tovel::prefs::Prefs& p) {
            p.menu_bar = menu_bar;
            p.low_space_alert = alert;
        });
    }
    ~Scope() {
        menubar::sync_tray(false);
        app::set_quit_function({});
    }
};

void await_sample(menubar::Loop& loop) { ASSERT_TRUE(wait_until([&] { return loop.sample_waiting(); })); }

}  // namespace

TEST(MenuBarReaders, ReadTheToolsOutputOrFallBack) {
    const std::pair<std::uint64_t, const char*> sizes[] = {
        {245'300'000'000, "245 GB"}, {12'340'000'000, "12.3 GB"}, {512'000'000, "512 MB"},
        {0, "0 MB"},                 {19'999'999'999, "20.0 GB"}, {100'000'000'000, "100 GB"},
    };
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(menubar::size_text(bytes), text) << bytes;

    EXPECT_EQ(menubar::cpu_percent("450\n400\n", menubar::cpu_count("8\n")), 100.0f);
    EXPECT_EQ(menubar::cpu_percent(" 12.5\n\n 37.5 \n", menubar::cpu_count("4\n")), 12.5f);
    EXPECT_EQ(menubar::cpu_percent(" 12.5\n\n 37", menubar::cpu_count("4\n")), std::nullopt);  // cut short

    // sysctl's value is its one line: given twice, alike or not, or cut short, it is no reading.
    const std::pair<const char*, std::uint64_t> totals[] = {
        {" 17179869184\n", 17179869184u}, {"\n17179869184\r\n\n", 17179869184u}, {"16 GB\n", 0},
        {"18446744073709551615\n", 0},  // more than any Mac holds
        {"17179869184\n17179869184\n", 0}, {"17179869184\n8589934592\n", 0}, {"17179869184", 0}, {"1717986", 0},
        {"", 0},
    };
    for (const auto& [text, bytes] : totals) EXPECT_EQ(menubar::memory_total(text), bytes) << text;

    const std::string vm_stat =
        "Mach Virtual Memory Statistics: (page size of 4096 bytes)\n"
        "Pages free:                               1000.\n"
        "Pages active:                             100.\n"
        "Pages inactive:                           500.\n"
        "Pages wired down:                          20.\n"
        "Pages purgeable:                           20.\n"
        "Pages occupied by compressor:               3.\n"
        "Swapins:                                    0.\n";
    EXPECT_EQ(menubar::memory_used(vm_stat), 4096u * 123);
    // The other "Pages …" lines are figures of their own; a line cut short that cannot begin one the
    // sum needs leaves it whole.
    EXPECT_EQ(menubar::memory_used(vm_stat + "Pages speculative: 7.\nPages stored in compressor: 9.\nSwapou"), 4096u * 123);
    EXPECT_EQ(menubar::memory_used("Mach Virtual Memory Statistics: (page size of 16384 bytes)\r\nPages active: 2.\r\n"
                                   "Pages wired down: 0.\r\nPages occupied by compressor: 1.\r\n"),
              16384u * 3);
    // A count or a page size that is there and is not one gives no reading, never a part of one;
    // so does a reply without one of them (a vm_stat cut short half way, or without its header),
    // one that gives one of them twice (with one value or two), or one that cuts its line short.
    const auto with = [&vm_stat](std::string_view line, std::string_view by) {
        std::string text = vm_stat;
        const auto at = text.find(line);
        const auto end = text.find('\n', at);
        text.replace(at, end + 1 - at, by);
        return text;
    };
    const std::string unread[] = {
        "",
        "Mach Virtual Memory Statistics:\nPages active: 2.\nPages wired down: 0.\nPages occupied by compressor: 1.\n",
        "(page size of 4096 bytes)\nPages active: 2.\nPages wired down: 0.\nPages occupied by compressor: 1.\n",
        with("Mach", ""),
        with("Pages active", ""),
        with("Pages wired", ""),
        with("Pages occupied", ""),
        vm_stat.substr(0, vm_stat.find("Pages wired")),  // cut short half way
        vm_stat.substr(0, vm_stat.find("Pages occupied") + 40),  // cut short inside a count
        vm_stat.substr(0, vm_stat.find("Swapins") - 1),           // cut short before its last line feed
        vm_stat + "Pages wir",                                    // cut short where one may stand again
        vm_stat + vm_stat,                                        // given twice
        with("Pages active", "Pages active: 100.\nPages active: 100.\n"),
        with("Pages active", "Pages active: 100.\nPages active: 9999.\n"),
        with("Pages occupied", "Pages occupied by compressor: 3.\n") + "Pages occupied by compressor: 3.\n",
        with("Mach", "Mach Virtual Memory Statistics: (page size of 4096 bytes)\n"
                     "Mach Virtual Memory Statistics: (page size of 16384 bytes)\n"),
        with("Pages active", "Pages active: 18446744073709551615.\n"),
        with("Pages wired", "Pages wired down: n/a.\n"),
        with("Pages active", "Pages active: 1.5.\n"),
        with("Pages active", "Pages active: 100..\n"),
        with("Pages active", "Pages active: 100\n"),
        with("Pages active", "Pages active: -0:30.\n"),
        with("Pages active", "Pages active: 5 GB.\n"),
        with("Mach", "Mach Virtual Memory Statistics: (page size of 1.5 bytes)\n"),
        with("Mach", "Mach Virtual Memory Statistics: (page size of  bytes)\n"),
        with("Mach", "Mach Virtual Memory Statistics: (page size of 5000 bytes)\n"),
        with("Mach", "Mach Virtual Memory Statistics: (page size of 2147483648 bytes)\n"),
        with("Mach", "Mach Virtual Memory Statistics: (page size of 4096 bytes) x\n"),
    };
    for (const std::string& text : unread) EXPECT_EQ(menubar::memory_used(text), 0u) << text;
}

TEST(MenuBarReaders, CpuStaysWithinZeroToAHundredWhateverTheToolsPrint) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* ps;
        std::optional<float> cpus;
        std::optional<float> want;
    } cases[] = {
        {"50\n", 2, 25},
        {"0\n0.0\n", 4, 0},
        {"1e-45\n", 1, std::nullopt},
        // A line that is no share of this machine leaves the sum unknown: skipped, it would pass
        // part of the machine's use for all of it.
        {"nan\n", 1, std::nullopt},
        {"12\nnan\n", 4, std::nullopt},
        {"NAN(123)\n50\n", 1, std::nullopt},
        {"inf\n", 1, std::nullopt},
        {"-infinity\n30\n", 1, std::nullopt},
        {"3e38\n3e38\n", 2, std::nullopt},
        {"-30\n", 1, std::nullopt},
        {"12\nnot\n", 4, std::nullopt},
        {"12\n1 000\n", 4, std::nullopt},
        {"101\n", 1, std::nullopt},  // more than all of one processor
        {"400\n", 4, 100},
        {"50\n", 0, std::nullopt},       // out-of-range counts give no share, not one of one processor
        {"50\n", -4, std::nullopt},
        {"50\n", nan, std::nullopt},
        {"50\n", inf, std::nullopt},
        {"50\n", 0.25f, std::nullopt},
        {"50\n", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menubar::cpu_percent(c.ps, c.cpus), c.want) << c.ps << " / " << c.cpus.value_or(-1);
    }
    // A count of processors is whole and one a Mac has: 2^31 - 1 or 5000 processors would show
    // 0 % for a busy Mac, 1.5 would show 100 % for a quarter of it.
    for (const char* count : {"nan", "inf", "-inf", "0", "-3", "1e40", "0.5", "1.5", "8.0", "2147483647", "1000000",
                              "5000", "257", "none", "", "8 cores", "8\x1b[0m"})
        EXPECT_EQ(menubar::cpu_count(count), std::nullopt) << count;
    for (const auto& [count, n] : std::vector<std::pair<const char*, float>>{{"1\n", 1}, {"8\n", 8}, {" 24 \n", 24}, {"256\n", 256}})
        EXPECT_EQ(menubar::cpu_count(count), n) << count;
    // Given twice, alike or not, or cut short: no count.
    for (const char* count : {"8\n8\n", "8\n16\n", "8", "25"}) EXPECT_EQ(menubar::cpu_count(count), std::nullopt) << count;
    EXPECT_EQ(menubar::cpu_percent("800\n", menubar::cpu_count("inf")), std::nullopt);
}

TEST(MenuBarIcon, IsARingWithADimQuarterAroundADot) {
    const QImage icon = menubar::tray_icon();
    ASSERT_EQ(icon.size(), QSize(18, 18));
    const struct {
        int x, y, alpha;
    } pixels[] = {{8, 8, 255}, {9, 1, 90}, {8, 1, 255}, {8, 5, 0}, {0, 0, 0}, {1, 9, 255}};
    for (const auto& p : pixels) {
        const QColor c = icon.pixelColor(p.x, p.y);
        EXPECT_EQ(c.alpha(), p.alpha) << p.x << "," << p.y;
        EXPECT_EQ(c.rgb() & 0xFFFFFF, 0u);
    }
}

// The real sampler on fake tools: placeholders first, then the sample's figures.
TEST(MenuBarItem, ShowsPlaceholdersUntilTheFirstSampleThenItsFigures) {
    Scope scope;
    TempDir bin;
    tools::set_override(tools::sysctl, test::write_script(bin / "sysctl",
        "case \"$2\" in hw.logicalcpu) echo 8;; hw.memsize) echo 17179869184;; esac\n").string());
    tools::set_override(tools::vm_stat, test::write_script(bin / "vm_stat",
        "echo 'Mach Virtual Memory Statistics: (page size of 16384 bytes)'\n"
        "echo 'Pages active:   500000.'\necho 'Pages wired down:  100000.'\necho 'Pages occupied by compressor: 0.'\n").string());
    tools::set_override(tools::df, test::write_script(bin / "df",
        "echo 'Filesystem 1024-blocks Used Available Capacity'\n"
        "echo \"/dev/disk3s1 488245288 200000000 239550781 46% $2\"\n").string());

    const auto t0 = Clock::now();
    platform::ProcessSampler procs([] {
        return std::vector<platform::ProcessInfo>{{.pid = 1, .comm = "a", .cpu = 90.0}, {.pid = 2, .comm = "b", .cpu = 6.4}};
    });
    platform::ToolGate gate;
    menubar::Loop loop(t0, scope.prefs,
                       {.sample = [&] { return menubar::sample(procs, gate); }, .alert = [](std::uint64_t) {}});
    loop.turn(t0 + 250ms);
    ASSERT_NE(tray_item(), nullptr);
    EXPECT_EQ(tray_item()->icon()->toolTip(), QStringLiteral("Tidyvane\n\u2026"));
    EXPECT_EQ(rows(), (std::vector<QString>{"CPU \u2014", "Memory \u2014", "Free space \u2014", "-", "Clean Up\u2026",
                                            "Open Tidyvane", "-", "Quit Tidyvane"}));
    EXPECT_FALSE(tray_item()->menu()->actions()[0]->isEnabled());
    EXPECT_TRUE(tray_item()->menu()->actions()[4]->isEnabled());

    await_sample(loop);
    loop.turn(t0 + 500ms);
    EXPECT_EQ(title(), QStringLiteral("12%  245 GB"));
    EXPECT_EQ(rows()[0], QStringLiteral("CPU 12%"));
    EXPECT_EQ(rows()[1], QStringLiteral("Memory 9.8 GB of 17.2 GB used"));
    EXPECT_EQ(rows()[2], QStringLiteral("Free space 245 GB of 500 GB"));

    // Switched off and on: a new item with the placeholders again.
    scope.prefs.update([](tovel::prefs::Prefs& p) { p.menu_bar = false; });
    loop.turn(t0 + 750ms);
    EXPECT_EQ(menubar::tray(), nullptr);
    scope.prefs.update([](tovel::prefs::Prefs& p) { p.menu_bar = true; });
    loop.turn(t0 + 1s);
    EXPECT_EQ(title(), QStringLiteral("\u2026"));
    EXPECT_EQ(rows()[0], QStringLiteral("CPU \u2014"));

    // An item that follows the store goes and comes back with the change itself, before any turn.
    menubar::follow(scope.prefs);
    scope.prefs.update([](tovel::prefs::Prefs& p) { p.menu_bar = false; });
    EXPECT_EQ(menubar::tray(), nullptr);
    scope.prefs.update([](tovel::prefs::Prefs& p) { p.menu_bar = true; });
    EXPECT_NE(tray_item(), nullptr);
}

// The sampler on fake tools that fail or print what no Mac has: no figure passes as a reading,
// whatever a tool printed before it exited non-zero or was ended by a signal.
TEST(MenuBarSampler, ImpossibleOrFailedRepliesAreNoReading) {
    const std::string head = "echo 'Filesystem 1024-blocks Used Available Capacity'\n";
    const std::string disk = head + "echo '/dev/disk3 488245288 1 239550781 46% /'";
    const std::string cores = "echo 8", memsize = "echo 17179869184";
    const std::string pages = "printf 'Mach Virtual Memory Statistics: (page size of 16384 bytes)\\nPages active: 5.\\n"
                              "Pages wired down: 0.\\nPages occupied by compressor: 0.\\n'";
    const struct {
        const char* what;
        std::string sysctl_cpus, sysctl_memsize, vm_stat, df;
        bool cpu, memory_total, memory_used, disk;
        bool no_listing = false;  // the shared process listing could not be read
    } cases[] = {
        {"sound", cores, memsize, pages, disk, true, true, true, true},
        {"df figures, then exit 1", cores, memsize, pages, disk + "\nexit 1", true, true, true, false},
        {"df: 2^54 KiB free", cores, memsize, pages,
         head + "echo '/dev/disk3 232783872 1 18014398509481984 46% /'", true, true, true, false},
        {"df: 2^64-1 KiB", cores, memsize, pages,
         head + "echo '/dev/disk3 18446744073709551615 1 18446744073709551615 1% /'", true, true, true, false},
        {"no core count", "exit 1", memsize, pages, disk, false, true, true, true},
        {"a core count of 0", "echo 0", memsize, pages, disk, false, true, true, true},
        {"core count, then exit 1", cores + "; exit 1", memsize, pages, disk, false, true, true, true},
        {"core count, then exit 255", cores + "; exit 255", memsize, pages, disk, false, true, true, true},
        {"core count, then killed", cores + "; kill -9 $$", memsize, pages, disk, false, true, true, true},
        {"memory size, then exit 1", cores, memsize + "; exit 1", pages, disk, true, false, true, true},
        {"memory size, then terminated", cores, memsize + "; kill -TERM $$", pages, disk, true, false, true, true},
        {"vm_stat pages, then exit 1", cores, memsize, pages + "; exit 1", disk, true, true, false, true},
        {"vm_stat pages, then exit 2", cores, memsize, pages + "; exit 2", disk, true, true, false, true},
        {"vm_stat pages, then killed", cores, memsize, pages + "; kill -9 $$", disk, true, true, false, true},
        {"no process listing", cores, memsize, pages, disk, false, true, true, true, true},
        {"every tool failed", cores + "; exit 3", memsize + "; exit 3", pages + "; exit 3", disk + "\nexit 3",
         false, false, false, false},
    };
    for (const auto& c : cases) {
        TempDir bin;
        test::ToolsReset reset;
        tools::set_override(tools::sysctl, test::write_script(bin / "sysctl",
            "case \"$2\" in hw.logicalcpu) " + c.sysctl_cpus + ";; hw.memsize) " + c.sysctl_memsize + ";; esac\n").string());
        tools::set_override(tools::vm_stat, test::write_script(bin / "vm_stat", c.vm_stat + "\n").string());
        tools::set_override(tools::df, test::write_script(bin / "df", c.df + "\n").string());
        platform::ProcessSampler procs([&c] {
            return c.no_listing ? std::vector<platform::ProcessInfo>{}
                                : std::vector<platform::ProcessInfo>{{.pid = 1, .comm = "a", .cpu = 96}};
        });
        platform::ToolGate gate;
        const menubar::Stats s = menubar::sample(procs, gate);
        EXPECT_EQ(s.cpu, c.cpu ? std::optional(12.0f) : std::nullopt) << c.what;
        EXPECT_EQ(s.memory_total, c.memory_total ? 17179869184u : 0u) << c.what;
        EXPECT_EQ(s.memory_used, c.memory_used ? 16384u * 5 : 0u) << c.what;
        EXPECT_EQ(s.disk_total, c.disk ? 488245288ull * 1024 : 0) << c.what;
        EXPECT_EQ(s.disk_free, c.disk ? 239550781ull * 1024 : 0) << c.what;
    }
}

// A reading that failed after a good one shows "--", never "0 MB" nor the old figure as live.
TEST(MenuBarItem, AFailedReadingShowsDashesNotAnOldOrZeroFigure) {
    const menubar::Stats good{.memory_used = 9'800'000'000, .memory_total = 17'200'000'000,
                              .disk_free = 245'000'000'000, .disk_total = 500'000'000'000, .cpu = 12};
    const struct {
        const char* what;
        menubar::Stats stats;
        const char* title;
        const char* memory;
        const char* free_space;
    } cases[] = {
        {"good", good, "12%  245 GB", "Memory 9.8 GB of 17.2 GB used", "Free space 245 GB of 500 GB"},
        {"df failed", {.memory_used = good.memory_used, .memory_total = good.memory_total, .cpu = 12}, "12%  --",
         "Memory 9.8 GB of 17.2 GB used", "Free space --"},
        {"df: more free than the disk", {.memory_used = good.memory_used, .memory_total = good.memory_total,
                                         .disk_free = 2, .disk_total = 1, .cpu = 12}, "12%  --",
         "Memory 9.8 GB of 17.2 GB used", "Free space --"},
        {"vm_stat failed", {.memory_total = good.memory_total, .disk_free = good.disk_free, .disk_total = good.disk_total,
                            .cpu = 12}, "12%  245 GB", "Memory --", "Free space 245 GB of 500 GB"},
        {"sysctl failed", {.memory_used = good.memory_used, .disk_free = good.disk_free, .disk_total = good.disk_total,
                           .cpu = 12}, "12%  245 GB", "Memory --", "Free space 245 GB of 500 GB"},
        {"core count unreadable", {.memory_used = good.memory_used, .memory_total = good.memory_total,
                                   .disk_free = good.disk_free, .disk_total = good.disk_total},
         "--  245 GB", "Memory 9.8 GB of 17.2 GB used", "Free space 245 GB of 500 GB"},
        {"all failed", {}, "--  --", "Memory --", "Free space --"},
    };
    Scope scope;
    menubar::sync_tray(true);
    for (const auto& c : cases) {
        menubar::update_tray(good);
        menubar::update_tray(c.stats);
        EXPECT_EQ(title(), QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(rows()[0], c.stats.cpu ? QStringLiteral("CPU 12%") : QStringLiteral("CPU --")) << c.what;
        EXPECT_EQ(rows()[1], QString::fromUtf8(c.memory)) << c.what;
        EXPECT_EQ(rows()[2], QString::fromUtf8(c.free_space)) << c.what;
    }
}

// The samples come from the loop's stream while the item or the notification wants them; the
// notification waits out the warm-up and comes at most once a day.
TEST(MenuBarLoop, SamplesWhileWantedAndAlertsOnceADayAfterTheWarmUp) {
    Scope scope(/*menu_bar=*/false, /*alert=*/true);
    std::atomic<std::uint64_t> free_bytes{19'999'999'999};
    std::atomic<int> samples{0};
    std::vector<std::uint64_t> alerts;
    const auto t0 = Clock::now();
    menubar::Loop loop(t0, scope.prefs,
                       {.sample = [&] { ++samples; return menubar::Stats{.disk_free = free_bytes, .disk_total = 500'000'000'000}; },
                        .alert = [&](std::uint64_t f) { alerts.push_back(f); },
                        .every = 1ms});
    loop.turn(t0);
    ASSERT_TRUE(loop.sampling());
    EXPECT_EQ(menubar::tray(), nullptr) << "no item without menu_bar";

    // A turn at an instant that takes a sample begun after the free space last changed.
    auto sample_at = [&](Clock::duration at) {
        const int before = samples;
        ASSERT_TRUE(wait_until([&] { return samples >= before + 2; }));
        loop.turn(t0 + at);
    };
    sample_at(30s);  // low, but 30 s is still the warm-up
    EXPECT_TRUE(alerts.empty());

    free_bytes = 20'000'000'000;  // exactly the threshold: not low
    sample_at(31s);
    EXPECT_TRUE(alerts.empty());

    free_bytes = 19'999'999'999;
    sample_at(36s);
    EXPECT_EQ(alerts, std::vector<std::uint64_t>{19'999'999'999});
    sample_at(36s + 86399s);  // still low within the day
    EXPECT_EQ(alerts.size(), 1u);
    sample_at(36s + 86404s);
    EXPECT_EQ(alerts.size(), 2u);

    scope.prefs.update([](tovel::prefs::Prefs& p) { p.alert_gb = 10; });
    sample_at(200001s);
    EXPECT_EQ(alerts.size(), 2u) << "under the old threshold only";

    // Both off: the sampler stops and no sample is taken any more.
    scope.prefs.update([](tovel::prefs::Prefs& p) {
        p.alert_gb = 20;
        p.low_space_alert = false;
    });
    loop.turn(t0 + 500000s);
    EXPECT_FALSE(loop.sampling());
    loop.turn(t0 + 600000s);
    EXPECT_FALSE(loop.sampling());
    EXPECT_EQ(alerts.size(), 2u);
}

// One sample at a time, the next only after the interval; stopping (at quit) ends the sampler.
TEST(MenuBarLoop, TheSamplerRestsBetweenSamples) {
    Scope scope(/*menu_bar=*/false, /*alert=*/true);
    std::atomic<int> samples{0};
    const auto t0 = Clock::now();
    menubar::Loop loop(t0, scope.prefs,
                       {.sample = [&] { ++samples; return menubar::Stats{}; }, .alert = [](std::uint64_t) {}, .every = 1h});
    loop.turn(t0);
    await_sample(loop);
    for (int i = 1; i <= 4; ++i) loop.turn(t0 + i * 250ms);
    EXPECT_TRUE(loop.sampling());
    EXPECT_EQ(samples, 1);
    loop.stop_sampler();
    EXPECT_FALSE(loop.sampling());
}

// Driven, the loop turns on its stream's tick and at once when the preferences change.
TEST(MenuBarLoop, DrivenItTurnsByItselfAndFollowsThePreferences) {
    Scope scope;
    menubar::Loop loop(Clock::now(), scope.prefs,
                       {.sample = [] { return menubar::Stats{.disk_free = 245'300'000'000, .disk_total = 500'000'000'000, .cpu = 12.4f}; },
                        .alert = [](std::uint64_t) {}});
    loop.drive();
    ASSERT_NE(tray_item(), nullptr);
    EXPECT_TRUE(loop.sampling());
    EXPECT_TRUE(wait_until([&] { return title() == QStringLiteral("12%  245 GB"); }));

    scope.prefs.update([](tovel::prefs::Prefs& p) {
        p.menu_bar = false;
        p.low_space_alert = false;
    });
    EXPECT_EQ(menubar::tray(), nullptr);
    EXPECT_FALSE(loop.sampling());
    scope.prefs.update([](tovel::prefs::Prefs& p) { p.menu_bar = true; });
    EXPECT_NE(tray_item(), nullptr);
    EXPECT_TRUE(loop.sampling());
}

TEST(MenuBarItem, ActionsWorkWithTheMainWindowClosed) {
    Scope scope;
    tovel::testing::use_test_engine();
    if (QQuickWindow* old = tracked_window()) old->close();
    QCoreApplication::processEvents();
    int quits = 0;
    app::set_quit_function([&] { ++quits; });
    const auto t0 = Clock::now();
    menubar::Loop loop(t0, scope.prefs, {.sample = [] { return menubar::Stats{}; }, .alert = [](std::uint64_t) {}});
    loop.turn(t0);
    ASSERT_NE(tray_item(), nullptr);

    click(QStringLiteral("Clean Up\u2026"));
    EXPECT_EQ(tracked_window(), nullptr) << "clicks wait for the turn";
    loop.turn(t0 + 250ms);
    std::unique_ptr<QQuickWindow> window(tracked_window());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(menubar::main_app(), nullptr);
    EXPECT_EQ(menubar::main_app()->current_page(), app::Page::Clean);

    window.reset();
    click(QStringLiteral("Open Tidyvane"));
    loop.turn(t0 + 500ms);
    window.reset(tracked_window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(menubar::main_app()->current_page(), app::first_page_from_env());

    // A response to the low-space notification, whichever action, opens Clean the same way.
    window.reset();
    menubar::on_notification_response(QStringLiteral("other"), QStringLiteral("default"));
    EXPECT_EQ(tracked_window(), nullptr);
    menubar::on_notification_response(QStringLiteral("tidyvane-low-space"), QStringLiteral("default"));
    window.reset(tracked_window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(menubar::main_app()->current_page(), app::Page::Clean);

    click(QStringLiteral("Quit Tidyvane"));
    loop.turn(t0 + 750ms);
    EXPECT_EQ(quits, 1);
    EXPECT_NE(tracked_window(), nullptr) << "quitting is the app's business, windows stay";
}
