#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app_test_support.hpp"
#include "test_support.hpp"
#include "kit/actions.hpp"
#include "pages/purge/purge.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/ops/trashes.hpp"

namespace fs = std::filesystem;
using namespace tovel;
using namespace tovel::views::purge;
using tovel::testing::wait_until;

namespace {

ops::PurgeReport artifacts(std::vector<std::pair<std::string, std::optional<std::uint64_t>>> items) {
    ops::PurgeReport r;
    for (auto& [path, size] : items) r.items.push_back({path, path, size});
    return r;
}

// The artifacts judged with the test's home as the one root their search used.
Found<ops::PurgeReport> judged(ops::PurgeReport report) {
    return record(std::move(report), std::vector<fs::path>{views::kit::home_or_root()});
}

ops::InstallerFile installer(std::string path, std::uint64_t size, std::optional<std::uint64_t> age) {
    return {std::move(path), size, age, "Downloads"};
}

// A move's report: moved paths, then failed ones with their reason.
views::kit::TrashReport outcome(std::vector<fs::path> moved, std::vector<std::pair<fs::path, std::string>> failed) {
    views::kit::TrashReport r;
    for (auto& p : moved) r.items.push_back({ops::path_key(p), p, 0, true, {}, {}});
    for (auto& [p, why] : failed) r.items.push_back({ops::path_key(p), p, 0, false, views::one_line(why), why});
    return r;
}

// A home of the test's own (HOME set to it) where the listed places are made: what is not there
// as listed, or lies outside the home, is never ticked.
struct OwnHome {
    test::TempDir dir;
    test::ScopedEnv env{"HOME", dir.path().string()};
    // Below the home, spelled as given.
    std::string at(const std::string& rel) const { return dir.path().string() + "/" + rel; }
    std::string folder(const std::string& rel) const {
        fs::create_directories(at(rel));
        return at(rel);
    }
    // A project's build folder: the folder, with what makes it the project's (a Cargo target's
    // tag inside it, a package.json beside node_modules).
    std::string project(const std::string& rel) const {
        const fs::path entry = ops::listed_entry(at(rel));
        const bool cargo = entry.filename() == "target";
        test::write_file(entry.parent_path() / (cargo ? "Cargo.toml" : "package.json"), "{}");
        if (cargo) test::write_file(entry / "CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n");
        return folder(rel);
    }
    std::string file(const std::string& rel, std::size_t bytes = 1) const {
        test::write_file(at(rel), std::string(bytes, 'x'));
        return at(rel);
    }
};

// Moves into a folder of the test, as the Trash would.
views::kit::TrashMover into(const fs::path& bin) {
    return [bin](const fs::path& path, const fs::path&) {
        fs::create_directories(bin);
        fs::rename(path, bin / path.filename());
        return ops::TrashOutcome{{path}, {}};
    };
}

}  // namespace

TEST(PurgeView, PathsCompareComponentByComponent) {
    OwnHome h;
    PurgeView v;
    v.take_report(judged(artifacts({{h.project("p/web/node_modules/"), 10}, {h.project("p/rs//target"), 20}})));
    EXPECT_TRUE(v.ticked(h.at("p/web/node_modules")));
    EXPECT_TRUE(v.ticked(h.at("p/rs/target/")));
    v.take_trash(outcome({h.at("p//web/node_modules")}, {}), false);
    ASSERT_EQ(v.report()->items.size(), 1u);
    EXPECT_EQ(ops::path_key(v.report()->items[0].path), ops::path_key(h.at("p/rs/target")));
    EXPECT_EQ(v.report()->items[0].display, h.at("p/rs//target"));
    EXPECT_FALSE(v.ticked(h.at("p/web/node_modules")));
}

