#include "tovel/model/json.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "tovel/text.hpp"

namespace tovel::model::de {
namespace {

using Container = JsonObject::Container;

// Deeper than any reply the tool writes, and shallow enough that every walk over the value (ours
// and the library's copies and dumps recurse once per level) fits a small thread stack.
constexpr std::size_t max_depth = 512;

// Marks the value given_twice() holds; JSON text has no binary values, so no reply can write it.
constexpr std::uint64_t GIVEN_TWICE = 0x7477696365;

bool has_repeated_key(const Container& members) {
    std::vector<std::string_view> keys;
    keys.reserve(members.size());
    for (const auto& member : members) keys.push_back(member.first);
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// A key given more than once keeps its first place and holds given_twice(); the values are dropped.
void mark_repeated_keys(Json& object) {
    auto& members = static_cast<Container&>(object.get_ref<JsonObject&>());
    if (members.size() < 2 || !has_repeated_key(members)) return;
    Container merged;
    merged.reserve(members.size());
    std::unordered_map<std::string_view, std::size_t> first;  // views of the keys in `members`
    for (auto& [key, value] : members) {
        const auto [at, fresh] = first.try_emplace(key, merged.size());
        if (fresh) merged.emplace_back(key, std::move(value));
        else merged[at->second].second = given_twice();
    }
    members = std::move(merged);
}

// Builds the decoded value like the library's own parser, except for a repeated key (above).
class Builder {
public:
    explicit Builder(std::string_view text) : text_(text) {}

    Json root;
    std::string error;

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool v) { return add(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return add(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return add(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string&) { return add(Json(v)); }
    bool string(std::string& v) { return add(Json(std::move(v))); }
    bool binary(Json::binary_t&) { return false; }  // JSON text has no binary values
    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(std::string& k) {
        key_ = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    // The library's own wording names its internals (and NaN, Infinity and a leading zero are
    // not JSON's numbers): the error says where the text stops being JSON, in plain words.
    bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception&) {
        if (text::trim(text_).empty()) error = "no JSON text";
        else if (at > text_.size()) error = "the JSON text ends part way";  // the end was read too
        else error = "not JSON at byte " + std::to_string(at);
        return false;
    }

private:
    Json* place(Json&& v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        Json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.get_ref<Json::array_t&>().push_back(std::move(v));
            return &parent.get_ref<Json::array_t&>().back();
        }
        auto& members = static_cast<Container&>(parent.get_ref<JsonObject&>());
        members.emplace_back(std::move(key_), std::move(v));
        return &members.back().second;
    }
    bool add(Json&& v) {
        place(std::move(v));
        return true;
    }
    // Only the innermost open container grows, so pointers to the outer ones stay valid.
    bool open(Json&& v) {
        if (stack_.size() >= max_depth) {
            error = "recursion limit exceeded: more than " + std::to_string(max_depth) + " nested arrays and objects";
            return false;
        }
        stack_.push_back(place(std::move(v)));
        return true;
    }
    bool close() {
        Json& closed = *stack_.back();
        stack_.pop_back();
        if (closed.is_object()) mark_repeated_keys(closed);
        return true;
    }

    std::string_view text_;
    std::vector<Json*> stack_;
    std::string key_;
};

std::string found(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::string: return "string " + v.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return is_given_twice(v) ? "a member given more than once" : "a value";
    }
}

std::string invalid_value(const Json& v, std::string_view expected) {
    return "invalid value: " + found(v) + ", expected " + std::string(expected);
}

// An integer within [lo, hi]; floats and other types are refused, never converted.
DeResult<std::int64_t> integer(const Json& v, std::int64_t lo, std::int64_t hi, std::string_view expected) {
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) return std::unexpected(invalid_value(v, expected));
        return static_cast<std::int64_t>(v.get<std::uint64_t>());
    }
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        if (n < lo || n > hi) return std::unexpected(invalid_value(v, expected));
        return n;
    }
    return std::unexpected(invalid_type(v, expected));
}

}  // namespace

Json given_twice() { return Json::binary({}, GIVEN_TWICE); }

bool is_given_twice(const Json& value) {
    return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == GIVEN_TWICE;
}

DeResult<Json> parse(std::string_view text) {
    Builder builder(text);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) return std::unexpected(std::move(builder.error));
    return std::move(builder.root);
}

std::string invalid_type(const Json& v, std::string_view expected) {
    return "invalid type: " + found(v) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view record, std::size_t members) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(record) + " with at most " +
           std::to_string(members) + " elements";
}

DeResult<std::string> text(Json&& v) {
    if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
    return std::move(v.get_ref<std::string&>());
}

DeResult<bool> boolean(const Json& v) {
    if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
    return v.get<bool>();
}

DeResult<double> f64(const Json& v) {
    if (!v.is_number()) return std::unexpected(invalid_type(v, "f64"));
    return v.get<double>();
}

DeResult<std::uint64_t> u64(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        if (n < 0) return std::unexpected(invalid_value(v, "u64"));
        return static_cast<std::uint64_t>(n);
    }
    return std::unexpected(invalid_type(v, "u64"));
}

DeResult<std::uint32_t> u32(const Json& v) {
    const auto n = integer(v, 0, std::numeric_limits<std::uint32_t>::max(), "u32");
    if (!n) return std::unexpected(n.error());
    return static_cast<std::uint32_t>(*n);
}

DeResult<std::int32_t> i32(const Json& v) {
    const auto n = integer(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), "i32");
    if (!n) return std::unexpected(n.error());
    return static_cast<std::int32_t>(*n);
}

DeResult<Json> any(Json&& v) { return std::move(v); }

DeResult<JsonObject> object(Json&& v) {
    if (!v.is_object()) return std::unexpected(invalid_type(v, "a map"));
    return std::move(v.get_ref<JsonObject&>());
}

void keep(JsonObject& into, const std::string& key, Json&& value) { into[key] = std::move(value); }

}  // namespace tovel::model::de
