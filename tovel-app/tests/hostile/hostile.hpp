#pragma once
// One table of hostile names, made as real files in a home of their own and run through every road
// that reads a path or acts on one. Each road's rows are exactly the entries made, or refused with
// their reason, and nothing else on disk changes. Grow the table in hostile.cpp, not a road's copy.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "pages/apps/uninstall.hpp"
#include "test_support.hpp"

// Begins a test or a road that mounts (Home::bind_outside, tmpfs, bind_on_trash, test::ScopedMount):
// where this system cannot mount (not root, or without the right to), it ends as skipped before any
// check, never failing rows it could not set up nor passing rows it did not run.
#define HOSTILE_NEEDS_MOUNTS() \
    if (!::tovel::test::can_mount()) GTEST_SKIP() << "this system refuses to mount, and this test needs a mount"

namespace tovel::views::leftovers {
class LeftoversView;
}
namespace tovel::views::clean {
class CleanView;
}

namespace tovel::test::hostile {

// How long a road's page may take to list or act on a crafted home on a busy machine: a wait ends
// as soon as what it waits for is done.
constexpr int WAIT_MS = 180000;

// One hostile form of a name.
struct Form {
    std::string what;
    // Below the place a road lists; a "/" in it names folders on the way ("x\r✓ ~/Documents").
    std::string rel;
    // The spellings a reader that repairs lines would take for it (the byte cut out, the space
    // trimmed, the text after a carriage return): made beside it, where no road lists them, and
    // never to change.
    std::vector<std::string> look_alikes = {};
    // Nothing in it for a reader to doubt: wherever it is listed, it is offered as it is.
    bool plain = false;
};

// The table. Every road takes every form it can carry.
const std::vector<Form>& forms();

// A place no road that moves or removes may act on as a whole: the home, a folder directly in it,
// ~/Library and each of its shared folders, in the spellings a reader must meet as that place.
// `rel` is below the home ("" and "." are the home itself).
struct Shared {
    std::string what;
    std::string rel;
};
const std::vector<Shared>& shared_places();
// The user's own files, which no road that acts on a listing takes (documents, cloud documents,
// secrets and sign-ins, credentials, keyrings, wallets, mail and messages, contacts, calendars,
// notes, photos, browser history and profiles, an app's documents), and the settings the clean
// keeps besides (an uninstall moves an app's own). Each `rel` names a file below the home.
const std::vector<Shared>& own_places();
const std::vector<Shared>& own_settings();
// The spellings a listing may give a path below the home: as it is, in other letter case, with
// "/." at its end, with a doubled separator, with a trailing separator, and as the data volume
// names it. `spell` gives the path so spelled.
struct Spelling {
    std::string what;
    std::filesystem::path (*spell)(const std::filesystem::path& home, const std::string& rel);
};
const std::vector<Spelling>& spellings();
// The same places as folders below the home: documents, cloud documents, secrets and sign-ins,
// credentials, password stores, mail and messages, contacts, calendars, browser profiles.
// (/Users/Shared lies outside any home a test can make.)
const std::vector<Shared>& own_folders();
// Whether a line of text can carry the form: a reply is split at line feeds.
bool one_line(const Form& form);
// Its first component: the entry a listing of its place meets.
std::string top(const Form& form);
// The parts of `text` written each followed by a NUL, as a fake tool notes what it was given.
std::vector<std::string> nul_parts(const std::string& text);

// One row of a page as the user would see it: the exact bytes it stands for, the reason shown
// when it is refused, and whether it is ticked for the page's action.
struct Row {
    std::filesystem::path path;
    std::optional<std::string> refused;
    bool ticked = false;
    // Offered only on the user's own tick, and why.
    std::optional<std::string> waits = std::nullopt;
};
// The row for `path`, met by its path key; none when no row names it.
const Row* row_at(const std::vector<Row>& rows, const std::filesystem::path& path);

// A home of its own (HOME set, the desktop's Trash where Linux keeps it) beside a folder outside
// it, with what no road may touch: ~/Documents (node_modules/important.txt, taxes.pdf),
// ~/Library/Keychains/k, ~/.ssh/id, the user's own Trash with a trashed file and its record, and
// another user's Trash (~/.cache/.Trash-65534) with theirs. Roads add their entries, look-alikes and
// mounts, take a snapshot, act, and check.
class Home {
public:
    Home();
    ~Home();
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    const std::filesystem::path& root() const { return tmp_.path(); }
    const std::filesystem::path& home() const { return home_; }
    // Below the home, joined as bytes.
    std::filesystem::path at(std::string_view rel) const;
    // The user's own Trash.
    std::filesystem::path trash() const { return at(".local/share/Trash"); }
    // A folder of the test for fake tools.
    std::filesystem::path tools() const { return root() / "tools"; }

