#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <future>
#include <stop_token>

#include "app_test_support.hpp"
#include "kit/actions.hpp"
#include "kit/trash_flow.hpp"
#include "test_support.hpp"
#include "tovel/ops/du.hpp"
#include "tovel/ops/trashes.hpp"
#include "tovel/process.hpp"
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
// A path read from text goes only when its bytes are known and it holds no "..": the listed
// name with an invalid byte goes, a U+FFFD beside it and a ".." through a link stay, each saying why.
TEST(KitTrashFlow, APathReadFromTextGoesOnlyWhenItNamesOnePlace) {
    test::TempDir dir;
    const std::string R = "\xEF\xBF\xBD";
    for (const std::string& name : std::vector<std::string>{"bad\xFF", "bad" + R, "real/inner"}) test::write_file(dir / name / "keep.txt", "x");
    fs::create_directory_symlink(dir / "real/inner", dir / "lnk");
    const auto report = move_items({listed_item("a", dir / "bad\xFF", 1), listed_item("b", dir / ("bad" + R), 1),
                                    listed_item("c", dir / "lnk/..", 1)},
                                   WorkProgress(3, 3), {}, into(dir / "bin"));
    ASSERT_EQ(report.items.size(), 3u);
    EXPECT_TRUE(report.items[0].moved);
    EXPECT_EQ(report.items[1].reason, ops::UNSURE_BYTES);
    EXPECT_EQ(report.items[2].reason, "path contains `..`");
    EXPECT_TRUE(fs::exists(dir / "bin/bad\xFF/keep.txt"));
    EXPECT_TRUE(fs::exists(dir / ("bad" + R) / "keep.txt"));
    EXPECT_TRUE(fs::exists(dir / "real/inner/keep.txt"));
}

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

