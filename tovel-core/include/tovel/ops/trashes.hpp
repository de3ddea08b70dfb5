#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/files.hpp"
#include "tovel/ops/du.hpp"
#include "tovel/ops/paths.hpp"

// Where the Trashes are, how a path stands to them, and how one is emptied. Every page that lists,
// moves or deletes asks here, so nothing in a Trash is offered and nothing holding one goes whole.
namespace tovel::ops {

// How a Trash holds what is in it, known from which Trash it is and never from the names inside
// it: the Finder's (~/.Trash) holds each entry right in it; the desktop's (~/.local/share/Trash,
// $XDG_DATA_HOME/Trash) holds them in files/, each with its record in info/.
enum class TrashLayout { Flat, Desktop };

// The user's Trash folders: ~/.Trash, ~/.local/share/Trash and, when it is an absolute path,
// $XDG_DATA_HOME/Trash.
std::vector<std::filesystem::path> trash_folders(const std::filesystem::path& home, std::string_view xdg_data_home);
// The same, $XDG_DATA_HOME read from the environment.
std::vector<std::filesystem::path> trash_folders(const std::filesystem::path& home);
// The Trash folders of the user running the app: trash_folders of $HOME ("/" when unset).
std::vector<std::filesystem::path> user_trash_folders();

// Which of `folders` `path` is, spelled as there: `path` (the folders above it resolved) is a
// folder, not a link, with the device and inode of one of `folders` that is a folder itself, not a
// link. None for anything else, whatever it is called: a link to a Trash, a copy, another user's.
std::optional<std::filesystem::path> own_trash(const std::filesystem::path& path,
                                               const std::vector<std::filesystem::path>& folders);

// Why a folder that is or is called a Trash is shown and never emptied: none of the user's own.
inline constexpr std::string_view NOT_OWN_TRASH = "it is not one of your Trash folders, so it is never emptied";

// Why the Trash at `folder` (links above it resolved) is shown for its size and never emptied: it,
// or the files/ or info/ folder of a desktop Trash, is a mount point, or whether it is could not be
// told (a bind mount carries the device and inode of the folder it mounts, so own_trash alone
// cannot tell); or that files/ or info/ is no folder (a link to one leads elsewhere, and what it
// leads to is no part of the Trash). In the Finder's Trash, files and info are entries like any
// other. A folder that is none of the user's own Trash folders is judged as a desktop Trash. None
// when it may be emptied.
std::optional<std::string> mounted_trash(const std::filesystem::path& folder);

// Whether a volume keeps its Trash under this name: .Trashes, .Trash or .Trash-<digits> (any
// user's), letters without case.
bool volume_trash_name(std::string_view name);

enum class TrashPlace { None, Is, Inside, Holds };

// How `path` stands to a Trash: one of `folders`, or a volume's (volume_trash_name, wherever it
// stands). Judged on the path as spelled and where it really is (the folders above it resolved, a
// final link taken as the link, whatever its name), against each Trash as spelled and as it really is; letters
// compare without case, as on a Mac volume. A folder holds a Trash when one of `folders` lies
// below it, or a volume's Trash sits in it or in a folder right in it. That look is bounded, so a
// listing stays quick: the permanent removal keeps a Trash met deeper (files::remove_no_follow).
TrashPlace trash_place(const std::filesystem::path& path, const std::vector<std::filesystem::path>& folders);

// Why `path` may not be moved or deleted as it is; none when it stands clear of every Trash.
std::optional<std::string> trash_refusal(const std::filesystem::path& path,
                                         const std::vector<std::filesystem::path>& folders);

// The indexes of `paths` to count, in the order given: a path whose real location an earlier one
// already has, or that lies inside another one, is left out. A link counts as the link, never as
// what it points to. Spellings that reach one file (case, trailing separators, a link above it)
// meet by what the file system reaches where the path exists.
std::vector<std::size_t> counted_once(const std::vector<std::filesystem::path>& paths);

// The entries a move acts on, each once, as counted_once tells twins apart: two paths are one
// entry when both are there with one device and inode (the folders above resolved, the last
// component as it is: a link is the link), or when neither is there and they are spelled alike
// (path_key, letter case as written). A path that is there and one that is not are two entries.
class Entries {
public:
    // Adds the entry at `path`; false when it is one added already.
    bool insert(const std::filesystem::path& path);
    bool contains(const std::filesystem::path& path) const;

private:
    std::set<FileId> there_;
    std::set<std::string> missing_;
};

// The indexes of `paths` a page may offer, in order: clear of every Trash (trash_place), each
// counted once (counted_once).
std::vector<std::size_t> offerable(const std::vector<std::filesystem::path>& paths,
                                   const std::vector<std::filesystem::path>& trash);

// Keeps the entries of `list` whose path (`path_of(entry)`) a page may offer, in order. An entry
// for which `apart(entry)` holds (a refused listing) stays where it is, unjudged, and no other
// entry is judged by it.
template <class T, class PathOf, class Apart>
void keep_offerable(std::vector<T>& list, PathOf path_of, const std::vector<std::filesystem::path>& trash, Apart apart) {
    std::vector<std::filesystem::path> paths;
    std::vector<std::size_t> judged;
    paths.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!apart(list[i])) {
            judged.push_back(i);
            paths.push_back(path_of(list[i]));
        }
    std::vector<bool> keep(list.size(), true);
    for (const std::size_t i : judged) keep[i] = false;
    for (const std::size_t k : offerable(paths, trash)) keep[judged[k]] = true;
    std::vector<T> kept;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (keep[i]) kept.push_back(std::move(list[i]));
    list = std::move(kept);
}

