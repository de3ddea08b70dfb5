#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stop_token>

#include "app_test_support.hpp"
#include "kit/trash_flow.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::kit;
namespace fs = std::filesystem;
using tovel::testing::wait_until;

namespace {

// Moves into a folder of the test, as the Trash would; a path named "*locked*" fails with a
// multi-line reason.
TrashMover into(const fs::path& bin) {
    return [bin](const fs::path& path, const fs::path&) {
        ops::TrashOutcome out;
        if (path.filename().native().find("locked") != std::string::npos) {
            out.failed.emplace_back(path, "Traceback (most recent call last):\n  File \"trash\", line 1\nPermissionError");
            return out;
        }
        fs::create_directories(bin);
        fs::rename(path, bin / path.filename());
        out.trashed.push_back(path);
        return out;
    };
}

}  // namespace

// Every road past what was found: each item is checked again just before it goes.
TEST(KitTrashFlow, MovesOnlyWhatIsStillWhatWasFound) {
    test::TempDir dir;
    const fs::path root = dir.path() / "scan";
    const std::string bad = "bad\xff" "utf8.bin";
    const std::string look_alike = "bad\xef\xbf\xbd" "utf8.bin";  // the display form of the one above
    test::write_file(root / bad, std::string(600, 'x'));
    test::write_file(root / look_alike, std::string(100, 'y'));
    test::write_file(root / "grows.log", "a");
    test::write_file(root / "gone.txt", "a");
    test::write_file(root / "cache/a", "a");
    test::write_file(root / "swapped/inner", "a");
    test::write_file(root / "outside/inner", "precious");
    test::write_file(root / "moved-folder/f", "a");
    test::write_file(root / "elsewhere/f", "other");
    test::write_file(root / "locked.db", "a");

    std::vector<TrashItem> items{
        found_item("0", root / bad, 600),
        found_item("1", root / "grows.log", 1),
        found_item("2", root / "gone.txt", 1),
        found_item("3", root / "cache", 1),
        found_item("4", root / "swapped", 1),
        found_item("5", root / "moved-folder/f", 1),
        found_item("6", root / "locked.db", 1),
    };
    // Between the confirmation and the move: a file grows, one vanishes, a cache folder fills, a
    // folder becomes a link to another place, and a file's folder becomes a link elsewhere.
    {
        std::ofstream(root / "grows.log", std::ios::app) << "more";
    }
    fs::remove(root / "gone.txt");
    test::write_file(root / "cache/b", "b");
    fs::remove_all(root / "swapped");
    fs::create_directory_symlink(root / "outside", root / "swapped");
    fs::rename(root / "moved-folder", dir.path() / "away");
    fs::create_directory_symlink(root / "elsewhere", root / "moved-folder");

    const fs::path bin = dir.path() / "bin";
    WorkProgress progress(items.size(), 0);
    const TrashReport report = move_items(items, progress, {}, into(bin));

    ASSERT_EQ(report.items.size(), items.size());
    const auto result = [&](const char* key) {
        for (const auto& r : report.items)
            if (r.key == key) return r;
        return TrashResult{};
    };
    EXPECT_TRUE(result("0").moved);
    EXPECT_TRUE(fs::exists(bin / bad));
    EXPECT_TRUE(fs::exists(root / look_alike));  // the look-alike stays
    EXPECT_EQ(result("1").reason, CHANGED_SINCE_FOUND);
    EXPECT_EQ(result("2").reason, NO_LONGER_EXISTS);
    EXPECT_TRUE(result("3").moved);  // a folder's contents may change; the folder is the same
    EXPECT_EQ(result("4").reason, CHANGED_SINCE_FOUND);
    EXPECT_TRUE(fs::exists(root / "outside/inner"));
    EXPECT_EQ(result("5").reason, CHANGED_SINCE_FOUND);
    EXPECT_TRUE(fs::exists(root / "elsewhere/f"));
    EXPECT_EQ(result("6").reason, "PermissionError");
    EXPECT_NE(result("6").detail.find("PermissionError"), std::string::npos);
    EXPECT_EQ(report.moved(), 2u);
    EXPECT_EQ(report.freed(), 601u);
    EXPECT_EQ(report.failed_keys(), (std::vector<std::string>{"1", "2", "4", "5", "6"}));
    EXPECT_EQ(progress.snapshot().items_done, items.size());
}

// A file's change time moves with any edit, even one that put its size and time back; a
// folder's moves as its contents do.
TEST(KitTrashFlow, AChangeTimeThatMovedIsAChangeForFilesOnly) {
    test::TempDir dir;
    test::write_file(dir / "file", "a");
    fs::create_directory(dir / "folder");
    for (const char* name : {"file", "folder"}) {
        auto found = identify(dir / name);
        ASSERT_TRUE(found);
        EXPECT_EQ(changed_since(*found, dir / name), std::nullopt) << name;
        found->changed_ns -= 1;
        const auto changed = changed_since(*found, dir / name);
        EXPECT_EQ(changed.value_or("-"), std::string(name) == "file" ? std::string(CHANGED_SINCE_FOUND) : "-");
    }
}