// The trash tool's message is the reason, whole on one line; of a traceback only its last line,
// as its first says nothing.
TEST(KitTrashFlow, TheTrashToolsMessageIsTheReasonOnOneLine) {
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
        {"trash: cannot move 'a\nb':\nPermission denied\n", "trash: cannot move 'a\u21B5b':\u21B5Permission denied"},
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

// What stays of a key that went in part is measured where it lies, never worked out from what
// was found: a key's places differ in size, and a folder may grow after it was found.
TEST(KitTrashFlow, WhatStaysIsMeasuredWhereItLies) {
    constexpr std::uint64_t KiB = 1024;
    const struct Case {
        const char* what;
        bool stop_after_first;  // else the second place fails half-way
        bool grows;             // the second place fills after it was found
        std::uint64_t at_least_left;
    } cases[] = {
        {"uneven places, the big one cut half-way", false, false, 136 * KiB},
        {"uneven places, a stop after the small one", true, false, 200 * KiB},
        {"a place that grew after it was found", false, true, (136 + 984) * KiB},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::write_file(dir / "small/f", std::string(8 * KiB, 's'));
        test::write_file(dir / "big/cut", std::string(64 * KiB, 'c'));
        test::write_file(dir / "big/keep", std::string(136 * KiB, 'k'));
        std::vector<TrashItem> items;
        add_found_shares(items, "dev", {dir / "small", dir / "big"}, 208 * KiB);  // 104 KiB each
        if (c.grows) test::write_file(dir / "big/late", std::string(984 * KiB, 'l'));
        std::stop_source stop;
        const TrashMover mover = [&](const fs::path& path, const fs::path&) {
            ops::TrashOutcome out;
            if (path.filename() == "small") {
                fs::rename(path, dir / "moved");
                out.trashed.push_back(path);
                if (c.stop_after_first) stop.request_stop();
            } else {
                fs::remove(path / "cut");
                out.failed.emplace_back(path, "trash: disk full");
            }
            return out;
        };
        const TrashReport report = move_items(items, WorkProgress(2, 208 * KiB), stop.get_token(), mover);
        ASSERT_EQ(report.items.size(), 2u) << c.what;
        EXPECT_TRUE(report.items[0].moved) << c.what;
        const TrashResult& big = report.items[1];
        EXPECT_EQ(big.partly(), !c.stop_after_first) << c.what;
        ASSERT_TRUE(big.left) << c.what;
        EXPECT_GE(*big.left, c.at_least_left) << c.what;
        EXPECT_LT(*big.left, c.at_least_left + 64 * KiB) << c.what;  // its folder's own blocks at most
        EXPECT_EQ(big.remaining(), *big.left) << c.what;
        if (big.partly()) {
            ASSERT_TRUE(big.went) << c.what;
            EXPECT_GE(*big.went, 64 * KiB) << c.what;
            EXPECT_NE(big.reason.find(format_bytes(*big.left) + " left"), std::string::npos) << big.reason;
        }
    }
}

// The places of a key that the move was not to take (refused) are measured with what stays of it
// once some of it went, and only then; they are never tried, nor counted as not moved.
TEST(KitTrashFlow, WhatAKeyLeavesOutIsMeasuredWithWhatStays) {
    constexpr std::uint64_t KiB = 1024;
    for (const bool went : {true, false}) {
        test::TempDir dir;
        test::write_file(dir / "go/f", std::string(8 * KiB, 'g'));
        test::write_file(dir / "kept/f", std::string(40 * KiB, 'k'));
        test::write_file(dir / "other/f", std::string(40 * KiB, 'o'));
        const std::vector<TrashItem> items{found_item("dev", dir / "go", 2 * KiB)};
        std::vector<TrashItem> left_out{found_item("dev", dir / "kept", KiB), found_item("other", dir / "other", KiB)};
        for (auto& l : left_out) l.refused = "one of your protected paths";
        const TrashMover mover = [&](const fs::path& path, const fs::path&) {
            ops::TrashOutcome out;
            if (!went) {
                out.failed.emplace_back(path, "trash: disk full");
                return out;
            }
            fs::rename(path, dir / "moved");
            out.trashed.push_back(path);
            return out;
        };
        const TrashReport report = move_items(items, WorkProgress(1, 2 * KiB), {}, mover, left_out);
        ASSERT_EQ(report.items.size(), 1u) << went;
        EXPECT_EQ(report.unmoved(), went ? 0u : 1u);
        EXPECT_TRUE(fs::exists(dir / "kept/f"));
        EXPECT_EQ(report.result_at(dir / "other"), nullptr) << went;
        if (!went) {
            EXPECT_TRUE(report.left_out.empty());
            continue;
        }
        EXPECT_EQ(outcome_sentence(report, TrashWording::Done), "Done. Empty the Trash to get the space back.");
        ASSERT_EQ(report.left_out.size(), 1u);
        const TrashResult* kept = report.result_at(dir / "kept/");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->key, "dev");
        EXPECT_FALSE(kept->moved);
        ASSERT_TRUE(kept->left);
        EXPECT_GE(*kept->left, 40 * KiB);
        EXPECT_LT(*kept->left, 104 * KiB);  // its folder's own blocks at most
    }
}

// A link goes as a link: it counts what the link takes, whatever was counted for its target. A
// size no disk holds counts nothing, and marks the bytes as a floor.
TEST(KitTrashFlow, ALinkCountsAsTheLink) {
    test::TempDir dir;
    test::write_file(dir / "web/node_modules/x.js", std::string(4096, 'x'));
    fs::create_directory_symlink(dir / "web/node_modules", dir / "app-node_modules");
    const TrashItem link = found_item("link", dir / "app-node_modules", 13'107'200);
    const TrashItem target = found_item("target", dir / "web/node_modules", 3'040'870);
    EXPECT_EQ(link.bytes, *ops::link_bytes(dir / "app-node_modules"));
    EXPECT_LT(link.bytes, 3'040'870u);
    EXPECT_EQ(target.bytes, 3'040'870u);
    EXPECT_EQ(found_item("impossible", dir / "web", UINT64_MAX).bytes, 0u);
    EXPECT_TRUE(found_item("impossible", dir / "web", UINT64_MAX).floor);
    EXPECT_FALSE(found_item("known", dir / "web", 10).floor);
}

