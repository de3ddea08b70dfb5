#include <gtest/gtest.h>

#include <QSignalSpy>

#include <sys/stat.h>

#include <cstdlib>

#include "app_test_support.hpp"
#include "kit/figures.hpp"
#include "platform/access.hpp"
#include "test_support.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/tools.hpp"
#include "pages/clean/clean.hpp"

using namespace tovel;
using namespace tovel::views::clean;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

Item item(std::size_t id, Group g, std::uint64_t size, bool recommended, ItemKind kind = ItemKind::path(),
          std::string path = "/nonexistent/x") {
    return Item{"item " + std::to_string(id), std::move(path), std::nullopt, std::move(kind), id, size, recommended, g};
}

ScanResult sample() {
    ScanResult r;
    r.items = {
        item(0, Group::AppCaches, 1024, true),  item(1, Group::AppCaches, 2048, true),
        item(2, Group::Developer, 4096, true),  item(3, Group::Developer, 8192, false),
        item(4, Group::Trash, 0, false, ItemKind::trash()),
        item(5, Group::Separate, 60 << 20, false, ItemKind::size_only()),
    };
    for (const auto& i : r.items) r.total_bytes += *i.size;
    r.free_bytes = 1 << 20;
    return r;
}

QVariantMap card(const CleanView& v, Group g) { return v.groups()[int(g)].toMap(); }

// A home of its own on Linux, with the desktop's Trash where it keeps it, cleaned with the
// stand-in tool.
struct LinuxHome {
    test::TempDir home;
    test::ScopedEnv home_env{"HOME", home.path().string()};
    test::ScopedEnv xdg_env{"XDG_DATA_HOME", std::nullopt};
    test::ScopedEnv cli_env{"TOVEL_GUI_CLI_ROOT", std::string(TOVEL_VENDOR_DIR)};
    fs::path h = home.path();
    fs::path trash = h / ".local/share/Trash";

    LinuxHome() { platform::set_system_for_tests(platform::System::Linux); }
    ~LinuxHome() { platform::set_system_for_tests(std::nullopt); }

    // The record of a trashed entry.
    void record(const std::string& name) const {
        test::write_file(trash / "info" / (name + ".trashinfo"),
                         "[Trash Info]\nPath=" + (h / name).string() + "\nDeletionDate=2024-05-02T10:00:00\n");
    }
    // Scans; false when the scan gave no result.
    bool scan(CleanView& v) const {
        v.scan();
        return wait_until([&] { return !v.scanning(); }) && v.result();
    }
    // The scan's row at `path`; none when there is none.
    static const Item* row(const CleanView& v, const fs::path& path) {
        for (const auto& i : v.result()->items)
            if (i.path == path.string()) return &i;
        return nullptr;
    }
    // What lies under the Trash, spelled from it.
    std::set<fs::path> in_trash() const {
        std::set<fs::path> out;
        for (const auto& [path, what] : test::tree(trash)) out.insert(path.lexically_relative(trash));
        return out;
    }
};

}  // namespace

TEST(CleanView, GroupCardsAfterAScan) {
    CleanView v;
    v.accept_scan(sample());
    struct Want { Group g; const char* size; const char* mark; bool checked; bool enabled; };
    const Want want[] = {
        {Group::AppCaches, "3.0 KB", "check", true, true},
        {Group::Developer, "4.0 KB / 12.0 KB", "partial", false, true},
        {Group::Ai, "0 KB", "check", false, false},
        {Group::Trash, "0 B", "check", false, true},
        {Group::Separate, "60.0 MB", "separate", false, false},
    };
    for (const auto& w : want) {
        const auto c = card(v, w.g);
        EXPECT_EQ(c["sizeLabel"].toString().toStdString(), w.size) << int(w.g);
        EXPECT_EQ(c["mark"].toString().toStdString(), w.mark) << int(w.g);
        EXPECT_EQ(c["checked"].toBool(), w.checked) << int(w.g);
        EXPECT_EQ(c["checkEnabled"].toBool(), w.enabled) << int(w.g);
    }
    EXPECT_EQ(v.selectedCount(), 3);
    EXPECT_EQ(v.readyLine().toStdString(), "7.0 KB cleanable \u00B7 1.0 MB free after");
}