// A row inside the roots that is not known as a build folder is offered with why and waits for
// the user's own tick; once its tool has written what marks it, a rescan knows it and ticks it.
TEST(PurgeView, ARowNotKnownAsABuildFolderWaitsForTheUsersTick) {
    OwnHome h;
    h.file("p/go/Makefile");
    const std::string build = h.folder("p/go/build/ci");
    const auto report = [&] { return judged(artifacts({{h.at("p/go/build"), 10}, {h.project("p/web/node_modules"), 20}})); };
    PurgeView v;
    v.take_report(report());
    const auto rows = static_cast<views::kit::ListModel*>(v.rows());
    ASSERT_EQ(rows->count(), 2);
    EXPECT_FALSE(rows->row(0)["checked"].toBool());
    EXPECT_EQ(rows->row(0)["note"].toString().toStdString(), ops::NOT_A_KNOWN_BUILD_FOLDER);
    EXPECT_EQ(rows->row(0)["reason"].toString(), "");
    EXPECT_TRUE(rows->row(1)["checked"].toBool());
    EXPECT_EQ(rows->row(1)["note"].toString(), "");
    EXPECT_EQ(v.summary()["listNote"].toString(), "1 of 2 selected");
    EXPECT_EQ(v.summary()["found"].toString(), "30 B");
    v.toggle(0);
    EXPECT_TRUE(rows->row(0)["checked"].toBool());
    EXPECT_EQ(v.summary()["selected"].toString(), "30 B");
    v.toggle(0);

    h.file("p/go/build/CMakeCache.txt");
    v.take_report(report());
    EXPECT_TRUE(rows->row(0)["checked"].toBool());
    EXPECT_EQ(rows->row(0)["note"].toString(), "");
}

TEST(PurgeView, InstallersUntouchedForTwoWeeksArePreselected) {
    const std::pair<std::optional<std::uint64_t>, bool> cases[] = {
        {1'209'600, true}, {1'209'599, false}, {std::nullopt, false}, {0, false}, {90'000'000, true},
    };
    OwnHome h;
    std::vector<ops::InstallerFile> files;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        files.push_back(installer(h.file("Downloads/f" + std::to_string(i) + ".dmg", 100), 100, cases[i].first));
    PurgeView v;
    v.take_installers(record(files));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(v.ticked(files[i].path), cases[i].second) << i;

    // Rescans add to the ticks, never take them away.
    v.toggle(0);  // on the projects tab, which has no rows: nothing
    v.setTab(true);
    v.toggle(0);  // unticks the first (it is the oldest)
    v.toggle(1);  // ticks a young one
    v.take_installers(record(files));
    EXPECT_TRUE(v.ticked(files[0].path));
    EXPECT_TRUE(v.ticked(files[1].path));
}

TEST(PurgeView, BulkSelectionAndTheTrashButtonFollowTheShownTab) {
    OwnHome h;
    PurgeView v;
    v.take_report(judged(artifacts({{h.project("p/a/node_modules"), 10}, {h.project("p/b/target"), std::nullopt}})));
    v.take_installers(record({installer(h.file("Downloads/new.dmg", 1024), 1024, 5),
                              installer(h.file("Downloads/old.pkg", 2048), 2048, 2'000'000)}));
    EXPECT_TRUE(v.trash_enabled());
    v.setAll(false);
    EXPECT_FALSE(v.trash_enabled());
    EXPECT_TRUE(v.ticked(h.at("Downloads/old.pkg")));  // the other tab keeps its ticks
    EXPECT_EQ(v.summary()["listNote"].toString(), "0 of 2 selected");

    v.setTab(true);
    EXPECT_TRUE(v.trash_enabled());
    v.setAll(true);  // young ones too
    EXPECT_TRUE(v.ticked(h.at("Downloads/new.dmg")));
    const auto s = v.summary();
    EXPECT_EQ(s["found"].toString(), "3.0 KB");
    EXPECT_EQ(s["count"].toString(), "2");
    EXPECT_EQ(s["selected"].toString(), "3.0 KB");
    EXPECT_EQ(s["listNote"].toString(), "2 of 2 selected");
    const auto row = static_cast<views::kit::ListModel*>(v.rows())->row(0);
    EXPECT_EQ(row["title"].toString(), "new.dmg");
    EXPECT_EQ(row["subtitle"].toString(), "~/Downloads");
    EXPECT_EQ(row["size"].toString(), "1.0 KB");
    EXPECT_TRUE(row["checked"].toBool());
    const auto badges = row["badges"].toList();
    ASSERT_EQ(badges.size(), 2);
    EXPECT_EQ(badges[0].toMap()["text"].toString(), "Downloads");
    EXPECT_EQ(badges[1].toMap()["text"].toString(), "today");
    EXPECT_EQ(badges[1].toMap()["color"].value<QColor>(), QColor(0x86, 0x8B, 0x97));

    v.setTab(false);
    EXPECT_EQ(v.rows()->rowCount(), 2);
    EXPECT_EQ(static_cast<views::kit::ListModel*>(v.rows())->row(1)["size"].toString(), "--");
    v.toggle(1);
    QSignalSpy asked(&v, &PurgeView::askRequested);
    v.confirmTrash();
    ASSERT_EQ(asked.count(), 1);
    const auto q = asked[0][0].toMap();
    EXPECT_EQ(q["id"].toString(), "purge-confirm");
    EXPECT_EQ(q["title"].toString(), "Move 1 item(s) to the Trash?");
    EXPECT_EQ(q["body"].toString(),
              "Items of unknown size will be moved to the Trash. Nothing is erased: you can put items back from the "
              "Trash until you empty it.");
    EXPECT_EQ(q["ok"].toString(), "Move to Trash");
    v.toggle(0);
    v.confirmTrash();
    EXPECT_TRUE(asked[1][0].toMap()["body"].toString().startsWith("At least 10 B will be moved"));
    v.setAll(false);
    v.confirmTrash();
    EXPECT_EQ(asked.count(), 2);
}

