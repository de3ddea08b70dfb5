// The JSON replies: history, status samples, the uninstall list and brew's package info.
//
// One record or none: a reply gives its records each read in its own form, or it fails. Each
// record reader is checked against a reading of its own written here from the records' member
// tables (types, null rules, catch-all members): the reply is one JSON value; a record is an
// object, or an array of its members in order (no more elements than members); a member in a form
// not its own (another JSON type, an integer out of its range, a null where null is refused), an
// element of a list that is not one record, and text nested past the readers' limit each fail the
// whole reply, never give a default taken as read. A key given more than once in one object is no
// one reading, never one of its values: a sample's record notes such a member as not given (and
// given twice) and reads the rest, the history and the uninstall list fail, and in a value kept
// whole it stands once, in its first place. Where both read, the record equals what the reader
// gives for the same members written out plainly (every member in its own form, absent and null
// members left as they were, one given more than once written twice as null), so nothing else in
// the reply can change it. brew's info reply keeps its lenient members (one of another type counts
// as absent), but one reading: it gives one package for each named element, and a key it reads
// that is written twice fails it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/brew.hpp"
#include "tovel/model/records.hpp"
#include "tovel/ops/apps.hpp"

using namespace tovel;
using model::Json;

namespace {

// The readers' nesting limit: deeper text is not read.
constexpr std::size_t MAX_DEPTH = 512;

// A JSON value as written, a key given twice kept twice.
struct Node {
    Json scalar;  // null, boolean, number or string, when neither list below is in use
    bool is_array = false;
    bool is_object = false;
    std::vector<Node> items;         // an array's elements, or an object's values
    std::vector<std::string> keys;  // an object's keys, beside its values
};

class NodeBuilder {
public:
    Node root;

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool v) { return add(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return add(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return add(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string&) { return add(Json(v)); }
    bool string(std::string& v) { return add(Json(v)); }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(false); }
    bool key(std::string& k) {
        key_ = k;
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(true); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    Node* place(Node&& n) {
        if (open_.empty()) {
            root = std::move(n);
            return &root;
        }
        Node& parent = *open_.back();
        if (parent.is_array) {
            parent.items.push_back(std::move(n));
            return &parent.items.back();
        }
        parent.keys.push_back(key_);
        parent.items.push_back(std::move(n));
        return &parent.items.back();
    }
    bool add(Json&& v) {
        place(Node{std::move(v)});
        return true;
    }
    bool open(bool array) {
        if (open_.size() >= MAX_DEPTH) return false;
        Node n;
        n.is_array = array;
        n.is_object = !array;
        open_.push_back(place(std::move(n)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    std::vector<Node*> open_;
    std::string key_;
};

std::optional<Node> read_nodes(std::string_view text) {
    NodeBuilder builder;
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
    return std::move(builder.root);
}

// Stands for a member given more than once in what the reference writes (JSON text holds no binary
// value, so nothing read stands for it); written out as the key given twice, each time as null.
const Json TWICE = Json::binary({}, 77);

std::size_t times(const Node& n, const std::string& key) {
    std::size_t count = 0;
    for (const auto& k : n.keys) count += k == key;
    return count;
}

// A value kept whole: a key given more than once stands once, in its first place, as TWICE.
Json whole(const Node& n) {
    if (n.is_array) {
        Json out = Json::array();
        for (const auto& item : n.items) out.push_back(whole(item));
        return out;
    }
    if (n.is_object) {
        Json out = Json::object();
        for (std::size_t i = 0; i < n.items.size(); ++i) {
            if (out.contains(n.keys[i])) continue;
            out[n.keys[i]] = times(n, n.keys[i]) > 1 ? TWICE : whole(n.items[i]);
        }
        return out;
    }
    return n.scalar;
}

// The reference's value as JSON text, a TWICE member written as its key given twice as null.
std::string plain_text(const Json& v) {
    const auto dump = [](const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); };
    if (v.is_array()) {
        std::string out = "[";
        for (const auto& item : v) out += (out.size() > 1 ? "," : "") + plain_text(item);
        return out + "]";
    }
    if (v.is_object()) {
        std::string out = "{";
        for (const auto& [key, member] : v.items()) {
            const std::string k = dump(Json(key));
            out += (out.size() > 1 ? "," : "") + k + ":" + (member.is_binary() ? "null," + k + ":null" : plain_text(member));
        }
        return out + "}";
    }
    return dump(v);
}

enum class Kind { Text, U64, U32, I32, F64, Bool, Any, Map, F64s, Anys, Record, Records };

struct Schema;
struct Member {
    std::string_view key;
    Kind kind;
    const Schema* record = nullptr;
};
struct Schema {
    std::vector<Member> members;
    bool catch_all = false;     // unknown members are kept, and there is no array form
    bool null_refused = false;  // null is a wrong type, not "absent"
    bool notes_twice = true;    // a member given more than once is not given; else it fails the record
};

std::optional<Json> record(const Node& n, const Schema& schema);

bool integer_within(const Json& v, std::int64_t lo, std::uint64_t hi) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= hi;
    if (!v.is_number_integer()) return false;
    const auto i = v.get<std::int64_t>();
    return i >= lo && (i < 0 || std::uint64_t(i) <= hi);
}

// A member's value in its own form, written plainly; none when it is not in that form.
std::optional<Json> value(const Node& n, const Member& m) {
    const Json& v = n.scalar;
    const bool scalar = !n.is_array && !n.is_object;
    switch (m.kind) {
    case Kind::Text: return scalar && v.is_string() ? std::optional(v) : std::nullopt;
    case Kind::U64:
        return scalar && integer_within(v, 0, std::numeric_limits<std::uint64_t>::max()) ? std::optional(v)
                                                                                        : std::nullopt;
    case Kind::U32:
        return scalar && integer_within(v, 0, std::numeric_limits<std::uint32_t>::max()) ? std::optional(v)
                                                                                        : std::nullopt;
    case Kind::I32:
        return scalar && integer_within(v, std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max())
                   ? std::optional(v)
                   : std::nullopt;
    case Kind::F64: return scalar && v.is_number() ? std::optional(v) : std::nullopt;
    case Kind::Bool: return scalar && v.is_boolean() ? std::optional(v) : std::nullopt;
    case Kind::Any: return whole(n);
    case Kind::Map: return n.is_object ? std::optional(whole(n)) : std::nullopt;
    case Kind::Record: return record(n, *m.record);
    case Kind::F64s:
    case Kind::Anys:
    case Kind::Records: {
        if (!n.is_array) return std::nullopt;
        Json out = Json::array();
        const Member each{m.key, m.kind == Kind::F64s ? Kind::F64 : m.kind == Kind::Anys ? Kind::Any : Kind::Record,
                          m.record};
        for (const auto& item : n.items) {
            auto got = value(item, each);
            if (!got) return std::nullopt;
            out.push_back(std::move(*got));
        }
        return out;
    }
    }
    return std::nullopt;
}

// A record written plainly as an object: its members in their own form (a null one stays null,
// an absent one absent), then what its catch-all keeps; none when the record cannot be read.
std::optional<Json> record(const Node& n, const Schema& schema) {
    Json out = Json::object();
    Json extra = Json::object();
    std::vector<bool> seen(schema.members.size());
    const auto take = [&](std::size_t i, const Node& v) {
        if (seen[i]) return false;
        seen[i] = true;
        const Member& m = schema.members[i];
        if (!v.is_array && !v.is_object && v.scalar.is_null()) {
            if (schema.null_refused) return false;
            out[std::string(m.key)] = nullptr;
            return true;
        }
        auto got = value(v, m);
        if (!got) return false;
        out[std::string(m.key)] = std::move(*got);
        return true;
    };
    if (n.is_object) {
        for (std::size_t at = 0; at < n.items.size(); ++at) {
            const std::string& key = n.keys[at];
            const Node& v = n.items[at];
            const bool twice = times(n, key) > 1;
            std::size_t i = 0;
            while (i < schema.members.size() && schema.members[i].key != key) ++i;
            if (i == schema.members.size()) {
                if (schema.catch_all && !extra.contains(key)) extra[key] = twice ? TWICE : whole(v);
                continue;
            }
            if (twice) {
                if (!schema.notes_twice) return std::nullopt;
                if (!seen[i]) out[std::string(key)] = TWICE;
                seen[i] = true;
                continue;
            }
            if (!take(i, v)) return std::nullopt;
        }
        for (auto& [key, v] : extra.items()) out[key] = v;
        return out;
    }
    if (n.is_array && !schema.catch_all && n.items.size() <= schema.members.size()) {
        for (std::size_t i = 0; i < n.items.size(); ++i)
            if (!take(i, n.items[i])) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

// The records' member tables, in declared order.
const Schema HARDWARE{{{"model", Kind::Text},
                       {"cpu_model", Kind::Text},
                       {"total_ram", Kind::Text},
                       {"disk_size", Kind::Text},
                       {"os_version", Kind::Text}}};
const Schema CPU{{{"usage", Kind::F64}, {"per_core", Kind::F64s}, {"core_count", Kind::I32}, {"logical_cpu", Kind::I32}}};
const Schema MEMORY{{{"used", Kind::U64},
                     {"total", Kind::U64},
                     {"available", Kind::U64},
                     {"used_percent", Kind::F64},
                     {"swap_used", Kind::U64},
                     {"swap_total", Kind::U64},
                     {"cached", Kind::U64},
                     {"pressure", Kind::Text}},
                    true};
const Schema DISK{{{"mount", Kind::Text},
                   {"device", Kind::Text},
                   {"used", Kind::U64},
                   {"total", Kind::U64},
                   {"used_percent", Kind::F64},
                   {"fstype", Kind::Text},
                   {"external", Kind::Bool},
                   {"smart_status", Kind::Text},
                   {"purgeable", Kind::U64}},
                  true};
const Schema NETWORK{{{"name", Kind::Text}, {"rx_rate_mbs", Kind::F64}, {"tx_rate_mbs", Kind::F64}, {"ip", Kind::Text}},
                     true};
const Schema DISK_IO{{{"read_rate", Kind::F64}, {"write_rate", Kind::F64}}, true};
const Schema BATTERY{{{"percent", Kind::F64},
                      {"status", Kind::Text},
                      {"time_left", Kind::Text},
                      {"health", Kind::Text},
                      {"cycle_count", Kind::I32},
                      {"capacity", Kind::I32}},
                     true};
const Schema PROCESS{{{"pid", Kind::I32},
                      {"ppid", Kind::I32},
                      {"name", Kind::Text},
                      {"command", Kind::Text},
                      {"cpu", Kind::F64},
                      {"memory", Kind::F64},
                      {"memory_bytes", Kind::U64}}};
const Schema STATUS{{{"collected_at", Kind::Text},
                     {"host", Kind::Text},
                     {"platform", Kind::Text},
                     {"uptime", Kind::Text},
                     {"uptime_seconds", Kind::U64},
                     {"procs", Kind::U64},
                     {"hardware", Kind::Record, &HARDWARE},
                     {"health_score", Kind::I32},
                     {"health_score_msg", Kind::Text},
                     {"cpu", Kind::Record, &CPU},
                     {"memory", Kind::Record, &MEMORY},
                     {"disks", Kind::Records, &DISK},
                     {"trash_size", Kind::U64},
                     {"disk_io", Kind::Record, &DISK_IO},
                     {"network", Kind::Records, &NETWORK},
                     {"batteries", Kind::Records, &BATTERY},
                     {"thermal", Kind::Any},
                     {"top_processes", Kind::Records, &PROCESS}}};
const Schema HISTORY{{{"limit", Kind::U32}, {"sessions", Kind::Anys}, {"deletions", Kind::Anys}, {"logs", Kind::Map}},
                     false,
                     false,
                     false};
const Schema APP{{{"name", Kind::Text},
                  {"bundle_id", Kind::Text},
                  {"source", Kind::Text},
                  {"uninstall_name", Kind::Text},
                  {"path", Kind::Text},
                  {"size", Kind::Text}},
                 false,
                 true,
                 false};

// The reader's result on the reply against the reference's reading of it: both none, or the
// record the reader gives for the reference's plain writing.
template <class R, class Read> void same_reading(const std::optional<Json>& plain, const R& got, Read read) {
    if (got.has_value() != plain.has_value()) std::abort();
    if (!plain) return;
    const auto again = read(plain_text(*plain));
    if (!again || *again != *got) std::abort();
}

model::DeResult<model::StatusSnapshot> read_sample(std::string_view text) {
    auto value = model::de::parse(text);
    if (!value) return std::unexpected(std::move(value.error()));
    return model::StatusSnapshot::deserialize(std::move(*value));
}

std::optional<Json> app_list(const Node& n) {
    if (!n.is_array) return std::nullopt;
    return value(n, {"", Kind::Records, &APP});
}

// Keys brew's reader takes from each object it reads as a record.
bool repeats(const Node& n, std::initializer_list<std::string_view> keys) {
    if (!n.is_object) return false;
    for (const auto key : keys) {
        int times = 0;
        for (const auto& k : n.keys) times += k == key;
        if (times > 1) return true;
    }
    return false;
}
const Node* last_member(const Node& n, std::string_view key) {
    const Node* found = nullptr;
    if (n.is_object)
        for (std::size_t i = 0; i < n.items.size(); ++i)
            if (n.keys[i] == key) found = &n.items[i];
    return found;
}

// brew's info reply: a key it reads given twice fails it; otherwise one package for each element
// of its lists that is named with a non-empty text.
void check_brew(std::string_view text, const std::optional<Node>& nodes) {
    const auto got = brew::parse_info(text);
    if (!nodes) {
        // Text deeper than the limit may still be one JSON value brew reads; anything else fails.
        if (got && !Json::accept(text)) std::abort();
        return;
    }
    const Node& doc = *nodes;
    bool twice = repeats(doc, {"formulae", "casks"});
    std::size_t named = 0;
    for (const auto& [list, cask] : {std::pair{"formulae", false}, std::pair{"casks", true}}) {
        const Node* items = last_member(doc, list);
        if (!items || !items->is_array) continue;
        for (const auto& item : items->items) {
            if (cask) {
                twice = twice || repeats(item, {"token", "installed", "desc", "name", "version", "outdated"});
            } else {
                twice = twice || repeats(item, {"name", "installed", "desc", "versions", "outdated"});
                if (const Node* installed = last_member(item, "installed"); installed && installed->is_array &&
                                                                             !installed->items.empty())
                    twice = twice || repeats(installed->items.back(), {"version", "installed_on_request"});
                if (const Node* versions = last_member(item, "versions")) twice = twice || repeats(*versions, {"stable"});
            }
            const Node* name = last_member(item, cask ? "token" : "name");
            named += name && name->scalar.is_string() && !name->scalar.get_ref<const std::string&>().empty();
        }
    }
    if (twice) {
        if (got) std::abort();
        return;
    }
    if (!got || got->size() != named) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto nodes = read_nodes(text);

    const auto history = model::read_history_report(text);
    if (history)
        for (const auto& s : history->sessions) (void)s.dump(-1, ' ', false, model::Json::error_handler_t::replace);
    same_reading(nodes ? record(*nodes, HISTORY) : std::nullopt, history, model::read_history_report);

    const auto sample = read_sample(text);
    same_reading(nodes ? record(*nodes, STATUS) : std::nullopt, sample, read_sample);
    if (auto value = model::de::parse(text)) (void)model::de::any(std::move(*value));

    const auto apps = ops::read_installed_apps(text);
    if (apps)
        for (const auto& app : *apps) (void)app.size_bytes();
    same_reading(nodes ? app_list(*nodes) : std::nullopt, apps, ops::read_installed_apps);

    check_brew(text, nodes);
    return 0;
}