template <class T, class PathOf>
void keep_offerable(std::vector<T>& list, PathOf path_of, const std::vector<std::filesystem::path>& trash) {
    keep_offerable(list, path_of, trash, [](const T&) { return false; });
}

// The bytes a link takes itself, never what it points to; none when `path` is not a link.
std::optional<std::uint64_t> link_bytes(const std::filesystem::path& path);

// What emptying a Trash did.
struct TrashEmptied {
    std::size_t entries = 0;  // entries that went whole (with their records)
    files::Removed removed;   // every file that went, records and entries cut part-way included
    std::optional<std::string> reason;  // why some of it stayed, naming the first entry; none when emptied
    bool stopped = false;               // a stop ended it before the Trash was empty
    bool counted = true;                // false when another program emptied it and nothing measured what went
    bool changed = false;               // the folder at its path is not the Trash found: nothing went
};

// A desktop Trash's own bookkeeping beside files/ and info/: what a file manager's emptying left
// when it stopped part way (expunged/) and its cache of the entries' sizes (directorysizes).
// Nothing in them can be put back: they are emptied with the rest.
bool trash_bookkeeping(std::string_view name);

// What a Trash was when it was found: the folder itself, its layout, the files/ and info/ folders
// of a desktop Trash (none where it had none), and its entries, each by its name (of the folder
// itself in the Finder's Trash, of files/ in the desktop's), with the records of info/ and the
// desktop Trash's bookkeeping.
struct TrashFound {
    files::EntryId folder;
    TrashLayout layout = TrashLayout::Flat;
    std::optional<files::EntryId> files, info;
    std::map<std::string, files::EntryId> entries, records, bookkeeping;
};
// The Trash at `folder` (links above it resolved) as it is now, read without following a link;
// none when no folder is there or it is none of the user's own Trash folders.
std::optional<TrashFound> find_trash(const std::filesystem::path& folder);

// What emptying the Trash at `folder` (links above it and itself resolved) takes, as du counts
// it: all it holds but the folders that make it (the Trash itself, a desktop Trash's files/ and
// info/) and, in a desktop Trash, what lies beside those and its bookkeeping, which the emptying
// never touches. None when du cannot measure it.
std::optional<Usage> trash_usage(const std::filesystem::path& folder);

// How what stays in a Trash is said: "2 items stayed in the Trash: NAME (why)", NAME the first.
std::string stayed_in_trash(std::size_t count, const std::string& first, std::string_view why);

// Empties the Trash at `folder` (links above it resolved) one entry at a time, each as one unit, by
// its layout: the Finder's Trash loses each of its entries, whatever they are called; in the
// desktop's, an entry of files/ goes first and its info/NAME.trashinfo record only once it is gone,
// so no record is left without its entry or an entry kept without its record; a record whose entry
// is missing goes too, then the Trash's bookkeeping (trash_bookkeeping), and nothing else beside
// files/ and info/ is touched. Whatever is still there
// afterwards is said in the reason (an entry that would not go, one put in the Trash meanwhile, a
// file in info/ that is no record). Nothing is followed through a link, no mount point is entered
// and nothing on another file system than the Trash's goes. Only one of the user's own Trash
// folders (own_trash of user_trash_folders) is emptied, and never one that is or holds a mount in
// its own place (mounted_trash): for any other folder, a link included, nothing goes and the reason
// says why. The space counted is what went (files::Removed): a file whose other name stays outside
// frees nothing.
// The Trash is opened once, and every check and every entry goes through that opened folder (its
// files/ and info/ opened from it, no link followed), so a folder renamed into its place meanwhile
// is never what is emptied. With `expect`, every folder it opens is the one found: the Trash (of
// the layout found), its files/ and info/ (one it did not have then counts as a change too), or
// nothing goes (`changed`, files::CHANGED_SINCE_FOUND); an entry, record or bookkeeping found then
// that is something else now stays, with that reason, an entry or record put in the Trash since
// goes with the rest, and bookkeeping that was not there then stays unsaid (it was not counted). A
// record is a file: a folder under a record's name is no record and stays. Within an entry, a
// folder put in the place of one just looked at stays with all it holds.
TrashEmptied empty_trash_folder(const std::filesystem::path& folder, const std::optional<TrashFound>& expect,
                                std::stop_token stop = {});
TrashEmptied empty_trash_folder(const std::filesystem::path& folder, std::stop_token stop = {});

// The checks of empty_trash_folder, for a Trash another program empties: none when the folder at
// `folder` is there, one of the user's own Trash folders, the one found with its files/ and info/
// (`expect`), and neither it nor the files/ or info/ of a desktop Trash a mount point or anything
// but a folder; else
// why not (with `changed` set when it is not the one found). Nothing there is no refusal unless it
// was found.
std::optional<std::string> trash_unfit(const std::filesystem::path& folder, const std::optional<TrashFound>& expect,
                                       bool* changed = nullptr);

}  // namespace tovel::ops
