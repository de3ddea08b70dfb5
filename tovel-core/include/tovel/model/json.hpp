#pragma once
// Reading records from the tool's JSON. A record reader is a table of its members; each member
// says how its value is read and what null gives. Readers are lenient about missing and unknown
// members and strict about JSON types.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovel::model {

using Json = nlohmann::ordered_json;
// A JSON object: text keys, JSON values, in the order they were written.
using JsonObject = Json::object_t;

// A value read from JSON, or the reason it could not be read.
template <class T> using DeResult = std::expected<T, std::string>;

template <class T> DeResult<T> de_value(Json&& value);

// The members a reading did not give: left out, given as null, or given more than once (no one
// reading of them). Each holds its default, which is no figure the sender reported. Keys in
// declared order; a record built in code leaves none out. The reader's own key texts, which live as
// long as the program.
struct Absent {
    std::vector<std::string_view> keys;
    std::vector<std::string_view> twice;  // those given more than once: unknown even where a member left out is none
    bool has(std::string_view key) const { return std::find(keys.begin(), keys.end(), key) != keys.end(); }
    bool given_twice(std::string_view key) const { return std::find(twice.begin(), twice.end(), key) != twice.end(); }
    bool operator==(const Absent&) const = default;
};

// Reads a member whose value may be null: null gives T's default, anything else is read as T.
template <class T> DeResult<T> de_null_default(Json value) {
    if (value.is_null()) return T{};
    return de_value<T>(std::move(value));
}

namespace de {

// Decodes JSON text: the one decoder of every JSON reply. A key written more than once in one
// object, with one value or several, is no one reading of that member: it stands once, in its
// first place, holding given_twice(). Text nested deeper than a fixed, generous limit is not read.
// Text that is not JSON fails in the reader's own words: "no JSON text", "the JSON text ends part
// way", or "not JSON at byte N" (counted from 1: the last byte read before it was found not to be).
DeResult<Json> parse(std::string_view text);

// What a member given more than once holds after parse. It is of no JSON type (it is neither null,
// nor a number, text, list or object), so a reader that looks a key up by itself finds no figure of
// its own form there, and a record reader notes the member as not given, or refuses the record.
Json given_twice();
bool is_given_twice(const Json& value);

// "invalid type: <what was found>, expected <expected>"
std::string invalid_type(const Json& found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view record, std::size_t members);
// "duplicate field `<key>`": a member given more than once in one object.
inline std::string duplicate_field(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

DeResult<std::string> text(Json&& v);
DeResult<bool> boolean(const Json& v);
DeResult<double> f64(const Json& v);
DeResult<std::uint64_t> u64(const Json& v);
DeResult<std::uint32_t> u32(const Json& v);
DeResult<std::int32_t> i32(const Json& v);
DeResult<Json> any(Json&& v);
DeResult<JsonObject> object(Json&& v);
// Sets a member aside in a catch-all object.
void keep(JsonObject& into, const std::string& key, Json&& value);

template <class T> struct is_vector : std::false_type {};
template <class T, class A> struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};

enum class Null {
    Default,  // null gives the member's default
    Refused,  // null is a wrong type like any other
};

template <class R> struct Field {
    std::string_view key;
    DeResult<void> (*read)(R& record, Json&& value);
    // For a member that is itself a record keeping its absent members: sets it to that record with
    // every member absent, as a member not given reads. None for other members.
    void (*leave_out)(R& record) = nullptr;
};

template <class T> concept keeps_absent = requires(T t) { t.absent.keys; };

template <class M> struct member_of;
template <class R, class T> struct member_of<T R::*> {
    using record = R;
    using type = T;
};

template <auto Member, Null N = Null::Default>
constexpr Field<typename member_of<decltype(Member)>::record> field(std::string_view key) {
    using R = typename member_of<decltype(Member)>::record;
    using T = typename member_of<decltype(Member)>::type;
    void (*leave_out)(R&) = nullptr;
    if constexpr (keeps_absent<T>)
        leave_out = [](R& record) {
            // An empty object is every record's reading of nothing: it cannot fail.
            if (auto none = T::deserialize(Json::object())) record.*Member = std::move(*none);
        };
    return {key,
            [](R& record, Json&& value) -> DeResult<void> {
                DeResult<T> got;
                if constexpr (N == Null::Default)
                    got = de_null_default<T>(std::move(value));
                else
                    got = de_value<T>(std::move(value));
                if (!got) return std::unexpected(std::move(got.error()));
                record.*Member = std::move(*got);
                return {};
            },
            leave_out};
}

template <class R> struct RecordSpec {
    std::string_view name;  // as errors name it: "struct HistoryReport"
    std::span<const Field<R>> fields;
    // Catch-all for unknown members; without one they are dropped. A record with a catch-all
    // has no array form, since its extra members need their keys.
    JsonObject R::*extra = nullptr;
    // Where the record notes the members not given; without one it notes none, and a member given
    // more than once makes the whole record unreadable.
    Absent R::*absent = nullptr;
};

// Notes the members not given (`given` false) where the record keeps them; a nested record not
// given holds every one of its own members as absent.
template <class R> void note_absent(R& out, const RecordSpec<R>& layout, const std::vector<bool>& given) {
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        if (given[i]) continue;
        if (layout.fields[i].leave_out) layout.fields[i].leave_out(out);
        if (layout.absent) (out.*layout.absent).keys.push_back(layout.fields[i].key);
    }
}