TEST(PurgeView, TheMovePrunesTheTabItStartedOnAndMarksWhatFailed) {
    OwnHome h;
    PurgeView v;
    v.take_report(judged(artifacts({{h.project("p/a/node_modules"), 10}, {h.project("p/b/target"), 20}})));
    const std::string a = h.file("Downloads/a.dmg"), b = h.file("Downloads/b.dmg");
    v.take_installers(record({installer(a, 1, 2'000'000), installer(b, 1, 2'000'000)}));
    // Started on Installers; the projects tab is shown when the result comes. The failure is a
    // long traceback: one line in the row, all of it in the detail.
    const std::string traceback = "Traceback (most recent call last):\n  File \"trash\", line 1\nPermissionError: busy";
    v.take_trash(outcome({a}, {{b, traceback}}), true);
    EXPECT_EQ(v.report()->items.size(), 2u);
    ASSERT_EQ(v.installers()->size(), 1u);
    EXPECT_EQ((*v.installers())[0].path, b);
    EXPECT_FALSE(v.ticked(a));
    EXPECT_TRUE(v.ticked(b));
    const std::string line = "Traceback (most recent call last):\u21B5  File \"trash\", line 1\u21B5PermissionError: busy";
    // The message is cut to its length; the row holds the whole line.
    EXPECT_TRUE(v.message().toStdString().starts_with(std::string("Moved 1 item(s) to the Trash. 1 could not be moved: ~/Downloads/b.dmg") +
                                                      " (Traceback (most recent call last):\u21B5"))
        << v.message().toStdString();
    v.setTab(true);
    EXPECT_TRUE(v.message().isEmpty());  // a tab switch clears the message
    const auto row = static_cast<views::kit::ListModel*>(v.rows())->row(0);
    EXPECT_EQ(row["reason"].toString().toStdString(), line);
    EXPECT_EQ(row["detail"].toString().toStdString(), traceback);
}

