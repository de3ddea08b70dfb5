// The hostile-figures table through every reader of the status page: each field of the status
// helper's sample, and each command the page runs itself (pmset, ioreg, top, ps), fed each value
// of the table and each way a command can answer. A reader gives the figure or unknown ("--",
// named in the verdict line); nothing reads normal beside an unknown; every wait ends with a sentence.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "hostile/figures.hpp"
#include "pages/status/cards.hpp"
#include "pages/status/readers.hpp"
#include "pages/status/sampling.hpp"
#include "pages/status/status.hpp"
#include "platform/tool_gate.hpp"
#include "test_support.hpp"
#include "tovel/bound.hpp"
#include "tovel/model/json.hpp"
#include "tovel/process.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::status;
using namespace std::chrono_literals;
using test::hostile::Answer;
using test::hostile::Figure;
using tovel::testing::wait_until;
namespace fs = std::filesystem;
namespace hostile = tovel::test::hostile;

namespace {

constexpr double GiB = 1024.0 * 1024 * 1024;
constexpr double MAX_BYTES = double(bound::MAX_BYTES);
constexpr double INT32_TOP = 2147483647;
// One accelerator as ioreg lists it, its properties up to the line of its load.
const char* const IOREG_HEAD = "+-o AGXAcceleratorG13X  <class AGXAcceleratorG13X, id 0x1000002a1, registered>\n    {\n";
// An accelerator whose load is `figure`, written where ioreg writes it.
std::string ioreg_reply(std::string_view figure) {
    return IOREG_HEAD + std::string("      \"PerformanceStatistics\" = {\"Device Utilization %\"=") + std::string(figure) +
           ",\"Renderer Utilization %\"=30}\n    }\n";
}

// A calm sample that every card reads: each field below is replaced in it, one at a time.
const char* const BASE = R"({"health_score":88,"uptime_seconds":3600,"procs":300,"trash_size":1024,
    "cpu":{"usage":20,"per_core":[10,30],"core_count":8,"logical_cpu":8,"load1":1.5},
    "gpu":{"core_count":10},
    "memory":{"used":8589934592,"total":17179869184,"available":8589934592,"used_percent":50,
              "swap_used":0,"swap_total":1073741824,"cached":1024,"pressure":"normal"},
    "disks":[{"mount":"/","used":107374182400,"total":536870912000,"used_percent":20,"purgeable":1073741824}],
    "disk_io":{"read_rate":1,"write_rate":2},
    "network":[{"name":"en0","ip":"10.0.0.2","rx_rate_mbs":1,"tx_rate_mbs":0.5}],
    "batteries":[{"percent":80,"status":"discharging","time_left":"3:12","cycle_count":100,"capacity":90}],
    "thermal":{"cpu_temp":50,"gpu_temp":45,"battery_temp":30,"adapter_power":65},
    "top_processes":[{"pid":42,"ppid":1,"name":"x","cpu":5,"memory":1.5,"memory_bytes":1024}]})";

