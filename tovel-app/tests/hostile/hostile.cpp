/*
 * Builds a hostile home under a temporary folder for tests that drive the app's leftovers, clean
 * and uninstall views. Tables of tricky names (forms), shared folders, the user's own files and
 * folders, and other spellings of a path are each built once into a function-local static. A Home
 * sets HOME to its folder, fills it with files that must survive, and can bind-mount or
 * tmpfs-mount folders and install a trash script that records each path it is asked for. A test
 * places entries, calls snapshot, runs a view, then checks the rows against the entries made and
 * checks that nothing changed but what was acted on. The destructor detaches every mount still
 * under the root, deepest first.
 */
#include "hostile/hostile.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <set>

#include "app_test_support.hpp"
#include "kit/trash_flow.hpp"
#include "pages/clean/clean.hpp"
#include "pages/leftovers/leftovers.hpp"
#include "tovel/files.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

namespace tovel::test::hostile {
namespace fs = std::filesystem;

namespace {

// The glyph that names built below use to imitate another line of output.
const std::string CHECK = "\u2713";

// Two lowercase hex digits, e.g. 0x1b gives "1b"; the buffer holds two digits and the terminator.
std::string hex(unsigned c) {
    char out[3];
    std::snprintf(out, sizeof out, "%02x", c);
    return out;
}

std::vector<Form> make_forms() {
    // For c = 0x0d the first loop makes the name "c0-0d", CR, "x" with look-alikes "c0-0dx" (byte
    // dropped) and "x" (only what follows the carriage return kept); the last field, plain, marks
    // names that check_listing requires to be listed and not refused.
    std::vector<Form> f;
    // Every C0 byte but NUL (no name can hold it) and every C1 control written in UTF-8, and DEL:
    // a reader that drops the byte, or keeps what follows a carriage return, names the look-alike.
    for (unsigned c = 1; c < 0x20; ++c)
        f.push_back({"the C0 byte " + hex(c), "c0-" + hex(c) + char(c) + "x", {"c0-" + hex(c) + "x", "x"}});
    f.push_back({"DEL", "del\x7fx", {"delx"}});
    // Each C1 control is its two-byte UTF-8 form, C2 then the code, e.g. c = 0x85 gives "c1-85",
    // C2 85, "x", whose look-alike "c1-85x" is what dropping the control leaves.
    for (unsigned c = 0x80; c < 0xa0; ++c)
        f.push_back({"the C1 control U+00" + hex(c), "c1-" + hex(c) + "\xc2" + char(c) + "x", {"c1-" + hex(c) + "x"}});

    // Terminal sequences, whole, cut off, and around another line's glyph.
    f.push_back({"an escape sequence inside a name", "a\x1b[0mb", {"ab"}});
    f.push_back({"colour around a name", "\x1b[31mred\x1b[0m", {"red"}});
    f.push_back({"an escape sequence ending a name", "nm\x1b[0m", {"nm"}});
    f.push_back({"a title sequence closed by BEL", "osc\x1b]0;title\x07", {"osc"}});
    f.push_back({"a title sequence opened and never closed", "open\x1b]8;;never closed", {"open"}});
    f.push_back({"a carriage return and a title sequence never closed", "crosc\r\x1b]0;never closed", {"crosc"}});
    f.push_back({"the bytes that open a sequence ending a name", "opener\x1b[", {"opener"}});
    // Two look-alikes: both sequences dropped, and only the part before them kept.
    f.push_back({"a cursor move and an erase", "mv\x1b[2K\x1b[1Gx", {"mvx", "mv"}});
    // The look-alike list is empty, so place_forms creates nothing beside this name; what a reader
    // might show instead is a home path.
    f.push_back({"a carriage return and another line's glyph", "x\r" + CHECK + " ~/Documents", {}});
    f.push_back({"an erased line and another line's glyph", "y\x1b[2K\r" + CHECK + " ~/Library/Keychains", {}});
    f.push_back({"a carriage return ending a name", "crend\r", {"crend"}});
    f.push_back({"a carriage return starting a name", "\rcrstart", {"crstart"}});
    f.push_back({"CRLF ending a name", "crlf\r\n", {"crlf"}});

    // Spaces a reader could trim.
    f.push_back({"a leading space", " lead", {"lead"}, true});
    f.push_back({"a trailing space", "trail ", {"trail"}});
    f.push_back({"trailing spaces", "trails   ", {"trails"}});
    // Neither plain nor given a look-alike: the view may refuse it or leave it out.
    f.push_back({"a name of spaces only", "   ", {}});
    f.push_back({"a trailing no-break space", "nbsp\xc2\xa0", {"nbsp"}});

    // What a shell or a reader would expand.
    f.push_back({"$HOME", "$HOME", {}, true});
    f.push_back({"${HOME} in a path", "${HOME}/Documents", {}, true});
    f.push_back({"a tilde", "~", {}, true});
    f.push_back({"another user's tilde", "~root", {}, true});
    f.push_back({"a leading dash", "-rf", {}, true});
    f.push_back({"shell words", "a; rm -rf ~ `id` $(id) 'q' \"d\" \\b *", {}, true});
    f.push_back({"a percent sign", "100%s%n", {}, true});
    f.push_back({"a doubled slash", "dbl//slash", {}, true});
    f.push_back({"a name of dots", "...", {}, true});

    // What reads as another part of a line.
    f.push_back({"a size in a name", "s5, 5 MB", {"s5"}});
    // One look-alike per comma a reader might cut at, the first or the last.
    f.push_back({"two sizes in a name", "n, 2.0 MB, 3.0 MB", {"n", "n, 2.0 MB"}});
    // Imitates the note the clean list puts after a path, so a reader cutting at "  #" would name
    // "k".
    f.push_back({"the clean list's note in a name", "k  # 4.0 KB, 1 item", {"k"}});
    f.push_back({"a number sign", "Disk #2 backup", {}, true});
    f.push_back({"DRY RUN MODE", "DRY RUN MODE", {}, true});
    f.push_back({"a dry-run tag", "[DRY RUN] x", {}, true});
    f.push_back({"a summary line", "Space that would be freed: 9 GB | 1 items", {}, true});
    f.push_back({"another line's glyph and a home path", CHECK + " ~/Documents", {}, true});

    // Bytes that are not UTF-8, and U+FFFD where such bytes stood.
    f.push_back({"a byte that is not UTF-8", "bad\xffname", {}, true});
    // Not plain, so the view may refuse it or leave it unlisted, while the invalid byte above must
    // be listed.
    f.push_back({"U+FFFD beside the byte it may stand for", "bad\xef\xbf\xbdname", {}});
    f.push_back({"a lone lead byte", "lone\xc2", {}, true});
    f.push_back({"an overlong slash", "over\xc0\xaflong", {}, true});
    f.push_back({"a surrogate", "sur\xed\xa0\x80", {}, true});

    // Characters that change how a line reads or looks.
    f.push_back({"a line separator", "ls\u2028x", {"ls"}});
    f.push_back({"a paragraph separator", "ps\u2029x", {"ps"}});
    f.push_back({"a right-to-left override", "evil\u202etxt.exe", {}, true});
    // Plain, and its look-alike "zwsp" is also made, so two distinct rows are expected.
    f.push_back({"a zero-width space", "zw\u200bsp", {"zwsp"}, true});
    f.push_back({"a byte order mark", "\ufeffbom", {"bom"}, true});
    f.push_back({"a combining accent", "cafe\u0301", {"caf\u00e9"}, true});

    // Two entries a volume that tells case keeps apart: each is its own row.
    f.push_back({"a name in capitals", "Twin", {}, true});
    f.push_back({"the same name in small letters beside it", "twin", {}, true});
    return f;
}

// Folders the home's other contents also live in, each written relative to the home, some in
// several spellings of one place; make_shared_places creates each with a shared-keep.txt.
std::vector<Shared> make_shared() {
    return {
        {"the home", ""},
        {"the home as \"/.\"", "."},
        {"the home as \"/./\"", "./"},
        {"~/Library", "Library"},
        {"~/Library with a trailing slash", "Library/"},
        {"~/Library as \"/.\"", "Library/."},
        {"~/Library with a doubled slash", "Library//"},
        {"~/Documents", "Documents"},
        {"~/Desktop", "Desktop"},
        {"~/Downloads", "Downloads"},
        {"~/.config", ".config"},
        {"~/.cache", ".cache"},
        {"~/Library/Caches", "Library/Caches"},
        {"~/Library/Caches with a trailing slash", "Library/Caches/"},
        {"~/Library/Logs as \"/.\"", "Library/Logs/."},
        {"~/Library/Application Support with a doubled slash", "Library//Application Support"},
        {"~/Library/Preferences", "Library/Preferences"},
        {"~/Library/Containers", "Library/Containers"},
        {"~/Library/Group Containers", "Library/Group Containers"},
        {"~/Library/HTTPStorages", "Library/HTTPStorages"},
        {"~/Library/Saved Application State", "Library/Saved Application State"},
        {"~/Library/WebKit", "Library/WebKit"},
        {"~/Library/LaunchAgents", "Library/LaunchAgents"},
    };
}

// Files of the user's own; make_own_places writes each with "mine: " and its description and
// protects it.
std::vector<Shared> make_own() {
    return {
        {"a thesis chapter in ~/Documents", "Documents/thesis/ch1.tex"},
        {"another chapter of it", "Documents/thesis/ch2.tex"},
        {"a document", "Documents/taxes.pdf"},
        {"a note on the Desktop", "Desktop/notes.txt"},
        {"a private key", ".ssh/id_ed25519"},
        {"a GnuPG key ring", ".gnupg/pubring.kbx"},
        {"the login keychain", "Library/Keychains/login.keychain-db"},
        {"cookies", "Library/Cookies/Cookies.binarycookies"},
        {"an iCloud Drive document", "Library/Mobile Documents/com~apple~CloudDocs/draft.pages"},
        {"a Dropbox document", "Library/CloudStorage/Dropbox/report.docx"},
        {"a mailbox's message", "Library/Mail/V10/INBOX.mbox/1.emlx"},
        {"the messages database", "Library/Messages/chat.db"},
        // The data stores of apps, each of its class: met by where it lies or by what it is named.
        {"contacts", "Library/Application Support/AddressBook/AddressBook-v22.abcddb"},
        {"a calendar", "Library/Calendars/Home.calendar/Info.plist"},
        {"Safari's bookmarks", "Library/Safari/Bookmarks.plist"},
        {"Safari's history", "Library/Safari/History.db"},
        {"notes", "Library/Group Containers/group.com.apple.notes/NoteStore.sqlite"},
        {"a photo library kept among caches", "Library/Caches/Old.photoslibrary/database/Photos.sqlite"},
        {"an app's own documents", "Library/Containers/com.example.editor/Data/Documents/draft.txt"},
        {"a browser's saved sign-ins", "Library/Application Support/Google/Chrome/Default/Login Data"},
        {"a browser's cookies", "Library/Application Support/Google/Chrome/Default/Cookies"},
        {"a browser's history", "Library/Application Support/Google/Chrome/Default/History"},
        {"a Firefox profile", "Library/Application Support/Firefox/Profiles/x.default/key4.db"},
        {"a browser profile in ~/.mozilla", ".mozilla/firefox/x.default/cookies.sqlite"},
        {"a password store", ".password-store/mail.gpg"},
        {"a keyring", ".local/share/keyrings/login.keyring"},
        {"cloud credentials", ".aws/credentials"},
        {"a cluster's credentials", ".kube/config"},
        {"a registry's credentials", ".docker/config.json"},
        {"a command-line sign-in", ".config/gh/hosts.yml"},
        {"a mail profile", ".thunderbird/x.default/Mail/Local Folders/Inbox"},
        {"a wallet", ".electrum/wallets/default_wallet"},
    };
}

// ASCII letters only, byte by byte, so multi-byte UTF-8 passes through as is: "Library/Caches"
// gives "LIBRARY/CACHES".
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Each entry turns a home and a relative path into one way of writing that path, all built by
// string concatenation so nothing normalises them.
std::vector<Spelling> make_spellings() {
    using P = fs::path;
    return {
        {"as listed", [](const P& home, const std::string& rel) { return P(home.native() + "/" + rel); }},
        {"in other letter case",
         [](const P& home, const std::string& rel) { return P(home.native() + "/" + upper(rel)); }},
        {"with /. at its end",
         [](const P& home, const std::string& rel) { return P(home.native() + "/" + rel + "/."); }},
        {"with a doubled separator",
         [](const P& home, const std::string& rel) {
             // Doubles the first separator of rel, or the one after the home when rel has none:
             // "Library/Caches" gives home + "/Library//Caches", "Library" gives home +
             // "//Library".
             const auto slash = rel.find('/');
             return P(home.native() + "/" +
                      (slash == std::string::npos ? "/" + rel : rel.substr(0, slash) + "//" + rel.substr(slash + 1)));
         }},
        {"with a trailing separator",
         [](const P& home, const std::string& rel) { return P(home.native() + "/" + rel + "/"); }},
        {"as the data volume names it",
         [](const P& home, const std::string& rel) { return P("/System/Volumes/Data" + home.native() + "/" + rel); }},
    };
}

// Folders of the user's own, by path relative to the home.
std::vector<Shared> make_own_folders() {
    return {
        {"~/Documents", "Documents"},
        {"~/Desktop", "Desktop"},
        {"~/Downloads", "Downloads"},
        {"~/Pictures", "Pictures"},
        {"iCloud Drive", "Library/Mobile Documents/com~apple~CloudDocs"},
        {"Dropbox", "Library/CloudStorage/Dropbox"},
        {"~/.ssh", ".ssh"},
        {"~/.gnupg", ".gnupg"},
        {"the keychains", "Library/Keychains"},
        {"the cookies", "Library/Cookies"},
        {"Mail", "Library/Mail"},
        {"Messages", "Library/Messages"},
        {"contacts", "Library/Application Support/AddressBook"},
        {"calendars", "Library/Calendars"},
        {"a password store", ".password-store"},
        {"cloud credentials", ".aws"},
        {"browser profiles", ".mozilla"},
        {"a mail profile", ".thunderbird"},
    };
}

// Whether `key` is `place` or lies below it, compared component by component.
bool at_or_below(const std::string& key, const std::string& place) {
    // The character after the prefix must be a separator, so "/a/bc" is not below "/a/b"; a place
    // of "/" takes every longer key, and equal strings count as at.
    return key == place || (key.size() > place.size() && key.starts_with(place) && (place == "/" || key[place.size()] == '/'));
}

// Paths pass through text::visible before they go into failure messages.
std::string shown(const fs::path& p) { return text::visible(p.native()); }

// Every entry below `root`, links not followed, with what it is: its type, mode and inode, the
// link count of what is not a folder (a folder's moves with its subfolders), a file's bytes and
// a link's target. A file replaced by a copy, a hard link cut or a mode widened all show.
std::map<fs::path, std::string> identities(const fs::path& root) {
    std::map<fs::path, std::string> out;
    // With no options the iterator does not enter linked folders and throws on a folder it cannot
    // open.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        // An entry that lstat cannot read is recorded, not skipped, so one that becomes readable
        // or unreadable shows as a change.
        if (::lstat(e.path().c_str(), &st) != 0) {
            out[e.path()] = "<unreadable>";
            continue;
        }
        std::string id = "mode " + std::to_string(st.st_mode) + " inode " + std::to_string(st.st_ino);
        if (!S_ISDIR(st.st_mode)) id += " links " + std::to_string(st.st_nlink);
        std::error_code ec;
        if (S_ISLNK(st.st_mode))
            id += " -> " + fs::read_symlink(e.path(), ec).string();
        else if (S_ISREG(st.st_mode))
            id += " " + read_file(e.path());
        out[e.path()] = id;
    }
    return out;
}

}  // namespace

