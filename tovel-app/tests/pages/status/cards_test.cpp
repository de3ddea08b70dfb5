/*
 * Tests for the status page's card builders and its one-line health verdict: small builders make
 * disk, battery and interface records, and `sound()` gives a sample whose verdict is "All systems
 * normal", so each case changes one thing from it. The tests pin the order in which verdict rules
 * are checked and the boundaries of each label and colour. They also pin how raw numbers become
 * short texts such as "8.0 GB" or "up 1 day, 1 hrs". Figures no Mac could report must show as
 * "--", and the verdict must then name the unreadable group instead of calling the system normal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "pages/status/cards.hpp"

using namespace tovel;
using namespace tovel::views::status;
using model::Json;
using Snap = model::StatusSnapshot;

namespace {

// Binary gigabyte, 1073741824 bytes; the expected texts follow 1024-based units, so 8 * GiB is
// shown as "8.0 GB" and 512 MiB as "512 MB".
constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;

// A disk defaults to 500 GiB with nothing used or purgeable, so `disk("/", 90)` still claims a 90
// % share while its byte figures stay at zero; the verdict cases only vary the share.
model::DiskStatus disk(std::string mount, double used_percent, std::uint64_t used = 0, std::uint64_t total = 500 * GiB,
                       std::uint64_t purgeable = 0) {
    model::DiskStatus d;
    d.mount = std::move(mount);
    d.used_percent = used_percent;
    d.used = used;
    d.total = total;
    d.purgeable = purgeable;
    return d;
}

// An empty `time_left` is the case where the status line ends at "On battery" with no time added.
model::BatteryStatus battery(std::string status, double percent, std::string time_left = "") {
    model::BatteryStatus b;
    b.status = std::move(status);
    b.percent = percent;
    b.time_left = std::move(time_left);
    return b;
}

// Rates are in MB/s and default to zero, so `iface("en0", "")` is an idle link with no address.
model::NetworkStatus iface(std::string name, std::string ip, double rx = 0, double tx = 0) {
    model::NetworkStatus n;
    n.name = std::move(name);
    n.ip = std::move(ip);
    n.rx_rate_mbs = rx;
    n.tx_rate_mbs = tx;
    return n;
}

// The records hold ordered JSON, which cannot be copy-assigned; swap in instead.
void set_disks(model::StatusSnapshot& s, std::vector<model::DiskStatus> disks) { s.disks.swap(disks); }

// A sample built in code with what the verdict needs beyond its defaults: a good score, a processor
// count, memory and its pressure word, a startup disk; and a raw sample with a load average.
Snap sound() {
    // A score of 90 sits at the "Excellent" boundary, and eight logical processors give the core
    // count that the sanity checks require; removing any of these fields makes some verdict case
    // report an unreadable group instead.
    Snap s;
    s.health_score = 90;
    s.cpu.logical_cpu = 8;
    s.memory.total = 16 * GiB;
    s.memory.pressure = "normal";
    set_disks(s, {disk("/", 20, 100 * GiB)});
    return s;
}
// A readable load average of 1.0 for the verdict to check; the later cases merge their own raw
// fields over this one, so the load stays present unless a case replaces it.
const Json RAW = Json::parse(R"({"cpu":{"load1":1.0}})");

}  // namespace

// The cases sit on each side of every boundary: 90 and 89, 75 and 74, 60 and 59. Scores outside 0
// to 100, including both int extremes, give "--", no label, and the secondary colour.
TEST(StatusHealth, ScoreLabels) {
    // A score from the stream outside 0 to 100 is no score: "--" and no label.
    const struct {
        int score;
        const char* text;
        const char* label;
        std::string_view color;
    } cases[] = {{100, "100", "Excellent", GREEN}, {90, "90", "Excellent", GREEN}, {89, "89", "Good", GREEN},
                 {75, "75", "Good", GREEN},        {74, "74", "Fair", AMBER},      {60, "60", "Fair", AMBER},
                 {59, "59", "Needs care", RED},    {0, "0", "Needs care", RED},    {-3, "--", "", SECONDARY},
                 {101, "--", "", SECONDARY},       {INT32_MAX, "--", "", SECONDARY}, {INT32_MIN, "--", "", SECONDARY}};
    // `score_text` and `score_label` are checked against the same row, so the number shown and its
    // label always agree for the same score.
    for (const auto& c : cases) {
        EXPECT_EQ(score_text(c.score), c.text) << c.score;
        EXPECT_EQ(score_label(c.score), (Label{c.label, c.color})) << c.score;
    }
}

// Each row starts from `sound()` and changes one field, so the expected verdict shows which rule
// fires first when several could hold.
TEST(StatusHealth, VerdictTakesTheFirstRuleThatHolds) {
    const struct {
        const char* what;
        std::function<void(model::StatusSnapshot&)> set;
        const char* verdict;
    } cases[] = {
        {"nothing", [](Snap&) {}, "All systems normal"},
        {"empty message", [](Snap& s) { s.health_score_msg = ""; }, "All systems normal"},
        {"message", [](Snap& s) { s.health_score_msg = "Fine, mostly"; }, "Fine, mostly"},
        // The helper's words given more than once are none of them, and the verdict depended on them.
        {"message given twice",
         [](Snap& s) {
             // A key listed in both `keys` and `twice` counts as unread, and the verdict names the
             // health message. The next row lists it only in `keys`, meaning it was left out, and
             // that still gives the normal verdict.
             s.absent.keys.push_back("health_score_msg");
             s.absent.twice.push_back("health_score_msg");
         },
         "Couldn't read: health message"},
        {"message left out", [](Snap& s) { s.absent.keys.push_back("health_score_msg"); }, "All systems normal"},
        {"WARN", [](Snap& s) { s.memory.pressure = "WARN"; }, "Memory pressure is high"},
        {"Critical", [](Snap& s) { s.memory.pressure = "Critical"; }, "Memory pressure is high"},
        {"warning is no word of the helper's", [](Snap& s) { s.memory.pressure = "warning"; },
         "Couldn't read: memory pressure"},
        {"nor is high", [](Snap& s) { s.memory.pressure = "high"; }, "Couldn't read: memory pressure"},
        {"nor is none", [](Snap& s) { s.memory.pressure = ""; }, "Couldn't read: memory pressure"},
        {"full startup disk", [](Snap& s) { set_disks(s, {disk("/Volumes/x", 99), disk("/", 90)}); }, "Startup disk nearly full"},
        // Two startup disks: neither is the one, at any share.
        {"two / disks", [](Snap& s) { set_disks(s, {disk("/", 85), disk("/", 95)}); }, "Couldn't read: disk"},
        {"two / disks, both calm", [](Snap& s) { set_disks(s, {disk("/", 20), disk("/", 20)}); }, "Couldn't read: disk"},
        {"a disk whose mount is not read beside /",
         [](Snap& s) {
             // The second disk's mount is marked absent, so which disk is the startup disk can't
             // be told even though "/" is present.
             set_disks(s, {disk("/", 20), disk("", 95)});
             s.disks[1].absent.keys.push_back("mount");
         },
         "Couldn't read: disk"},
        {"no disks", [](Snap& s) { set_disks(s, {}); }, "Couldn't read: disk"},
        {"an external disk alone, full", [](Snap& s) { set_disks(s, {disk("/Volumes/x", 99)}); }, "All systems normal"},
        // What the page shows in a warning's words or colour is never beside a calm verdict.
        {"a score that needs care", [](Snap& s) { s.health_score = 20; }, "Health needs care"},
        {"a score that needs care beside the helper's calm words",
         [](Snap& s) {
             // A score of 59 wins over the helper's own calm message: the verdict never reads calm
             // beside a score shown in red.
             s.health_score = 59;
             s.health_score_msg = "All systems normal";
         },
         "Health needs care"},
        {"a fair score", [](Snap& s) { s.health_score = 74; }, "Health is fair"},
        {"a good score", [](Snap& s) { s.health_score = 75; }, "All systems normal"},
        {"a low battery", [](Snap& s) { s.batteries.push_back(battery("discharging", 20)); }, "Battery is low"},
        {"a battery above low", [](Snap& s) { s.batteries.push_back(battery("discharging", 20.5)); }, "All systems normal"},
        {"busy CPU before a low score",
         [](Snap& s) {
             // A CPU usage of 90 is checked before the score, so "heavy load" wins over "needs
             // care".
             s.cpu.usage = 90;
             s.health_score = 20;
         },
         "CPU is under heavy load"},
        {"busy CPU before long uptime",
         [](Snap& s) {
             // 80.0 exactly already counts as heavy load; `cpu_line` below also turns "busy" at 80
             // and "active" at 40.
             s.cpu.usage = 80.0;
             s.uptime_seconds = 8 * 86400;
         },
         "CPU is under heavy load"},
        {"a week exactly", [](Snap& s) { s.uptime_seconds = 604800; }, "All systems normal"},
        {"over a week",
         [](Snap& s) {
             // 604801 is one second past seven days (7 × 86400 = 604800), the first value that
             // trips the restart rule. The message "later" loses to that rule, so uptime is
             // checked before the helper's words.
             s.uptime_seconds = 604801;
             s.health_score_msg = "later";
         },
         "Long time since restart"},
        {"pressure before disk",
         [](Snap& s) {
             // Lowercase "critical" counts just like "Critical", "WARN" and "warn" do. Other words
             // such as "warning", "high" or an empty string make the pressure unread rather than
             // calm.
             s.memory.pressure = "critical";
             set_disks(s, {disk("/", 99)});
         },
         "Memory pressure is high"},
    };
    // A fresh `sound()` for each row keeps one case's changes out of the next.
    for (const auto& c : cases) {
        model::StatusSnapshot s = sound();
        c.set(s);
        EXPECT_EQ(verdict(s, RAW), c.verdict) << c.what;
    }
    // The thermal state pmset gives is shown beside the verdict: throttled or warm is no normal.
    const struct {
        // The thermal state goes in as the fourth argument; the third, left as `std::nullopt`, is
        // the GPU figure, which the call near the end of this file sets to 500.
        const char* state;
        const char* verdict;
    } states[] = {{"Normal", "All systems normal"},
                  {"", "All systems normal"},  // pmset has not answered yet: no state is shown
                  {"Warm", "Mac is running warm"},
                  {"Throttled", "CPU is slowed down by heat"},
                  {"--", "Couldn't read: thermal state"}};
    // An empty state means no answer yet and gives the normal verdict. A literal "--" means the
    // state could not be read, so the verdict names it.
    for (const auto& c : states) EXPECT_EQ(verdict(sound(), RAW, std::nullopt, c.state), c.verdict) << c.state;
    // Memory pressure is checked before the thermal state, so "warn" wins even when the Mac is
    // throttled.
    Snap s = sound();
    s.memory.pressure = "warn";
    EXPECT_EQ(verdict(s, RAW, std::nullopt, "Throttled"), "Memory pressure is high");
}

// Times are cut down, not rounded: 86399 s is 23 h 59 min 59 s and reads "23 hrs, 59 min". 200000
// s is 2 days plus 27200 s, which is 7.55 h and reads "7 hrs".
TEST(StatusHealth, UptimeTexts) {
    const struct {
        std::uint64_t seconds;
        const char* text;
    } cases[] = {{59, "up 0 min"},          {3599, "up 59 min"},          {3600, "up 1 hrs, 0 min"},
                 {86399, "up 23 hrs, 59 min"}, {90000, "up 1 day, 1 hrs"}, {200000, "up 2 days, 7 hrs"}};
    for (const auto& c : cases) EXPECT_EQ(uptime_text(c.seconds), c.text) << c.seconds;
}

// Only a leading "Apple " is removed; other vendor names pass through unchanged.
TEST(StatusCards, ProcessorGraphicsMemory) {
    EXPECT_EQ(without_apple("Apple M2 Pro"), "M2 Pro");
    EXPECT_EQ(without_apple("Intel Xeon"), "Intel Xeon");

    // 47.4 rounds to "47°C". A temperature of 0, or one given as a string, gives no chip at all.
    EXPECT_EQ(cpu_chip(Json::parse(R"({"thermal":{"cpu_temp":47.4}})")), "47°C");
    EXPECT_EQ(cpu_chip(Json::parse(R"({"thermal":{"cpu_temp":0}})")), std::nullopt);
    EXPECT_EQ(cpu_chip(Json::parse(R"({"thermal":{"cpu_temp":"47"}})")), std::nullopt);
    EXPECT_EQ(cpu_chip(Json::parse(R"({})")), std::nullopt);

    model::StatusSnapshot s;
    s.cpu.core_count = 8;
    s.cpu.usage = 40;
    // With `logical_cpu` unset the count comes from `core_count`, which is 8. Once `logical_cpu`
    // is set to 10, that value is used instead. The load 2.26 is shown to one decimal as "2.3".
    EXPECT_EQ(cpu_line(s, Json::parse(R"({"cpu":{"load1":2.26}})")), "active · 8 cores · Load avg 2.3");
    s.cpu.logical_cpu = 10;
    s.cpu.usage = 80;
    EXPECT_EQ(cpu_line(s, Json::parse(R"({"cpu":{"load1":0}})")), "busy · 10 cores · Load avg 0.0");
    s.cpu.usage = 39.9;
    EXPECT_EQ(cpu_line(s, Json::parse(R"({"cpu":{"load1":0}})")), "normal · 10 cores · Load avg 0.0");
    // A load left out is unread, never 0, and nothing calm stands beside it.
    EXPECT_EQ(cpu_line(s, Json::object()), "-- · 10 cores · Load avg --");
    // A JSON null load is treated like a missing one. The usage word also drops to "--" here, even
    // though 39.9 alone would read "normal".
    EXPECT_EQ(cpu_line(s, Json::parse(R"({"cpu":{"load1":null}})")), "-- · 10 cores · Load avg --");
    s.cpu.usage = 80;
    // At usage 80 the word stays "busy" while the load is unread: only a calm word is withheld
    // beside an unread load.
    EXPECT_EQ(cpu_line(s, Json::object()), "busy · 10 cores · Load avg --");

    // The GPU words turn at 15 ("active") and at 60 ("busy"), both inclusive; no figure at all
    // gives "unavailable".
    const Json ten = Json::parse(R"({"gpu":{"core_count":10}})");
    EXPECT_EQ(gpu_value(std::nullopt), "--");
    EXPECT_EQ(gpu_line(std::nullopt, ten), "unavailable · 10 cores");
    EXPECT_EQ(gpu_line(15.0, Json::object()), "active");
    EXPECT_EQ(gpu_line(59.9, Json::object()), "active");
    EXPECT_EQ(gpu_line(60.0, Json::object()), "busy");
    EXPECT_EQ(gpu_line(14.9, Json::object()), "idle");
    // A count given as anything but a whole number of cores is unread.
    EXPECT_EQ(gpu_line(1, Json::parse(R"({"gpu":{"core_count":10.0}})")), "idle · -- cores");
    EXPECT_EQ(gpu_line(1, Json::parse(R"({"gpu":{"core_count":18446744073709551615}})")), "idle · -- cores");
    EXPECT_EQ(gpu_line(1, Json::parse(R"({"gpu":{"core_count":"ten"}})")), "idle · -- cores");
    // A core count of 0 or null drops the count from the line. A float, a value past int range, or
    // a string keeps the slot and shows "--".
    EXPECT_EQ(gpu_line(1, Json::parse(R"({"gpu":{"core_count":0}})")), "idle");
    EXPECT_EQ(gpu_line(1, Json::parse(R"({"gpu":{"core_count":null}})")), "idle");
    // A GPU object given in another form: its count is unread; an empty one or none reports none.
    for (const char* raw : {R"({"gpu":[10]})", R"({"gpu":[]})", R"({"gpu":10})", R"({"gpu":"ten"})"})
        EXPECT_EQ(gpu_line(1, Json::parse(raw)), "idle · -- cores") << raw;
    for (const char* raw : {R"({"gpu":{}})", R"({"gpu":null})", "{}"}) EXPECT_EQ(gpu_line(1, Json::parse(raw)), "idle") << raw;

    // With no pressure word set the chip shows "--"; the word is printed as given, not mapped to a
    // colour word.
    model::MemoryStatus m;
    m.total = 16 * GiB;
    EXPECT_EQ(memory_chip(m), "Pressure --");  // no word of the helper's
    m.pressure = "normal";
    EXPECT_EQ(memory_chip(m), "Pressure normal");
    m.pressure = "warn";
    m.used = 8 * GiB;
    m.swap_used = 512 * 1024 * 1024;
    EXPECT_EQ(memory_chip(m), "Pressure warn");
    EXPECT_EQ(memory_line(m), "8.0 GB · 512 MB swap");
}

TEST(StatusCards, BatteryStatusAndAdapter) {
    // The adapter's wattage is shown only while plugged in or charging; a discharging battery
    // hides it. "AC" matches without regard to case.
    const Json watts = Json::parse(R"({"thermal":{"adapter_power":65}})");
    const struct {
        model::BatteryStatus battery;
        const char* status;
        std::optional<std::string> watts;
    } cases[] = {
        {battery("AC", 80), "Plugged in, not charging", "65W"},
        {battery("ac", 80), "Plugged in, not charging", "65W"},
        {battery("charged", 100), "Plugged in, not charging", "65W"},
        {battery("charging", 50), "Charging", "65W"},
        {battery("discharging", 50, "3:12"), "On battery · 3:12 left", std::nullopt},
        {battery("discharging", 50), "On battery", std::nullopt},
    };
    for (const auto& c : cases) {
        const BatteryCard card = battery_card(c.battery, watts, {});
        EXPECT_EQ(card.status, c.status) << c.battery.status;
        EXPECT_EQ(card.watts, c.watts) << c.battery.status;
    }
    // Without `adapter_power` in the raw sample there is no wattage, even while charging.
    EXPECT_EQ(battery_card(battery("charging", 50), Json::object(), {}).watts, std::nullopt);
}

TEST(StatusCards, BatteryLooks) {
    // A charge of 20.0 is red and 20.5 is green, matching the verdict's low-battery line at 20.
    // This holds even on AC.
    auto b = battery("AC", 20.0);
    EXPECT_EQ(battery_card(b, Json::object(), {}).color, RED);
    b.percent = 20.5;
    BatteryCard card = battery_card(b, Json::object(), {});
    EXPECT_EQ(card.color, GREEN);
    EXPECT_EQ(card.cycles, "");
    EXPECT_EQ(card.health, std::nullopt);
    b.cycle_count = 312;
    b.capacity = 91;
    card = battery_card(b, Json::object(), {});
    EXPECT_EQ(card.cycles, "312 cycles");
    EXPECT_EQ(card.health, "91% Health");

    // The drain line needs a process above 5.0 % CPU. Between `busy` and `tie`, both at 5.1, the
    // later row is named.
    ProcRow quiet{.name = "quiet", .cpu = 5.0};
    ProcRow busy{.name = "busy", .cpu = 5.1};
    ProcRow tie{.name = "tie", .cpu = 5.1};
    EXPECT_EQ(battery_card(b, Json::object(), {quiet}).drain, std::nullopt);
    EXPECT_EQ(battery_card(b, Json::object(), {quiet, busy, tie}).drain, "Top drain now tie");
}

TEST(StatusCards, FreeSpace) {
    // Sizes under 10 keep their decimal and larger ones drop it: "9.9" stays, while "10.0" becomes
    // "10" and "12.3" becomes "12". Text that is not a size comes back whole, with an empty unit.
    EXPECT_EQ(split_size("512 B"), std::make_pair(std::string("512"), std::string("B")));
    EXPECT_EQ(split_size("9.9 GB"), std::make_pair(std::string("9.9"), std::string("GB")));
    EXPECT_EQ(split_size("10.0 GB"), std::make_pair(std::string("10"), std::string("GB")));
    EXPECT_EQ(split_size("12.3 GB"), std::make_pair(std::string("12"), std::string("GB")));
    EXPECT_EQ(split_size("lots"), std::make_pair(std::string("lots"), std::string()));

    // No disks: a Mac has a startup disk, so it is unknown.
    model::StatusSnapshot s;
    // With no disks, the number and total are "--" and the bar is empty.
    FreeSpaceCard card = free_space_card(s);
    EXPECT_EQ(card.number, "--");
    EXPECT_EQ(card.total, "--");
    EXPECT_EQ(card.used_fraction, 0);
    // An external volume alone is used; more used than total counts 0 free, plus purgeable.
    set_disks(s, {disk("/Volumes/Ext", 50, 3 * GiB, 2 * GiB, GiB)});
    s.disk_io.read_rate = 0.5;
    s.disk_io.write_rate = 2.5;
    card = free_space_card(s);
    EXPECT_EQ(card.number, "1.0");
    EXPECT_EQ(card.unit, "GB");
    EXPECT_EQ(card.total, "2.0 GB");
    EXPECT_EQ(card.io, "Read 512 KB/s · Write 2.5 MB/s");
    // Once a "/" disk is present it is used instead of the external one: 200 − 100 GiB gives
    // "100". The bar fill, 0.25, comes from the 25 % share and not from used/total, which would be
    // 0.5.
    s.disks.push_back(disk("/", 25, 100 * GiB, 200 * GiB));
    card = free_space_card(s);
    EXPECT_EQ(card.number, "100");
    EXPECT_DOUBLE_EQ(card.used_fraction, 0.25);
    // A second disk at "/", or one whose mount is not read: which is the startup disk is not known,
    // and no disk's figures stand in for it.
    s.disks.push_back(disk("/", 93, 465 * GiB));
    card = free_space_card(s);
    EXPECT_EQ(card.number, "--");
    EXPECT_EQ(card.total, "--");
    EXPECT_EQ(card.used_fraction, 0);
    // A mount listed as both absent and given twice is unread, and an unread mount beside "/" also
    // makes the startup disk unknown.
    s.disks.back().mount = "";
    s.disks.back().absent.twice.push_back("mount");
    s.disks.back().absent.keys.push_back("mount");
    card = free_space_card(s);
    EXPECT_EQ(card.number, "--");
    EXPECT_EQ(card.used_fraction, 0);
}

// A startup disk named as unreadable fills no bar and sets no verdict of its own, whatever share
// it claims is used; the verdict names it instead.
TEST(StatusCards, AnUnreadableStartupDiskFillsNoBarAndSetsNoVerdict) {
    // A NaN share is one of the ways a startup disk becomes unreadable.
    const double nan = std::nan("");
    const struct {
        const char* what;
        model::DiskStatus root;
    } cases[] = {
        {"no size", disk("/", 95, 0, 0)},
        {"more free than it holds", disk("/", 95, 0, 10 * GiB, 20 * GiB)},
        {"a size past any disk", disk("/", 95, GiB, UINT64_MAX)},
        {"used past any disk", disk("/", 95, UINT64_MAX, 500 * GiB)},
        {"purgeable past any disk", disk("/", 95, GiB, 500 * GiB, UINT64_MAX)},
        {"a share past 100 %", disk("/", 250, 490 * GiB)},
        {"a share not a number", disk("/", nan, 490 * GiB)},
        {"a negative share", disk("/", -95, 490 * GiB)},
    };
    // Every case both empties the bar and makes the verdict "Couldn't read: disk", even when the
    // share of 95 alone would have tripped "nearly full".
    for (const auto& c : cases) {
        model::StatusSnapshot s = sound();
        s.health_score = 90;
        set_disks(s, {c.root});
        EXPECT_EQ(free_space_card(s).used_fraction, 0) << c.what;
        EXPECT_EQ(verdict(s, RAW, std::nullopt), "Couldn't read: disk") << c.what;
    }
    // The same share on a disk that can be read does both.
    model::StatusSnapshot s = sound();
    // 475 of 500 GiB matches the 95 % share, so the figures agree. The bar fills to 0.95 and the
    // verdict warns.
    set_disks(s, {disk("/", 95, 475 * GiB)});
    EXPECT_DOUBLE_EQ(free_space_card(s).used_fraction, 0.95);
    EXPECT_EQ(verdict(s, RAW, std::nullopt), "Startup disk nearly full");
}

// A group the verdict names as unreadable shows none of its figures, however sane one of them looks,
// and sets no verdict of its own.
TEST(StatusCards, AGroupNamedUnreadableShowsNoneOfItsFigures) {
    // One bad figure inside a group, such as a single core past 100, makes the whole group unread,
    // including a usage figure that looks sane.
    const struct {
        const char* what;
        std::function<void(Snap&)> set;
        const char* named;
    } cases[] = {
        {"a busy CPU with a core past 100 %", [](Snap& s) { s.cpu.usage = 95; s.cpu.per_core = {95, 250}; }, "CPU"},
        {"a busy CPU with a core below 0", [](Snap& s) { s.cpu.usage = 95; s.cpu.per_core = {-1}; }, "CPU"},
        {"more memory used than there is",
         [](Snap& s) { s.memory.used_percent = 50; s.memory.used = 17 * GiB; s.memory.total = 16 * GiB; }, "memory"},
        {"memory of a size past any Mac", [](Snap& s) { s.memory.used_percent = 50; s.memory.total = UINT64_MAX; },
         "memory"},
        {"high pressure beside more memory used than there is",
         [](Snap& s) { s.memory.pressure = "critical"; s.memory.used = 17 * GiB; s.memory.total = 16 * GiB; }, "memory"},
        {"more memory available than there is",
         [](Snap& s) { s.memory.used_percent = 50; s.memory.total = 16 * GiB; s.memory.available = 32 * GiB; }, "memory"},
        {"a link receiving below nothing",
         [](Snap& s) { s.network = std::vector{iface("en0", "", 3, 1), iface("en1", "", -1, 0)}; }, "network"},
    };
    for (const auto& c : cases) {
        Snap s = sound();
        c.set(s);
        EXPECT_EQ(verdict(s, RAW), std::string("Couldn't read: ") + c.named) << c.what;
        // Each group checked below also has its own card figures withdrawn: a missing percent and
        // a leading "-- · ".
        if (std::string_view(c.named) == "CPU") {
            EXPECT_EQ(cpu_percent(s.cpu), std::nullopt) << c.what;
            EXPECT_TRUE(cpu_line(s, Json::object()).starts_with("-- · ")) << c.what;
        }
        if (std::string_view(c.named) == "memory") {
            EXPECT_EQ(memory_percent(s.memory), std::nullopt) << c.what;
            EXPECT_TRUE(memory_line(s.memory).starts_with("-- · ")) << c.what;
        }
        if (std::string_view(c.named) == "network") {
            for (auto d : {Direction::Down, Direction::Up, Direction::Both})
                EXPECT_EQ(network_rate(s.network, d), std::nullopt) << c.what;
            const NetworkCard card = network_card(s.network, {});
            EXPECT_EQ(card.number, "--") << c.what;
            EXPECT_EQ(card.upload, "Upload --") << c.what;
        }
    }
    // The same shares read whole.
    Snap s = sound();
    s.cpu.usage = 95;
    s.cpu.per_core = {95, 95};
    s.memory.used_percent = 50;
    s.memory.used = 8 * GiB;
    s.memory.total = 16 * GiB;
    s.network = std::vector{iface("en0", "", 3, 1), iface("en1", "", 1, 0)};
    EXPECT_EQ(cpu_percent(s.cpu), 95);
    EXPECT_EQ(memory_percent(s.memory), 50);
    EXPECT_EQ(network_rate(s.network, Direction::Down), 4);
    EXPECT_EQ(network_rate(s.network, Direction::Up), 1);
    EXPECT_EQ(network_rate(s.network, Direction::Both), 5);
    EXPECT_EQ(verdict(s, RAW), "CPU is under heavy load");
}

TEST(StatusCards, Network) {
    // With no links and an all-zero history, the card shows "<1 KB/s". The bar scale never falls
    // below 0.05.
    NetworkCard none = network_card(std::vector<model::NetworkStatus>{}, {0, 0, 0});
    EXPECT_EQ(none.number, "<1");
    EXPECT_EQ(none.unit, "KB/s");
    EXPECT_EQ(none.upload, "Upload <1 KB/s");
    EXPECT_EQ(none.chip, std::nullopt);
    EXPECT_EQ(none.ip, "");
    EXPECT_DOUBLE_EQ(none.scale, 0.05);

    // Download 0.6 + 0.4 gives "1.0 MB/s". The address comes from en0, the link that has one. The
    // scale is 1.5, the largest history value, above the current 1.0.
    NetworkCard wifi = network_card({iface("en0", "10.0.0.2", 0.6, 0.2), iface("en5", "", 0.4, 0)}, {0.3f, 1.5f});
    EXPECT_EQ(wifi.number, "1.0");
    EXPECT_EQ(wifi.unit, "MB/s");
    EXPECT_EQ(wifi.chip, "Wi-Fi");
    EXPECT_EQ(wifi.ip, "10.0.0.2");
    EXPECT_DOUBLE_EQ(wifi.scale, 1.5);

    // The chip names the link with an address, here "en5". When no link has one, it falls back to
    // "Wi-Fi".
    EXPECT_EQ(network_card({iface("en0", ""), iface("en5", "192.168.1.4")}, {}).chip, "en5");
    EXPECT_EQ(network_card({iface("en0", ""), iface("en5", "")}, {}).chip, "Wi-Fi");
}

// The headline rounds the CPU temperature and the bar is that temperature over 100: 52.2 gives
// 0.522. The colour comes from the thermal state, and "Normal" is green.
TEST(StatusCards, Thermal) {
    model::StatusSnapshot s;
    s.hardware.cpu_model = "Apple M1";
    ThermalCard c = thermal_card(s, Json::parse(R"({"thermal":{"cpu_temp":52.2,"gpu_temp":48}})"), "Normal");
    EXPECT_EQ(c.headline, "52°");
    EXPECT_EQ(c.label, "CPU");
    EXPECT_EQ(c.gpu, "48°");
    EXPECT_EQ(c.color, GREEN);
    EXPECT_DOUBLE_EQ(c.fraction, 0.522);
    EXPECT_EQ(c.model, "M1");

    // With no CPU temperature the card falls back to the battery's, and 31.6 rounds to "32°".
    // "Warm" is amber.
    c = thermal_card(s, Json::parse(R"({"thermal":{"battery_temp":31.6}})"), "Warm");
    EXPECT_EQ(c.headline, "32°");
    EXPECT_EQ(c.label, "Battery");
    EXPECT_EQ(c.gpu, "--");
    EXPECT_EQ(c.color, AMBER);

    // With no temperatures the label stays "Battery", the headline is "--" and the bar empty;
    // "Throttled" is amber too.
    s.hardware.cpu_model.reset();
    c = thermal_card(s, Json::object(), "Throttled");
    EXPECT_EQ(c.headline, "--");
    EXPECT_EQ(c.label, "Battery");
    EXPECT_EQ(c.fraction, 0);
    EXPECT_EQ(c.color, AMBER);
    EXPECT_EQ(c.model, "");
}

// The stream may send any number; a card shows what a Mac can report and "--" for the rest.
TEST(StatusCards, FiguresFromTheStreamAreShownOnlyWhenSane) {
    // Percents that round into 0 to 100 are kept, so 100.4 shows "100" and −0.2 shows "0". Values
    // like −5, 101, the infinities and NaN show "--".
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        const char* text;
    } percents[] = {
        {0, "0"},      {42.4, "42"}, {100, "100"}, {100.4, "100"}, {-0.2, "0"}, {-0.0, "0"},
        {-5, "--"},    {101, "--"},  {1e300, "--"}, {-1e300, "--"}, {inf, "--"}, {nan, "--"},
    };
    // Three formatters share one rule, so a charge, the GPU figure and a plain percent never
    // differ for the same value.
    for (const auto& c : percents) {
        EXPECT_EQ(whole(c.value), c.text) << c.value;
        EXPECT_EQ(gpu_value(c.value), c.text) << c.value;
        EXPECT_EQ(battery_card(battery("AC", c.value), Json::object(), {}).percent, c.text) << c.value;
    }

    const struct {
        std::uint64_t seconds;
        const char* text;
    } uptimes[] = {{36'500ull * 86'400, "up 36500 days, 0 hrs"},
                   {36'500ull * 86'400 + 1, "--"},
                   {UINT64_MAX, "--"},
                   {213503982334601ull * 86'400, "--"}};
    for (const auto& c : uptimes) EXPECT_EQ(uptime_text(c.seconds), c.text) << c.seconds;

    const struct {
        const char* what;
        std::function<void(Snap&)> set;
        const char* raw;
        const char* verdict;
    } verdicts[] = {
        // Never "normal" beside a figure that could not be read: it names what it could not read.
        {"a CPU figure past 100", [](Snap& s) { s.cpu.usage = 1e300; }, "{}", "Couldn't read: CPU"},
        {"a disk past 100 %", [](Snap& s) { set_disks(s, {disk("/", 250)}); }, "{}", "Couldn't read: disk"},
        {"a startup disk of no size", [](Snap& s) { set_disks(s, {disk("/", 20, 0, 0)}); }, "{}", "Couldn't read: disk"},
        {"an uptime past a century", [](Snap& s) { s.uptime_seconds = UINT64_MAX; }, "{}", "Couldn't read: uptime"},
        {"more processors than any Mac", [](Snap& s) { s.cpu.logical_cpu = 2147483647; }, "{}",
         "Couldn't read: core count"},
        {"a temperature of 1e9", [](Snap&) {}, R"({"thermal":{"cpu_temp":1e9}})", "Couldn't read: temperature"},
        {"a load of -5 and a hot GPU", [](Snap&) {}, R"({"cpu":{"load1":-5},"thermal":{"gpu_temp":1e9}})",
         "Couldn't read: load average, temperature"},
        {"9999:99 left", [](Snap& s) { s.batteries.push_back(battery("discharging", 50, "9999:99")); }, "{}",
         "Couldn't read: time left"},
        {"a Trash past any disk", [](Snap& s) { s.trash_size = UINT64_MAX; }, "{}", "Couldn't read: Trash size"},
        {"a temperature of 0 is none", [](Snap&) {}, R"({"thermal":{"cpu_temp":0}})", "All systems normal"},
    };
    // `merge_patch` adds each case's raw fields on top of RAW, so the load of 1.0 stays unless a
    // case overrides it.
    for (const auto& c : verdicts) {
        Snap s = sound();
        c.set(s);
        Json raw = RAW;
        raw.merge_patch(Json::parse(c.raw));
        EXPECT_EQ(verdict(s, raw), c.verdict) << c.what;
    }
    // A GPU figure of 500 is outside 0 to 100, so the verdict names the GPU.
    EXPECT_EQ(verdict(sound(), RAW, 500.0), "Couldn't read: GPU");

    // A negative usage, a negative core count and a huge load each show "--" in their own slot of
    // the line.
    Snap s;
    s.cpu.usage = -12;
    s.cpu.core_count = -3;
    EXPECT_EQ(cpu_line(s, Json::parse(R"({"cpu":{"load1":1e300}})")), "-- · -- cores · Load avg --");
    // Either count no Mac has leaves the processor's count unread.
    s.cpu.logical_cpu = 8;
    EXPECT_EQ(cpu_line(s, Json::parse(R"({"cpu":{"load1":1}})")), "-- · -- cores · Load avg 1.0");
    s.cpu.usage = 1e300;
    s.cpu.core_count = 8;
    EXPECT_EQ(cpu_line(s, Json::parse(R"({"cpu":{"load1":-1}})")), "-- · 8 cores · Load avg --");
    EXPECT_EQ(gpu_line(-3.0, Json::parse(R"({"gpu":{"core_count":-4}})")), "unavailable · -- cores");
    EXPECT_EQ(gpu_line(500.0, Json::parse(R"({"gpu":{"core_count":9223372036854775807}})")), "unavailable · -- cores");
    EXPECT_EQ(gpu_line(20.0, Json::parse(R"({"gpu":{"core_count":38}})")), "active · 38 cores");

    // Temperatures of −40, 201 and 1e300 are rejected, both as a chip and as the headline.
    for (const char* raw : {R"({"thermal":{"cpu_temp":1e300}})", R"({"thermal":{"cpu_temp":-40}})",
                            R"({"thermal":{"cpu_temp":201}})"}) {
        const Json j = Json::parse(raw);
        EXPECT_EQ(cpu_chip(j), std::nullopt) << raw;
        const ThermalCard t = thermal_card(s, j, "Normal");
        EXPECT_EQ(t.headline, "--") << raw;
        EXPECT_EQ(t.fraction, 0) << raw;
    }
    // 150 is accepted and the bar is capped at 1. The GPU's 1e308 is rejected on its own.
    const ThermalCard hot = thermal_card(s, Json::parse(R"({"thermal":{"cpu_temp":150,"gpu_temp":1e308}})"), "Warm");
    EXPECT_EQ(hot.headline, "150°");
    EXPECT_EQ(hot.gpu, "--");
    EXPECT_EQ(hot.fraction, 1);

    // A charge of −20 is no charge, so the colour stays green instead of the red used for 20 and
    // below. Cycles, health and watts each drop out separately.
    auto b = battery("AC", -20);
    b.cycle_count = 2'000'000'000;
    b.capacity = 300;
    const BatteryCard card = battery_card(b, Json::parse(R"({"thermal":{"adapter_power":1e300}})"), {});
    EXPECT_EQ(card.percent, "--");
    EXPECT_EQ(card.color, GREEN);  // not red for a charge that is not one
    EXPECT_EQ(card.fraction, 0);
    EXPECT_EQ(card.cycles, "-- cycles");
    EXPECT_EQ(card.health, "--% Health");
    EXPECT_EQ(card.watts, std::nullopt);

    // A negative share gives an empty bar. A NaN read rate and a huge write rate each show "--".
    set_disks(s, {disk("/", -40, 1, 2)});
    s.disk_io.read_rate = nan;
    s.disk_io.write_rate = 1e300;
    const FreeSpaceCard space = free_space_card(s);
    EXPECT_EQ(space.used_fraction, 0);
    EXPECT_EQ(space.io, "Read -- · Write --");

    // The NaN and 1e30 history values are skipped, so the scale is 2.0.
    const NetworkCard net = network_card({iface("en0", "10.0.0.2", 1e300, -5)}, {nanf(""), 1e30f, 2.0f});
    EXPECT_EQ(net.number, "--");
    EXPECT_EQ(net.upload, "Upload --");
    EXPECT_DOUBLE_EQ(net.scale, 2.0);
}

// Figures in bytes and the battery's clock: what no Mac reports is "--".
TEST(StatusCards, BytesAndBatteryTimeShownOnlyWhenSane) {
    // Used above total, or a total of zero, makes the used figure "--". Swap follows the same rule
    // separately: 1 GiB of swap with a zero swap total still shows.
    const std::uint64_t huge = UINT64_MAX;
    const struct {
        std::uint64_t used, total, swap_used, swap_total;
        const char* line;
    } memory[] = {
        {8 * GiB, 16 * GiB, 0, 0, "8.0 GB · 0 B swap"},
        {8 * GiB, 0, GiB, 0, "-- · 1.0 GB swap"},  // a Mac has memory: a total of none is unread
        {huge, 0, huge, huge, "-- · -- swap"},
        {17 * GiB, 16 * GiB, 2 * GiB, GiB, "-- · -- swap"},
    };
    for (const auto& c : memory) {
        model::MemoryStatus m;
        m.used = c.used;
        m.total = c.total;
        m.swap_used = c.swap_used;
        m.swap_total = c.swap_total;
        EXPECT_EQ(memory_line(m), c.line) << c.line;
    }

    // Free is total − used + purgeable, with used floored at total: 4 − 1 + 1 = 4 GiB. Purgeable
    // beyond the disk's size, a huge total or a total of zero gives no value.
    const struct {
        std::uint64_t used, total, purgeable;
        std::optional<std::uint64_t> free;
    } disks[] = {
        {GiB, 4 * GiB, GiB, 4 * GiB},
        {3 * GiB, 2 * GiB, GiB, GiB},  // more used than the total: only the purgeable
        {0, 1, huge, std::nullopt},
        {0, 1, 1024, std::nullopt},
        {0, huge, 0, std::nullopt},
        {0, 0, GiB, std::nullopt},  // a disk of no size: its size could not be read
    };
    for (const auto& c : disks) EXPECT_EQ(free_bytes(disk("/", 0, c.used, c.total, c.purgeable)), c.free) << c.total;

    // Only H:MM is accepted, with at most two hour digits and minutes from 00 to 59. Anything with
    // a sign, padding, control bytes or words shows "--".
    const struct {
        const char* time;
        const char* shown;
    } times[] = {{"3:12", "3:12"}, {"0:05", "0:05"}, {"99:59", "99:59"}, {"9999:99", "--"}, {"100:00", "--"},
                 {"2:60", "--"},   {"2:5", "--"},    {"-0:30", "--"},   {"-1:30", "--"},   {"+3:12", "--"},
                 {" 3:12", "--"},  {"3:12 ", "--"},  {"3:1\x1b", "--"}, {"calculating", "--"}, {"a:b", "--"}};
    // The status line keeps " left" even when the time is "--", so a bad time never makes the line
    // disappear.
    for (const auto& c : times) {
        EXPECT_EQ(time_left_text(c.time), c.shown) << c.time;
        EXPECT_EQ(battery_status_line(battery("discharging", 50, c.time)), std::string("On battery · ") + c.shown + " left");
    }
}