// A size du could not wholly read is "at least", on its row and its card; free space df could not
// give is "--", never a sum with 0.
TEST(CleanView, FiguresAdmitWhatCouldNotBeRead) {
    ScanResult r = sample();
    r.items[4].size = 4096;
    r.items[4].unread = "du: cannot read directory 'x': Permission denied";
    r.items[5].unread = r.items[4].unread;
    r.free_bytes = std::nullopt;
    CleanView v;
    v.accept_scan(r);
    EXPECT_EQ(card(v, Group::Trash)["sizeLabel"].toString().toStdString(), "0 B / at least 4.0 KB");
    EXPECT_EQ(card(v, Group::Separate)["sizeLabel"].toString().toStdString(), "at least 60.0 MB");
    v.toggleGroup(int(Group::Trash));
    const auto rows = card(v, Group::Trash)["rows"].toList();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap()["size"].toString().toStdString(), "at least 4.0 KB");
    EXPECT_EQ(rows[0].toMap()["second"].toString().toStdString(),
              "Not all of it could be read: du: cannot read directory 'x': Permission denied");
    EXPECT_EQ(v.readyLine().toStdString(), "7.0 KB cleanable \u00B7 -- free after");
    EXPECT_TRUE(v.heroTitle().startsWith("at least ")) << v.heroTitle().toStdString();
    // Ticked, a size that is at least makes every sum it is in at least, the question's too.
    v.setGroup(int(Group::Trash), true);
    EXPECT_EQ(v.readyLine().toStdString(), "at least 11.0 KB cleanable \u00B7 -- free after");
    EXPECT_EQ(v.cleanLabel().toStdString(), "Permanently clean at least 11.0 KB");
    r.free_bytes = 1 << 20;
    v.accept_scan(r);
    v.setGroup(int(Group::Trash), true);
    EXPECT_EQ(v.readyLine().toStdString(), "at least 11.0 KB cleanable \u00B7 at least 1.0 MB free after");
}

// A size no disk can hold shows as unknown and is left out of every sum it would be in.
TEST(CleanView, AnImpossibleSizeShowsAsUnknown) {
    ScanResult r = sample();
    r.items[3].size = UINT64_MAX;
    CleanView v;
    v.accept_scan(r);
    EXPECT_EQ(card(v, Group::Developer)["sizeLabel"].toString().toStdString(), "4.0 KB / at least 4.0 KB");
    v.toggleGroup(int(Group::Developer));
    const auto rows = card(v, Group::Developer)["rows"].toList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap()["size"].toString().toStdString(), "--");
    EXPECT_EQ(v.cleanLabel().toStdString(), "Permanently clean 7.0 KB");
    v.setGroup(int(Group::Developer), true);
    EXPECT_EQ(v.cleanLabel().toStdString(), "Permanently clean at least 7.0 KB");
}

// An unknown size (a list size that cannot be read, an entry given none, a snapshot) shows "--"
// and leaves every figure that sums it a floor of what is known: the cards, the button, the
// question and the hero line.
TEST(CleanView, UnknownSizesAreNeverZero) {
    ScanResult r = sample();
    r.items[1].size = std::nullopt;  // given no size: keeps its tick
    r.total_bytes -= 2048;
    r.items.push_back(item(6, Group::System, 0, false, ItemKind::snapshot("2026-01-01-000000")));
    r.items.back().size = std::nullopt;
    CleanView v;
    v.accept_scan(r);
    EXPECT_EQ(card(v, Group::AppCaches)["sizeLabel"].toString().toStdString(), "at least 1.0 KB");
    EXPECT_EQ(card(v, Group::System)["sizeLabel"].toString().toStdString(), "0 B / --");
    v.toggleGroup(int(Group::AppCaches));
    const auto rows = card(v, Group::AppCaches)["rows"].toList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].toMap()["size"].toString().toStdString(), "--");
    EXPECT_TRUE(v.heroTitle().startsWith("at least ")) << v.heroTitle().toStdString();
    EXPECT_EQ(v.heroLine().toStdString(), "at least 5.0 KB cleanable \u00B7");
    EXPECT_EQ(v.readyLine().toStdString(), "at least 5.0 KB cleanable \u00B7 at least 1.0 MB free after");
    EXPECT_EQ(v.cleanLabel().toStdString(), "Permanently clean at least 5.0 KB");
    // Only unknown ones ticked: no figure, never "0 B".
    v.selectNone();
    v.toggleItem(1);
    v.toggleItem(6);
    EXPECT_EQ(v.cleanLabel().toStdString(), "Permanently clean --");
    EXPECT_EQ(card(v, Group::AppCaches)["sizeLabel"].toString().toStdString(), "-- / at least 1.0 KB");
    QSignalSpy asked(&v, &CleanView::askRequested);
    v.confirmClean();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toMap()["title"].toString().toStdString(), "Permanently clean --?");
}