std::string fixed(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// One field of the sample and what the cards make of it.
struct Field {
    const char* pointer;  // where it stands in the sample
    const char* name;     // as the verdict names it when it cannot be read
    double lo;
    double hi;
    bool whole = false;
    // The card texts that show it ("card/key"); an unknown shows "--" in one of them.
    std::vector<std::string> shows = {};
    // What the first of them shows for a figure that can be read; none: anything but "--".
    std::function<std::string(double)> shown = {};
    bool zero_is_none = false;  // 0 means the sample gives none: shown as the rest of it says
    bool text = false;          // a text member (a clock reading, a word): the figure goes in as a string
    bool empty_is_none = false; // the empty text means the sample gives none (no time left known)
    // A sensor a Mac may lack: left out, it is none, shown as such and not named.
    bool sensor = false;
};

const std::vector<Field>& fields() {
    const auto rounded = [](double v) { return fixed("%.0f", v); };
    static const std::vector<Field> table = {
        {"/health_score", "health score", 0, 100, true, {"health/score", "health/label"}, rounded},
        {"/uptime_seconds", "uptime", 0, 36'500.0 * 86'400, true, {"health/uptime"}},
        {"/procs", "process count", 0, double(bound::MAX_COUNT), true},
        {"/trash_size", "Trash size", 0, MAX_BYTES, true},
        {"/cpu/usage", "CPU", 0, 100, false, {"cpu/value", "cpu/line"}, rounded},
        {"/cpu/per_core/1", "CPU", 0, 100, false, {"cpu/value", "cpu/line"}, [](double) { return "20"; }},
        {"/cpu/logical_cpu", "core count", 1, 4096, true, {"cpu/line"},
         [](double v) { return fixed("normal · %.0f cores · Load avg 1.5", v); }, true},
        {"/cpu/core_count", "core count", 0, 4096, true, {"cpu/line"}},
        {"/cpu/load1", "load average", 0, 99'999, false, {"cpu/line"},
         [](double v) { return fixed("normal · 8 cores · Load avg %.1f", v); }},
        {"/gpu/core_count", "GPU cores", 1, 4096, true, {"gpu/line"},
         [](double v) { return fixed("unavailable · %.0f cores", v); }, true, false, false, true},
        {"/memory/used_percent", "memory", 0, 100, false, {"memory/value", "memory/chip"}, rounded},
        {"/memory/used", "memory", 0, 16 * GiB, true, {"memory/line", "memory/value", "memory/chip"}},
        // A Mac has memory: a total of 0 is none read, never 56 % of it.
        {"/memory/total", "memory", 8 * GiB, MAX_BYTES, true, {"memory/line", "memory/value", "memory/chip"}},
        {"/memory/available", "memory", 0, 16 * GiB, true, {"memory/line", "memory/value", "memory/chip"}},
        {"/memory/cached", "memory", 0, 16 * GiB, true, {"memory/line", "memory/value", "memory/chip"}},
        {"/memory/swap_used", "swap", 0, GiB, true, {"memory/line", "memory/chip"}},
        {"/memory/swap_total", "swap", 0, MAX_BYTES, true, {"memory/line", "memory/chip"}},
        // A word of the helper's set ("normal", "warn", "critical"): no value of the table is one.
        {"/memory/pressure", "memory pressure", 0, 0, false, {"memory/chip"}, {}, false, true},
        // Free space is what the disk holds beyond what is used, with what can be purged: within the disk.
        {"/disks/0/used", "disk", GiB, MAX_BYTES, true, {"disk/number"}},
        {"/disks/0/total", "disk", GiB, MAX_BYTES, true, {"disk/number", "disk/total"}},
        {"/disks/0/used_percent", "disk", 0, 100},
        {"/disks/0/purgeable", "disk", 0, 100 * GiB, true, {"disk/number"}},
        {"/disk_io/read_rate", "disk activity", 0, 1e6, false, {"disk/io"}},
        {"/disk_io/write_rate", "disk activity", 0, 1e6, false, {"disk/io"}},
        {"/network/0/rx_rate_mbs", "network", 0, 1e6, false, {"network/number"}},
        {"/network/0/tx_rate_mbs", "network", 0, 1e6, false, {"network/upload"}},
        {"/batteries/0/percent", "battery", 0, 100, false, {"power/percent"}, rounded},
        {"/batteries/0/cycle_count", "battery", 0, 99'999, true, {"power/cycles"},
         [](double v) { return v >= 1 ? fixed("%.0f cycles", v) : std::string(); }},
        {"/batteries/0/capacity", "battery", 0, 150, true, {"power/health"},
         [](double v) { return v > 0 ? fixed("%.0f%% Health", v) : std::string(); }},
        // No value of the table is a clock reading "H:MM"; the empty text is no time at all.
        {"/batteries/0/time_left", "time left", 0, 0, false, {"power/status"}, {}, false, true, true},
        {"/thermal/cpu_temp", "temperature", 0, 200, false, {"thermal/headline"},
         [](double v) { return v > 0 ? fixed("%.0f°", v) : std::string("30°"); }, false, false, false, true},
        {"/thermal/gpu_temp", "temperature", 0, 200, false, {"thermal/gpu"},
         [](double v) { return v > 0 ? fixed("%.0f°", v) : std::string("--"); }, false, false, false, true},
        {"/thermal/battery_temp", "temperature", 0, 200, false, {}, {}, false, false, false, true},
        {"/thermal/adapter_power", "adapter power", 0, 1000, false, {}, {}, false, false, false, true},
        {"/top_processes/0/pid", "processes", 0, INT32_TOP, true},
        {"/top_processes/0/ppid", "processes", 0, INT32_TOP, true},
        {"/top_processes/0/cpu", "processes", 0, 409'600},
        {"/top_processes/0/memory", "processes", 0, 100},
        {"/top_processes/0/memory_bytes", "processes", 0, MAX_BYTES, true},
    };
    return table;
}

// The helper's line with "{}" in the place of the member at `pointer`.
std::string sample_template(std::string_view pointer) {
    const std::string slot = "\x01slot";
    model::Json sample = model::Json::parse(BASE);
    sample[model::Json::json_pointer(std::string(pointer))] = slot;
    std::string text = sample.dump();
    const std::string quoted = model::Json(slot).dump();
    text.replace(text.find(quoted), quoted.size(), "{}");
    return text;
}
std::string sample_template(const Field& field) { return sample_template(field.pointer); }

// The member's value in the calm sample, as written there.
std::string base_value(std::string_view pointer) {
    return model::Json::parse(BASE)[model::Json::json_pointer(std::string(pointer))].dump();
}

// The helper's line with the figure in the field's place.
std::string sample_line(const Field& field, const Figure& f) {
    return hostile::with_figure(sample_template(field), field.text ? hostile::json_text(f) : hostile::json_value(f));
}

// Whether a field can be read as this figure.
bool figure_readable(const Field& field, const Figure& f) {
    if (field.text) return false;
    return hostile::readable(f, field.lo, field.hi, field.whole) || (field.zero_is_none && f.number == 0.0);
}

QString card_text(const QVariantMap& cards, const std::string& path) {
    const auto slash = path.find('/');
    return cards[QString::fromStdString(path.substr(0, slash))].toMap()[QString::fromStdString(path.substr(slash + 1))].toString();
}

// The verdict never reads normal beside what the page shows in a warning's words or colour: a
// score below Good, a thermal state other than Normal, a low battery.
void check_verdict_agrees(const QVariantMap& cards) {
    if (card_text(cards, "health/verdict") != "All systems normal") return;
    const QString label = card_text(cards, "health/label");
    EXPECT_TRUE(label == "Excellent" || label == "Good") << label.toStdString();
    const QString state = card_text(cards, "thermal/chip");
    EXPECT_TRUE(state.isEmpty() || state == "Normal") << state.toStdString();
    if (cards["power"].toMap()["battery"].toBool()) {
        EXPECT_NE(card_text(cards, "power/color"), QString::fromLatin1(RED.data(), RED.size()));
    }
}

// Unknown: named in the verdict line, "--" where it stands, and no calm word beside it.
void check_unknown(const QVariantMap& cards, std::string_view name, const std::vector<std::string>& shows) {
    const QString verdict = card_text(cards, "health/verdict");
    EXPECT_TRUE(verdict.startsWith("Couldn't read: ") || verdict.contains(" \u00B7 Couldn't read: ")) << verdict.toStdString();
    EXPECT_TRUE(verdict.contains(QString::fromUtf8(name.data(), qsizetype(name.size())))) << verdict.toStdString();
    bool dashes = shows.empty();
    for (const auto& path : shows) {
        const QString text = card_text(cards, path);
        dashes = dashes || text.contains("--");
        for (const char* calm : {"normal", "Normal", "Good", "AC", "No battery"})
            EXPECT_FALSE(text.contains(calm)) << path << ": " << text.toStdString();
    }
    EXPECT_TRUE(dashes) << "no \"--\" in its own texts";
}

// What a view shows after the helper's line: the figure, or unknown and named. `taken`: the line
// became the sample shown; otherwise it was refused and nothing of it is shown.
void check_shown(const StatusView& view, const Field& field, const Figure& f, bool taken, const std::string& trace) {
    SCOPED_TRACE(trace);
    const bool readable = figure_readable(field, f);
    const bool absent = field.empty_is_none && f.text.empty();
    if (!taken) {
        // Only a value the record reader cannot take as its member's type is refused.
        EXPECT_FALSE(readable || absent) << "a figure that can be read was refused";
        return;
    }
    const QVariantMap cards = view.cards();
    const QString verdict = card_text(cards, "health/verdict");
    check_verdict_agrees(cards);
    if (readable || absent) {
        EXPECT_FALSE(verdict.contains("Couldn't read")) << verdict.toStdString();
        if (!field.shows.empty()) {
            const QString first = card_text(cards, field.shows.front());
            if (field.shown && !(field.zero_is_none && f.number == 0.0)) {
                EXPECT_EQ(first.toStdString(), field.shown(*f.number));
            } else if (!field.shown) {
                EXPECT_FALSE(first.contains("--")) << first.toStdString();
            }
        }
        if (absent) {
            EXPECT_EQ(card_text(cards, "power/status"), "On battery");
        }
        return;
    }
        check_unknown(cards, field.name, field.shows);
}

// A helper line decoded as the stream decodes it; none when it is not JSON (the stream then ends
// with "bad status sample").
std::optional<model::Json> decoded(const std::string& line) {
    auto value = model::de::parse(line);
    if (!value) return std::nullopt;
    return *model::de::any(std::move(*value));
}

// The quick fakes of the page's own readers, and a status helper that writes `line` again and again.
struct HelperBench {
    test::ToolsReset reset;
    test::TempDir dir;
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", dir.path().string()};
    HelperBench() {
        test::write_script(dir / "tov", "exit 0\n");
        fs::create_directories(dir / "bin");
        tools::set_override(tools::top, test::write_script(dir / "top", "echo PID MEM POWER\necho PID MEM POWER\n").string());
        tools::set_override(tools::pmset, test::write_script(dir / "pmset", "echo 'No thermal warning level has been recorded'\n").string());
        tools::set_override(tools::ioreg, hostile::fake_command(dir / "ioreg", ioreg_reply("12"), Answer::Replies).string());
    }
    void helper_writes(const std::string& line) {
        test::write_file(dir / "line.json", line + "\n");
        test::write_script(dir / "bin/status-go", "while :; do cat '" + (dir / "line.json").string() + "'; sleep 0.05; done\n");
    }
};

// Starts the page's stream with `start` until the page gives up on the helper (Try again shows),
// within a short first-reading bound, and within a longer one where the helper was not heard in
// the first (a busy machine): the sentence then says what it heard, never only that it was slow.
// `view` gives the page's view once there is one, and is drawn while it is waited for.
template <class View, class Start> bool gives_up_on_the_helper(View view, Start start) {
    for (const auto bound : {300ms, 10000ms}) {
        const views::kit::BoundOverride first_reading(views::kit::QUERY_BOUND, bound);
        start();
        const bool gave_up = wait_until([&] {
            StatusView* v = view();
            if (v) v->drawn();
            return v && v->canRetry();
        }, int(bound.count()) + tovel::testing::DEFAULT_WAIT_MS);
        if (!gave_up) return false;
        if (!view()->waitingText().endsWith(" without a reading.")) return true;
    }
    return true;
}

}  // namespace

// Every field of the sample, each value of the table, as the stream hands the helper's line to
// the view.
TEST(HostileFiguresStatus, EveryFieldOfTheSampleIsTheFigureOrUnknown) {
    ASSERT_TRUE(StatusView().offer_sample(*decoded(BASE)));
    for (const Field& field : fields()) {
        for (const Figure& f : hostile::figures()) {
            const std::string line = sample_line(field, f);
            const std::string trace = std::string(field.pointer) + " = " + f.what;
            const auto value = decoded(line);
            if (!value) continue;  // not JSON: the stream ends with a sentence, tested with the stream
            StatusView view;
            const bool taken = view.offer_sample(*value);
            EXPECT_EQ(taken, view.hasSample()) << trace;
            check_shown(view, field, f, taken, trace);
        }
        // Past what a double holds, written bare: decoded as infinite, or not decoded at all.
        for (const char* bare : {"1e309", "-1e309"}) {
            if (field.text) continue;
            const Figure f{bare, bare, std::nullopt};
            const auto value = decoded(hostile::with_figure(sample_template(field), bare));
            if (!value) continue;
            StatusView view;
            check_shown(view, field, f, view.offer_sample(*value), std::string(field.pointer) + " = bare " + bare);
        }
    }
}

// Every member field of the sample given more than once, with one value or two, each alone a value
// that reads: never the first nor the last, but unknown, "--" and named, a sensor's too; the rest
// of the sample reads. A line cut short is no sample at all (the stream ends with a sentence).
TEST(HostileFiguresStatus, EveryFieldGivenTwiceOrCutShortIsUnknown) {
    for (const Field& field : fields()) {
        const std::string_view at = field.pointer;
        if (std::isdigit(static_cast<unsigned char>(at.back()))) continue;  // an element of a list has no key
        const std::string sound = base_value(at);
        // Another value that reads alone: the lowest the field takes, or the highest where that is its own.
        const model::Json own = model::Json::parse(sound);
        const double pick = own.is_number() && own.get<double>() == field.lo ? field.hi : field.lo;
        const std::string other = field.text ? std::string("\"\"") : fixed(field.whole ? "%.0f" : "%.17g", pick);
        for (const hostile::Twice& form : hostile::given_twice()) {
            const std::string trace = std::string(field.pointer) + " " + form.what;
            SCOPED_TRACE(trace);
            const auto value = decoded(hostile::with_twice(sample_template(field), form, sound, other));
            ASSERT_TRUE(value);
            StatusView view;
            ASSERT_TRUE(view.offer_sample(*value)) << "the rest of the sample reads";
            check_unknown(view.cards(), field.name, field.shows);
        }
        for (const hostile::Cut& cut : hostile::cut_short(sample_template(field), sound))
            EXPECT_FALSE(decoded(cut.text)) << field.pointer << " " << cut.what;
    }
}

namespace {

// Where a list or a record of the sample stands, for a row of its own beside its figures.
struct Member {
    const char* pointer;
    const char* name;
    std::vector<std::string> shows;
    bool sensor = false;  // a Mac may lack it: left out (or null) it is none, not named
    // Other forms the member may take that give no one reading of it, as JSON text.
    std::vector<std::string> forms = {};
};

// Two disks at "/": neither is the startup disk, whichever comes first.
const char* const TWO_STARTUP_DISKS =
    R"([{"mount":"/","used":107374182400,"total":536870912000,"used_percent":20,"purgeable":1073741824},
        {"mount":"/","used":499289948160,"total":536870912000,"used_percent":93,"purgeable":0}])";