// The trash tool's message is its last line: a traceback's first line says nothing.
TEST(KitTrashFlow, TheTrashToolsLastLineIsTheReason) {
    test::TempDir dir;
    test::ScopedEnv home("HOME", (dir / "home").string());
    const struct {
        const char* err;
        const char* reason;
    } cases[] = {
        {"Traceback (most recent call last):\n  File \"/usr/bin/trash\", line 9, in <module>\n    main()\n"
         "UnicodeEncodeError: 'utf-8' codec can't encode character '\\udcff': surrogates not allowed\n\n",
         "UnicodeEncodeError: 'utf-8' codec can't encode character '\\udcff': surrogates not allowed"},
        {"trash: cannot move\n  \n", "trash: cannot move"},
        {"Operation not permitted\nTraceback (most recent call last):\n  line 2\n", "Operation not permitted"},
    };
    for (const auto& c : cases) {
        test::write_file(dir / "err.txt", c.err);
        tools::set_override(tools::trash,
                            test::write_script(dir / "trash", "cat \"" + (dir / "err.txt").string() + "\" >&2; exit 1").string());
        test::write_file(dir / "bad\xff.bin", "x");
        const auto report = move_items({found_item("k", dir / "bad\xff.bin", 1)}, WorkProgress(1, 1), {}, default_mover());
        tools::clear_override(tools::trash);
        ASSERT_EQ(report.items.size(), 1u);
        EXPECT_EQ(report.items[0].reason, c.reason);
        EXPECT_TRUE(std::string_view(c.err).starts_with(report.items[0].detail));  // the whole text, trimmed
        EXPECT_TRUE(fs::exists(dir / "bad\xff.bin"));
    }
}

TEST(KitTrashFlow, AStopLeavesTheRestAndAKeyMovesOnlyWhenAllItsPathsDid) {
    test::TempDir dir;
    test::write_file(dir / "a", "a");
    test::write_file(dir / "b", "b");
    std::vector<TrashItem> items;
    add_found_shares(items, "app", {dir / "a", dir / "b"}, 10);
    std::stop_source stop;
    stop.request_stop();
    const auto stopped = move_items(items, WorkProgress(2, 10), stop.get_token(), into(dir / "bin"));
    EXPECT_EQ(stopped.moved(), 0u);
    EXPECT_EQ(stopped.items[0].reason, STOPPED_BEFORE_MOVE);
    EXPECT_TRUE(fs::exists(dir / "a"));

    fs::remove(dir / "b");
    const auto half = move_items(items, WorkProgress(2, 10), {}, into(dir / "bin"));
    EXPECT_EQ(half.moved(), 1u);
    EXPECT_TRUE(half.moved_keys().empty());
    EXPECT_EQ(half.reason_of("app"), NO_LONGER_EXISTS);
}

TEST(KitTrashFlow, OutcomeSentencesInEachPagesWords) {
    TrashReport all{{{"a", "/h/a", 1024, true, {}, {}}, {"b", "/h/b", 1024, true, {}, {}}}};
    TrashReport some{{{"a", "/h/a", 1024, true, {}, {}},
                      {"b", "/h/b", 10, false, "busy", "busy"},
                      {"c", "/h/c", 10, false, "gone", "gone"}}};
    const struct {
        TrashWording wording;
        const TrashReport& report;
        std::string text;
    } cases[] = {
        {TrashWording::Items, all, "Moved 2 item(s) to the Trash."},
        {TrashWording::Items, some, "Moved 1 item(s) to the Trash. 2 could not be moved: /h/b (busy); /h/c (gone)"},
        {TrashWording::FirstReason, some, "Moved 1; could not move 2: busy"},
        {TrashWording::Counted, some, "Moved 1; 2 couldn't be moved."},
        {TrashWording::Duplicates, all, "Moved 2 duplicate(s) to the Trash."},
        {TrashWording::Freed, all, "Moved 2 item(s), 2.0 KB, to the Trash."},
        {TrashWording::Freed, some, "Moved 1 item(s), 1.0 KB, to the Trash; 2 skipped."},
        {TrashWording::Done, all, "Done. Empty the Trash to get the space back."},
        {TrashWording::Done, some, "Moved 1; 2 couldn't be moved (the tool may be running)."},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome_sentence(c.report, c.wording), c.text);
}

TEST(KitTrashFlow, OneMoveAtATimeAndItsRecordForTheWorkPanel) {
    test::TempDir dir;
    test::write_file(dir / "a", "a");
    views::View owner;
    TrashFlow flow(&owner);
    std::optional<TrashReport> got;
    EXPECT_FALSE(flow.move({}, [&](TrashReport r) { got = r; }));
    ASSERT_TRUE(flow.move({found_item("a", dir / "a", 1)}, [&](TrashReport r) { got = r; }, into(dir / "bin")));
    EXPECT_FALSE(flow.move({found_item("a", dir / "a", 1)}, [&](TrashReport) {}));
    EXPECT_FALSE(flow.work().isEmpty());
    ASSERT_TRUE(wait_until([&] { return got.has_value(); }));
    EXPECT_EQ(got->moved(), 1u);
    EXPECT_TRUE(flow.work().isEmpty());
}
