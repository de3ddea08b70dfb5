#include <gtest/gtest.h>

#include "test_support.hpp"
#include "tovel/ops/place.hpp"

using namespace tovel;
namespace fs = std::filesystem;

// A listed path lies where the folder above it really is, its own name kept as itself: a link on
// the way is followed to where it leads, a link at the end is the link.
TEST(RealPlace, WhereAListedPathLies) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    fs::create_directories(home / "code/p/node_modules");
    fs::create_directories(home / "Documents/node_modules");
    fs::create_directories(dir / "outside/node_modules");
    fs::create_directories(home / "work/node_modules");
    fs::create_directory_symlink(home / "Documents", home / "code/lnk");
    fs::create_directory_symlink(dir / "outside", home / "code/out");
    fs::create_directory_symlink("../work", home / "code/rel");
    fs::create_directory_symlink(home / "work/node_modules", home / "code/p/nm-link");
    struct Case {
        const char* what;
        std::string listed;  // below the home
        fs::path lies;
        bool linked, outside, known;
    };
    const Case cases[] = {
        {"a plain folder", "code/p/node_modules", home / "code/p/node_modules", false, false, true},
        {"doubled and trailing separators", "code//p/node_modules/", home / "code/p/node_modules", false, false, true},
        {"a link to a folder in the home", "code/lnk/node_modules", home / "Documents/node_modules", true, false, true},
        {"a relative link", "code/rel/node_modules", home / "work/node_modules", true, false, true},
        {"a link out of the home", "code/out/node_modules", dir / "outside/node_modules", true, true, true},
        {"a link at the end is the link", "code/p/nm-link", home / "code/p/nm-link", false, false, true},
        {"a folder above that is not there", "gone/node_modules", home / "gone/node_modules", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto place = ops::real_place(home.native() + "/" + c.listed, home);
        EXPECT_EQ(place.path, c.lies);
        EXPECT_EQ(place.linked, c.linked);
        EXPECT_EQ(place.outside, c.outside);
        EXPECT_EQ(place.known, c.known);
        EXPECT_FALSE(place.mount_point);
        // Only what lies in the home, plainly, may be ticked for the user.
        EXPECT_EQ(place.held_back(), c.outside || !c.known);
    }
    EXPECT_TRUE(ops::real_place(home / "code/p/node_modules", dir / "elsewhere").outside);
}

// The home may itself be reached through a link (as where the system keeps it): a place in it is
// spelled from the home as given, and nothing in it counts as reached through a link.
TEST(RealPlace, AHomeReachedThroughALinkIsTheHome) {
    test::TempDir dir;
    fs::create_directories(dir / "real/ann/code/p/node_modules");
    fs::create_directory_symlink(dir / "real/ann", dir / "ann");
    const fs::path home = dir / "ann";
    const auto place = ops::real_place(home / "code/p/node_modules", home);
    EXPECT_EQ(place.path, home / "code/p/node_modules");
    EXPECT_FALSE(place.linked);
    EXPECT_FALSE(place.held_back());
}

// A mount point, or a place below one, lies on another volume: a bind mount keeps the device of
// what it shows, so the mount decides, not the device number.
TEST(RealPlace, AMountPointAndWhatLiesBelowOneAreOnAnotherVolume) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    fs::create_directories(home / "code/ext");
    fs::create_directories(home / "code/p/node_modules");
    fs::create_directories(dir / "outside/q/node_modules");
    const auto bound = test::ScopedMount::bind(dir / "outside", home / "code/ext");
    const auto tmp = test::ScopedMount::tmpfs(home / "code/p/node_modules");
    if (!bound.made() || !tmp.made()) GTEST_SKIP() << "the system refused a mount";

    const auto at_mount = ops::real_place(home / "code/p/node_modules", home);
    EXPECT_TRUE(at_mount.mount_point);
    EXPECT_TRUE(at_mount.other_volume);
    EXPECT_FALSE(at_mount.outside);
    const auto below = ops::real_place(home / "code/ext/q/node_modules", home);
    EXPECT_FALSE(below.mount_point);
    EXPECT_TRUE(below.other_volume);
    EXPECT_FALSE(below.linked);
    EXPECT_TRUE(below.held_back());
    EXPECT_FALSE(ops::real_place(home / "code/p", home).other_volume);
}