// A row shown for its size alone is never counted as ticked, nor in its card's total: a group with
// every other row ticked reads as wholly ticked, and one ticked alone still waits beside them.
TEST(CleanView, AllTickedBesideASizeOnlyRowCountsOnlyTheTicked) {
    ScanResult r = sample();
    r.items.push_back(item(6, Group::AppCaches, 4096, false, ItemKind::size_only()));
    CleanView v;
    v.accept_scan(r);
    EXPECT_EQ(card(v, Group::AppCaches)["sizeLabel"].toString().toStdString(), "3.0 KB");
    EXPECT_EQ(card(v, Group::AppCaches)["checked"].toBool(), true);
    r.items.push_back(item(7, Group::AppCaches, 8192, false));
    r.items.back().own_tick = true;
    v.accept_scan(r);
    EXPECT_EQ(card(v, Group::AppCaches)["sizeLabel"].toString().toStdString(), "3.0 KB / 11.0 KB");
    EXPECT_EQ(card(v, Group::AppCaches)["checked"].toBool(), true);
}

// The landing's found figure and the review's cards count the same rows, as a scan makes them:
// what the clean may take and the Manage Separately rows. A refused row (the user's own, a place
// the app keeps) shows its size on its own line, in neither.
TEST(CleanView, TheFoundFigureAndTheCardsCountTheSameRows) {
    const LinuxHome at;
    const test::TempDir tool;
    const test::ScopedEnv cli_env("TOVEL_GUI_CLI_ROOT", tool.path().string());
    const struct {
        const char* section;
        const char* place;
        std::uint64_t mb;
        bool counted;
    } rows[] = {
        {"App caches", "Library/Caches/com.example.a", 5, true},
        {"App caches", "Library/Caches/com.example.b", 2, true},
        {"App caches", "Documents/report", 500, false},
        {"App caches", "Library/Caches/com.example.kept", 3, false},
        {"Developer tools", "Library/Developer/Xcode/DerivedData", 60, true},
        {"Developer tools", ".ssh", 1, false},
    };
    std::string list;
    for (const auto& row : rows) {
        fs::create_directories(at.h / row.place);
        list += std::string("=== ") + row.section + " ===\n" + (at.h / row.place).string() + "  # " +
                std::to_string(row.mb) + " MB\n";
    }
    test::write_file(tool / "list.txt", list);
    test::write_script(tool / "tov", "mkdir -p \"$HOME/.config/tovel\"\ncp '" + (tool / "list.txt").string() +
                                         "' \"$HOME/.config/tovel/clean-list.txt\"\n");
    test::write_file(ops::whitelist_file(at.h), "~/Library/Caches/com.example.kept\n");
    // Ollama's models are large enough for Manage Separately; nothing else du measures holds anything.
    fs::create_directories(at.h / ".ollama/models");
    tools::set_override(tools::du, test::write_script(tool / "du",
        "case \"$2\" in *.ollama/models) echo '61440\t'\"$2\";; *) echo '0\t'\"$2\";; esac\n").string());
    CleanView v;
    const bool scanned = at.scan(v);
    tools::clear_overrides();
    ASSERT_TRUE(scanned) << v.error().toStdString();

    std::uint64_t found = 60u << 20;  // the Manage Separately row
    for (const auto& row : rows) {
        const Item* shown = LinuxHome::row(v, at.h / row.place);
        ASSERT_NE(shown, nullptr) << row.place;
        EXPECT_EQ(shown->size, row.mb << 20) << row.place;
        EXPECT_EQ(shown->selectable(), row.counted) << row.place;
        if (row.counted) found += row.mb << 20;
    }
    EXPECT_EQ(v.result()->total_bytes, found);
    EXPECT_EQ(v.heroTitle().toStdString(), views::kit::format_bytes(found) + " found");
    EXPECT_EQ(card(v, Group::AppCaches)["sizeLabel"].toString().toStdString(), "7.0 MB");
    EXPECT_EQ(card(v, Group::Developer)["sizeLabel"].toString().toStdString(), "0 B / 60.0 MB");
    EXPECT_EQ(card(v, Group::Separate)["sizeLabel"].toString().toStdString(), "60.0 MB");
    // The refused rows are still there to read, each with its size and why.
    v.toggleGroup(int(Group::AppCaches));
    const auto listed = card(v, Group::AppCaches)["rows"].toList();
    ASSERT_EQ(listed.size(), 4);
    EXPECT_EQ(listed[0].toMap()["size"].toString().toStdString(), "500 MB");
    EXPECT_FALSE(listed[0].toMap()["selectable"].toBool());
}