const std::vector<Member>& members() {
    static const std::vector<Member> table = {
        {"/cpu", "CPU", {"cpu/value", "cpu/line"}},
        {"/cpu/per_core", "CPU", {"cpu/value", "cpu/line"}},
        {"/memory", "memory", {"memory/value", "memory/chip", "memory/line"}},
        // A Mac has a startup disk: no list, an empty one or two disks at "/" leave it unknown.
        {"/disks", "disk", {"disk/number", "disk/total"}, false, {"[]", TWO_STARTUP_DISKS}},
        // A disk whose mount is not read may be the startup disk: no disk's figures stand in for it.
        {"/disks/0/mount", "disk", {"disk/number", "disk/total"}},
        {"/disk_io", "disk activity", {"disk/io"}},
        {"/network", "network", {"network/number", "network/upload"}},
        {"/batteries", "battery", {"power/value", "power/line"}},
        {"/batteries/0/status", "battery", {"power/status"}},
        {"/top_processes", "processes", {}},
        // The sensors' objects: left out, none; given in another form than an object, unknown.
        {"/thermal", "temperature", {"thermal/headline", "thermal/gpu"}, true, {"[]", "[50, 45]", "42", R"("hot")", "true"}},
        {"/gpu", "GPU cores", {"gpu/line"}, true, {"[]", "[10]", "10", R"("ten")"}},
    };
    return table;
}

// A member's other value of its own kind, for a form that gives it twice.
std::string other_of(const std::string& sound) {
    switch (sound.front()) {
    case '{': return "{}";
    case '[': return "[]";
    case '"': return R"("")";
    default: return "0";
    }
}

}  // namespace