TEST(KitTrashFlow, OutcomeSentencesInEachPagesWords) {
    const TrashResult moved{"a", "/h/a", 1024, true, {}, {}};
    const TrashResult busy{"b", "/h/b", 10, false, "busy", "busy"};
    const TrashResult gone{"c", "/h/c", 10, false, "gone", "gone"};
    const TrashResult cut{"d", "/h/d", 4096, false, "partly moved", "partly moved", Unmoved::Partly, 1024, 3072};
    const TrashResult cut_unmeasured{"e", "/h/e", 0, false, "partly moved", "partly moved", Unmoved::Partly};
    const TrashResult not_started{"s", "/h/s", 10, false, std::string(STOPPED_BEFORE_MOVE), {}, Unmoved::Stopped};
    const TrashReport all{{moved, moved}};
    const TrashReport some{{moved, busy, gone}};
    // Done, cut half-way, tried and failed, and kept from starting by a stop.
    const TrashReport mixed{{moved, cut, busy, not_started, not_started}};
    const TrashReport stopped{{moved, not_started, not_started}};
    // A stop that ended a move before any of it went: begun, so not "not started", and whole.
    const TrashResult cut_at_once{"t", "/h/t", 10, false, std::string(STOPPED_WHILE_MOVING),
                                  std::string(STOPPED_WHILE_MOVING), Unmoved::Stopped};
    const TrashReport cut_then_stopped{{moved, cut_at_once, not_started, not_started}};
    const TrashReport unmeasured{{cut_unmeasured}};
    // Moved whole, of a size only partly known or not known at all.
    TrashResult floor = moved, unknown{"u", "/h/u", 0, true, {}, {}};
    floor.floor = unknown.floor = true;
    const TrashReport floors{{moved, floor, unknown}};
    const TrashReport unknowns{{unknown, unknown}};
    const std::string part = "1 partly moved (3.0 KB in the Trash, 1.0 KB left)";
    const struct {
        TrashWording wording;
        const TrashReport& report;
        std::string text;
    } cases[] = {
        {TrashWording::Items, all, "Moved 2 item(s) to the Trash."},
        {TrashWording::Items, some, "Moved 1 item(s) to the Trash. 2 could not be moved: /h/b (busy); /h/c (gone)"},
        {TrashWording::Items, mixed,
         "Moved 1 item(s) to the Trash. 1 partly moved: /h/d (3.0 KB in the Trash, 1.0 KB left). 1 could not be "
         "moved: /h/b (busy). 2 not started (stopped)."},
        {TrashWording::Items, stopped, "Moved 1 item(s) to the Trash. 2 not started (stopped)."},
        {TrashWording::Items, cut_then_stopped,
         "Moved 1 item(s) to the Trash. 1 not moved (stopped); 2 not started (stopped)."},
        {TrashWording::FirstReason, cut_then_stopped, "Moved 1; 1 not moved (stopped); 2 not started (stopped)."},
        {TrashWording::Counted, cut_then_stopped, "Moved 1; 1 not moved (stopped); 2 not started (stopped)."},
        {TrashWording::Freed, cut_then_stopped,
         "Moved 1 item(s), 1.0 KB, to the Trash; 1 not moved (stopped); 2 not started (stopped)."},
        {TrashWording::FirstReason, some, "Moved 1; could not move 2: busy"},
        {TrashWording::FirstReason, mixed, "Moved 1; " + part + "; 2 not started (stopped); could not move 1: busy"},
        {TrashWording::FirstReason, stopped, "Moved 1; 2 not started (stopped)."},
        {TrashWording::Counted, some, "Moved 1; 2 couldn't be moved."},
        {TrashWording::Counted, mixed, "Moved 1; " + part + "; 1 couldn't be moved; 2 not started (stopped)."},
        {TrashWording::Counted, unmeasured, "Moved 0; 1 partly moved (some of it may already be in the Trash)."},
        {TrashWording::Duplicates, all, "Moved 2 duplicate(s) to the Trash."},
        {TrashWording::Duplicates, stopped, "Moved 1; 2 not started (stopped)."},
        {TrashWording::Freed, all, "Moved 2 item(s), 2.0 KB, to the Trash."},
        {TrashWording::Freed, floors, "Moved 3 item(s), at least 2.0 KB, to the Trash."},
        {TrashWording::Freed, unknowns, "Moved 2 item(s) to the Trash."},
        {TrashWording::Freed, some, "Moved 1 item(s), 1.0 KB, to the Trash; 2 skipped."},
        {TrashWording::Freed, mixed,
         "Moved 1 item(s), 1.0 KB, to the Trash; " + part + "; 1 skipped; 2 not started (stopped)."},
        {TrashWording::Done, all, "Done. Empty the Trash to get the space back."},
        {TrashWording::Done, some, "Moved 1; 2 couldn't be moved (the tool may be running)."},
        {TrashWording::Done, mixed,
         "Moved 1; " + part + "; 1 couldn't be moved (the tool may be running); 2 not started (stopped)."},
        {TrashWording::Done, stopped, "Moved 1; 2 not started (stopped)."},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome_sentence(c.report, c.wording), c.text);
    EXPECT_EQ(mixed.freed(), 1024u + 3072u);
}