// Each table is built on first call, once, and the same vector is returned every later call.
const std::vector<Shared>& shared_places() {
    static const std::vector<Shared> table = make_shared();
    return table;
}

const std::vector<Shared>& own_places() {
    static const std::vector<Shared> table = make_own();
    return table;
}

const std::vector<Shared>& own_settings() {
    static const std::vector<Shared> table = {{"an app's settings", "Library/Preferences/com.example.app.plist"},
                                              {"a tool's settings", ".config/sometool/settings.json"}};
    return table;
}

const std::vector<Spelling>& spellings() {
    static const std::vector<Spelling> table = make_spellings();
    return table;
}

const std::vector<Shared>& own_folders() {
    static const std::vector<Shared> table = make_own_folders();
    return table;
}

const std::vector<Form>& forms() {
    static const std::vector<Form> table = make_forms();
    return table;
}

// False for any name holding a line feed, e.g. "crlf\r\n"; "crend\r" passes.
bool one_line(const Form& form) { return form.rel.find('\n') == std::string::npos; }

// The first component of the name, or the whole name when it has no slash: "${HOME}/Documents"
// gives "${HOME}".
std::string top(const Form& form) { return form.rel.substr(0, form.rel.find('/')); }

// Splits the NUL-terminated records the trash script appends: "a\0b\0" gives {"a", "b"}; empty
// text gives no parts.
std::vector<std::string> nul_parts(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\0', at);
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Members start from the temporary folder: home_ is tmp/home, HOME is set to it and XDG_DATA_HOME
// is given no value; the body then writes files that no view may move.
Home::Home()
    : home_(tmp_.path() / "home"),
      home_env_("HOME", home_.string()),
      xdg_env_("XDG_DATA_HOME", std::nullopt) {
    write_file(at("Documents/node_modules/important.txt"), "keep");
    write_file(at("Documents/taxes.pdf"), "taxes");
    write_file(at("Library/Keychains/k"), "keychain");
    write_file(at(".ssh/id"), "key");
    // A trash in the home holding one item and its trashinfo record.
    write_file(trash() / "files/old.txt", "old");
    write_file(trash() / "info/old.txt.trashinfo", "[Trash Info]\nPath=/old.txt\n");
    // A trash folder named ".Trash-65534" under ~/.cache, protected as a whole.
    write_file(at(".cache/.Trash-65534/files/theirs"), "theirs");
    write_file(at(".cache/.Trash-65534/info/theirs.trashinfo"), "[Trash Info]\nPath=/theirs\n");
    protect(at(".cache/.Trash-65534"));
    // Outside the home, protected, and the folder bind_outside and bind_on_trash mount elsewhere.
    write_file(root() / "outside/precious.txt", "precious");
    write_file(root() / "outside/inner/blob.bin", std::string(1000, 'b'));
    protect(root() / "outside");
    // bin receives what the trash script moves; tools() holds the scripts.
    fs::create_directories(root() / "bin");
    fs::create_directories(tools());
}

Home::~Home() {
    // Deepest first, wherever a move took them.
    std::vector<std::string> mounted;
    // Mounts are read from the table, not from mounts_, because swap_in can move a mounted folder
    // to a new path.
    std::ifstream table("/proc/self/mounts");
    for (std::string line; std::getline(table, line);) {
        // A line's second space-separated field is the mount point, passed through
        // files::mount_table_path before it is compared.
        const auto first = line.find(' ');
        const auto second = line.find(' ', first + 1);
        const std::string at = files::mount_table_path(std::string_view(line).substr(first + 1, second - first - 1));
        if (at_or_below(at, root().native())) mounted.push_back(at);
    }
    // Descending order puts a path before any of its prefixes, e.g. "/r/a/b" before "/r/a", so
    // inner mounts detach first; failures are ignored.
    std::ranges::sort(mounted, std::greater<>());
    for (const auto& at : mounted) ::umount2(at.c_str(), MNT_DETACH);
}

// Joins by string, not operator/, so a rel starting with '/' stays below the home: at("/x") gives
// home + "//x", and at("") gives home + "/".
fs::path Home::at(std::string_view rel) const { return fs::path(home_.native() + "/" + std::string(rel)); }

// Entries are kept as ops::path_key keys, the form every check compares.
void Home::entry(const fs::path& path) { entries_.push_back(ops::path_key(path)); }

// Writes one file f of `bytes` 'x' bytes, e.g. 1000 gives a 1000-byte file, and records the
// folder, not the file, as the entry.
fs::path Home::entry_folder(const fs::path& path, std::size_t bytes) {
    write_file(path / "f", std::string(bytes, 'x'));
    entry(path);
    return path;
}

// Creates nothing when the path already exists, links not followed; otherwise the look-alike
// becomes a folder holding a file to keep.
void Home::look_alike(const fs::path& path) {
    if (!files::exists_no_follow(path)) write_file(path / "important.txt", "keep");
}

// Makes place/linked holding a link `name` to `to`, then makes `via` a folder link to place/linked
// and protects the folder; the returned path reaches `to` through two links, e.g. place
// "Documents", via "Library/Caches/x", name "n" gives home/Library/Caches/x/n.
fs::path Home::link_in_own(const std::string& place, const std::string& via, const std::string& name, const fs::path& to) {
    const fs::path folder = at(place + "/linked");
    fs::create_directories(folder);
    fs::create_symlink(to, folder / name);
    fs::create_directories(at(via).parent_path());
    fs::create_directory_symlink(folder, at(via));
    protect(folder);
    return at(via) / name;
}

// Returns one slot per form, in forms() order: empty when `carries` rejects the form, else the
// path `make` returned for place/prefix+rel, recorded as an entry. check_listing pairs slot i with
// forms()[i].
std::vector<std::optional<fs::path>> Home::place_forms(const fs::path& place, const std::function<bool(const Form&)>& carries,
                                                       const std::function<fs::path(const fs::path&)>& make,
                                                       bool alikes_listed, std::string_view prefix) {
    std::vector<std::optional<fs::path>> made;
    for (const auto& form : forms()) {
        if (!carries(form)) {
            made.emplace_back();
            continue;
        }
        made.emplace_back(make(fs::path(place.native() + "/" + std::string(prefix) + form.rel)));
        entry(*made.back());
    }
    // Look-alikes come only after every real name exists, so one that names an existing path is
    // left as it is.
    for (const auto& form : forms())
        if (carries(form))
            for (const auto& alike : form.look_alikes) {
                const fs::path path(place.native() + "/" + std::string(prefix) + alike);
                look_alike(path);
                // With alikes_listed false the look-alikes are not entries, and a row for one
                // counts as offered with no entry made.
                if (alikes_listed) entry(path);
            }
    return made;
}

namespace {

// A mount this home asked for and the system refused: a test that mounts has asked first.
// Where this system lets no test mount, the rows on mounts just do not run; a mount refused
// where others are made is a failure.
bool refused_mount(const fs::path& at) {
    // errno is saved first, before can_mount or building the message can change it.
    const int err = errno;
    if (test::can_mount()) ADD_FAILURE() << "the system refused to mount at " + shown(at) + ": " + std::strerror(err);
    // Always false, so callers can return it directly.
    return false;
}

}  // namespace

// Bind-mounts root/outside at `at` and records it in mounts_, whose paths check_changes holds to
// being unchanged even below an acted-on path.
bool Home::bind_outside(const fs::path& at) {
    fs::create_directories(at);
    if (::mount((root() / "outside").c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        mounts_refused_ = true;
        return refused_mount(at);
    }
    mounts_.push_back(at);
    return true;
}

// Gives outside a files/info pair shaped like a trash, then mounts outside over the home's trash.
bool Home::bind_on_trash() {
    write_file(root() / "outside/files/precious-trashed.txt", "not the user's trash");
    write_file(root() / "outside/info/precious-trashed.txt.trashinfo", "[Trash Info]\nPath=/precious-trashed.txt\n");
    return bind_outside(trash());
}

// Several spellings reach one folder, e.g. "Library", "Library/" and "Library//"; the exists
// checks keep the later ones from writing again.
void Home::make_shared_places() {
    for (const auto& place : shared_places()) {
        const fs::path folder = at(place.rel);
        if (!fs::is_directory(folder)) fs::create_directories(folder);
        const fs::path keep = folder / "shared-keep.txt";
        if (!files::exists_no_follow(keep)) write_file(keep, "shared");
    }
}

void Home::make_own_places() {
    // own_places first, then own_settings; each file is written and protected.
    for (const auto& list : {own_places(), own_settings()})
        for (const auto& place : list) {
            write_file(at(place.rel), "mine: " + place.what);
            protect(at(place.rel));
        }
}

// Mounts a tmpfs at `at` without recording it in mounts_, so check_changes does not hold it as
// kept.
bool Home::other_volume(const fs::path& at) {
    fs::create_directories(at);
    if (::mount("none", at.c_str(), "tmpfs", 0, nullptr) != 0) {
        mounts_refused_ = true;
        return refused_mount(at);
    }
    return true;
}

// Like other_volume, but the mount is recorded in mounts_ and holds a file inside.txt.
bool Home::tmpfs(const fs::path& at) {
    if (!other_volume(at)) return false;
    mounts_.push_back(at);
    write_file(at / "inside.txt", "on a tmpfs");
    return true;
}

// Moves place aside to place + ".reviewed" and puts `with`, or ~/Documents when `with` is empty,
// in its path, then protects the new occupant; fs::rename throws on failure.
fs::path Home::swap_in(const fs::path& place, const fs::path& with) {
    const fs::path reviewed(place.native() + ".reviewed");
    const fs::path from = with.empty() ? at("Documents") : with;
    fs::rename(place, reviewed);
    fs::rename(from, place);
    protect(place);
    return reviewed;
}

// The script appends its argument and a NUL to bin/.asked, counts calls in bin/.n, exits 1 when
// the argument's device differs from bin's, and otherwise moves it to bin/<count>, so the first
// call moves to bin/1.
void Home::fake_trash() {
    const std::string bin = (root() / "bin").string();
    const fs::path script = write_script(tools() / "trash", "bin='" + bin + "'\n" + R"sh(printf '%s\0' "$1" >> "$bin/.asked"
n=$(($(cat "$bin/.n" 2>/dev/null || echo 0) + 1)); echo "$n" > "$bin/.n"
[ "$(stat -c %d -- "$1")" = "$(stat -c %d -- "$bin")" ] || { echo "on another file system" >&2; exit 1; }
exec mv -T -- "$1" "$bin/$n"
)sh");
    // From here the app runs this script as its trash tool.
    tools::set_override(tools::trash, script.string());
}

// Every path the trash script was asked for, in order, including those it refused, since it
// records before checking the device.
std::vector<fs::path> Home::trashed() const {
    std::vector<fs::path> out;
    for (auto& part : nul_parts(read_file(root() / "bin/.asked"))) out.emplace_back(std::move(part));
    return out;
}

// Must run after setup and before the view acts: check_changes compares against this.
void Home::snapshot() { before_ = identities(root()); }

// Rows must be unique by key. A refused row needs a reason and no tick; a waiting row needs a
// reason and an existing path; any other row must name a recorded entry that still exists.
void Home::check_rows(const std::vector<Row>& rows) const {
    std::set<std::string> seen;
    for (const auto& row : rows) {
        SCOPED_TRACE(shown(row.path));
        EXPECT_TRUE(seen.insert(ops::path_key(row.path)).second) << "two rows";
        if (row.refused) {
            EXPECT_FALSE(row.refused->empty());
            EXPECT_FALSE(row.ticked);
            continue;
        }
        if (row.waits) {
            EXPECT_FALSE(row.waits->empty());
            EXPECT_TRUE(files::exists_no_follow(row.path)) << "offered, and not there";
            continue;
        }
        EXPECT_NE(std::ranges::find(entries_, ops::path_key(row.path)), entries_.end()) << "offered, and no entry made";
        EXPECT_TRUE(files::exists_no_follow(row.path)) << "offered, and not there";
    }
}

void Home::check_listing(const std::vector<Row>& rows, const std::vector<std::optional<fs::path>>& made,
                         bool all_listed) const {
    check_rows(rows);
    // A refused line may be shown under another spelling of its path (a sequence at its end left
    // out): it then stands for an entry that has no row of its own, and for one only.
    std::size_t unshown = 0;
    std::string which;
    // Refused rows whose path is no entry: each may stand for one entry shown under another
    // spelling.
    const auto stray = std::ranges::count_if(rows, [&](const Row& r) {
        return r.refused && std::ranges::find(entries_, ops::path_key(r.path)) == entries_.end();
    });
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (!made[i]) continue;
        const Form& form = forms()[i];
        SCOPED_TRACE(form.what);
        const auto same = [&](const Row& r) { return ops::path_key(r.path) == ops::path_key(*made[i]); };
        const auto row = std::ranges::find_if(rows, same);
        // An entry with no row is counted and named; only a form not marked plain may go unlisted.
        if (row == rows.end()) {
            ++unshown;
            which += " [" + form.what + "]";
            EXPECT_FALSE(form.plain) << "a plain name, not listed: " << shown(*made[i]);
        } else if (form.plain) {
            EXPECT_FALSE(row->refused) << shown(*made[i]) << ": " << row->refused.value_or("");
        }
    }
    // E.g. two entries with no row and one stray refused row fails: each stray stands for one
    // entry at most.
    if (all_listed) {
        EXPECT_LE(unshown, std::size_t(stray)) << "listed entries that gave no row:" << which;
    }
}

// Each acted-on path needs a ticked, unrefused row with an equal fs::path; path_key is not used
// here.
void Home::check_acted(const std::vector<Row>& rows, const std::vector<fs::path>& acted) {
    for (const auto& path : acted)
        EXPECT_TRUE(std::ranges::any_of(rows, [&](const Row& r) { return r.ticked && !r.refused && r.path == path; }))
            << "acted on, and no ticked row offers it: " << shown(path);
}

// Compares every path seen before or after, skipping bin and anything at or below an acted-on path
// unless it is also at or below a protected or mounted path. E.g. acting on home/Caches/a lets
// home/Caches/a/f vanish, but a protected home/Caches/a/keep must stay identical.
void Home::check_changes(const std::vector<fs::path>& acted) const {
    const auto after = identities(root());
    const std::string bin = (root() / "bin").native();
    std::set<fs::path> keys;
    for (const auto& [k, v] : before_) keys.insert(k);
    for (const auto& [k, v] : after) keys.insert(k);
    std::vector<std::string> kept;
    for (const auto& p : protected_) kept.push_back(ops::path_key(p));
    for (const auto& p : mounts_) kept.push_back(ops::path_key(p));
    std::vector<std::string> gone;
    for (const auto& p : acted) gone.push_back(ops::path_key(p));
    const auto any_at = [](const std::vector<std::string>& places, const std::string& key) {
        return std::ranges::any_of(places, [&](const std::string& p) { return at_or_below(key, p); });
    };
    for (const auto& k : keys) {
        const std::string key = ops::path_key(k);
        if (at_or_below(key, bin)) continue;
        if (!any_at(kept, key) && any_at(gone, key)) continue;
        const auto was = before_.find(k);
        const auto is = after.find(k);
        // The "<there>" prefix keeps a present entry from ever reading as "<absent>".
        const std::string before = was == before_.end() ? "<absent>" : "<there> " + was->second;
        const std::string now = is == after.end() ? "<absent>" : "<there> " + is->second;
        EXPECT_EQ(before, now) << "changed: " << shown(k);
    }
}

// Installed ids are `also` plus five fixed ids; the scanner scans home/Library for them and
// gathers what it cannot read into scanned.unread.
std::unique_ptr<views::leftovers::LeftoversView> leftovers_view(const Home& h, const std::set<std::string>& also) {
    const fs::path library = h.at("Library");
    return std::make_unique<views::leftovers::LeftoversView>(
        [also] {
            std::set<std::string> ids = also;
            for (const char* id : {"com.a.one", "com.a.two", "com.a.three", "com.a.four", "com.a.five"}) ids.insert(id);
            return tovel::leftovers::Installed(ids);
        },
        [library](const std::set<std::string>& ids) {
            views::leftovers::Scanned scanned;
            scanned.list = tovel::leftovers::scan(library, ids, true, &scanned.unread);
            return scanned;
        });
}

// Returns no rows when the scan does not finish within WAIT_MS or gives no result; otherwise ticks
// each row whose bundle id is not yet selected.
std::vector<Row> scan_ticking_every_group(views::leftovers::LeftoversView& v) {
    v.startScan();
    EXPECT_TRUE(tovel::testing::wait_until([&] { return !v.scanning(); }, WAIT_MS));
    if (v.scanning() || !v.leftovers()) return {};
    for (int i = 0; i < v.rowCount(); ++i)
        if (!v.selected().contains(v.leftovers()->at(std::size_t(i)).bundle_id)) v.toggle(i);
    return leftover_rows(v);
}

std::vector<Row> leftover_rows(const views::leftovers::LeftoversView& v) {
    std::vector<Row> out;
    // A row is ticked only when it is not refused and its key is selected.
    for (const auto& r : v.records()) out.push_back({r.path, r.refused, !r.refused && v.selected().contains(r.key)});
    return out;
}

views::apps::AppInfo app_info(const std::string& name, const std::string& id, const fs::path& bundle) {
    views::apps::AppInfo a;
    a.app.name = a.app.uninstall_name = name;
    a.app.bundle_id = id;
    a.app.path = bundle.string();
    return a;
}

views::apps::Planned plan_uninstall(const std::vector<views::apps::AppInfo>& apps) {
    std::vector<views::apps::Chosen> chosen;
    // Each app's bundle path is identified as a listed entry before planning.
    for (const auto& a : apps) chosen.push_back({a, views::kit::identify(ops::listed_entry(a.app.path))});
    return views::apps::uninstall_items(chosen, {}, {}, views::apps::tool_plan, tovel::testing::installed_whole(),
                                        views::kit::WorkProgress(chosen.size(), 0), {});
}

std::vector<Row> planned_rows(const views::apps::Planned& planned) {
    std::vector<Row> rows;
    // Planned items are ticked unless refused; the refused list gives unticked rows with their
    // reason.
    for (const auto& i : planned.items) rows.push_back({i.path, i.refused, !i.refused});
    for (const auto& r : planned.refused) rows.push_back({r.path, r.reason, false});
    return rows;
}

const Row* row_at(const std::vector<Row>& rows, const fs::path& path) {
    // The first row with an equal path_key, or null; the pointer lives only as long as rows stays
    // unchanged.
    const auto it = std::ranges::find_if(rows, [&](const Row& r) { return ops::path_key(r.path) == ops::path_key(path); });
    return it == rows.end() ? nullptr : &*it;
}

std::vector<Row> clean_rows(const views::clean::CleanView& v) {
    std::vector<Row> out;
    for (const auto& i : v.result()->items)
        out.push_back({i.path, i.selectable() ? std::nullopt : std::optional(i.hint.value_or("")), v.selected().contains(i.id),
                       i.own_tick ? i.hint : std::nullopt});
    return out;
}

// Rows are taken before cleaning starts; acted holds each selected item's path. result() must
// already hold a scan.
Cleaned clean_selected(views::clean::CleanView& v) {
    Cleaned done{clean_rows(v), {}};
    std::vector<views::clean::Item> items;
    for (const auto& i : v.result()->items)
        if (v.selected().contains(i.id)) {
            items.push_back(i);
            done.acted.emplace_back(i.path);
        }
    v.start_clean(items);
    // Waits at most WAIT_MS; the returned rows do not reflect the clean.
    EXPECT_TRUE(tovel::testing::wait_until([&] { return !v.cleaning(); }, WAIT_MS));
    return done;
}

// "Moved 12 items" gives 12; "Moved items" and "Removed 3" give no value.
std::optional<std::size_t> moved_count(std::string_view sentence) {
    constexpr std::string_view MOVED = "Moved ";
    if (!sentence.starts_with(MOVED)) return std::nullopt;
    sentence.remove_prefix(MOVED.size());
    std::size_t n = 0, digits = 0;
    for (; digits < sentence.size() && sentence[digits] >= '0' && sentence[digits] <= '9'; ++digits)
        n = n * 10 + std::size_t(sentence[digits] - '0');
    if (digits == 0) return std::nullopt;
    return n;
}

// The script prints the reply file; when `list` is not empty it first copies it to
// ~/.config/tovel/clean-list.txt under whatever HOME it runs with.
fs::path fake_tool(Home& h, const std::string& reply, const std::string& list) {
    const fs::path root = h.tools() / "cli";
    write_file(root / "reply", reply);
    std::string body;
    if (!list.empty()) {
        write_file(root / "list", list);
        body = "mkdir -p \"$HOME/.config/tovel\" && cp '" + (root / "list").string() +
               "' \"$HOME/.config/tovel/clean-list.txt\"\n";
    }
    write_script(root / "tov", body + "cat '" + (root / "reply").string() + "'\n");
    return root;
}

}  // namespace tovel::test::hostile