// A refused row counts in no figure of its tab (found, files or artifacts, the list's note) and
// has nothing to tick; the row offered beside it counts and ticks. So on both tabs, and for a row
// the move found gone since the scan.
TEST(PurgeView, ARefusedRowCountsInNoFigureAndHasNothingToTick) {
    OwnHome h;
    PurgeView v;
    v.take_report(judged(artifacts({{h.project("p/a/node_modules"), 1024}, {h.at("p/ghost/node_modules"), 4096}})));
    const std::string pkg = h.file("Downloads/old.pkg", 2048);
    v.take_installers(record({installer(pkg, 2048, 2'000'000), installer(h.at("Downloads/gone.dmg"), 4096, 2'000'000)}));
    const auto rows = static_cast<views::kit::ListModel*>(v.rows());
    const auto figures = [&] {
        const auto s = v.summary();
        return (s["found"].toString() + " | " + s["count"].toString() + " | " + s["listNote"].toString()).toStdString();
    };
    const auto offered = [&] {
        std::vector<std::pair<std::string, bool>> out;
        for (int i = 0; i < rows->count(); ++i) {
            // A refused row ticks nothing; an offered one is put back as it was.
            const bool before = rows->row(i)["checked"].toBool();
            v.toggle(i);
            const bool ticks = rows->row(i)["checked"].toBool() != before;
            if (ticks) v.toggle(i);
            out.emplace_back(rows->row(i)["title"].toString().toStdString() + "/" +
                                 rows->row(i)["subtitle"].toString().toStdString(),
                             rows->row(i)["offered"].toBool() && ticks);
        }
        std::ranges::sort(out);
        return out;
    };
    using Rows = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(figures(), "1.0 KB | 1 | 1 of 1 selected");
    EXPECT_EQ(offered(), (Rows{{"node_modules/~/p/a", true}, {"node_modules/~/p/ghost", false}}));
    v.setTab(true);
    EXPECT_EQ(figures(), "2.0 KB | 1 | 1 of 1 selected");
    EXPECT_EQ(offered(), (Rows{{"gone.dmg/~/Downloads", false}, {"old.pkg/~/Downloads", true}}));

    // Gone when the move came to it: a row that says so, in no figure.
    fs::remove(pkg);
    v.start_trash(into(h.dir / "bin"));
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }));
    EXPECT_EQ(figures(), "0 B | 0 | 0 of 0 selected");
    EXPECT_EQ(offered(), (Rows{{"gone.dmg/~/Downloads", false}, {"old.pkg/~/Downloads", false}}));
}

// The move takes what was recorded when found, by its own key: a look-alike name stays, and an
// entry swapped for a link since the scan is refused.
TEST(PurgeView, MovesWhatWasFoundAndNothingThatLooksLikeIt) {
    test::TempDir dir;
    test::ScopedEnv home("HOME", dir.path().string());
    const fs::path d = dir / "Downloads";
    const std::string bad = "bad\xff" "utf8.dmg", look_alike = "bad\xef\xbf\xbd" "utf8.dmg";
    for (const auto& name : {bad, look_alike, std::string("swapped.dmg"), std::string("precious")})
        test::write_file(d / name, "x");
    PurgeView v;
    v.take_installers(record({installer((d / bad).string(), 1, 2'000'000), installer((d / look_alike).string(), 1, 5),
                              installer((d / "swapped.dmg").string(), 1, 2'000'000)}));
    v.setTab(true);
    const auto rows = static_cast<views::kit::ListModel*>(v.rows());
    ASSERT_EQ(rows->count(), 3);
    EXPECT_NE(rows->row(0)["key"], rows->row(1)["key"]);
    EXPECT_EQ(rows->row(0)["title"], rows->row(1)["title"]);  // they look alike
    EXPECT_TRUE(rows->row(0)["checked"].toBool());
    EXPECT_FALSE(rows->row(1)["checked"].toBool());
    fs::remove(d / "swapped.dmg");
    fs::create_symlink(d / "precious", d / "swapped.dmg");

    v.start_trash(into(dir / "bin"));
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }));
    EXPECT_TRUE(fs::exists(dir / "bin" / bad));
    EXPECT_TRUE(fs::exists(d / look_alike));
    EXPECT_TRUE(fs::exists(d / "precious"));
    EXPECT_TRUE(fs::is_symlink(d / "swapped.dmg"));
    ASSERT_EQ(v.installers()->size(), 2u);
    EXPECT_EQ((*v.installers())[0].path, d / look_alike);
    EXPECT_EQ(rows->row(1)["reason"].toString().toStdString(), views::kit::CHANGED_SINCE_FOUND);
    EXPECT_TRUE(v.message().startsWith("Moved 1 item(s) to the Trash. 1 could not be moved: "));
}