TEST(CleanView, SelectionOperationsNeverTakeSizeOnlyRows) {
    CleanView v;
    v.accept_scan(sample());
    v.selectAll();
    EXPECT_EQ(v.selectedCount(), 5);
    EXPECT_FALSE(v.selected().contains(5));
    v.selectNone();
    EXPECT_FALSE(v.cleanEnabled());
    v.setGroup(int(Group::Developer), true);
    EXPECT_EQ(card(v, Group::Developer)["sizeLabel"].toString().toStdString(), "12.0 KB");
    v.setGroup(int(Group::Developer), false);
    EXPECT_EQ(card(v, Group::Developer)["sizeLabel"].toString().toStdString(), "0 B / 12.0 KB");
    v.setGroup(int(Group::Separate), true);
    EXPECT_EQ(v.selectedCount(), 0);
    v.toggleItem(3);
    v.toggleItem(3);
    v.toggleItem(4);
    EXPECT_EQ(v.selectedCount(), 1);
    v.toggleItem(5);  // shown for its size only: never ticked, whoever asks
    EXPECT_EQ(v.selectedCount(), 1);
    v.selectRecommended();
    EXPECT_EQ(v.selectedCount(), 3);

    // Nothing selected: no dialog.
    QSignalSpy asked(&v, &CleanView::askRequested);
    v.selectNone();
    v.confirmClean();
    EXPECT_EQ(asked.count(), 0);
    // The Trash row (4) is emptied, not one of the items deleted: it is counted apart.
    const struct {
        std::vector<int> picked;
        const char* title;
        const char* body;
    } cases[] = {
        {{0, 1, 4}, "Permanently clean 3.0 KB?", "2 item(s) will be deleted, not moved to the Trash. The Trash will be emptied."},
        {{0, 1}, "Permanently clean 3.0 KB?", "2 item(s) will be deleted, not moved to the Trash."},
        {{4}, "Permanently clean 0 B?", "The Trash will be emptied."},
    };
    for (const auto& c : cases) {
        v.selectNone();
        for (const int i : c.picked) v.toggleItem(i);
        asked.clear();
        v.confirmClean();
        ASSERT_EQ(asked.count(), 1) << c.body;
        const QVariantMap q = asked[0][0].toMap();
        EXPECT_EQ(q["id"].toString(), "clean-confirm");
        EXPECT_TRUE(q["destructive"].toBool());  // opens with the focus on Cancel
        EXPECT_EQ(q["ok"].toString(), "Clean");
        EXPECT_EQ(q["title"].toString().toStdString(), c.title);
        EXPECT_EQ(q["body"].toString().toStdString(), c.body);
        v.answer(false);
        EXPECT_FALSE(v.cleaning());
    }
}

