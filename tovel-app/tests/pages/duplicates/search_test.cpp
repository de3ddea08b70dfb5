/*
 * Compares the page's duplicate search with jdupes on a temporary home laid out with copies,
 * near-copies, hard links, small files and folders the search passes over. Files are compared by
 * device and inode, so two names of one file count once. Both results become sets of sets, so the
 * order of groups and of copies does not matter. The jdupes output is filtered through skipped(),
 * so both sides judge the same files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QProcess>
#include <QTest>

#include <set>

#include "test_support.hpp"
#include "pages/duplicates/duplicates.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

using FileId = std::pair<dev_t, ino_t>;
using Grouping = std::set<std::set<FileId>>;

FileId id_of(const fs::path& p) {
    // A failed stat leaves st zeroed, so every missing path gets the same id.
    struct stat st {};
    ::stat(p.c_str(), &st);
    return {st.st_dev, st.st_ino};
}

// What the search passes over below a root: hidden entries, Library folders and bundles.
bool skipped(const fs::path& path, const std::vector<fs::path>& roots) {
    // The first root the path lies under decides. A path under no root, such as ~/report.bin,
    // counts as skipped. Example: ~/Library/Caches/report.bin is "../../Caches/report.bin" from
    // the cloud root and outside the other roots, so it is skipped. A file inside the cloud folder
    // is read relative to that root, where no part is Library.
    for (const auto& root : roots) {
        const fs::path rel = path.lexically_relative(root);
        if (rel.empty() || *rel.begin() == "..") continue;
        for (const auto& part : rel) {
            const std::string s = part.string();
            if (s.starts_with('.') || s == "Library" || s.ends_with(".photoslibrary")) return true;
        }
        return false;
    }
    return true;
}

// jdupes' groups: paths one per line, a blank line after each group.
Grouping jdupes_groups(const std::vector<fs::path>& roots) {
    QStringList args{"-r", "-q", "-X", "size+=:1M"};
    for (const auto& r : roots) args << QString::fromStdString(r.string());
    QProcess p;
    p.start("jdupes", args);
    EXPECT_TRUE(p.waitForFinished(60000));
    Grouping out;
    std::set<FileId> cur;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (!line.isEmpty()) {
            const fs::path path = line.toStdString();
            if (!skipped(path, roots)) cur.insert(id_of(path));
        } else {
            // After filtering, groups with fewer than two distinct files are dropped; this
            // includes the two names of one hard-linked file on their own.
            if (cur.size() >= 2) out.insert(cur);
            cur.clear();
        }
    }
    return out;
}

}  // namespace

TEST(DuplicatesSearch, TheSameGroupsAsJdupesOutsideTheSkippedFolders) {
    ASSERT_EQ(QProcess::execute("jdupes", {"--version"}), 0) << "jdupes is needed (Debian package jdupes)";
    test::TempDir home;
    test::ScopedEnv env("HOME", home.path().string());
    const fs::path h = home.path();
    const std::string x = test::noise(1536 * 1024, 1), y = test::noise(1024 * 1024, 2), z = test::noise(2 * 1024 * 1024, 3),
                      w = test::noise(1200 * 1024, 4), small = test::noise(900 * 1024, 5);
    // z_middle differs from z in one middle byte only: same size, same start, same end. Only a
    // full comparison tells them apart.
    std::string z_middle = z;
    z_middle[z.size() / 2] ^= 1;
    const fs::path cloud = h / "Library/Mobile Documents/com~apple~CloudDocs";
    const std::pair<fs::path, const std::string*> files[] = {
        {h / "Documents/report.bin", &x},      {h / "Desktop/report copy.bin", &x},
        {h / "Downloads/x/y/report.bin", &x},  {cloud / "report.bin", &x},
        {h / "Pictures/exact.jpg", &y},        {h / "Music/exact.jpg", &y},
        {h / "Movies/decoy-a.mov", &z},        {h / "Movies/decoy-b.mov", &z_middle},
        {h / "Music/linked.aif", &w},          {h / "Documents/small-a", &small},
        {h / "Documents/small-b", &small},     {h / "Documents/.hidden/report.bin", &x},
        {h / "Desktop/.report.bin", &x},       {h / "Documents/Library/exact.jpg", &y},
        {h / "Pictures/Lib.photoslibrary/exact.jpg", &y}, {h / "report.bin", &x},
        {h / "Library/Caches/report.bin", &x},
    };
    for (const auto& [path, data] : files) test::write_file(path, *data);
    // The first link adds a second name to a report copy, which must not add a copy. The second
    // joins the two .aif names into one file, which makes no group.
    fs::create_hard_link(h / "Documents/report.bin", h / "Documents/report link.bin");
    fs::create_hard_link(h / "Music/linked.aif", h / "Pictures/linked.aif");

    views::duplicates::DuplicatesView view;
    // All seven roots exist because the files above create them.
    ASSERT_EQ(view.roots().size(), 7u);
    view.startScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.searching(); }, 60000));
    ASSERT_TRUE(view.groups());
    Grouping ours;
    for (const auto& g : *view.groups()) {
        std::set<FileId> ids;
        for (const auto& c : g.copies) ids.insert(id_of(c.file.path));
        EXPECT_EQ(ids.size(), g.copies.size()) << "a file listed twice";
        ours.insert(ids);
    }
    const Grouping expected{{id_of(h / "Documents/report.bin"), id_of(h / "Desktop/report copy.bin"),
                             id_of(h / "Downloads/x/y/report.bin"), id_of(cloud / "report.bin")},
                            {id_of(h / "Pictures/exact.jpg"), id_of(h / "Music/exact.jpg")}};
    // Of the x copies, only the four in searched places group together, and y forms the second
    // group. The z pair, linked.aif and the 900 KiB files form none.
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(jdupes_groups(view.roots()), ours);
}