// Every member of the sample left out, given as null, given more than once (with one value or two)
// or in another form that gives no one reading of it: a figure, a word, a list or a record the
// helper does not give once is unknown, "--" where it stands and named, never its default (0,
// "normal", an empty list, "AC") nor one of its values; a sensor a Mac may lack is none when left
// out, and not named.
TEST(HostileFiguresStatus, EveryMemberNotGivenOnceIsUnknownAndNamed) {
    std::vector<Member> rows = members();
    for (const Field& field : fields()) {
        const std::string_view at = field.pointer;
        if (!std::isdigit(static_cast<unsigned char>(at.back())))  // an element of a list is no member
            rows.push_back({field.pointer, field.name, field.sensor ? std::vector<std::string>{} : field.shows, field.sensor});
    }
    for (const Member& m : rows) {
        struct Form {
            std::string what;
            std::string line;
            bool none;  // a sensor's: none, not named
        };
        std::vector<Form> forms;
        {
            model::Json sample = model::Json::parse(BASE);
            const model::Json::json_pointer at(m.pointer);
            sample[at.parent_pointer()].erase(at.back());
            forms.push_back({"left out", sample.dump(), m.sensor});
        }
        forms.push_back({"given as null", hostile::with_figure(sample_template(m.pointer), "null"), m.sensor});
        // The fields' own rows give them twice; here the lists and records.
        const bool row_of_its_own = std::any_of(members().begin(), members().end(),
                                                [&m](const Member& own) { return std::string_view(own.pointer) == m.pointer; });
        if (row_of_its_own) {
            const std::string sound = base_value(m.pointer);
            for (const hostile::Twice& form : hostile::given_twice())
                forms.push_back({form.what, hostile::with_twice(sample_template(m.pointer), form, sound, other_of(sound)), false});
            for (const std::string& other : m.forms)
                forms.push_back({"given as " + other, hostile::with_figure(sample_template(m.pointer), other), false});
        }
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(m.pointer) + " " + form.what);
            const auto value = decoded(form.line);
            ASSERT_TRUE(value);
            StatusView view;
            ASSERT_TRUE(view.offer_sample(*value));
            const QVariantMap cards = view.cards();
            const QString verdict = card_text(cards, "health/verdict");
            check_verdict_agrees(cards);
            if (form.none) {
                EXPECT_EQ(verdict, "All systems normal");
                continue;
            }
            EXPECT_TRUE(verdict.startsWith("Couldn't read: ")) << verdict.toStdString();
            check_unknown(cards, m.name, m.shows);
            // No score label, colour or filled meter beside what is unknown.
            if (std::string_view(m.pointer) == "/health_score") {
                EXPECT_EQ(card_text(cards, "health/label"), "");
                EXPECT_NE(card_text(cards, "health/color"), QString::fromLatin1(RED.data(), RED.size()));
            }
            // A disk's bar shows the startup disk's share only when that disk and its share are read.
            if (std::string_view(m.pointer).starts_with("/disks")) {
                EXPECT_EQ(card_text(cards, "disk/fraction"), "0");
            }
            if (std::string_view(m.pointer).starts_with("/batteries")) {
                EXPECT_NE(card_text(cards, "power/tone"), QString::fromLatin1(GREEN.data(), GREEN.size()));
            }
        }
    }
    // The sample whole is sound: "All systems normal", no "--" of its own.
    StatusView view;
    ASSERT_TRUE(view.offer_sample(model::Json::parse(BASE)));
    EXPECT_EQ(card_text(view.cards(), "health/verdict"), "All systems normal");
}

// A memory pressure is one of the helper's words, letter case aside: any other word, an empty one
// or a word with more around it is unknown, named, and no verdict of its own.
TEST(HostileFiguresStatus, APressureWordOutsideItsSetIsUnknown) {
    const struct {
        const char* word;
        const char* chip;  // "" for unknown
        const char* verdict;
    } words[] = {
        {"normal", "Pressure normal", "All systems normal"},
        {"WARN", "Pressure WARN", "Memory pressure is high"},
        {"Critical", "Pressure Critical", "Memory pressure is high"},
        {"high", "", ""},
        {"warning", "", ""},
        {"", "", ""},
        {" warn", "", ""},
        {"normal\u001b[0m", "", ""},
        {"n/a", "", ""},
    };
    for (const auto& w : words) {
        SCOPED_TRACE(w.word);
        model::Json sample = model::Json::parse(BASE);
        sample["memory"]["pressure"] = w.word;
        StatusView view;
        ASSERT_TRUE(view.offer_sample(sample));
        const QVariantMap cards = view.cards();
        if (*w.chip) {
            EXPECT_EQ(card_text(cards, "memory/chip"), w.chip);
            EXPECT_EQ(card_text(cards, "health/verdict"), w.verdict);
        } else {
            EXPECT_EQ(card_text(cards, "memory/chip"), "Pressure --");
            EXPECT_EQ(card_text(cards, "health/verdict"), "Couldn't read: memory pressure");
        }
    }
}

// The same end to end through a fake status helper: every value for a member read from the raw
// sample, and some for a text member and a typed one. The page shows the figure or unknown, or
// after the first-reading bound says why the helper's readings cannot be used and offers Try again.
// A sample the page takes is waited for as long as a busy machine needs; a refused one waits out
// a short bound, and a longer one where the helper said nothing within it.
TEST(HostileFiguresStatus, FiguresThroughTheHelper) {
    const auto field_at = [](std::string_view pointer) {
        for (const Field& f : fields())
            if (f.pointer == pointer) return &f;
        return static_cast<const Field*>(nullptr);
    };
    const auto some = [](std::vector<std::string> texts) {
        return [texts = std::move(texts)](const Figure& f) { return std::find(texts.begin(), texts.end(), f.text) != texts.end(); };
    };
    const struct {
        const Field* field;
        std::function<bool(const Figure&)> takes;
    } through[] = {
        {field_at("/cpu/load1"), [](const Figure&) { return true; }},
        {field_at("/batteries/0/time_left"), some({"", "-0:30", "-1:30", "9999:99", "n/a", "4\x1b[0m"})},
        {field_at("/batteries/0/percent"), some({"n/a", "-5", "1.5", "2147483647", "1e308"})},
    };
    for (const auto& [field, takes] : through) {
        ASSERT_NE(field, nullptr);
        for (const Figure& f : hostile::figures()) {
            if (!takes(f)) continue;
            const std::string trace = std::string(field->pointer) + " = " + f.what;
            const std::string line = sample_line(*field, f);
            if (!decoded(line)) continue;
            const bool taken = StatusView().offer_sample(*decoded(line));
            HelperBench bench;
            bench.helper_writes(line);
            bool heard = false;
            // A refused sample waits out its bound: a short one first.
            for (const auto bound : taken ? std::vector{hostile::LONG} : std::vector{1500ms, 10000ms}) {
                const views::kit::BoundOverride first_reading(views::kit::QUERY_BOUND, bound);
                StatusView view;
                view.drawn();
                ASSERT_TRUE(wait_until([&] { view.drawn(); return view.hasSample() || view.canRetry(); }, int(bound.count()) + tovel::testing::DEFAULT_WAIT_MS))
                    << trace;
                if (view.waitingText().endsWith(" without a reading.")) continue;  // the helper was not heard yet
                EXPECT_EQ(view.hasSample(), taken) << trace;
                check_shown(view, *field, f, view.hasSample(), trace);
                if (!view.hasSample()) {
                    EXPECT_TRUE(view.waitingText().startsWith("The status helper's readings can't be used: at batteries[0].percent, "))
                        << trace << ": " << view.waitingText().toStdString();
                    EXPECT_FALSE(view.watching()) << trace;
                }
                heard = true;
                break;
            }
            EXPECT_TRUE(heard) << trace << ": the helper said nothing";
        }
    }
    // A member given more than once reaches the page as it was written: the stream keeps it visible.
    for (const char* pointer : {"/cpu/load1", "/thermal/cpu_temp"}) {
        const Field* field = field_at(pointer);
        ASSERT_NE(field, nullptr);
        for (const hostile::Twice& form : hostile::given_twice()) {
            const std::string trace = std::string(pointer) + " " + form.what;
            HelperBench bench;
            bench.helper_writes(hostile::with_twice(sample_template(*field), form, base_value(pointer), "150"));
            StatusView view;
            view.drawn();
            ASSERT_TRUE(wait_until([&] { view.drawn(); return view.hasSample(); }, 15000)) << trace;
            SCOPED_TRACE(trace);
            check_unknown(view.cards(), field->name, field->shows);
        }
    }
}