// The trash command's word against the disk: what is there afterwards decides, and a stop while
// an item moves cuts that item and starts no other.
TEST(KitTrashFlow, TrashCommandsThatFailAfterTheirStart) {
    test::TempDir dir;
    test::ScopedEnv home("HOME", (dir / "home").string());
    const fs::path bin = dir / "bin", ready = dir / "ready";
    const std::string to_bin = "mv \"$1\" \"" + bin.string() + "\"/; ";
    const std::string wait_for_stop = "touch \"" + ready.string() + "\"; sleep 30; ";
    const struct {
        const char* what;
        std::string script;  // run for the first item
        bool stop;           // pressed once the script is ready
        bool moved;
        Unmoved how;
        bool measured_left;  // the reason gives what went and what is left
        std::string reason;  // its start
    } cases[] = {
        {"moved then exit 1", to_bin + "echo 'trash: cannot write the record' >&2; exit 1", false, true, {}, false, ""},
        {"exit 0, still there", "exit 0", false, false, Unmoved::Failed, false, std::string(ops::STILL_THERE)},
        {"part then exit 1", "rm -f \"$1/big\"; echo 'trash: disk full' >&2; exit 1", false, false, Unmoved::Partly,
         true, "partly moved: "},
        {"part then Stop", "rm -f \"$1/big\"; " + wait_for_stop, true, false, Unmoved::Partly, true, "partly moved: "},
        {"nothing then Stop", wait_for_stop, true, false, Unmoved::Stopped, false, std::string(STOPPED_WHILE_MOVING)},
        {"moved then Stop", to_bin + wait_for_stop, true, true, {}, false, ""},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir / "scan");
        fs::remove_all(bin);
        fs::create_directories(bin);
        fs::remove(ready);
        test::write_file(dir / "scan/item/big", std::string(64 * 1024, 'b'));
        test::write_file(dir / "scan/item/small", std::string(4 * 1024, 's'));
        test::write_file(dir / "scan/next", "n");
        const auto usage = ops::du(dir / "scan/item");
        const std::uint64_t found_bytes = usage ? usage->bytes.value_or(0) : 0;
        // The second item is moved by a script that leaves a mark, so a start after a stop shows.
        tools::set_override(tools::trash,
                            test::write_script(dir / "trash", "case \"$1\" in */next) touch \"" + (dir / "next-ran").string() +
                                                                  "\"; rm -f \"$1\"; exit 0;; esac\n" + c.script)
                                .string());
        fs::remove(dir / "next-ran");
        const std::vector<TrashItem> items{found_item("item", dir / "scan/item", found_bytes),
                                           found_item("next", dir / "scan/next", 1)};
        std::stop_source stop;
        auto run = std::async(std::launch::async, [&] {
            proc::StopScope scope(stop.get_token());
            return move_items(items, WorkProgress(2, found_bytes + 1), stop.get_token(), default_mover());
        });
        if (c.stop) {
            ASSERT_TRUE(wait_until([&] { return fs::exists(ready); })) << c.what;
            stop.request_stop();
        }
        const TrashReport report = run.get();
        tools::clear_override(tools::trash);

        ASSERT_EQ(report.items.size(), 2u) << c.what;
        const TrashResult& r = report.items[0];
        EXPECT_EQ(r.moved, c.moved) << c.what;
        EXPECT_TRUE(r.reason.starts_with(c.reason)) << c.what << ": " << r.reason;
        if (!c.moved) {
            EXPECT_EQ(r.how, c.how) << c.what;
        }
        EXPECT_EQ(r.went.has_value(), c.measured_left) << c.what;
        if (c.measured_left) {
            ASSERT_TRUE(r.left) << c.what;
            const std::uint64_t left = *r.left;
            EXPECT_GE(left, 4u * 1024) << c.what;  // the small file stayed
            EXPECT_LT(left, found_bytes) << c.what;
            EXPECT_GE(*r.went, 64u * 1024) << c.what;  // the big file went
            EXPECT_EQ(r.freed(), *r.went) << c.what;
            EXPECT_NE(r.reason.find(format_bytes(*r.went) + " in the Trash, " + format_bytes(left) + " left"),
                      std::string::npos)
                << r.reason;
            EXPECT_TRUE(r.reason.ends_with(c.stop ? "(stopped)" : "trash: disk full")) << r.reason;
        } else {
            EXPECT_EQ(r.freed(), c.moved ? found_bytes : 0) << c.what;
        }
        // After a stop nothing more starts; without one the next item goes.
        EXPECT_EQ(fs::exists(dir / "next-ran"), !c.stop) << c.what;
        EXPECT_EQ(report.items[1].moved, !c.stop) << c.what;
        if (c.stop) {
            EXPECT_EQ(report.items[1].reason, STOPPED_BEFORE_MOVE) << c.what;
        }
    }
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