// A size no disk can hold is unknown: "--" on its row, left out of every sum and never ticked.
// Sizes that are unknown or no disk holds show "--", are never ticked for the user, and leave
// every sum a floor of what is known: ticked by hand, they never make "0 B".
TEST(PurgeView, ImpossibleSizesAreUnknown) {
    const struct {
        std::optional<std::uint64_t> size;
        const char* shown;
        bool ticked;
    } cases[] = {
        {10 << 20, "10.0 MB", true},
        {99'999ull << 40, "--", false},  // ", 99999 TB"
        {UINT64_MAX, "--", false},
        {std::nullopt, "--", false},
        {(1ull << 53) + 1, "--", false},
    };
    OwnHome h;
    ops::PurgeReport report;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = h.project("p/" + std::to_string(i) + "/node_modules");
        report.items.push_back({path, path, cases[i].size});
    }
    PurgeView v;
    v.take_report(judged(report));
    const auto* rows = static_cast<views::kit::ListModel*>(v.rows());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(rows->row(int(i))["size"].toString().toStdString(), cases[i].shown) << i;
        EXPECT_EQ(rows->row(int(i))["checked"].toBool(), cases[i].ticked) << i;
    }
    EXPECT_EQ(v.summary()["found"].toString().toStdString(), "at least 10.0 MB");
    EXPECT_EQ(v.summary()["selected"].toString().toStdString(), "10.0 MB");
    QSignalSpy asked(&v, &PurgeView::askRequested);
    v.confirmTrash();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_TRUE(asked[0][0].toMap()["body"].toString().startsWith("About 10.0 MB will be moved"));
    v.setAll(true);
    EXPECT_EQ(v.summary()["selected"].toString().toStdString(), "at least 10.0 MB");
    v.confirmTrash();
    ASSERT_EQ(asked.count(), 2);
    EXPECT_TRUE(asked[1][0].toMap()["body"].toString().startsWith("At least 10.0 MB will be moved"))
        << asked[1][0].toMap()["body"].toString().toStdString();
    // Only unknown ones ticked: no figure at all.
    v.toggle(0);
    EXPECT_EQ(v.summary()["selected"].toString().toStdString(), "--");
    v.confirmTrash();
    ASSERT_EQ(asked.count(), 3);
    EXPECT_TRUE(asked[2][0].toMap()["body"].toString().startsWith("Items of unknown size will be moved to the Trash."));
}

// A listed link is no folder: it is refused with why, whatever size the tool gave it, and counts
// nothing; its target, listed twice, counts once.
TEST(PurgeView, ALinkListedBesideItsTargetIsRefused) {
    test::TempDir dir;
    test::ScopedEnv home("HOME", dir.path().string());
    test::write_file(dir / "web/node_modules/x.js", std::string(4096, 'x'));
    test::write_file(dir / "web/package.json", "{}");
    test::write_file(dir / "app/package.json", "{}");
    fs::create_directory_symlink(dir / "web/node_modules", dir / "app/node_modules");
    const std::uint64_t target = 3'040'870, told = 13'107'200;
    PurgeView v;
    v.take_report(judged(artifacts({{(dir / "web/node_modules").string(), target},
                                    {(dir / "app/node_modules").string(), told},
                                    {(dir / "web/node_modules/").string(), target}})));
    ASSERT_EQ(v.report()->items.size(), 2u);  // the target once
    EXPECT_EQ(v.report()->items[1].refused, std::string(ops::PURGE_LINK));
    v.setAll(true);
    EXPECT_FALSE(v.ticked(dir / "app/node_modules"));
    EXPECT_EQ(v.summary()["found"].toString().toStdString(), views::kit::format_bytes(target));
    QSignalSpy asked(&v, &PurgeView::askRequested);
    v.confirmTrash();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toMap()["title"].toString(), "Move 1 item(s) to the Trash?");
    EXPECT_TRUE(asked[0][0].toMap()["body"].toString().startsWith(
        QString::fromStdString("About " + views::kit::format_bytes(target) + " will be moved")));
}

// What is left of an artifact cut half-way is what is there, measured, even when it grew after
// the scan.
TEST(PurgeView, WhatIsLeftAfterAPartMoveIsMeasured) {
    test::TempDir dir;
    test::ScopedEnv home("HOME", dir.path().string());
    const fs::path nm = dir / "web/node_modules";
    test::write_file(nm / "a.js", std::string(25 * 1024, 'a'));
    test::write_file(dir / "web/package.json", "{}");
    PurgeView v;
    v.take_report(judged(artifacts({{nm.string(), 25 * 1024}})));
    test::write_file(nm / "late.js", std::string(984 * 1024, 'l'));
    v.start_trash([](const fs::path& path, const fs::path&) {
        fs::remove(path / "a.js");
        return ops::TrashOutcome{{}, {{path, "trash: disk full"}}};
    });
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }));
    ASSERT_EQ(v.report()->items.size(), 1u);
    ASSERT_TRUE(v.report()->items[0].size);
    EXPECT_GE(*v.report()->items[0].size, 984u * 1024);
    EXPECT_EQ(static_cast<views::kit::ListModel*>(v.rows())->row(0)["size"].toString().toStdString(),
              views::kit::format_bytes(*v.report()->items[0].size));
}