// A helper whose every sample is refused: past the first-reading bound the page says why its
// readings cannot be used, ends it, starts it no more by itself, and Try again starts it again.
TEST(HostileFiguresStatus, EverySampleRefusedEndsWithASentenceAndTryAgain) {
    HelperBench bench;
    const fs::path pids = bench.dir / "helper.pids";
    test::write_script(bench.dir / "bin/status-go",
                       "echo $$ > '" + pids.string() + "'\n"
                       "while :; do echo '{\"health_score\":90,\"batteries\":[{\"percent\":\"abc\"}]}'; sleep 0.05; done\n");
    StatusView view;
    ASSERT_TRUE(gives_up_on_the_helper([&] { return &view; }, [&] {
        if (view.canRetry()) return view.retryStream();
        view.drawn();
        EXPECT_EQ(view.waitingText(), "Reading sensors…");
    }));
    EXPECT_FALSE(view.hasSample());
    EXPECT_EQ(view.waitingText().toStdString(),
              "The status helper's readings can't be used: at batteries[0].percent, invalid type: string \"abc\", expected f64");
    EXPECT_FALSE(view.watching());
    const std::string started = test::read_file(pids);
    const pid_t pid = std::stoi(started);
    EXPECT_TRUE(wait_until([&] { return ::kill(pid, 0) != 0; }));
    // Not started again behind the sentence, however long the page stays.
    QTest::qWait(800);
    view.drawn();
    EXPECT_EQ(test::read_file(pids), started);
    EXPECT_TRUE(view.canRetry());

    bench.helper_writes(R"({"health_score":91})");
    view.retryStream();
    EXPECT_FALSE(view.canRetry());
    EXPECT_EQ(view.waitingText(), "Reading sensors…");
    ASSERT_TRUE(wait_until([&] { view.drawn(); return view.hasSample(); }));
    EXPECT_EQ(view.sample()->snapshot.health_score, 91);
}