// One item's failure is that item's: a link loop on its way, a folder above it that may not be
// entered, a path longer than the system takes, a mount point and a mover that throws each fail
// with their own reason, and every other item still goes and counts.
TEST(KitTrashFlow, OneItemsFailureIsItsOwnAndTheRestGoOn) {
    test::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    test::write_file(root / "a/node_modules/x", "a");
    fs::create_directory_symlink(root / "loop", root / "loop");
    test::write_file(root / "closed/node_modules/x", "c");
    test::write_file(root / "throws/node_modules/x", "t");
    test::write_file(root / "z/cache/x", "z");
    test::DeepFolders deep(root / "deep", 300);
    deep.write("node_modules", "d");
    const fs::path long_path = deep.bottom() + "/node_modules";
    ASSERT_GT(long_path.native().size(), std::size_t{PATH_MAX});
    test::write_file(root / "outside/precious.txt", "mine");
    fs::create_directories(root / "bound");
    const auto mount = test::ScopedMount::bind(root / "outside", root / "bound");
    const test::ModesHold modes;

    const std::vector<TrashItem> items{
        listed_item("a", root / "a/node_modules", 1),
        listed_item("loop", root / "loop/node_modules", 1),
        listed_item("closed", root / "closed/node_modules", 1),
        listed_item("long", long_path, 1),
        listed_item("throws", root / "throws/node_modules", 1),
        listed_item("bound", root / "bound", 1),
        listed_item("z", root / "z/cache", 1),
    };
    // Each failing row with its reason, where this system can make it fail.
    std::map<std::string, std::string> reasons = {
        {"loop", std::generic_category().message(ELOOP)},
        {"long", std::generic_category().message(ENAMETOOLONG)},
        {"throws", "the mover threw"},
    };
    if (modes.active()) reasons["closed"] = std::generic_category().message(EACCES);
    if (mount.made()) reasons["bound"] = std::string(files::IS_A_MOUNT);
    const fs::path bin = root / "bin";
    const TrashMover mover = [&](const fs::path& path, const fs::path& home) {
        if (path.parent_path().filename() == "throws") throw std::runtime_error("the mover threw");
        return into(bin)(path, home);
    };
    fs::permissions(root / "closed", fs::perms::none);
    WorkProgress progress(items.size(), 0);
    const TrashReport report = move_items(items, progress, {}, mover);
    fs::permissions(root / "closed", fs::perms::owner_all);

    ASSERT_EQ(report.items.size(), items.size());
    for (const auto& r : report.items) {
        const auto why = reasons.find(r.key);
        if (why == reasons.end()) {
            EXPECT_TRUE(r.moved) << r.key << ": " << r.reason;
            continue;
        }
        EXPECT_FALSE(r.moved) << r.key;
        EXPECT_EQ(r.reason, why->second) << r.key;
    }
    EXPECT_EQ(report.moved(), items.size() - reasons.size());
    EXPECT_TRUE(fs::exists(bin / "node_modules/x"));
    EXPECT_TRUE(fs::exists(bin / "cache/x"));
    EXPECT_EQ(test::read_file(root / "throws/node_modules/x"), "t");
    EXPECT_EQ(test::read_file(root / "outside/precious.txt"), "mine");
    EXPECT_EQ(progress.snapshot().items_done, items.size());
    if (modes.active()) {
        EXPECT_EQ(test::read_file(root / "closed/node_modules/x"), "c");
    }
    if (!mount.made()) GTEST_SKIP() << "this system refuses to mount: the mount point's row did not run";
    if (!modes.active()) GTEST_SKIP() << "folder modes do not hold here: the closed folder's row did not run";
}

