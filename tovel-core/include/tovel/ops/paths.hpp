#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovel::ops {

// A path as shown on screen: "~" for the home folder, "~/rest" under it, else unchanged.
std::string tilde_path(const std::filesystem::path& path, const std::filesystem::path& home);

// One spelling of a path for comparing paths component by component: repeated and trailing
// separators and "." references drop out ("/a//b/" and "/a/b" give one key).
std::string path_key(const std::filesystem::path& path);
// The path (spelled as path_key spells it) and each folder above it, up to the first, as spelled.
std::vector<std::filesystem::path> path_and_above(const std::filesystem::path& path);

// The spelling under which a path names one place on a Mac volume, as the volume compares names:
// each component folded (case and Unicode form aside), "." and repeated or trailing separators
// out, the data volume's /System/Volumes/Data and /private before var, etc and tmp left out.
std::vector<std::string> volume_key(const std::filesystem::path& path);
// The same for a path's components folded already (names::fold_parts).
std::vector<std::string> volume_key_of(std::vector<std::string> folded);
// Whether the components `parts` begin with the components `prefix` (a path at or below another,
// keys compared component by component).
bool parts_start_with(const std::vector<std::string>& parts, const std::vector<std::string>& prefix);
// How many leading components `a` and `b` share.
std::size_t common_parts(const std::vector<std::string>& a, const std::vector<std::string>& b);
// Where the names of a key start saying what it is: below the home for what lies in it;
// elsewhere below what it shares with the home's own way (a home kept in a folder named like
// a data store, or a temporary one, makes nothing else one).
std::size_t names_from(const std::vector<std::string>& key, const std::vector<std::vector<std::string>>& homes);
// The home's keys (volume_key): as spelled and where it really is; none for no home.
std::vector<std::vector<std::string>> homes_of(const std::filesystem::path& home);
// The path the system resolves `path` to, every link followed; none where it cannot.
std::optional<std::filesystem::path> real_path(const std::filesystem::path& path);
// The path with every link resolved as far as something is there and the rest as spelled (a ".."
// in the rest taken by its spelling); none where not even the folder it starts from resolves.
std::optional<std::filesystem::path> resolved_as_far(const std::filesystem::path& path);
// The same, or the path as given where not even that resolves.
std::filesystem::path real_location(const std::filesystem::path& path);
// The path with every folder above its last component resolved and the last kept as it is, as a
// move acts on it; none where the folders above cannot be resolved or there are none.
std::optional<std::filesystem::path> real_parents(const std::filesystem::path& path);

// What the file system knows an entry by, whatever way it is reached: its device and inode.
using FileId = std::pair<std::uint64_t, std::uint64_t>;
// The id of what `path` reaches, a final link followed, or with `follow_link` false of the entry
// itself; none where it cannot be looked up.
std::optional<FileId> file_id(const std::filesystem::path& path, bool follow_link = true);

// A set of paths met by what they reach. Where a path and a member both exist, their device and
// inode (links followed) decide, so a spelling through a link or with ".." meets it and two
// entries spelled alike ("Foo" and "foo" on a volume that tells case) stay two. Only where one of
// them cannot be looked up does the spelling decide, folded as a Mac volume compares names.
class Places {
public:
    void insert(const std::filesystem::path& path);
    bool contains(const std::filesystem::path& path) const;

private:
    std::set<std::string> spellings_;  // every member, folded
    std::set<std::string> unreached_;  // the members that could not be looked up, folded
    std::set<FileId> reached_;
};

// A typed path with "$HOME", "${HOME}" or a leading "~" made real ("~" joined as join_home does).
std::filesystem::path expand_home(std::string_view text, const std::filesystem::path& home);

// Why a path may mean another entry than the one its producer meant: it holds U+FFFD (a reply
// or JSON text that could not carry the name's bytes has it in their place) and its folder holds
// another entry that reads the same once such bytes are replaced, or cannot be listed to tell.
// None when its bytes are known.
inline constexpr std::string_view UNSURE_BYTES = "its name came with characters replaced; which file it means is not known";
std::optional<std::string> unsure_bytes(const std::filesystem::path& path);

// Why a path read from a program's text (a reply, a list file, JSON) is shown but never offered
// nor acted on: a control character in it (HOLDS_CONTROL: a terminal may show it as something
// else), a ".." (what it reaches is not what it spells) or bytes that are not known
// (unsure_bytes). None when it may be offered.
std::optional<std::string> refused_listing(const std::filesystem::path& path);

// The one check every removal passes: an absolute path, not a top-level system folder or the
// home folder, no "..", and something (even a dangling
// link) still there. The error is the reason, one short line for the user.
std::expected<void, std::string> guard_path(const std::filesystem::path& path, const std::filesystem::path& home);

// What one move to the Trash did: every path given lands in exactly one list, in the order given.
struct TrashOutcome {
    std::vector<std::filesystem::path> trashed;
    std::vector<std::pair<std::filesystem::path, std::string>> failed;  // path and reason
};

// True when a failed move's reason says the system refused it for lack of permission: the one
// failure an administrator could get past. A stop, a change, a missing path or any other
// failure is not.
bool refused_for_permission(std::string_view reason);

// Why the Finder is not asked to move a path whose bytes are not valid UTF-8.
inline constexpr std::string_view FINDER_NEEDS_UTF8 = "the Finder cannot be given this name exactly (it is not valid UTF-8)";

// Why a path the trash command said it moved is not moved: it is still there.
inline constexpr std::string_view STILL_THERE = "still in place, though the Trash command reported it moved";

// Why `path` may not go to the Trash for what is mounted: a file system is mounted at it
// (files::is_mount_point), or it is a folder holding one at any depth, a bind mount of a folder of
// the same disk included ("it holds a mounted volume at ~/box/photos, which would go with it",
// files::mount_below); or either could not be told, which counts as a mount. None when nothing
// mounted would go with it. Within a files::MountTableScope, answered from the listing's one
// reading of the mount table.
inline constexpr std::string_view MOUNT_BELOW_UNTOLD = "whether it holds a mounted volume could not be told";
std::optional<std::string> mount_goes_with(const std::filesystem::path& path, const std::filesystem::path& home);

// Moves each path to the Trash, one after the other, behind guard_path and mount_goes_with (the
// mount table read anew, whatever listing is open). Uses the system's trash command when there is one, else asks the Finder (never for a path that is not valid UTF-8). A
// path counts as moved when it is gone afterwards, whatever the command said; one still there
// is not moved, with the command's message or, when it said nothing, why in words. Once the
// thread's stop scope asks to stop, the paths left are not tried ("stopped"). Blocks; call it
// from a worker thread.
TrashOutcome move_to_trash(const std::vector<std::filesystem::path>& paths, const std::filesystem::path& home);

}  // namespace tovel::ops