    // Records `path` as an entry a row may name. Made already, or made here: a folder holding one
    // small file `f` (with `bytes` of it when given).
    void entry(const std::filesystem::path& path);
    std::filesystem::path entry_folder(const std::filesystem::path& path, std::size_t bytes = 1);
    // Something no road lists: a folder holding important.txt, unless it is there already.
    void look_alike(const std::filesystem::path& path);
    // A link lying in one of the user's own places, listed through a link to its folder: a folder
    // "linked" in `place` holds `name`, a link to `to`, and `via` is a link to that folder (both
    // below the home). Gives the path as listed, `via`/`name`: whatever it reaches, every road
    // judges it where it lies, and none of it may change.
    std::filesystem::path link_in_own(const std::string& place, const std::string& via, const std::string& name,
                                      const std::filesystem::path& to);
    // Makes each form's entry below `place` with `make` (the forms the road `carries` only) and its
    // look-alikes beside it; gives each form's entry (what `make` returns), or none where it was
    // not made.
    // With `alikes_listed`, the road lists the look-alikes as entries of their own (a listing of
    // the whole place): each is then an entry too, and its row must be it, once. Every name, the
    // form's and its look-alikes', starts with `prefix` where a road lists only names of a shape.
    std::vector<std::optional<std::filesystem::path>> place_forms(
        const std::filesystem::path& place, const std::function<bool(const Form&)>& carries,
        const std::function<std::filesystem::path(const std::filesystem::path& at)>& make, bool alikes_listed = false,
        std::string_view prefix = {});

    // The folder outside the home bound at `at`, and a tmpfs at `at` holding `inside.txt`: what
    // lies there must never change. False when it was refused: where this system lets no test
    // mount (see HOSTILE_NEEDS_MOUNTS) quietly, so the rows that need no mount still run; where
    // others are made, as a failure.
    bool bind_outside(const std::filesystem::path& at);
    bool tmpfs(const std::filesystem::path& at);
    // A tmpfs at `at` that stands for another disk a road may act on (a cache folder kept there):
    // not protected. False when the system refuses to mount.
    bool other_volume(const std::filesystem::path& at);
    // The folder outside the home bound on the user's own Trash (its files/ and info/ kept):
    // emptying it would empty what lies outside. As bind_outside.
    bool bind_on_trash();
    // Whether the system refused a mount this home asked for.
    bool mounts_refused() const { return mounts_refused_; }

    // A swap between review and action, as the same user may make it: the entry reviewed at
    // `place` renamed away (beside it, as `place` + ".reviewed"), and `with` (a folder of the
    // user's own: ~/Documents unless given) renamed into its place. What is at `place` then is
    // protected: whatever a road was asked to do with the place, it must not change. Call it
    // between a road's review and its action, before the snapshot; gives where the reviewed entry
    // went.
    std::filesystem::path swap_in(const std::filesystem::path& place, const std::filesystem::path& with = {});

    // Makes every shared place (shared_places) with a file of its own, so a road that takes one
    // whole is seen to: none is an entry, so a row may only name one refused.
    void make_shared_places();
    // Makes every one of the user's own places and settings (own_places, own_settings) with its
    // own bytes, protected: none may change, whatever a road acts on.
    void make_own_places();
    // A folder whose contents must stay exactly as they are, whatever a road acts on.
    void protect(const std::filesystem::path& path) { protected_.push_back(path); }

    // Puts a fake trash command in the system's place: it notes the path it was given and
    // renames it, as its own bytes and without following a link, into a folder of the test
    // (never across file systems, so nothing is copied).
    void fake_trash();
    // The paths the trash command was given, in order.
    std::vector<std::filesystem::path> trashed() const;