TEST(CleanView, OpenCardsListTheLargestRowsFirstUpTo300) {
    CleanView v;
    ScanResult r;
    for (std::size_t i = 0; i < 301; ++i) r.items.push_back(item(i, Group::AppCaches, i == 7 ? 5 : 10 + i % 3, true));
    const test::TempDir home;
    const test::ScopedEnv env("HOME", home.path().string());
    const std::string long_path = "/" + std::string(120, 'p');
    r.items.push_back(item(301, Group::System, 1, true, ItemKind::path(), long_path));
    r.items.push_back(item(302, Group::System, 0, true, ItemKind::path(), (home.path() / "Library/Caches/x").string()));
    v.accept_scan(std::move(r));
    v.toggleGroup(int(Group::AppCaches));
    v.toggleGroup(int(Group::System));
    const auto rows = card(v, Group::AppCaches)["rows"].toList();
    ASSERT_EQ(rows.size(), 300);
    EXPECT_EQ(rows[0].toMap()["id"].toInt(), 2);  // 12 bytes, first in scan order
    EXPECT_EQ(rows[1].toMap()["id"].toInt(), 5);
    for (const auto& row : rows) EXPECT_NE(row.toMap()["id"].toInt(), 7);  // the smallest is left out
    const auto second = card(v, Group::System)["rows"].toList()[0].toMap()["second"].toString();
    EXPECT_EQ(second.size(), 110);
    EXPECT_EQ(second.mid(55, 1), QString::fromUtf8("\u2026"));
    // A row in the home is shown from ~, as everywhere else.
    EXPECT_EQ(card(v, Group::System)["rows"].toList()[1].toMap()["second"].toString().toStdString(),
              "~/Library/Caches/x");
}

TEST(CleanView, ReviewOpensByItselfWhenAsked) {
    const std::pair<std::optional<std::string>, std::pair<bool, bool>> cases[] = {
        {std::nullopt, {false, false}},
        {"", {true, false}},
        {"separate", {true, true}},
        {"Separate", {true, false}},
    };
    for (const auto& [value, want] : cases) {
        test::ScopedEnv env("TOVEL_GUI_CLEAN_REVIEW", value);
        CleanView v;
        v.accept_scan(sample());
        EXPECT_EQ(v.showReview(), want.first) << value.value_or("<unset>");
        EXPECT_EQ(card(v, Group::Separate)["expanded"].toBool(), want.second) << value.value_or("<unset>");
    }
}

TEST(CleanView, HoldersLine) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, ""},
        {{"Notes"}, "\u00B7 Notes: 1 app holding cache \u00B7"},
        {{"A", "B", "C"}, "\u00B7 A, B, C: 3 apps holding cache \u00B7"},
        {{"A", "B", "C", "D"}, "\u00B7 A, B, C and others: 4 apps holding cache \u00B7"},
    };
    for (const auto& [names, line] : cases) {
        CleanView v;
        ScanResult r = sample();
        for (const auto& n : names) r.holders.push_back({n, "com.example." + n});
        v.accept_scan(std::move(r));
        EXPECT_EQ(v.holdersLine().toStdString(), line);
    }
}

TEST(CleanView, ReviewListHasEachCardsHeadRowsAndFoot) {
    CleanView v;
    v.accept_scan(sample());
    v.openReview();
    auto kinds = [&] {
        QStringList out;
        for (const QVariantMap& row : v.review_list()) out << row["key"].toString();
        return out.join(" ");
    };
    EXPECT_EQ(kinds(), "h:0 h:1 h:2 h:3 h:4 h:5");
    v.toggleGroup(int(Group::AppCaches));  // two rows, the larger first
    v.toggleGroup(int(Group::Ai));         // nothing found
    EXPECT_EQ(kinds(), "h:0 r:1 r:0 f:0 h:1 h:2 e:2 f:2 h:3 h:4 h:5");
    const auto list = v.review_list();
    EXPECT_FALSE(list[1]["last"].toBool());
    EXPECT_TRUE(list[2]["last"].toBool());
    EXPECT_EQ(list[0]["sizeLabel"].toString(), "3.0 KB");
    EXPECT_EQ(list[0]["kind"].toString(), "head");
    EXPECT_EQ(list[1]["kind"].toString(), "row");
    EXPECT_EQ(list[1]["id"].toInt(), 1);

    // The model shown follows the view, and empties when the review closes.
    EXPECT_EQ(v.reviewRows()->rowCount(), list.size());
    v.closeReview();
    EXPECT_EQ(v.reviewRows()->rowCount(), 0);
}