// Where a refused sample goes wrong, narrowed to the member, through lists and nested records.
TEST(HostileFiguresStatus, ARefusedSampleNamesItsMember) {
    const struct {
        const char* sample;
        const char* at;
    } cases[] = {
        {R"({"batteries":[{"percent":80},{"percent":"abc"}]})", "batteries[1].percent"},
        {R"({"cpu":{"per_core":[1,2,3,4,5,6,7,"x",9]}})", "cpu.per_core[7]"},
        {R"({"cpu":[1.5,[1,2],"eight"]})", "cpu[2]"},
        {R"({"uptime_seconds":1.5,"procs":-1})", "uptime_seconds"},
        {R"({"memory":[]})", "memory"},
        {R"({"health_score":90})", ""},
        {R"([1, 2])", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(refused_member(model::Json::parse(c.sample)), c.at) << c.sample;
}

namespace {

// Runs `read` with the command faked as `answer` with `reply`, within a short bound.
template <class Read> auto with_command(std::string_view tool, const fs::path& dir, const std::string& reply, Answer answer, Read read) {
    test::ToolsReset reset;
    tools::set_override(tool, hostile::fake_command(dir / "cmd", reply, answer).string());
    platform::ToolGate gate;
    proc::DeadlineScope deadline(hostile::bound_for(answer));
    return read(gate);
}

}  // namespace

// pmset: a speed limit is a whole percent; anything else, a reply with none of pmset's lines, and
// a pmset that fails, is missing or never ends, is "--". The empty reply of a pmset that ran is
// "Normal", however often it comes: only standard output is pmset's reply.
TEST(HostileFiguresStatus, ThermalState) {
    test::TempDir dir;
    const auto state = [](platform::ToolGate& gate) { return thermal_state(gate); };
    for (const Figure& f : hostile::figures()) {
        const std::string reply = hostile::with_figure("\tCPU_Scheduler_Limit \t= 100\n\tCPU_Speed_Limit \t= {}\n", f.text);
        const std::string expected = !hostile::readable(f, 0, 100, true) ? "--" : *f.number == 100 ? "Normal" : "Throttled";
        EXPECT_EQ(with_command(tools::pmset, dir.path(), reply, Answer::Replies, state), expected) << f.what;
    }
    const struct {
        const char* reply;
        const char* state;
    } replies[] = {
        {"", "Normal"},
        {"\n  \n", "Normal"},
        {"garbage\n", "--"},
        {"Note: No performance warning level has been recorded\n", "--"},
        {"Note: No thermal warning level has been recorded\n", "Normal"},
        {"Note: Thermal warning level set to 70.\n", "Warm"},
        {"Note: No thermal warning level\x1b[0m has been recorded\n", "--"},
        {"CPU_Speed_Limit = 100\nCPU_Speed_Limit = 80\n", "--"},  // given twice: no state, never the first or last
        {"CPU_Speed_Limit = 100\nCPU_Speed_Limit = lots\n", "--"},
        {"x CPU_Speed_Limit = 100\n", "--"},
        {"CPU_Speed_Limit 100\n", "--"},
    };
    for (const auto& r : replies) EXPECT_EQ(with_command(tools::pmset, dir.path(), r.reply, Answer::Replies, state), r.state) << r.reply;
    for (Answer answer : hostile::answers())
        EXPECT_EQ(with_command(tools::pmset, dir.path(), "\tCPU_Speed_Limit \t= 80\n", answer, state),
                  answer == Answer::Replies ? "Throttled" : answer == Answer::RepliesOnStderr ? "Normal" : "--")
            << hostile::answer_name(answer);

    // An empty reply is a state, not a missing pmset: it stays "Normal" run after run.
    for (const Answer answer : {Answer::Replies, Answer::RepliesOnStderr}) {
        test::ToolsReset reset;
        tools::set_override(tools::pmset, hostile::fake_command(dir / "quiet", answer == Answer::Replies ? "" : "a note\n",
                                                                 answer).string());
        platform::ToolGate gate;
        for (int run = 0; run < 2 * platform::ToolGate::SILENT_RUNS; ++run)
            EXPECT_EQ(thermal_state(gate), "Normal") << hostile::answer_name(answer) << " run " << run;
        EXPECT_FALSE(gate.known_missing(tools::pmset));
    }

    // A pmset that keeps failing stays unknown however often it is run, with a reply or without.
    for (const std::string reply : {"", "Note: No thermal warning level has been recorded\n"}) {
        test::ToolsReset reset;
        tools::set_override(tools::pmset, hostile::fake_command(dir / "failing", reply, Answer::FailsWithReply).string());
        platform::ToolGate gate;
        for (int run = 0; run < 2 * platform::ToolGate::SILENT_RUNS; ++run) EXPECT_EQ(thermal_state(gate), "--") << run;
    }
}

// ioreg: the load is a percent, or unread; a reply without the key is a Mac that reports none.
TEST(HostileFiguresStatus, GpuLoad) {
    test::TempDir dir;
    const auto load = [](platform::ToolGate& gate) { return gpu_utilization(gate); };
    for (const Figure& f : hostile::figures()) {
        const std::string reply = ioreg_reply(f.text);
        const auto got = with_command(tools::ioreg, dir.path(), reply, Answer::Replies, load);
        ASSERT_TRUE(got.has_value()) << f.what;
        if (hostile::readable(f, 0, 100)) {
            EXPECT_EQ(*got, *f.number) << f.what;
        } else {
            EXPECT_TRUE(gpu_unread(got)) << f.what;
        }
    }
    EXPECT_EQ(with_command(tools::ioreg, dir.path(), IOREG_HEAD + std::string("      \"PerformanceStatistics\" = {\"Renderer Utilization %\"=35}\n    }\n"),
                           Answer::Replies, load),
              std::nullopt);
    EXPECT_EQ(with_command(tools::ioreg, dir.path(), "", Answer::Replies, load), std::nullopt);
    for (Answer answer : hostile::answers()) {
        const auto got = with_command(tools::ioreg, dir.path(), ioreg_reply("37"), answer, load);
        if (answer == Answer::Replies) {
            EXPECT_EQ(got, 37.0);
        } else if (answer == Answer::RepliesOnStderr) {
            EXPECT_EQ(got, std::nullopt);  // its reply has no load: a Mac that reports none
        } else {
            EXPECT_TRUE(gpu_unread(got)) << hostile::answer_name(answer);
        }
    }
}

// top: memory and energy impact each read or none (the row then shows the resident size, or
// "--"). One reply holds every value of the table, each on the line of its own process.
TEST(HostileFiguresStatus, TopMemoryAndEnergy) {
    test::TempDir dir;
    const auto top = [](platform::ToolGate& gate) { return top_by_pid(gate); };
    const std::string header = "PID MEM POWER\nPID MEM POWER\n";
    constexpr double MiB = 1024.0 * 1024;
    const auto& table = hostile::figures();
    const auto pid = [](std::size_t i) { return std::int32_t(1000 + i); };
    std::string memory_reply = header;
    std::string energy_reply = header;
    for (std::size_t i = 0; i < table.size(); ++i) {
        memory_reply += std::to_string(pid(i)) + hostile::with_figure(" {}M 3.0\n", table[i].text);
        energy_reply += std::to_string(pid(i)) + hostile::with_figure(" 12M {}\n", table[i].text);
    }
    const TopData memory = with_command(tools::top, dir.path(), memory_reply, Answer::Replies, top);
    const TopData energy = with_command(tools::top, dir.path(), energy_reply, Answer::Replies, top);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Figure& f = table[i];
        if (hostile::readable(f, 0, MAX_BYTES / MiB)) {
            ASSERT_EQ(memory.memory.count(pid(i)), 1u) << f.what;
            EXPECT_EQ(memory.memory.at(pid(i)), std::uint64_t(*f.number * MiB)) << f.what;
        } else {
            EXPECT_EQ(memory.memory.count(pid(i)), 0u) << f.what;
        }
        if (hostile::readable(f, 0, MAX_ENERGY_IMPACT) && *f.number > 0) {
            ASSERT_EQ(energy.power.count(pid(i)), 1u) << f.what;
            EXPECT_EQ(energy.power.at(pid(i)), *f.number) << f.what;
        } else {
            EXPECT_EQ(energy.power.count(pid(i)), 0u) << f.what;
        }
    }
    const std::string reply = header + "501 12M 3.0\n";
    for (Answer answer : hostile::answers()) {
        const TopData got = with_command(tools::top, dir.path(), reply, answer, top);
        EXPECT_EQ(got, answer == Answer::Replies ? parse_top(reply) : TopData{}) << hostile::answer_name(answer);
    }
}

// ps: a line whose pid, parent or share is not in its form is no row; a share or size no process
// has shows "--" in its row. One listing holds every value of the table for a column, each on the
// line of its own command.
TEST(HostileFiguresStatus, ProcessListing) {
    test::TempDir dir;
    const auto& table = hostile::figures();
    // The rows of a listing by their command's name.
    const auto rows_of = [&dir](const std::string& reply, Answer answer = Answer::Replies) {
        test::ToolsReset reset;
        tools::set_override(tools::ps, hostile::fake_command(dir / "ps", reply, answer).string());
        proc::DeadlineScope deadline(hostile::bound_for(answer));
        std::map<std::string, ProcRow> rows;
        for (ProcRow& r : group_processes(read_ps(), {}, 0)) rows.emplace(r.name, std::move(r));
        return rows;
    };
    const auto name = [](std::size_t i) { return "case" + std::to_string(i); };
    // The command is the rest of the line and may hold spaces: a size with white space inside
    // reads as a shorter size of a process with another command, which ps may list.
    const auto splits = [](const Figure& f) { return f.text.find_first_of(" \t\r") != std::string::npos; };
    std::string by_pid, by_parent, by_cpu, by_size;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string command = " /bin/" + name(i) + "\n";
        by_pid += hostile::with_figure("{} 1 3.0 100", table[i].text) + command;
        by_parent += hostile::with_figure(std::to_string(100 + i) + " {} 3.0 100", table[i].text) + command;
        by_cpu += hostile::with_figure(std::to_string(100 + i) + " 1 {} 100", table[i].text) + command;
        if (!splits(table[i])) by_size += hostile::with_figure(std::to_string(100 + i) + " 1 3.0 {}", table[i].text) + command;
    }
    const auto pids = rows_of(by_pid);
    const auto parents = rows_of(by_parent);
    const auto cpus = rows_of(by_cpu);
    const auto sizes = rows_of(by_size);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Figure& f = table[i];
        SCOPED_TRACE(f.what);
        const auto row = [&name, i](const std::map<std::string, ProcRow>& rows) {
            const auto it = rows.find(name(i));
            return it == rows.end() ? nullptr : &it->second;
        };
        // The pid names the process: one that is not read is no row.
        const ProcRow* by_id = row(pids);
        if (hostile::readable(f, 1, INT32_TOP, true)) {
            ASSERT_NE(by_id, nullptr);
            EXPECT_EQ(by_id->pid, std::int32_t(*f.number));
        } else {
            EXPECT_EQ(by_id, nullptr);
        }
        EXPECT_EQ(row(parents) != nullptr, hostile::readable(f, 0, INT32_TOP, true));

        const ProcRow* cpu = row(cpus);
        if (hostile::readable(f, 0, MAX_PROCESS_CPU)) {
            ASSERT_NE(cpu, nullptr);
            EXPECT_FALSE(cpu->cpu_unread);
            EXPECT_EQ(cpu->cpu, *f.number);
        } else {
            EXPECT_TRUE(!cpu || cpu->cpu_unread);
        }

        if (splits(f)) continue;
        const ProcRow* size = row(sizes);
        if (hostile::readable(f, 1, MAX_BYTES / 1024, true)) {
            ASSERT_NE(size, nullptr);
            EXPECT_FALSE(size->memory_unread);
            EXPECT_EQ(size->memory, std::uint64_t(*f.number) * 1024);
        } else {
            EXPECT_TRUE(!size || size->memory_unread);
        }
    }
    for (Answer answer : hostile::answers())
        EXPECT_EQ(rows_of("42 1 3.0 100 /bin/thing\n", answer).size(), answer == Answer::Replies ? 1u : 0u)
            << hostile::answer_name(answer);
}