// What the tool listed is what moves: a byte that is not UTF-8 in its reply names the folder it
// listed, never the look-alike with U+FFFD in its place; a U+FFFD it printed where such a
// look-alike exists names no folder for sure, so that row shows why and is never ticked nor moved.
TEST(PurgeView, MovesTheFolderTheReplyNamedAndRefusesANameNotKnown) {
    test::TempDir dir;
    test::ScopedEnv home("HOME", dir.path().string());
    const std::string R = "\xEF\xBF\xBD";
    for (const std::string& project : std::vector<std::string>{"bad\xFFname", "bad" + R + "name", "odd\xFE", "odd" + R}) {
        test::write_file(dir / project / "node_modules/keep.txt", "x");
        test::write_file(dir / project / "package.json", "{}");
    }
    const std::string reply = "\u2713 ~/bad\xFFname/node_modules, 1 KB\n\u2713 ~/odd" + R + "/node_modules, 1 KB\n";
    PurgeView v;
    v.take_report(judged(ops::parse_purge_output(reply, dir.path())));
    const auto rows = static_cast<views::kit::ListModel*>(v.rows());
    ASSERT_EQ(rows->count(), 2);
    EXPECT_TRUE(rows->row(0)["checked"].toBool());
    EXPECT_FALSE(rows->row(1)["checked"].toBool());
    EXPECT_EQ(rows->row(1)["reason"].toString().toStdString(), ops::UNSURE_BYTES);
    v.toggle(1);
    EXPECT_FALSE(rows->row(1)["checked"].toBool());

    v.start_trash(into(dir / "bin"));
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }));
    EXPECT_TRUE(fs::exists(dir / "bin/node_modules/keep.txt"));
    EXPECT_FALSE(fs::exists(dir / "bad\xFFname/node_modules"));
    for (const std::string& kept : std::vector<std::string>{"bad" + R + "name", "odd\xFE", "odd" + R})
        EXPECT_TRUE(fs::exists(dir / kept / "node_modules/keep.txt")) << kept;
    EXPECT_EQ(v.message().toStdString(), "Moved 1 item(s) to the Trash.");
}

// A refused line is a row of its own with its reason, never ticked, counted or moved, and it
// hides no other row: neither the user's folder another reading of it names, nor the sibling
// its ".." reaches past.
TEST(PurgeView, ARefusedLineIsARowThatHidesNothingAndNeverMoves) {
    test::TempDir dir;
    test::ScopedEnv home("HOME", dir.path().string());
    test::write_file(dir / "Projects/x\r\u2713 ~/Documents/node_modules/f", "x");
    test::write_file(dir / "Documents/node_modules/important.txt", "keep");
    test::write_file(dir / "code/ok/node_modules/f", "x");
    test::write_file(dir / "code/ok/package.json", "{}");
    const std::string reply = "\u2713 [DRY RUN] ~/Projects/x\r\u2713 ~/Documents/node_modules, 56.0 KB\n"
                              "\u2713 [DRY RUN] ~/code/ok/node_modules/.., 3.0 KB\n"
                              "\u2713 [DRY RUN] ~/code/ok/node_modules, 1.0 KB\n";
    PurgeView v;
    v.take_report(judged(ops::parse_purge_output(reply, dir.path())));
    const auto rows = static_cast<views::kit::ListModel*>(v.rows());
    ASSERT_EQ(rows->count(), 3);
    EXPECT_EQ(rows->row(0)["reason"].toString().toStdString(), ops::HOLDS_CONTROL);
    EXPECT_EQ(rows->row(1)["reason"].toString().toStdString(), "path contains `..`");
    EXPECT_FALSE(rows->row(0)["checked"].toBool());
    EXPECT_FALSE(rows->row(1)["checked"].toBool());
    EXPECT_TRUE(rows->row(2)["checked"].toBool());
    EXPECT_EQ(v.summary()["found"].toString().toStdString(), "1.0 KB");
    v.setAll(true);
    EXPECT_FALSE(rows->row(0)["checked"].toBool());

    v.start_trash(into(dir / "bin"));
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }));
    EXPECT_TRUE(fs::exists(dir / "bin/node_modules/f"));
    EXPECT_TRUE(fs::exists(dir / "Documents/node_modules/important.txt"));
    EXPECT_TRUE(fs::exists(dir / "Projects/x\r\u2713 ~/Documents/node_modules/f"));
    EXPECT_EQ(v.message().toStdString(), "Moved 1 item(s) to the Trash.");
}