// A listed path that ends in a separator has no name of its own: its row is named by its path,
// also where the reason it is refused stands in the second line.
TEST(CleanView, ARowWithNoNameIsNamedByItsPath) {
    ScanResult r;
    Item shared{"", "/nonexistent/Library/Caches/", std::string("it is a folder every app shares"), ItemKind::size_only(),
                0, 1024, false, Group::AppCaches};
    r.items = {shared, item(1, Group::AppCaches, 2048, true)};
    CleanView v;
    v.accept_scan(r);
    v.toggleGroup(int(Group::AppCaches));
    const auto rows = card(v, Group::AppCaches)["rows"].toList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].toMap()["label"].toString().toStdString(), "/nonexistent/Library/Caches/");
    EXPECT_EQ(rows[1].toMap()["second"].toString().toStdString(), "it is a folder every app shares");
    EXPECT_EQ(rows[0].toMap()["label"].toString().toStdString(), "item 1");
}

// The desktop Trash's bookkeeping (what a file manager's emptying left in expunged/ when it stopped
// part way, its cache of folder sizes) goes with the rest: the Trash row and the question count
// what the emptying takes, and the clean frees exactly that, with nothing left to say.
TEST(CleanView, TheTrashRowCountsWhatItsEmptyingTakes) {
    const LinuxHome at;
    test::write_file(at.trash / "files/report.pdf", std::string(96 * 1024, 'r'));
    test::write_file(at.trash / "files/old-site/index.html", "<html></html>\n");
    for (const char* name : {"report.pdf", "old-site"}) at.record(name);
    test::write_file(at.trash / "expunged/3890117/photos/raw.cr2", std::string(400 * 1024, 'x'));
    test::write_file(at.trash / "directorysizes", "4096 1714644000 old-site\n");
    CleanView v;
    ASSERT_TRUE(at.scan(v)) << v.message().toStdString();
    const Item* row = LinuxHome::row(v, at.trash);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->size);
    const std::uint64_t counted = *row->size;
    v.selectNone();
    v.toggleItem(int(row->id));
    QSignalSpy asked(&v, &CleanView::askRequested);
    v.confirmClean();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toMap()["title"].toString().toStdString(),
              "Permanently clean " + views::kit::format_bytes(counted) + "?");
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.cleaning(); }));
    ASSERT_TRUE(v.outcome());
    EXPECT_TRUE(v.outcome()->failures.empty());
    EXPECT_EQ(v.outcome()->cleaned, 1u);
    EXPECT_EQ(v.outcome()->freed, counted);
    EXPECT_EQ(at.in_trash(), (std::set<fs::path>{"files", "info"}));
}