// Each line reader of the page in every line form: its figure given once reads as before; given
// twice (one value or two, or the whole reply twice) or cut short it is unread; a reply that stops
// before its line gives none (pmset: no state; ioreg: no load reported; top and ps: no process).
TEST(HostileFiguresStatus, EveryLineReaderInEveryLineForm) {
    using hostile::LineForm;
    test::TempDir dir;
    // The tool answered by a quick fake, waited for as long as a busy machine needs.
    const auto answered = [&dir](std::string_view tool, const std::string& reply, auto read) {
        test::ToolsReset reset;
        tools::set_override(tool, hostile::fake_command(dir / "cmd", reply, Answer::Replies).string());
        platform::ToolGate gate;
        proc::DeadlineScope deadline(60s);
        return read(gate);
    };
    for (const LineForm form : hostile::line_forms()) {
        SCOPED_TRACE(hostile::line_form_name(form));
        const bool once = form == LineForm::Once;
        {
            const std::string reply = hostile::reply_in_form(form, "CPU_Scheduler_Limit \t= 100\n", "CPU_Speed_Limit \t= {}", "",
                                                              "80", "100");
            const auto state = answered(tools::pmset, reply, [](platform::ToolGate& gate) { return thermal_state(gate); });
            EXPECT_EQ(state, once ? "Throttled" : "--") << "pmset";
            const std::string note = hostile::reply_in_form(form, "Note: No performance warning level has been recorded\n",
                                                             "Note: Thermal warning level set to {}.", "", "70", "0");
            EXPECT_EQ(parse_thermal(note), once ? "Warm" : "--") << "pmset's note";
        }
        {
            const std::string reply = hostile::reply_in_form(
                form, "+-o AGXAcceleratorG13X  <class AGXAcceleratorG13X>\n    {\n",
                "      \"PerformanceStatistics\" = {\"Device Utilization %\"={},\"Renderer Utilization %\"=30}", "    }\n", "37", "90");
            const auto load = answered(tools::ioreg, reply, [](platform::ToolGate& gate) { return gpu_utilization(gate); });
            if (once)
                EXPECT_EQ(load, 37.0) << "ioreg";
            else if (form == LineForm::CutBefore)
                EXPECT_EQ(load, std::nullopt) << "ioreg";
            else
                EXPECT_TRUE(gpu_unread(load)) << "ioreg";
        }
        {
            const std::string reply = hostile::reply_in_form(form, "PID MEM POWER\n501 1M 1.0\nPID MEM POWER\n612 2M 1.0\n",
                                                              "501 {}M 3.0", "700 1M 1.0\n", "12", "900");
            const TopData top = answered(tools::top, reply, [](platform::ToolGate& gate) { return top_by_pid(gate); });
            EXPECT_EQ(top.memory.count(501), once ? 1u : 0u) << "top";
            if (once) {
                EXPECT_EQ(top.memory.at(501), 12u * 1024 * 1024) << "top";
            }
            EXPECT_EQ(top.unread.contains(501), !once && form != LineForm::CutBefore) << "top";
            // Where top gives it once or not at all, the row's memory is top's or the listing's;
            // where it gives it otherwise, the row shows "--".
            const auto rows = group_processes({{"/bin/x", std::nullopt, 501, 1.0, 4}}, top, 0);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].memory_unread, !once && form != LineForm::CutBefore) << "top";
        }
        {
            const std::string reply = hostile::reply_in_form(form, "    1     0   0.5   100 /sbin/launchd\n",
                                                              "   42     1   {}   100 /bin/thing", "", "3.0", "9.0");
            std::map<std::string, ProcRow> rows;
            const auto listed = answered(tools::ps, reply, [](platform::ToolGate&) { return read_ps(); });
            for (ProcRow& r : group_processes(listed, {}, 0)) rows.emplace(r.name, std::move(r));
            const bool cut = form == LineForm::CutInside || form == LineForm::CutAtLineEnd;
            EXPECT_EQ(rows.size(), cut ? 0u : form == LineForm::CutBefore ? 1u : 2u) << "ps";
            if (const auto thing = rows.find("thing"); thing != rows.end()) {
                EXPECT_EQ(thing->second.cpu_unread, !once) << "ps";
                EXPECT_EQ(thing->second.memory_unread, !once) << "ps";
                if (once) {
                    EXPECT_EQ(thing->second.cpu, 3.0);
                }
            }
            if (form == LineForm::WholeReplyTwice) {
                EXPECT_TRUE(rows.at("launchd").cpu_unread) << "ps";
            }
        }
    }
}