// A listing judges its rows by one reading of the mount table; the check just before a move reads
// it as it is then. A folder that came to hold a mount after it was listed stays, even with the
// listing's reading still open on the thread, and the mover never sees it.
TEST(KitTrashFlow, AMountMadeAfterTheListingKeepsTheFolder) {
    test::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    test::write_file(root / "outside/precious.txt", "mine");
    test::write_file(root / "cache/f", "x");
    fs::create_directories(root / "cache/box");
    const files::MountTableScope listing;
    std::vector<TrashItem> items{found_item("cache", root / "cache", 1)};
    ASSERT_FALSE(items[0].refused) << *items[0].refused;
    const auto mount = test::ScopedMount::bind(root / "outside", root / "cache/box");
    if (!mount.made()) GTEST_SKIP() << "this system refuses to mount";
    bool asked = false;
    const TrashMover mover = [&](const fs::path&, const fs::path&) {
        asked = true;
        return ops::TrashOutcome{};
    };
    const TrashReport report = move_items(items, WorkProgress(1, 0), {}, mover);
    EXPECT_FALSE(asked);
    ASSERT_EQ(report.items.size(), 1u);
    EXPECT_FALSE(report.items[0].moved);
    EXPECT_EQ(report.items[0].detail,
              "it holds a mounted volume at " + ops::tilde_path(root / "cache/box", home_or_root()) + ", which would go with it");
    EXPECT_EQ(test::read_file(root / "cache/box/precious.txt"), "mine");
}

// Where mount identity cannot be told (no mount-root answer from statx, no mount table), every
// entry counts as a mount: none is handed to the Trash command, and each says why.
TEST(KitTrashFlow, AnEntryWhoseMountIdentityCannotBeToldStays) {
    test::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    test::write_file(root / "cache/f", "x");
    std::vector<TrashItem> items{found_item("cache", root / "cache", 1)};
    bool asked = false;
    const TrashMover mover = [&](const fs::path&, const fs::path&) {
        asked = true;
        return ops::TrashOutcome{};
    };
    files::testing::mount_table_only(true);
    files::testing::mount_table_unreadable(true);
    const TrashReport report = move_items(items, WorkProgress(1, 0), {}, mover);
    files::testing::mount_table_only(false);
    files::testing::mount_table_unreadable(false);
    EXPECT_FALSE(asked);
    ASSERT_EQ(report.items.size(), 1u);
    EXPECT_FALSE(report.items[0].moved);
    EXPECT_EQ(report.items[0].reason, files::MOUNT_UNTOLD);
    EXPECT_TRUE(fs::exists(root / "cache/f"));
}