// Go makes its module cache read-only, folders and files. Ticked, it goes for good, and so does a
// module cache in the Trash as the Trash is emptied; a module of another user's inside stays with
// its mode and all it holds, and the user's read-only working copy a link inside leads to is never
// touched.
TEST(CleanView, GosReadOnlyModuleCacheGoesForGood) {
    const LinuxHome at;
    const fs::path mod = at.h / "go/pkg/mod";
    test::write_file(mod / "cache/download/github.com/spf13/cobra/@v/v1.8.0.zip", std::string(64 * 1024, 'z'));
    test::write_file(mod / "cache/download/github.com/spf13/cobra/@v/v1.8.0.mod", "module github.com/spf13/cobra\n");
    test::go_module(mod / "github.com/spf13/cobra@v1.8.0");
    test::go_module(mod / "golang.org/x/text@v0.14.0");
    const fs::path theirs = mod / "github.com/acme/tool@v1.0.0", mine = at.h / "src/tool";
    test::go_module(theirs);
    ASSERT_EQ(std::system(("chown -R 65534:65534 '" + theirs.string() + "'").c_str()), 0);
    test::go_module(mine);
    fs::create_directory_symlink(mine, mod / "github.com/acme/local");
    test::go_module(at.trash / "files/mod/github.com/old/lib@v0.1.0");
    at.record("mod");
    const auto kept = [](const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return std::pair{std::pair{st.st_mode, st.st_uid}, test::tree(p)};
    };
    const auto theirs_was = kept(theirs), mine_was = kept(mine);

    CleanView v;
    ASSERT_TRUE(at.scan(v)) << v.message().toStdString();
    const Item *go = LinuxHome::row(v, mod), *trash = LinuxHome::row(v, at.trash);
    ASSERT_TRUE(go && trash);
    EXPECT_FALSE(go->hint) << *go->hint;
    v.selectNone();
    for (const Item* row : {go, trash}) v.toggleItem(int(row->id));
    {
        const test::ModesHold modes;
        if (!modes.active()) GTEST_SKIP() << "folder modes do not hold here";
        v.confirmClean();
        v.answer(true);
        ASSERT_TRUE(wait_until([&] { return !v.cleaning(); }));
    }

    for (const char* gone : {"cache/download", "github.com/spf13/cobra@v1.8.0", "golang.org/x/text@v0.14.0",
                             "github.com/acme/local"})
        EXPECT_FALSE(files::exists_no_follow(mod / gone)) << gone;
    EXPECT_EQ(kept(theirs), theirs_was);
    EXPECT_EQ(kept(mine), mine_was);
    EXPECT_EQ(at.in_trash(), (std::set<fs::path>{"files", "info"}));
    ASSERT_TRUE(v.outcome());
    ASSERT_EQ(v.outcome()->failures.size(), 1u);
    EXPECT_EQ(v.outcome()->failures[0].first, mod.string());
    EXPECT_NE(v.outcome()->failures[0].second.find("Permission denied"), std::string::npos) << v.outcome()->failures[0].second;
}

// The user's read-only folders the clean opened up and could not empty get their modes back, on
// both roads that remove for good: a ticked module cache, and one in the Trash as it is emptied.
// Each holds another user's module, which stays.
TEST(CleanView, ReadOnlyFoldersThatStayGetTheirModesBack) {
    const LinuxHome at;
    const fs::path mod = at.h / "go/pkg/mod", trashed = at.trash / "files/mod";
    std::vector<fs::path> stay;
    for (const fs::path& cache : {mod, trashed}) {
        test::go_module(cache / "golang.org/x/text@v0.14.0");
        const fs::path theirs = cache / "github.com/acme/tool@v1.0.0";
        test::go_module(theirs);
        ASSERT_EQ(std::system(("chown -R 65534:65534 '" + theirs.string() + "'").c_str()), 0);
        for (const fs::path& folder : {cache / "github.com/acme", cache / "github.com", cache}) {
            ::chmod(folder.c_str(), 0555);
            stay.push_back(folder);
        }
    }
    at.record("mod");

    CleanView v;
    ASSERT_TRUE(at.scan(v)) << v.message().toStdString();
    const Item *go = LinuxHome::row(v, mod), *trash = LinuxHome::row(v, at.trash);
    ASSERT_TRUE(go && trash);
    v.selectNone();
    for (const Item* row : {go, trash}) v.toggleItem(int(row->id));
    {
        const test::ModesHold modes;
        if (!modes.active()) GTEST_SKIP() << "folder modes do not hold here";
        v.confirmClean();
        v.answer(true);
        ASSERT_TRUE(wait_until([&] { return !v.cleaning(); }));
    }

    for (const auto& folder : stay) {
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0555u) << folder;
    }
    EXPECT_FALSE(files::exists_no_follow(mod / "golang.org/x/text@v0.14.0"));
    EXPECT_FALSE(files::exists_no_follow(trashed / "golang.org/x/text@v0.14.0"));
    ASSERT_TRUE(v.outcome());
    EXPECT_EQ(v.outcome()->failures.size(), 2u);
}