// The second accelerator of a Mac with integrated and discrete graphics.
const char* const DISCRETE_GPU = "+-o AMDRadeonX5000  <class AMDRadeonX5000, id 0x1000006f2, registered>\n    {\n"
                                 "      \"PerformanceStatistics\" = {\"Device Utilization %\"=63}\n    }\n";
// A throttled Mac's pmset that stops inside the line of its speed limit, and exits 0.
const char* const THROTTLED_CUT = "Note: No thermal warning level has been recorded\n"
                                  "Note: No performance warning level has been recorded\n"
                                  "2026-12-14 10:00:00 +0000 CPU Power notify\n\tCPU_Scheduler_Limit \t= 100\n"
                                  "\tCPU_Available_CPUs \t= 10\n\tCPU_";

// The page's own readers beside a sound sample: a thermal state or GPU load that could not be read
// shows "--" and is named in the verdict line; an empty pmset reply is "Normal".
TEST(HostileFiguresStatus, ReadersThatFailAreNamedBesideASoundSample) {
    const struct {
        const char* what;
        const char* pmset;  // reply; nullptr: missing
        Answer pmset_answer;
        std::string ioreg;
        Answer ioreg_answer;
        const char* chip;  // the thermal card's chip
        const char* gpu;   // the GPU card's figure
        const char* verdict;
    } cases[] = {
        {"both read", "", Answer::Replies, ioreg_reply("12"), Answer::Replies, "Normal", "12", "All systems normal"},
        // Integrated and discrete graphics: two accelerators, each with its load; the first is shown.
        {"two accelerators", "", Answer::Replies, ioreg_reply("12") + DISCRETE_GPU, Answer::Replies, "Normal", "12",
         "All systems normal"},
        {"one accelerator listed twice", "", Answer::Replies, ioreg_reply("12") + ioreg_reply("12"), Answer::Replies, "Normal",
         "--", "Couldn't read: GPU"},
        {"a throttled Mac's pmset cut short", THROTTLED_CUT, Answer::Replies, ioreg_reply("12"), Answer::Replies, "--", "12",
         "Couldn't read: thermal state"},
        {"pmset fails", "No thermal warning level has been recorded\n", Answer::FailsWithReply, "", Answer::Replies, "--",
         "--", "Couldn't read: thermal state"},
        {"pmset is missing", "", Answer::Missing, "", Answer::Replies, "--", "--", "Couldn't read: thermal state"},
        {"pmset writes garbage", "garbage\n", Answer::Replies, "", Answer::Replies, "--", "--",
         "Couldn't read: thermal state"},
        {"ioreg fails", "", Answer::Replies, ioreg_reply("12"), Answer::FailsWithReply, "Normal", "--", "Couldn't read: GPU"},
        {"ioreg writes text", "", Answer::Replies, ioreg_reply("high"), Answer::Replies, "Normal", "--", "Couldn't read: GPU"},
        {"ioreg floods its output", "", Answer::Replies, ioreg_reply("12"), Answer::Floods, "Normal", "--",
         "Couldn't read: GPU"},
        // A state pmset gives beside the figures is no normal.
        {"pmset says throttled", "CPU_Speed_Limit = 80\n", Answer::Replies, "", Answer::Replies, "Throttled", "--",
         "CPU is slowed down by heat"},
        {"pmset says warm", "Note: Thermal warning level set to 70.\n", Answer::Replies, "", Answer::Replies, "Warm", "--",
         "Mac is running warm"},
    };
    for (const auto& c : cases) {
        HelperBench bench;
        bench.helper_writes(model::Json::parse(BASE).dump());
        tools::set_override(tools::pmset, hostile::fake_command(bench.dir / "pmset-fake", c.pmset, c.pmset_answer).string());
        tools::set_override(tools::ioreg, hostile::fake_command(bench.dir / "ioreg-fake", c.ioreg, c.ioreg_answer).string());
        StatusView view;
        view.drawn();
        ASSERT_TRUE(wait_until([&] {
            view.drawn();
            return view.hasSample() && card_text(view.cards(), "thermal/chip") == c.chip &&
                   card_text(view.cards(), "gpu/value") == c.gpu;
        })) << c.what << ": " << card_text(view.cards(), "thermal/chip").toStdString();
        EXPECT_EQ(card_text(view.cards(), "health/verdict"), c.verdict) << c.what;
        check_verdict_agrees(view.cards());
        if (std::string_view(c.chip) == "--") {
            EXPECT_NE(card_text(view.cards(), "thermal/color"), "#5FD08A") << c.what;
        }
    }
}

// A status line holding a number in a form JSON has none for is said in the app's words, where
// the line stops being JSON; no figure of it is shown.
TEST(HostileFiguresStatus, AStatusLineThatIsNotJsonIsSaidInPlainWords) {
    const std::string sound = model::Json::parse(BASE).dump();
    const std::string figure = "\"health_score\":88";
    const struct {
        const char* value;
        std::size_t bad;  // where in it the line stops being JSON
    } cases[] = {{"NaN", 0}, {"Infinity", 0}, {"-Infinity", 1}, {"01", 1}, {"-0.5e", 5}};
    for (const auto& c : cases) {
        std::string line = sound;
        const std::size_t at = line.find(figure) + figure.size() - 2;
        line.replace(at, 2, c.value);
        HelperBench bench;
        bench.helper_writes(line);
        StatusView view;
        view.drawn();
        ASSERT_TRUE(wait_until([&] { view.drawn(); return view.watch_error().has_value(); })) << c.value;
        EXPECT_EQ(view.waitingText().toStdString(), "bad status sample: not JSON at byte " + std::to_string(at + c.bad + 1))
            << c.value;
        EXPECT_FALSE(view.hasSample()) << c.value;
    }
}

// On the page: a helper whose every sample is refused leaves "Reading sensors…" for a sentence
// that says why, with Try again, which starts the helper again.
TEST(HostileFiguresStatus, PageSaysWhyTheHelperCannotBeReadAndOffersTryAgain) {
    HelperBench bench;
    bench.helper_writes(R"({"health_score":90,"batteries":[{"percent":"abc"}]})");
    tovel::testing::PageRoad road;
    road.open_window();
    const auto page_view = [&] { return qobject_cast<StatusView*>(road.app()->view_slot(app::Page::Status)); };
    ASSERT_TRUE(gives_up_on_the_helper(page_view, [&] {
        if (road.shown("status-retry")) return road.click("status-retry");
        road.app()->set_page(app::Page::Status);
    }));
    auto* view = page_view();
    ASSERT_TRUE(wait_until([&] { return road.shown("status-retry"); }));
    EXPECT_TRUE(road.text("status-waiting-text").startsWith("The status helper's readings can't be used: at batteries[0].percent, "));
    road.shot("page-status-refused");

    bench.helper_writes(R"({"health_score":91})");
    road.click("status-retry");
    ASSERT_TRUE(wait_until([&] { return view->hasSample(); }));
    EXPECT_EQ(road.text("health-score"), "91");
    road.app()->set_page(app::Page::Home);
}
