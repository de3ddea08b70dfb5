/*
 * Checks the duplicate search: find_duplicates walks the given roots, and files become a group
 * only once partial_hash, a hash over their first and last 16 KiB, agrees and same_bytes has
 * compared them whole. The tests check the SipHash code against reference vectors. They also cover
 * which files are opened or skipped and how hard links, mounts, very deep paths and files changing
 * mid-search are handled. Further checks cover the order of groups and of files within them, and
 * what DupeProgress reports. Copies of a DupeProgress share one state, so a copy sees the counts
 * of a search run on the original and can stop it.
 */
#include "tovel/dupes.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

#include "test_support.hpp"

namespace tovel::dupes {
namespace {
namespace fs = std::filesystem;

// Pseudo-random bytes fixed by seed: the same seed gives the same bytes, and each distinct content
// in these tests gets its own seed.
std::string noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// Sets both access and modification time to secs, so the test fixes the oldest-first order of a
// group's files.
void set_mtime(const fs::path& p, time_t secs) {
    const timespec times[2] = {{secs, 0}, {secs, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

// A group written as its file names, oldest first.
std::vector<std::vector<std::string>> named(const std::vector<DupeGroup>& groups) {
    std::vector<std::vector<std::string>> out;
    for (const auto& g : groups) {
        out.emplace_back();
        for (const auto& f : g.files) out.back().push_back(f.path.filename());
    }
    return out;
}

using Names = std::vector<std::vector<std::string>>;

TEST(DupesHash, SipHashMatchesTheReferenceVectors) {
    // SipHash-2-4 reference: key 00..0f, messages 00, 00 01, ... (the same code runs 1-3).
    const unsigned char msg[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    // With no input, finish must still give the reference value for the empty message.
    SipHasher empty(k0, k1, 2, 4);
    EXPECT_EQ(empty.finish(), 0x726fdb47dd0e0e31ULL);
    SipHasher whole(k0, k1, 2, 4);
    whole.write(msg, 15);
    EXPECT_EQ(whole.finish(), 0xa129ca6149be45e5ULL);
    // Writes of 3, 9 and 3 bytes straddle the 8-byte blocks, so bytes held over between writes
    // must hash as one write; whole.finish() is called a second time below and must give the same
    // value.
    SipHasher pieces(k0, k1, 2, 4);
    pieces.write(msg, 3);
    pieces.write(msg + 3, 9);
    pieces.write(msg + 12, 3);
    EXPECT_EQ(pieces.finish(), whole.finish());
}

// A change in the middle of a 2 MiB file leaves the hash as it was, while one 100 bytes from
// either end alters it.
TEST(DupesHash, PartialHashReadsTheFirstAndLast16KiB) {
    test::TempDir tmp;
    const std::string base = noise(2 * 1024 * 1024, 1);
    auto with = [&](std::size_t at) {
        std::string s = base;
        s[at] ^= 0x5a;
        return s;
    };
    const std::string small = noise(20'000, 2);
    std::string small_late = small;
    // Byte 16,384 is the first past the opening 16 KiB; the test expects this pair of 20,000-byte
    // files to hash alike, leaving it to same_bytes to tell them apart.
    small_late[16'384] ^= 1;
    test::write_file(tmp / "base", base);
    test::write_file(tmp / "middle", with(base.size() / 2));
    test::write_file(tmp / "head", with(100));
    test::write_file(tmp / "tail", with(base.size() - 100));
    test::write_file(tmp / "small", small);
    test::write_file(tmp / "small-late", small_late);

    const auto h = [&](const char* name, std::uint64_t len) { return partial_hash(tmp / name, len); };
    ASSERT_TRUE(h("base", base.size()));
    EXPECT_EQ(h("middle", base.size()), h("base", base.size()));
    EXPECT_NE(h("head", base.size()), h("base", base.size()));
    EXPECT_NE(h("tail", base.size()), h("base", base.size()));
    EXPECT_EQ(h("small-late", small.size()), h("small", small.size()));
    EXPECT_FALSE(h("missing", 10));
}

// partial_hash refuses a FIFO and a symbolic link, even a link to a regular file.
TEST(DupesHash, OpensOnlyRegularFilesAndNeverBlocks) {
    test::TempDir tmp;
    test::write_file(tmp / "file", "data");
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    fs::create_symlink(tmp / "file", tmp / "link");
    EXPECT_TRUE(partial_hash(tmp / "file", 4));
    EXPECT_FALSE(partial_hash(tmp / "fifo", 4));  // a FIFO with no writer used to block for ever
    EXPECT_FALSE(partial_hash(tmp / "link", 4));
}

TEST(DupesSameBytes, ReadsBothWholeAndNeverThroughALink) {
    test::TempDir dir;
    const std::string big = noise(600'000, 7);  // past two read chunks
    std::string last_differs = big;
    // Flips a bit of the last byte, beyond the first read chunks, so the comparison must read to
    // the end.
    last_differs.back() ^= 1;
    test::write_file(dir / "a", big);
    test::write_file(dir / "same", big);
    test::write_file(dir / "last-differs", last_differs);
    test::write_file(dir / "shorter", big.substr(1));
    fs::create_symlink(dir / "same", dir / "link");
    // Each case runs with the arguments both ways round, so a link, a missing file or a shorter
    // file is rejected in either position.
    const std::pair<const char*, bool> cases[] = {
        {"same", true}, {"last-differs", false}, {"shorter", false}, {"link", false}, {"missing", false},
    };
    for (const auto& [name, same] : cases) {
        EXPECT_EQ(same_bytes(dir / "a", dir / name), same) << name;
        EXPECT_EQ(same_bytes(dir / name, dir / "a"), same) << name;
    }
}

// Only files whose whole bytes match form a group; each case builds a folder and states the groups
// expected for its minimum size.
TEST(DupesFind, GroupsOnlyProvenCopies) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::uint64_t min_size;
        Names groups;
    };
    const std::string mib = noise(1024 * 1024, 3);
    const std::string two = noise(2 * 1024 * 1024, 4);
    const Case cases[] = {
        {"at the minimum size",
         [&](const fs::path& d) {
             test::write_file(d / "a", mib);
             test::write_file(d / "b", mib);
             // One byte short of 1 MiB, so these two are below min_size even though they match
             // each other.
             test::write_file(d / "c", mib.substr(1));
             test::write_file(d / "d", mib.substr(1));
         },
         1024 * 1024, Names{{"a", "b"}}},
        {"empty files never count",
         [&](const fs::path& d) {
             test::write_file(d / "a", "");
             test::write_file(d / "b", "");
         },
         0, Names{}},
        {"a copy differing in the middle",
         [&](const fs::path& d) {
             std::string odd = two;
             odd[two.size() / 2] ^= 1;
             for (const char* n : {"a", "b", "c"}) test::write_file(d / n, two);
             // Differs only at the middle byte, so only a full read leaves it out of the group of
             // the other three.
             test::write_file(d / "odd", odd);
         },
         1, Names{{"a", "b", "c"}}},
        {"small files differing after the first 16 KiB",
         [&](const fs::path& d) {
             std::string s = noise(20'000, 5), t = s;
             // Byte 17,000 lies after the first 16 KiB of a 20,000-byte file, and the two are
             // still not grouped.
             t[17'000] ^= 1;
             test::write_file(d / "a", s);
             test::write_file(d / "b", t);
         },
         1, Names{}},
        {"hard links are one file",
         [&](const fs::path& d) {
             test::write_file(d / "a", mib);
             // b is a second name of a, not a copy, so a and b form no group.
             fs::create_hard_link(d / "a", d / "b");
             test::write_file(d / "sub/c", two);
             test::write_file(d / "sub/deeper/keep", "");
             // d is another name of sub/c, so the group is c and e. The file is shown as c, the
             // earlier of its two names in path order.
             fs::create_hard_link(d / "sub/c", d / "sub/deeper/d");
             test::write_file(d / "sub/e", two);
         },
         1, Names{{"c", "e"}}},
        {"links to files are not files",
         [&](const fs::path& d) {
             test::write_file(d / "a", mib);
             fs::create_symlink(d / "a", d / "b");
         },
         1, Names{}},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        c.make(tmp.path());
        // One modification time for every entry, so files in a group fall back to path order.
        for (const auto& e : fs::recursive_directory_iterator(tmp.path())) set_mtime(e.path(), 1'000'000);
        DupeProgress progress;
        const auto groups = find_duplicates({tmp.path()}, c.min_size, progress);
        EXPECT_EQ(named(groups), c.groups) << c.what;
        const auto snap = progress.snapshot();
        EXPECT_TRUE(snap.comparing) << c.what;
        if (!groups.empty()) {
            EXPECT_EQ(snap.fraction, 1.0f) << c.what;
            EXPECT_EQ(groups[0].size, fs::file_size(groups[0].files[0].path)) << c.what;
        }
    }
}

// Folders named Library or node_modules, a folder ending in .PhotosLibrary or .band, and hidden
// folders and files are not walked at any depth. A file named Library is walked, and so is a
// folder whose suffix only resembles a bundle's. Overlapping roots, one with a trailing slash, are
// walked once.
TEST(DupesFind, SkipsHiddenLibrariesAndBundlesAndWalksEachRootOnce) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    const std::string data = noise(5000, 6);
    const char* skipped[] = {"Documents/Library/x", "Documents/node_modules/x", "Documents/Pics.PhotosLibrary/x",
                             "Documents/Song.band/x",  "Documents/.hidden/x",      "Documents/.x",
                             "Library/x"};
    for (const char* rel : skipped) test::write_file(home / rel, data);
    test::write_file(home / "Documents/a", data);
    test::write_file(home / "Documents/deeper/Library", data);  // a file named Library is a file
    test::write_file(home / "Documents/Not.photoslibraryx/b", data);

    DupeProgress progress;
    const auto groups = find_duplicates({home, home / "Documents", home / "Documents/"}, 1, progress);
    ASSERT_EQ(groups.size(), 1u);
    std::vector<std::string> got;
    for (const auto& f : groups[0].files) got.push_back(f.path.lexically_relative(home));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"Documents/Not.photoslibraryx/b", "Documents/a",
                                             "Documents/deeper/Library"}));
    // 3 files, not 9: the three roots overlap but each file is listed once.
    EXPECT_EQ(progress.snapshot().files, 3u);
}

// Groups are ordered by waste, size times extra copies: the 10,000-byte pair wastes 10,000 and the
// 4,000-byte triple 2 × 4,000 = 8,000, so the pair comes first. Within a group the oldest file
// leads (t2 at 400 before t1 at 500), and equal times fall back to path order (f-a before f-b).
TEST(DupesFind, LargestWasteFirstAndOldestFileFirst) {
    test::TempDir tmp;
    const std::string ten = noise(10'000, 7), four = noise(4'000, 8);
    for (const char* n : {"t2", "t1"}) test::write_file(tmp / n, ten);
    for (const char* n : {"f-new", "f-b", "f-a"}) test::write_file(tmp / n, four);
    set_mtime(tmp / "t1", 500);
    set_mtime(tmp / "t2", 400);
    set_mtime(tmp / "f-new", 900);
    set_mtime(tmp / "f-b", 100);  // equal times: path order
    set_mtime(tmp / "f-a", 100);

    DupeProgress progress;
    const auto groups = find_duplicates({tmp.path()}, 1, progress);
    EXPECT_EQ(named(groups), (Names{{"t2", "t1"}, {"f-a", "f-b", "f-new"}}));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].waste(), 10'000u);
    EXPECT_EQ(groups[1].waste(), 8'000u);
    EXPECT_EQ(groups[0].files[0].modified, 400u);
}

// The file the others are compared with is rewritten between two contents, with a new modification
// time each time, whenever the search takes up another file. Files that never changed still form
// their two groups, and no group ever holds both contents.
TEST(DupesFind, AFileChangingMidSearchNeverJoinsTwoContents) {
    test::TempDir tmp;
    const std::size_t len = 256 * 1024, mid = len / 2, span = 4096;
    const std::string a = noise(len, 9);
    std::string b = a;
    for (std::size_t i = mid; i < mid + span; ++i) b[i] = static_cast<char>(b[i] ^ 0x55);
    const fs::path ref = tmp / "ref";  // alone at the top, so walked first
    test::write_file(ref, a);
    // This starting time is older than every time the writer sets, so each rewrite is a visible
    // change of modification time.
    set_mtime(ref, 1'000'000'000);
    const int copies = 12;
    for (int i = 0; i < copies; ++i) {
        test::write_file(tmp / "sub" / ("copyA" + std::to_string(i)), a);
        test::write_file(tmp / "sub" / ("otherB" + std::to_string(i)), b);
    }

    DupeProgress progress;
    std::atomic<bool> stop{false};
    // Runs beside the search: on every change of the current name it rewrites ref's middle span
    // and moves its modification time.
    std::thread writer([&] {
        const int fd = ::open(ref.c_str(), O_WRONLY | O_CLOEXEC);
        std::string last;
        for (long k = 1; !stop.load();) {
            const std::string now = progress.snapshot().current;
            if (now == last) {
                std::this_thread::yield();
                continue;
            }
            last = now;
            // Odd rewrites give ref B's bytes and even ones restore A's; k++ makes each new time
            // distinct.
            const std::string& text = k % 2 ? b : a;
            (void)::pwrite(fd, text.data() + mid, span, static_cast<off_t>(mid));
            const timespec times[2] = {{0, UTIME_OMIT}, {2'000'000'000 + k++, 0}};
            ::futimens(fd, times);
        }
        ::close(fd);
    });
    const auto groups = find_duplicates({tmp.path()}, 1, progress);
    stop = true;
    writer.join();

    std::vector<std::vector<std::string>> copies_found;
    for (const auto& group : named(groups)) {
        std::vector<std::string> names;
        // ref is left out: which content it had when read depends on timing, so only the unchanged
        // copies are checked.
        for (const auto& n : group)
            if (n != "ref") names.push_back(n);
        std::sort(names.begin(), names.end());
        copies_found.push_back(names);
    }
    std::sort(copies_found.begin(), copies_found.end());
    std::vector<std::string> all_a, all_b;
    for (int i = 0; i < copies; ++i) {
        all_a.push_back("copyA" + std::to_string(i));
        all_b.push_back("otherB" + std::to_string(i));
    }
    std::sort(all_a.begin(), all_a.end());
    std::sort(all_b.begin(), all_b.end());
    // Exactly two groups: every A copy together and every B copy together, with neither holding
    // the other content.
    EXPECT_EQ(copies_found, (std::vector<std::vector<std::string>>{all_a, all_b}));
}

// Many files of one length whose first and last 16 KiB agree: copies among look-alikes that
// differ only in the middle, fewer and more than are read side by side at once.
TEST(DupesFind, ManySameSizeLookAlikes) {
    struct Case {
        int copies_a, copies_b, look_alikes;
    };
    const std::size_t len = 100'000;
    const std::string base = noise(len, 11);
    // Each variant k matches base at both ends but differs in the middle: bytes len/2 and len/2 +
    // 1 hold k's low and high bytes.
    const auto variant = [&](int k) {
        std::string s = base;
        s[len / 2] = static_cast<char>(k);
        s[len / 2 + 1] = static_cast<char>(k >> 8);
        s[len / 2 + 2] = 1;  // never equal to base
        return s;
    };
    // Each case gives copies of base, copies of variant 9999, then look-alikes 0 to n-1; the
    // look-alikes differ from one another and from 9999, so they never group.
    for (const Case c : {Case{3, 2, 20}, Case{70, 3, 80}, Case{0, 0, 150}, Case{130, 0, 0}}) {
        test::TempDir tmp;
        const auto name = [](char kind, int i) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%c%03d", kind, i);
            return std::string(buf);
        };
        Names expected;
        if (c.copies_a > 0) expected.emplace_back();
        for (int i = 0; i < c.copies_a; ++i) {
            test::write_file(tmp / name('a', i), base);
            expected.back().push_back(name('a', i));
        }
        if (c.copies_b > 0) expected.emplace_back();
        for (int i = 0; i < c.copies_b; ++i) {
            test::write_file(tmp / "sub" / name('b', i), variant(9999));
            expected.back().push_back(name('b', i));
        }
        for (int i = 0; i < c.look_alikes; ++i) test::write_file(tmp / name('l', i), variant(i));
        for (const auto& e : fs::recursive_directory_iterator(tmp.path())) set_mtime(e.path(), 1'000'000);

        DupeProgress progress;
        const auto groups = find_duplicates({tmp.path()}, 1, progress);
        const std::string what = std::to_string(c.copies_a) + "/" + std::to_string(c.copies_b) + "/" +
                                 std::to_string(c.look_alikes);
        EXPECT_EQ(named(groups), expected) << what;
        EXPECT_EQ(progress.snapshot().fraction, 1.0f) << what;
        // done reaching total shows every counted step finished, however many look-alikes share
        // one size.
        EXPECT_EQ(progress.inner().done.load(), progress.inner().total.load()) << what;
    }
}

TEST(DupesFind, CopiesDeeperThanAPathCanSpellAreFound) {
    test::TempDir tmp;
    // test::DeepFolders places the copy far below root; the search must still reach it and report
    // its full path.
    test::DeepFolders deep(tmp / "root", 300);
    const std::string data = noise(40'000, 10);
    deep.write("copy", data);
    test::write_file(tmp / "root" / "original", data);

    DupeProgress progress;
    const auto groups = find_duplicates({tmp / "root"}, 1, progress);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].files.size(), 2u);
    std::vector<std::string> paths;
    for (const auto& f : groups[0].files) paths.push_back(f.path.native());
    std::vector<std::string> expected = {(tmp / "root" / "original").native(), deep.bottom() + "/copy"};
    std::sort(paths.begin(), paths.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(paths == expected);
}

// A file is one copy under every name the walk meets it by, shown by all of them, first in path
// order; a name outside the searched places is counted, never shown.
TEST(DupesFind, AFileWithSeveralNamesIsOneCopy) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;  // in a home with Desktop, Documents, Downloads
        // Each copy: its names (below the home) joined by " = ", then "+N elsewhere" for names
        // found nowhere searched.
        std::vector<std::vector<std::string>> groups;
    };
    const std::string data = noise(300'000, 11);
    const Case cases[] = {
        {"a link across the searched places beside a byte copy",
         [&](const fs::path& h) {
             test::write_file(h / "Documents/orig.bin", data);
             // The older time puts the byte copy first in its group.
             set_mtime(h / "Documents/orig.bin", 1'000);
             test::write_file(h / "Desktop/copy.bin", data);
             fs::create_hard_link(h / "Desktop/copy.bin", h / "Downloads/copy-link.bin");
         },
         {{"Documents/orig.bin", "Desktop/copy.bin = Downloads/copy-link.bin"}}},
        {"three names in one folder and below it",
         [&](const fs::path& h) {
             test::write_file(h / "Documents/b", data);
             set_mtime(h / "Documents/b", 1'000);
             // Three names of one file; a is first in path order, so it is shown with b and sub/c
             // after it.
             fs::create_hard_link(h / "Documents/b", h / "Documents/a");
             fs::create_directories(h / "Documents/sub");
             fs::create_hard_link(h / "Documents/b", h / "Documents/sub/c");
             test::write_file(h / "Downloads/d", data);
         },
         {{"Documents/a = Documents/b = Documents/sub/c", "Downloads/d"}}},
        {"a name outside the searched places",
         [&](const fs::path& h) {
             test::write_file(h / "Documents/orig.bin", data);
             set_mtime(h / "Documents/orig.bin", 1'000);
             test::write_file(h / "Desktop/copy.bin", data);
             // kept is outside the three searched folders, so this name is only counted.
             fs::create_hard_link(h / "Desktop/copy.bin", h / "kept/copy.bin");
             fs::create_hard_link(h / "Desktop/copy.bin", h / "Downloads/copy-link.bin");
         },
         {{"Documents/orig.bin", "Desktop/copy.bin = Downloads/copy-link.bin +1 elsewhere"}}},
        {"names and nothing else: no copy",
         [&](const fs::path& h) {
             test::write_file(h / "Desktop/a", data);
             fs::create_hard_link(h / "Desktop/a", h / "Documents/a");
             // All names of one file and no second content, so nothing is a copy.
             fs::create_hard_link(h / "Desktop/a", h / "kept/a");
         },
         {}},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        const fs::path home = tmp / "home";
        for (const char* place : {"Desktop", "Documents", "Downloads", "kept"}) fs::create_directories(home / place);
        c.make(home);
        DupeProgress progress;
        const auto groups =
            find_duplicates({home / "Desktop", home / "Documents", home / "Downloads"}, 1, progress);
        std::vector<std::vector<std::string>> got;
        for (const auto& g : groups) {
            got.emplace_back();
            for (const auto& f : g.files) {
                std::string names = f.path.lexically_relative(home);
                for (const auto& other : f.other_names) names += " = " + other.lexically_relative(home).string();
                if (!f.every_name_found())
                    names += " +" + std::to_string(f.link_count - 1 - f.other_names.size()) + " elsewhere";
                got.back().push_back(names);
            }
            EXPECT_EQ(g.waste(), data.size()) << c.what;  // one extra copy, whatever its names
        }
        EXPECT_EQ(got, c.groups) << c.what;
        // Each file is examined once, under one of its names.
        if (!groups.empty()) {
            EXPECT_EQ(progress.snapshot().fraction, 1.0f) << c.what;
        }
    }
}

// What is mounted below a root lies in another place: a bind mount of a folder, a tmpfs and a
// single file bound over another are never searched, whatever copies they hold.
TEST(DupesFind, NeverEntersAMount) {
    test::TempDir tmp;
    const std::string data = noise(70'000, 12);
    test::write_file(tmp / "root/a", data);
    test::write_file(tmp / "root/deep/b", data);
    test::write_file(tmp / "outside/c", data);
    test::write_file(tmp / "outside/d", data);
    test::write_file(tmp / "root/file-mount", "");
    fs::create_directories(tmp / "root/bound");
    fs::create_directories(tmp / "root/deep/tmp");
    // These calls bind the outside folder and one of its files into root and mount a tmpfs deeper
    // down; each needs privileges the test may lack.
    auto bound = test::ScopedMount::bind(tmp / "outside", tmp / "root/bound");
    auto file = test::ScopedMount::bind(tmp / "outside/c", tmp / "root/file-mount");
    auto tmpfs = test::ScopedMount::tmpfs(tmp / "root/deep/tmp");
    if (!bound.made() || !file.made() || !tmpfs.made()) GTEST_SKIP() << "the system refused a mount";
    // Written after the tmpfs is mounted, so they land on it.
    test::write_file(tmp / "root/deep/tmp/e", data);
    test::write_file(tmp / "root/deep/tmp/f", data);

    DupeProgress progress;
    const auto groups = find_duplicates({tmp / "root"}, 1, progress);
    EXPECT_EQ(named(groups), (Names{{"a", "b"}}));
    // Only a and b are counted: nothing below a mount point, nor the file bound over file-mount,
    // is even listed.
    EXPECT_EQ(progress.snapshot().files, 2u);
}

// With one small file, a missing root and min_size 0, the search ends comparing with fraction 0
// and no current name; copy shares state with progress and so sees the counts.
TEST(DupesProgress, NoCandidatesAndCurrentName) {
    test::TempDir tmp;
    test::write_file(tmp / "only", "one");
    DupeProgress progress;
    DupeProgress copy = progress;
    EXPECT_TRUE(find_duplicates({tmp.path(), tmp / "missing"}, 0, progress).empty());
    const auto snap = copy.snapshot();
    EXPECT_TRUE(snap.comparing);
    EXPECT_EQ(snap.fraction, 0.0f);
    EXPECT_EQ(snap.files, 1u);
    EXPECT_EQ(copy.inner().total.load(), 1u);
    EXPECT_EQ(snap.current, "");

    // set_current keeps only the last path component and replaces a byte that is not valid UTF-8
    // with U+FFFD; a path of just / leaves no name.
    progress.set_current("/some/where/na\xffme.bin");
    EXPECT_EQ(copy.snapshot().current, "na\xEF\xBF\xBDme.bin");
    progress.set_current("/");
    EXPECT_EQ(copy.snapshot().current, "");
}

TEST(DupesProgress, AStoppedSearchReturnsNothing) {
    test::TempDir tmp;
    const std::string data = noise(5000, 9);
    for (const char* n : {"a", "b", "sub/c"}) test::write_file(tmp / n, data);
    DupeProgress progress;
    ASSERT_EQ(find_duplicates({tmp.path()}, 1, progress).size(), 1u);

    DupeProgress stopped;
    // owner shares state with stopped, so stopping one stops the other.
    DupeProgress owner = stopped;
    owner.stop();
    EXPECT_TRUE(stopped.stopped());
    // A stopped search returns nothing, even though the same folder held a group above.
    EXPECT_TRUE(find_duplicates({tmp.path()}, 1, stopped).empty());
    EXPECT_EQ(stopped.snapshot().files, 0u);  // not even listed
}

}  // namespace
}  // namespace tovel::dupes