// The stand-in tool over a small home with two projects.
class PurgeScans : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_file(home / "Projects/web/package.json", "{}");
        test::write_file(home / "Projects/web/node_modules/lodash/index.js", std::string(5000, 'x'));
        test::write_file(home / "Projects/rs/Cargo.toml", "");
        test::write_file(home / "Projects/rs/target/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n");
        test::write_file(home / "Projects/rs/target/debug/app", std::string(3000, 'y'));
        use_tool("");
    }
    void use_tool(const std::string& before) {
        test::write_script(tmp / "tool/tov", before + "exec '" + std::string(TOVEL_VENDOR_DIR) + "/tov' \"$@\"\n");
    }

    test::TempDir tmp;
    fs::path home = tmp / "home";
    test::ScopedEnv home_env{"HOME", home.string()};
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", (tmp / "tool").string()};
};

TEST_F(PurgeScans, ScansTickEverythingAndAFailedRescanKeepsTheList) {
    PurgeView v;
    v.scan();
    EXPECT_EQ(v.job_name(), "projects");
    v.scan();  // one job at a time
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }));
    ASSERT_TRUE(v.report()) << v.error().toStdString();
    ASSERT_EQ(v.report()->items.size(), 2u);
    for (const auto& item : v.report()->items) EXPECT_TRUE(v.ticked(item.path)) << item.path;
    EXPECT_EQ(v.rows()->rowCount(), 2);

    // An unticked artifact comes back ticked after a rescan.
    v.toggle(0);
    EXPECT_FALSE(v.ticked(v.report()->items[0].path));
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }));
    EXPECT_TRUE(v.ticked(v.report()->items[0].path));

    // A tool that cannot start.
    test::write_file(tmp / "tool/tov", "#!/nonexistent/interpreter\n");
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }));
    EXPECT_FALSE(v.error().isEmpty());
    EXPECT_EQ(v.report()->items.size(), 2u);
    EXPECT_EQ(v.rows()->rowCount(), 2);
    // Opening Installers scans it and clears the error.
    v.setTab(true);
    EXPECT_TRUE(v.error().isEmpty());
    EXPECT_EQ(v.job_name(), "installers");
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }));
    ASSERT_TRUE(v.installers());
    EXPECT_TRUE(v.installers()->empty());
}

// Scan roots that cannot be read (a folder where the purge paths file should be): what the tool
// listed is shown, none of it is offered, and the page says why.
TEST_F(PurgeScans, RootsThatCannotBeReadOfferNothing) {
    fs::create_directories(ops::purge_paths_file(home));
    PurgeView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }));
    ASSERT_TRUE(v.report()) << v.error().toStdString();
    ASSERT_EQ(v.report()->items.size(), 2u);
    v.setAll(true);
    for (const auto& item : v.report()->items) {
        EXPECT_FALSE(v.ticked(item.path)) << item.path;
        ASSERT_TRUE(item.refused);
        EXPECT_EQ(*item.refused, ops::PURGE_ROOTS_UNREAD);
    }
    EXPECT_FALSE(v.trash_enabled());
    const std::string said = v.summary()["failed"].toString().toStdString();
    EXPECT_TRUE(said.starts_with("Your Purge scan roots could not be read (")) << said;
    EXPECT_TRUE(said.ends_with(", so nothing is offered.")) << said;
}