// Reads an object member by member, or an array of the members in declared order. Members not
// given keep the record's defaults, and the record notes them where it keeps its absent members;
// so does a member given more than once, which a record that keeps none refuses.
template <class R> DeResult<R> read_record(Json&& value, const RecordSpec<R>& layout) {
    R out{};
    const auto fail = [](std::string text) { return DeResult<R>(std::unexpect, std::move(text)); };
    std::vector<bool> given(layout.fields.size());
    if (value.is_object()) {
        std::vector<bool> seen(layout.fields.size());
        for (auto& [key, member] : value.get_ref<Json::object_t&>()) {
            std::size_t i = 0;
            while (i < layout.fields.size() && layout.fields[i].key != key) ++i;
            if (i == layout.fields.size()) {
                if (layout.extra) keep(out.*layout.extra, key, std::move(member));
                continue;
            }
            if (seen[i]) return fail(duplicate_field(key));
            seen[i] = true;
            if (is_given_twice(member)) {
                if (!layout.absent) return fail(duplicate_field(key));
                (out.*layout.absent).twice.push_back(layout.fields[i].key);
                continue;
            }
            given[i] = !member.is_null();
            if (auto r = layout.fields[i].read(out, std::move(member)); !r) return fail(std::move(r.error()));
        }
        note_absent(out, layout, given);
        return out;
    }
    if (value.is_array() && !layout.extra) {
        auto& items = value.get_ref<Json::array_t&>();
        if (items.size() > layout.fields.size()) return fail(invalid_length(items.size(), layout.name, layout.fields.size()));
        for (std::size_t i = 0; i < items.size(); ++i) {
            given[i] = !items[i].is_null();
            if (auto r = layout.fields[i].read(out, std::move(items[i])); !r) return fail(std::move(r.error()));
        }
        note_absent(out, layout, given);
        return out;
    }
    return fail(invalid_type(value, layout.name));
}

}  // namespace de

// Reads a JSON value as T; null is refused unless T is a whole JSON value.
template <class T> DeResult<T> de_value(Json&& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return de::text(std::move(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        return de::boolean(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return de::f64(value);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return de::u64(value);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return de::u32(value);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return de::i32(value);
    } else if constexpr (std::is_same_v<T, Json>) {
        return de::any(std::move(value));
    } else if constexpr (std::is_same_v<T, JsonObject>) {
        return de::object(std::move(value));
    } else if constexpr (de::is_optional<T>::value) {
        auto got = de_value<typename T::value_type>(std::move(value));
        if (!got) return std::unexpected(std::move(got.error()));
        return T(std::move(*got));
    } else if constexpr (de::is_vector<T>::value) {
        if (!value.is_array()) return std::unexpected(de::invalid_type(value, "a sequence"));
        T out;
        auto& items = value.get_ref<Json::array_t&>();
        out.reserve(items.size());
        for (auto& item : items) {
            auto got = de_value<typename T::value_type>(std::move(item));
            if (!got) return std::unexpected(std::move(got.error()));
            out.push_back(std::move(*got));
        }
        return out;
    } else {
        return T::deserialize(std::move(value));
    }
}

}  // namespace tovel::model
