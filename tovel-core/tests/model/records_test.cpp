/*
 * Tests the readers that turn JSON text into a history report, an installed-app list and a status
 * snapshot, and the decoder under them. Each case feeds text to a reader and checks either the
 * values read or the exact error text; error_of() turns success into an empty string so both
 * compare as plain strings. Records read from an object keyed by member name or from an array
 * taken in declared member order, and null or missing members fall back to defaults. The snapshot
 * also notes which members were absent or given twice, and figures_of() clears those notes when
 * only figures are compared. Deep nesting runs on a small stack, so a reader that recursed without
 * a limit would crash the test.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "tovel/model/records.hpp"
#include "tovel/ops/apps.hpp"

using namespace tovel;
using model::Json;

namespace {

// "" when the text reads, else the error text.
template <class R> std::string error_of(const model::DeResult<R>& r) { return r ? "" : r.error(); }

// Reads with Json::parse, not model::de::parse; the repeated-key tests further down go through
// de::parse instead.
model::DeResult<model::StatusSnapshot> snapshot(const char* text) {
    return model::StatusSnapshot::deserialize(Json::parse(text));
}

// Runs `work` on a thread with a 512 KiB stack, the size macOS gives threads other than the main one.
void on_small_stack(std::function<void()> work) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 512 * 1024);
    pthread_t thread;
    // A lambda with no captures converts to the plain function pointer pthread_create needs; the
    // std::function reaches it through the void* argument.
    auto run = [](void* arg) -> void* {
        (*static_cast<std::function<void()>*>(arg))();
        return nullptr;
    };
    // The thread gets the address of work, which stays alive because pthread_join below waits for
    // the thread before this function returns.
    ASSERT_EQ(pthread_create(&thread, &attr, run, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Opening brackets then the same number of closing ones, e.g. nested(2) is "[[]]", an array nested
// depth levels deep.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(HistoryReport, DeepNestingIsUnreadableNotACrash) {
    const std::string limit_error = "recursion limit exceeded";
    // Each case pairs text with whether it should read. In the first, the object, the sessions
    // array and 510 more arrays make 512 levels, the deepest accepted; one more level already
    // fails.
    const std::pair<std::string, bool> cases[] = {
        {"{\"sessions\": [" + nested(510) + "]}", true},  // 512 levels in all
        {"{\"sessions\": [" + nested(511) + "]}", false},
        {"{\"sessions\": [" + nested(5000) + "]}", false},
        {"{\"logs\": {\"k\": " + nested(50000) + "}}", false},
        {nested(100000), false},
    };
    for (const auto& [text, readable] : cases) {
        // Init-captures copy the bindings into the lambda, which runs on the other thread while
        // this iteration waits on the join.
        on_small_stack([&, text = text, readable = readable] {
            const auto r = model::read_history_report(text);
            // Streaming only the size names the failing case without printing up to 100000
            // brackets.
            EXPECT_EQ(r.has_value(), readable) << text.size();
            // Only failures have their message checked, and only its start: rfind at position 0
            // matches limit_error just at the beginning, so any text after it may vary.
            if (!readable && !r) {
                EXPECT_EQ(r.error().rfind(limit_error, 0), 0u) << r.error();
            }
        });
    }
}

TEST(HistoryReport, DefaultsForMissingAndNullMembers) {
    // Both forms count as empty: an object of nulls with whitespace around it, and an array
    // shorter than the four members, whose missing and null elements give defaults.
    for (const char* text : {"{}", " \n{\"limit\": null, \"sessions\": null, \"deletions\": null, \"logs\": null}\t",
                             "[]", "[null, null]"}) {
        auto r = model::read_history_report(text);
        ASSERT_TRUE(r) << text << ": " << r.error();
        EXPECT_EQ(*r, model::HistoryReport{}) << text;
    }
}

TEST(HistoryReport, KeepsEntriesAsWrittenAndSkipsUnknownMembers) {
    // Unknown members, here "version" even given twice, are skipped; session elements and log
    // values are kept as raw JSON of any type, and logs keeps the written order, b before a.
    auto r = model::read_history_report(
        R"({"version": {"x": [1]}, "logs": {"b": 1, "a": null}, "limit": 4294967295,
            "sessions": [{"z": 1, "y": 2.5}, null, "s"], "deletions": [], "version": 2})");
    ASSERT_TRUE(r) << r.error();
    // 4294967295 is the largest u32, the top of limit's range; one more fails in
    // UnreadableReplies.
    EXPECT_EQ(r->limit, 4294967295u);
    ASSERT_EQ(r->sessions.size(), 3u);
    EXPECT_EQ(r->sessions[0].dump(), R"({"z":1,"y":2.5})");
    EXPECT_TRUE(r->sessions[1].is_null());
    EXPECT_TRUE(r->deletions.empty());
    EXPECT_EQ(Json(r->logs).dump(), R"({"b":1,"a":null})");

    // The array form follows the declared order: limit, sessions, deletions, logs.
    auto a = model::read_history_report(R"([7, [1], [true], {"k": "v"}])");
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->limit, 7u);
    EXPECT_EQ(a->sessions, std::vector<Json>{Json(1)});
    EXPECT_EQ(a->deletions, std::vector<Json>{Json(true)});
    EXPECT_EQ(Json(a->logs).dump(), R"({"k":"v"})");
}

// The history refuses a member of its own given more than once, with one value or two; one it does
// not know may repeat, and inside the values it keeps whole a repeated key holds given_twice(), so
// the page reading a run finds no one figure there.
TEST(HistoryReport, AMemberGivenMoreThanOnce) {
    // The same value twice is refused too, and another member between the two repeats does not
    // hide it.
    EXPECT_EQ(error_of(model::read_history_report(R"({"limit": 1, "logs": {}, "limit": 1})")), "duplicate field `limit`");
    EXPECT_EQ(error_of(model::read_history_report(R"({"limit": 1, "limit": 2})")), "duplicate field `limit`");
    EXPECT_EQ(error_of(model::read_history_report(R"({"logs": null, "logs": null})")), "duplicate field `logs`");
    EXPECT_EQ(error_of(model::read_history_report(R"({"sessions": [], "sessions": [{"items": 3}]})")),
              "duplicate field `sessions`");
    // The unknown "v" repeats without error; inside logs and nested session objects a repeated key
    // stays once, so logs has two entries, with its value replaced by the given-twice marker.
    auto r = model::read_history_report(
        R"({"v": 1, "v": 2, "logs": {"a": 1, "b": 2, "a": 3}, "sessions": [{"k": {"q": 1, "q": 2}, "items": 4}]})");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->logs.size(), 2u);
    EXPECT_TRUE(model::de::is_given_twice(r->logs.at("a")));
    EXPECT_EQ(r->logs.at("b"), Json(2));
    EXPECT_TRUE(model::de::is_given_twice(r->sessions.at(0).at("k").at("q")));
    EXPECT_EQ(r->sessions.at(0).at("items"), Json(4));
}

TEST(HistoryReport, UnreadableReplies) {
    // Each case gives text and its whole error message. 5e0 counts as floating point, shown as
    // 5.0, though its value is whole; only integers from 0 to 4294967295 pass as u32.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"limit": -1})", "invalid value: integer `-1`, expected u32"},
        {R"({"limit": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"limit": 5.0})", "invalid type: floating point `5.0`, expected u32"},
        {R"({"limit": 5e0})", "invalid type: floating point `5.0`, expected u32"},
        {R"({"limit": "5"})", "invalid type: string \"5\", expected u32"},
        {R"({"sessions": {}})", "invalid type: map, expected a sequence"},
        {R"({"deletions": "none"})", "invalid type: string \"none\", expected a sequence"},
        {R"({"logs": []})", "invalid type: sequence, expected a map"},
        {R"([1, [], [], {}, 5])", "invalid length 5, expected struct HistoryReport with at most 4 elements"},
        {"null", "invalid type: null, expected struct HistoryReport"},
        {"true", "invalid type: boolean `true`, expected struct HistoryReport"},
        {"12", "invalid type: integer `12`, expected struct HistoryReport"},
        {R"("report")", "invalid type: string \"report\", expected struct HistoryReport"},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(error_of(model::read_history_report(text)), error) << text;

    // Text that is not one JSON value gets the decoder's own error.
    const std::pair<const char*, const char*> not_json[] = {
        {"", "no JSON text"},
        {"{} {}", "not JSON at byte 4"},
        {"{} x", "not JSON at byte 4"},
        {"{\"limit\": 1,}", "not JSON at byte 13"},
        {"{", "the JSON text ends part way"},
    };
    for (const auto& [text, error] : not_json) EXPECT_EQ(error_of(model::read_history_report(text)), error) << text;
}

TEST(InstalledApps, ReadsInOrderWithTextMembers) {
    // The unknown version member is ignored, missing members read as empty strings, and the array
    // form fills name, bundle_id and source in that order.
    auto r = ops::read_installed_apps(R"([
        {"name": "Safari", "bundle_id": "com.apple.Safari", "source": "system", "uninstall_name": "Safari",
         "path": "/Applications/Safari.app", "size": "1.5 GB", "version": 3},
        {"name": "Notes"},
        ["Tool", "org.tool", "brew"]
    ])");
    ASSERT_TRUE(r) << r.error();
    const std::vector<ops::InstalledApp> want = {
        {"Safari", "com.apple.Safari", "system", "Safari", "/Applications/Safari.app", "1.5 GB"},
        {"Notes", "", "", "", "", ""},
        {"Tool", "org.tool", "brew", "", "", ""},
    };
    EXPECT_EQ(*r, want);
    // size_bytes reads "1.5 GB" in 1024-based units: 1.5 × 1073741824 = 1610612736. An empty size,
    // or one with extra words like "about 4 MB", gives nullopt.
    EXPECT_EQ(r->at(0).size_bytes(), 1610612736u);
    EXPECT_EQ(r->at(1).size_bytes(), std::nullopt);
    EXPECT_EQ(ops::InstalledApp{.size = "about 4 MB"}.size_bytes(), std::nullopt);
    // Whitespace around an empty array still reads, as an empty list.
    EXPECT_EQ(ops::read_installed_apps(" [ ] ")->size(), 0u);
}

TEST(InstalledApps, OneBadElementMakesTheListUnreadable) {
    // Unlike the history report, a null member here is an error, not a default; one bad element
    // fails the whole list, and the top level must be an array.
    const std::pair<const char*, const char*> cases[] = {
        {R"([{"name": "A"}, {"bundle_id": null}])", "invalid type: null, expected a string"},
        {R"([{"size": 12}])", "invalid type: integer `12`, expected a string"},
        {R"([["A", null]])", "invalid type: null, expected a string"},
        {R"([null])", "invalid type: null, expected struct InstalledApp"},
        {R"(["Safari"])", "invalid type: string \"Safari\", expected struct InstalledApp"},
        {R"([{"name": "A", "path": "/x", "name": "B"}])", "duplicate field `name`"},
        {R"([["a", "b", "c", "d", "e", "f", "g"]])",
         "invalid length 7, expected struct InstalledApp with at most 6 elements"},
        {R"({"name": "A"})", "invalid type: map, expected a sequence"},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(error_of(ops::read_installed_apps(text)), error) << text;
}

TEST(DeNullDefault, NullGivesTheTypesDefault) {
    // Null gives each type's default: zero, empty string, nullopt, empty containers, and for
    // MemoryStatus the value of default_(). A value of the wrong type, even "1" for an int or 0
    // for a bool, gives an error result.
    EXPECT_EQ(model::de_null_default<std::uint64_t>(nullptr), 0u);
    EXPECT_EQ(model::de_null_default<std::uint64_t>(Json(9)), 9u);
    EXPECT_EQ(model::de_null_default<std::string>(nullptr), "");
    EXPECT_EQ(model::de_null_default<std::optional<std::string>>(nullptr), std::nullopt);
    EXPECT_EQ(model::de_null_default<std::vector<double>>(nullptr), std::vector<double>{});
    EXPECT_EQ(model::de_null_default<model::JsonObject>(nullptr), model::JsonObject{});
    EXPECT_EQ(model::de_null_default<model::MemoryStatus>(nullptr), model::MemoryStatus::default_());
    EXPECT_FALSE(model::de_null_default<std::int32_t>(Json("1")));
    EXPECT_FALSE(model::de_null_default<bool>(Json(0)));
}

namespace {
// The sample's figures alone: what it left out cleared.
model::StatusSnapshot figures_of(model::StatusSnapshot s) {
    // Works on a copy of s and clears the absent notes on the snapshot and every nested record, so
    // equality then compares figures only.
    for (model::Absent* a : {&s.absent, &s.hardware.absent, &s.cpu.absent, &s.memory.absent, &s.disk_io.absent}) *a = {};
    for (auto& d : s.disks) d.absent = {};
    for (auto& n : s.network) n.absent = {};
    for (auto& b : s.batteries) b.absent = {};
    for (auto& p : s.top_processes) p.absent = {};
    return s;
}

// Turns a brace list into a vector so it compares directly with absent.keys and absent.twice.
std::vector<std::string_view> keys(std::initializer_list<std::string_view> k) { return k; }
}  // namespace

TEST(StatusSnapshot, EmptyAndNullMembersGiveDefaults) {
    const model::StatusSnapshot defaults{};
    // The object form, the empty array form and an object of nulls all give the same figures as a
    // default-built snapshot.
    for (const char* text : {"{}", "[]",
                             R"({"host": null, "uptime_seconds": null, "hardware": null, "cpu": null, "memory": null,
                                 "disks": null, "disk_io": null, "thermal": null, "top_processes": null})"}) {
        auto r = snapshot(text);
        ASSERT_TRUE(r) << text << ": " << r.error();
        EXPECT_EQ(figures_of(*r), defaults) << text;
    }
    // In a default snapshot the optional model, host and thermal are empty, and memory comes from
    // default_() with no extra members.
    EXPECT_EQ(defaults.hardware, model::HardwareInfo{});
    EXPECT_FALSE(defaults.hardware.model || defaults.host || defaults.thermal);
    EXPECT_EQ(defaults.memory, model::MemoryStatus::default_());
    EXPECT_TRUE(defaults.memory.extra.empty() && defaults.disk_io.extra.empty());
}

TEST(StatusSnapshot, ReadsAFullSample) {
    // The sample mixes forms, hardware as an array and top_processes as both objects and arrays,
    // with unknown members at each level that must not fail the read.
    auto r = snapshot(R"({
        "collected_at": "2026-01-02T03:04:05Z", "host": "mac", "uptime_seconds": 12, "procs": 400,
        "hardware": ["MacBook Pro"], "health_score": -5, "health_score_msg": "ok",
        "cpu": {"usage": 7, "per_core": [1, 2.5], "core_count": 8, "logical_cpu": 8, "vendor": "x"},
        "memory": {"used": 1, "total": 2, "pressure": "normal", "wired": 5, "zone": null, "nested": {"b": 1, "a": 2}},
        "disks": [{}, {"mount": "/", "external": true, "apfs_role": "System", "snapshots": null}],
        "disk_io": {"read_rate": 1.5, "queue": 3},
        "network": [{"name": "en0", "rx_rate_mbs": 0.5, "mtu": 1500}],
        "batteries": [{"percent": 80, "cycle_count": 100, "temperature": 30.5}],
        "thermal": {"cpu_temp": 50.5, "fans": [1200]},
        "top_processes": [{"pid": 1, "name": "launchd"}, [42], [7, 1, "zsh", "/bin/zsh", 0.1, 2, 3]],
        "unknown": [1, 2, {"x": null}]
    })");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->collected_at, "2026-01-02T03:04:05Z");
    EXPECT_EQ(r->platform, std::nullopt);
    EXPECT_EQ(r->uptime_seconds, 12u);
    EXPECT_EQ(r->hardware.model, "MacBook Pro");
    EXPECT_EQ(r->hardware.cpu_model, std::nullopt);
    EXPECT_EQ(r->health_score, -5);
    // CpuStatus here is built from usage, per_core, core_count and logical_cpu in that order.
    EXPECT_EQ(r->cpu, (model::CpuStatus{7.0, {1.0, 2.5}, 8, 8}));
    EXPECT_EQ(r->memory.total, 2u);
    EXPECT_EQ(r->memory.pressure, "normal");
    // Unknown members are kept in order with their values untouched.
    EXPECT_EQ(Json(r->memory.extra).dump(), R"({"wired":5,"zone":null,"nested":{"b":1,"a":2}})");
    ASSERT_EQ(r->disks.size(), 2u);
    // An empty disk object notes all 9 of its members as absent; once those notes are cleared it
    // equals a default DiskStatus.
    EXPECT_EQ(r->disks[0].absent.keys.size(), 9u);
    r->disks[0].absent = {};
    EXPECT_EQ(r->disks[0], model::DiskStatus{});
    EXPECT_TRUE(r->disks[1].external);
    EXPECT_EQ(Json(r->disks[1].extra).dump(), R"({"apfs_role":"System","snapshots":null})");
    EXPECT_EQ(r->disk_io.read_rate, 1.5);
    EXPECT_EQ(Json(r->disk_io.extra).dump(), R"({"queue":3})");
    EXPECT_EQ(Json(r->network.at(0).extra).dump(), R"({"mtu":1500})");
    EXPECT_EQ(r->batteries.at(0).percent, 80.0);
    EXPECT_EQ(Json(r->batteries.at(0).extra).dump(), R"({"temperature":30.5})");
    // thermal is kept as raw JSON, its members in written order.
    EXPECT_EQ(r->thermal->dump(), R"({"cpu_temp":50.5,"fans":[1200]})");
    // [42] gives pid 42 with every other figure zero or empty; the seven-element array fills pid,
    // ppid, name, command, cpu, memory and memory_bytes in order.
    const std::vector<model::SystemProcess> procs = {
        {1, 0, "launchd", "", 0.0, 0.0, 0}, {42, 0, "", "", 0.0, 0.0, 0}, {7, 1, "zsh", "/bin/zsh", 0.1, 2.0, 3}};
    EXPECT_EQ(figures_of(*r).top_processes, procs);
}

// What a sample does not give (left out, or null) is noted where it stands, in declared order, in
// the object form and the array form alike; a record not given at all notes every member of its own.
TEST(StatusSnapshot, NotesTheMembersItWasNotGiven) {
    const auto all = [](const model::StatusSnapshot& s) { return s.absent.keys.size(); };
    auto r = snapshot("{}");
    ASSERT_TRUE(r);
    // An empty object leaves all 18 top-level members absent, the same 18 that bound the array
    // form in WrongValuesFailTheSample.
    EXPECT_EQ(all(*r), 18u);
    EXPECT_EQ(r->cpu.absent.keys, keys({"usage", "per_core", "core_count", "logical_cpu"}));
    EXPECT_EQ(r->memory.absent.keys.size(), 8u);
    EXPECT_EQ(r->disk_io.absent.keys, keys({"read_rate", "write_rate"}));

    // cpu gives usage and logical_cpu, so of its four members only per_core and core_count stay
    // absent, listed in declared order, not the order written.
    r = snapshot(R"({"uptime_seconds": 5, "health_score": null, "memory": null, "cpu": {"logical_cpu": 8, "usage": 0},
                     "disks": [{}, {"used": 1, "mount": "/", "zone": 3}], "top_processes": [[42], [1, null, "x"]],
                     "network": [], "batteries": null})");
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->absent.has("uptime_seconds"));
    EXPECT_TRUE(r->absent.has("health_score"));
    EXPECT_TRUE(r->absent.has("procs"));
    EXPECT_FALSE(r->absent.has("network"));  // an empty list is given
    EXPECT_TRUE(r->absent.has("batteries"));
    // memory given as null counts as not given, so all eight of its members are noted.
    EXPECT_EQ(r->memory.absent.keys,
              keys({"used", "total", "available", "used_percent", "swap_used", "swap_total", "cached", "pressure"}));
    EXPECT_EQ(r->cpu.absent.keys, keys({"per_core", "core_count"}));
    EXPECT_EQ(r->disks.at(0).absent.keys.size(), 9u);
    // Of the disk's 9 members, used and mount are given, leaving 7; the unknown zone is not noted
    // at all.
    EXPECT_EQ(r->disks.at(1).absent.keys,
              keys({"device", "total", "used_percent", "fstype", "external", "smart_status", "purgeable"}));
    EXPECT_EQ(r->top_processes.at(0).absent.keys, keys({"ppid", "name", "command", "cpu", "memory", "memory_bytes"}));
    // In [1, null, "x"] the null ppid is noted as absent while pid and name are not.
    EXPECT_EQ(r->top_processes.at(1).absent.keys, keys({"ppid", "command", "cpu", "memory", "memory_bytes"}));

    // In the array form a null element is absent, given elements are not, and members past the
    // array's end are absent.
    r = snapshot(R"([null, "mac", "linux"])");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->absent.has("collected_at"));
    EXPECT_FALSE(r->absent.has("host") || r->absent.has("platform"));
    EXPECT_TRUE(r->absent.has("uptime") && r->absent.has("top_processes"));

    // A record built in code leaves nothing out.
    EXPECT_TRUE(model::StatusSnapshot{}.absent.keys.empty());
}

TEST(StatusSnapshot, ArrayFormAndKeptValues) {
    // Two elements fill collected_at and host; platform, next in order, stays unset.
    auto two = snapshot(R"(["now", "mac"])");
    ASSERT_TRUE(two) << two.error();
    EXPECT_EQ(two->collected_at, "now");
    EXPECT_EQ(two->host, "mac");
    EXPECT_EQ(two->platform, std::nullopt);

    // thermal takes any JSON value, not only an object, and uptime_seconds takes the full u64
    // range.
    EXPECT_EQ(snapshot(R"({"thermal": 42})")->thermal, Json(42));
    EXPECT_EQ(snapshot(R"({"thermal": "hot"})")->thermal, Json("hot"));
    EXPECT_EQ(snapshot(R"({"uptime_seconds": 18446744073709551615})")->uptime_seconds, 18446744073709551615u);
    // -2147483647 - 1 writes the lowest int32, because 2147483648 is not an int literal and so
    // -2147483648 would not be an int.
    EXPECT_EQ(snapshot(R"({"health_score": -2147483648})")->health_score, -2147483647 - 1);
}

TEST(StatusSnapshot, WrongValuesFailTheSample) {
    // Nested records differ in the forms they take: memory, disk_io and disk elements refuse the
    // array form, while hardware and process elements accept it. Integers are range-checked per
    // member type, and a floating-point value is refused where an integer is wanted even when
    // whole.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"memory": []})", "invalid type: sequence, expected struct MemoryStatus"},
        {R"({"disk_io": [1.0, 2.0]})", "invalid type: sequence, expected struct DiskIoStatus"},
        {R"({"disks": [["/"]]})", "invalid type: sequence, expected struct DiskStatus"},
        {R"({"uptime_seconds": 12.0})", "invalid type: floating point `12.0`, expected u64"},
        {R"({"procs": -1})", "invalid value: integer `-1`, expected u64"},
        {R"({"health_score": 3000000000})", "invalid value: integer `3000000000`, expected i32"},
        {R"({"health_score": -2147483649})", "invalid value: integer `-2147483649`, expected i32"},
        {R"({"cpu": {"per_core": [1, null]}})", "invalid type: null, expected f64"},
        {R"({"cpu": {"usage": "7"}})", "invalid type: string \"7\", expected f64"},
        {R"({"disks": [null]})", "invalid type: null, expected struct DiskStatus"},
        {R"({"disks": {}})", "invalid type: map, expected a sequence"},
        {R"({"disks": [{"external": 1}]})", "invalid type: integer `1`, expected a boolean"},
        {R"({"host": 5})", "invalid type: integer `5`, expected a string"},
        {R"({"memory": {"pressure": 1}})", "invalid type: integer `1`, expected a string"},
        {R"({"hardware": "mac"})", "invalid type: string \"mac\", expected struct HardwareInfo"},
        {R"({"hardware": [1]})", "invalid type: integer `1`, expected a string"},
        {R"({"top_processes": [[1, 2, 3]]})", "invalid type: integer `3`, expected a string"},
        {R"({"top_processes": [[1, 2, "a", "b", 0, 0, 0, 0]]})",
         "invalid length 8, expected struct SystemProcess with at most 7 elements"},
        {R"({"batteries": [{"cycle_count": 1.5}]})", "invalid type: floating point `1.5`, expected i32"},
        {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19]",
         "invalid length 19, expected struct StatusSnapshot with at most 18 elements"},
        {"null", "invalid type: null, expected struct StatusSnapshot"},
        {"3", "invalid type: integer `3`, expected struct StatusSnapshot"},
        {R"("x")", "invalid type: string \"x\", expected struct StatusSnapshot"},
        {"false", "invalid type: boolean `false`, expected struct StatusSnapshot"},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(error_of(snapshot(text)), error) << text;
}

namespace {
// `value` with each given_twice() written as the text "<twice>", for comparing with written JSON.
Json shown(Json value) {
    // The marker is checked first, since it is neither an array nor an object and would not be
    // reached below.
    if (model::de::is_given_twice(value)) return "<twice>";
    // Arrays and objects are rewritten element by element in place, recursing into nested values.
    if (value.is_array() || value.is_object())
        for (auto& item : value) item = shown(std::move(item));
    return value;
}
}  // namespace

// The one decoder of every JSON reply: a key given more than once in one object, with one value or
// several, in any spelling, stands once in its first place as given_twice(). Keys that differ, and
// the same key in two objects, are kept as written.
TEST(JsonDecoder, AKeyGivenMoreThanOnceHasNoOneReading) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"a": 1, "a": 1})", R"({"a":"<twice>"})"},
        {R"({"load1": 1.85, "load1": 64})", R"({"load1":"<twice>"})"},
        {R"({"d": "n/a", "d": 250000000})", R"({"d":"<twice>"})"},
        {R"({"a": null, "a": 1})", R"({"a":"<twice>"})"},
        {R"({"a": 1, "a": null})", R"({"a":"<twice>"})"},
        {R"({"a": 1, "b": 2, "a": 3, "a": 4, "c": 5})", R"({"a":"<twice>","b":2,"c":5})"},
        {R"({"o": {"x": 1}, "o": {"x": 1}})", R"({"o":"<twice>"})"},
        {R"({"o": [1], "o": 2})", R"({"o":"<twice>"})"},
        {R"({"o": {"x": 1, "x": 2}, "p": [{"y": 1, "y": 1}, {"y": 2}]})", R"({"o":{"x":"<twice>"},"p":[{"y":"<twice>"},{"y":2}]})"},
        {R"({"a": 1, "\u0061": 2})", R"({"a":"<twice>"})"},
        {R"({"": 1, "": 2})", R"({"":"<twice>"})"},
        // Given once: read as written.
        {R"({"a": 1, "A": 2, "a ": 3})", R"({"a":1,"A":2,"a ":3})"},
        {R"([{"a": 1}, {"a": 2}])", R"([{"a":1},{"a":2}])"},
        {R"({"a": {"a": 1}})", R"({"a":{"a":1}})"},
        {R"({"a": [1, 1]})", R"({"a":[1,1]})"},
    };
    for (const auto& [text, expected] : cases) {
        // de::parse returns an error result rather than a Json, so the value is checked before it
        // is shown.
        auto value = model::de::parse(text);
        ASSERT_TRUE(value) << text << ": " << value.error();
        EXPECT_EQ(shown(std::move(*value)).dump(), expected) << text;
    }
    // It is no JSON value of any type, whatever looks at it.
    const Json twice = model::de::given_twice();
    // The marker answers false to every type test, so no check for a particular type accepts it.
    EXPECT_FALSE(twice.is_null() || twice.is_number() || twice.is_string() || twice.is_boolean() || twice.is_array() ||
                 twice.is_object());
    // An empty binary value is not taken for the marker either.
    EXPECT_FALSE(model::de::is_given_twice(Json::binary({})));
}

// Text that is not JSON (numbers JSON has no form for among it) fails in the decoder's own plain
// words, saying the byte where it found so: never the library's message, its codes or what it last
// read.
TEST(JsonDecoder, TextThatIsNotJsonSaysWhereInPlainWords) {
    // The reported byte is where the text stops fitting JSON: N is byte 17, while in nan the n
    // could begin null, so byte 18, the a, is reported.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"cpu":{"usage":NaN}})", "not JSON at byte 17"},
        {R"({"cpu":{"usage":nan}})", "not JSON at byte 18"},
        {R"({"cpu":{"usage":Infinity}})", "not JSON at byte 17"},
        {R"({"cpu":{"usage":-Infinity}})", "not JSON at byte 18"},
        {R"({"cpu":{"usage":01}})", "not JSON at byte 18"},
        {R"({"cpu":{"usage":-01.5}})", "not JSON at byte 21"},
        {R"({"cpu":{"usage":+1}})", "not JSON at byte 17"},
        {R"({"cpu":{"usage":.5}})", "not JSON at byte 17"},
        {R"({"a":1} x)", "not JSON at byte 9"},
        {"{\"a\":\"\xff\"}", "not JSON at byte 7"},
        {R"({"a":1)", "the JSON text ends part way"},
        {R"({"a":"1)", "the JSON text ends part way"},
        {R"({"a":-)", "the JSON text ends part way"},
        {"", "no JSON text"},
        {" \r\n\t", "no JSON text"},
    };
    // Empty or whitespace-only text gives "no JSON text", apart from text that starts but ends
    // part way.
    for (const auto& [text, said] : cases) {
        const auto value = model::de::parse(text);
        ASSERT_FALSE(value) << text;
        EXPECT_EQ(value.error(), said) << text;
    }
}

// In a sample, a member given more than once is noted as not given, and as given twice, in the
// record that holds it: it keeps its default and the rest of the sample reads. A record of its own
// given twice is every member of it not given.
TEST(StatusSnapshot, AMemberGivenMoreThanOnceIsNotGiven) {
    // Parses with de::parse so repeated keys reach deserialize as markers.
    const auto read = [](const char* text) {
        auto value = model::de::parse(text);
        EXPECT_TRUE(value) << text;
        return model::StatusSnapshot::deserialize(std::move(*value));
    };
    auto r = read(R"({"uptime_seconds": 5, "uptime_seconds": 5, "procs": 3, "health_score_msg": "a", "health_score_msg": "a"})");
    ASSERT_TRUE(r) << r.error();
    // A repeated known member is both absent and given twice and keeps its default, 0 here, even
    // when both values match; the rest still reads, so procs is 3.
    EXPECT_TRUE(r->absent.has("uptime_seconds") && r->absent.given_twice("uptime_seconds"));
    EXPECT_EQ(r->uptime_seconds, 0u);
    EXPECT_EQ(r->health_score_msg, std::nullopt);
    EXPECT_TRUE(r->absent.given_twice("health_score_msg"));
    EXPECT_EQ(r->procs, 3u);
    EXPECT_FALSE(r->absent.has("procs") || r->absent.given_twice("procs") || r->absent.given_twice("collected_at"));

    // The repeated used resets to 0 and is noted while total still reads; unknown members go to
    // extra, where a member literally named extra is kept and the repeated wired becomes the
    // marker.
    r = read(R"({"memory": {"used": 1, "extra": 2, "used": 2, "total": 4, "wired": 1, "wired": 2}})");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->memory.used, 0u);
    EXPECT_EQ(r->memory.absent.twice, keys({"used"}));
    EXPECT_TRUE(r->memory.absent.has("used"));
    EXPECT_EQ(r->memory.total, 4u);
    EXPECT_EQ(shown(Json(r->memory.extra)).dump(), R"({"extra":2,"wired":"<twice>"})");

    r = read(R"({"cpu": {"usage": 7}, "cpu": {"usage": 7}, "hardware": {"cpu_model": "M1", "cpu_model": "M2", "model": "Mac"}})");
    ASSERT_TRUE(r) << r.error();
    // cpu given twice leaves all four of its members absent, as if none were given.
    EXPECT_TRUE(r->absent.given_twice("cpu"));
    EXPECT_EQ(r->cpu.absent.keys, keys({"usage", "per_core", "core_count", "logical_cpu"}));
    // Within hardware only the repeated cpu_model is dropped; model still reads.
    EXPECT_EQ(r->hardware.cpu_model, std::nullopt);
    EXPECT_EQ(r->hardware.model, "Mac");
    EXPECT_EQ(r->hardware.absent.twice, keys({"cpu_model"}));

    r = read(R"({"disks": [{"mount": "/", "mount": "/", "total": 9}], "thermal": {"cpu_temp": 48.5, "cpu_temp": 150},
                 "top_processes": [{"pid": 1, "pid": 2}]})");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->disks.at(0).absent.twice, keys({"mount"}));
    EXPECT_EQ(r->disks.at(0).mount, "");
    EXPECT_EQ(r->disks.at(0).total, 9u);
    // thermal keeps its raw JSON, so a repeated key inside it survives as the marker instead of
    // failing the read.
    EXPECT_EQ(shown(*r->thermal).dump(), R"({"cpu_temp":"<twice>"})");
    EXPECT_EQ(r->top_processes.at(0).absent.twice, keys({"pid"}));

    // A repeated list gives empty disks and a repeated thermal gives nullopt, whatever the values
    // were.
    r = read(R"({"disks": [], "disks": [{"mount": "/"}], "thermal": 1, "thermal": 2})");
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->disks.empty());
    EXPECT_TRUE(r->absent.given_twice("disks") && r->absent.given_twice("thermal"));
    EXPECT_EQ(r->thermal, std::nullopt);
}
