#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Names as a Mac volume compares them: without letter case and without regard to which Unicode
// form (composed or decomposed) spells them. Every comparison of bundle identifiers, launchd
// labels, plugin and cache names and path components goes through `fold`.
namespace tovel::names {

// The comparison key of a name: lower-cased and canonically decomposed, marks in canonical
// order. Bytes that are not UTF-8 are kept as they are, so two different broken names never
// meet (and never meet a valid one).
std::string fold(std::string_view name);

// True when the two names are one name to the system.
bool same(std::string_view a, std::string_view b);

// The folded components of a path; repeated and trailing separators and "." drop out.
std::vector<std::string> fold_parts(const std::filesystem::path& path);

// The folded components joined by "/": one key for every spelling of a path.
std::string fold_path(const std::filesystem::path& path);

// True when `inner` is `outer` or lies in it, component by component, folded. Spelling only:
// no link is resolved.
bool within(const std::filesystem::path& inner, const std::filesystem::path& outer);

// True when the dotted identifier `id` is `parent` itself or one below it ("com.a" holds
// "com.a.b", not "com.ab"), folded.
bool id_within(std::string_view id, std::string_view parent);
// The same for two identifiers already folded.
bool folded_id_within(std::string_view id, std::string_view parent);

}  // namespace tovel::names