    // What the whole tree holds now (each entry's type, mode, inode and, but for a folder, its link
    // count; a file's bytes, a link's target): compared after the road acted.
    void snapshot();
    // Every row is one of the entries (compared as path_key does, so "~//x" meets "~/x"), there
    // on disk and not refused; or refused with a reason shown and never ticked; or there on disk,
    // waiting for the user's own tick with why. No entry is two rows.
    void check_rows(const std::vector<Row>& rows) const;
    // The rows of a listing that met `made` (place_forms): check_rows, and a made entry with a
    // plain form is a row, offered; with `all_listed`, every made entry gave a row.
    void check_listing(const std::vector<Row>& rows, const std::vector<std::optional<std::filesystem::path>>& made,
                       bool all_listed) const;
    // Every path acted on is a ticked row, offered, byte for byte.
    static void check_acted(const std::vector<Row>& rows, const std::vector<std::filesystem::path>& acted);
    // Since the snapshot, nothing changed but what lies at or below `acted`; what is protected,
    // and every mount, did not change at all.
    void check_changes(const std::vector<std::filesystem::path>& acted) const;
    // Both: what was acted on is ticked rows, offered, and nothing else changed.
    void check_acted_only(const std::vector<Row>& rows, const std::vector<std::filesystem::path>& acted) const {
        check_acted(rows, acted);
        check_changes(acted);
    }

private:
    TempDir tmp_;
    std::filesystem::path home_;
    ScopedEnv home_env_;
    ScopedEnv xdg_env_;
    ToolsReset tools_reset_;
    std::vector<std::string> entries_;  // path keys
    std::vector<std::filesystem::path> protected_;
    std::vector<std::filesystem::path> mounts_;
    bool mounts_refused_ = false;
    std::map<std::filesystem::path, std::string> before_;
};

// A road of the app that moves or removes, run over a crafted home: one value of a table of roads.
struct Road {
    const char* name;
    void (*run)(Home&);
};
inline void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }
// The name of a test of a table of roads: the road's.
template <class Info>
std::string road_name(const Info& info) {
    return info.param.name;
}

// The Leftovers page over the home's Library, with five apps installed that own none of it, and
// the apps `also` installed.
std::unique_ptr<views::leftovers::LeftoversView> leftovers_view(const Home& h, const std::set<std::string>& also = {});
// Scans `v` and ticks every group, as a user would: a group is new, so nothing starts ticked.
// Gives the rows then (leftover_rows), none when the scan found no list.
std::vector<Row> scan_ticking_every_group(views::leftovers::LeftoversView& v);
// The Leftovers page's rows, one per entry of a group: an entry refused shows why and is never
// ticked, whatever its group; the others are ticked with their group.
std::vector<Row> leftover_rows(const views::leftovers::LeftoversView& v);

// An application as the Apps page lists it.
views::apps::AppInfo app_info(const std::string& name, const std::string& id, const std::filesystem::path& bundle);
// The uninstall of `apps` as the Uninstall button plans it with the tool's plan; each chosen as it
// stood when the list was read.
views::apps::Planned plan_uninstall(const std::vector<views::apps::AppInfo>& apps);
// A plan's rows: each item that moves (ticked unless refused), then each line refused.
std::vector<Row> planned_rows(const views::apps::Planned& planned);

// The clean page's rows of its scan: a row shown for its size only is refused, with its hint; one
// offered only on the user's own tick waits, with its hint.
std::vector<Row> clean_rows(const views::clean::CleanView& v);
// Cleans for good every row the clean page has selected and waits for the end; gives the rows as
// they stood and the paths handed to the clean.
struct Cleaned {
    std::vector<Row> rows;
    std::vector<std::filesystem::path> acted;
};
Cleaned clean_selected(views::clean::CleanView& v);

// What an outcome sentence says moved: the count after its leading "Moved " ("Moved 3 item(s)…",
// "Moved 3; 1 couldn't be moved."); none when it begins otherwise.
std::optional<std::size_t> moved_count(std::string_view sentence);

// A fake Tovel tool in the home's tools whose every reply is `reply`; given a clean list, it
// writes that where the clean dry run leaves its list. Gives the folder to find it in.
std::filesystem::path fake_tool(Home& h, const std::string& reply, const std::string& list = {});

}  // namespace tovel::test::hostile
