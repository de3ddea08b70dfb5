// Replies as a Mac writes them beside the same replies cut short inside a line: a reader takes
// what a whole line gives, and nothing from a line the reply stopped inside.
#include <gtest/gtest.h>

#include "tovel/brew.hpp"
#include "tovel/launchd.hpp"
#include "tovel/ops/df.hpp"
#include "tovel/ops/du.hpp"
#include "tovel/text.hpp"

using namespace tovel;

TEST(CutReplies, DuSizeIsWholeOnlyWhereSomethingFollowsIt) {
    const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
        {"4\t/Users/me/.Trash\n", 4096},
        {"4\t/Users/me/.Trash\r\n", 4096},
        {"4\t/Users/me/.Tra", 4096},  // cut in the name: the size before it is whole
        {"4\t", 4096},
        {"12", std::nullopt},  // cut inside the size: "123" or "12" or more
        {"12\n", 12288},
        {"\xEF\xBB\xBF" "4\t/x\n", std::nullopt},
    };
    for (const auto& [reply, bytes] : cases) EXPECT_EQ(ops::parse_du(reply), bytes) << text::visible(reply);
}

TEST(CutReplies, LaunchctlListCutInsideARowReadsNoRow) {
    const std::string head = "PID\tStatus\tLabel\n";
    using Set = std::set<std::string>;
    const std::pair<std::string, std::optional<Set>> cases[] = {
        // Dashes where nothing runs or nothing has exited, negative statuses of a signal.
        {head + "-\t0\tcom.one.idle\n412\t0\tcom.one.agent\n-\t-9\tcom.one.killed\n501\t-15\tcom.one.other\n",
         Set{"com.one.agent", "com.one.other"}},
        {head + "412\t0\tcom.one.agent\r\n", Set{}},
        // Cut inside the label: "com.one.ag" may be the start of any label.
        {head + "412\t0\tcom.one.ag", std::nullopt},
        {head + "-\t0\tcom.one.id", std::nullopt},
        {head + "412\t0\tcom.one.agent\n41", std::nullopt},
        {head + "412\t0\tcom.one.agent\n", Set{"com.one.agent"}},
    };
    for (const auto& [reply, names] : cases)
        EXPECT_EQ(launchd::parse_running(reply), names) << text::visible(reply);
}

TEST(CutReplies, BrewDryRunsTakeNothingFromALineTheyStopInside) {
    const std::string head = "==> Would autoremove 2 unneeded formulae:\n";
    const std::pair<std::string, std::vector<std::string>> removes[] = {
        {head + "node@18\nlibuv\n", {"node@18", "libuv"}},
        {head + "node@18\nlibuv\r\n", {"node@18", "libuv"}},
        {head + "libuv\nnode@1", {"libuv"}},  // "node@1" is no formula of the reply's
        {head + "libuv\nnode", {"libuv"}},    // nor is "node", which may be installed beside
    };
    for (const auto& [reply, names] : removes) EXPECT_EQ(brew::parse_autoremove(reply), names) << reply;

    const std::string line = "==> This operation would free approximately 123.4MB of disk space.";
    const std::pair<std::string, std::optional<std::string>> cleanups[] = {
        {line + "\n", "123.4MB"},
        {"Would remove: /opt/homebrew/Cellar/a/1 (12 files, 1.1MB)\n" + line + "\r\n", "123.4MB"},
        {line.substr(0, line.find("123.4") + 2), std::nullopt},  // "12" of "123.4MB"
        {line.substr(0, line.find("MB") + 1), std::nullopt},
        {line, std::nullopt},
        // Said twice, alike or not: no one reading.
        {line + "\n" + line + "\n", std::nullopt},
    };
    for (const auto& [reply, size] : cleanups) EXPECT_EQ(brew::parse_cleanup(reply), size) << reply;
}

TEST(CutReplies, BrewOutdatedListsFormulaeAndCasksOfOneReport) {
    const auto list = brew::parse_outdated(R"({
      "formulae": [
        {"name": "node", "installed_versions": ["20.1.0", "20.2.0"], "current_version": "21.0.0", "pinned": false, "pinned_version": null},
        {"name": "wget", "installed_versions": ["1.21"], "current_version": "1.24", "pinned": false, "pinned_version": null}
      ],
      "casks": [
        {"name": "firefox", "installed_versions": ["120.0"], "current_version": "121.0"},
        {"name": "visual-studio-code", "installed_versions": ["1.85.0"], "current_version": "1.85.1"}
      ]
    })");
    ASSERT_TRUE(list);
    const std::vector<brew::Outdated> want = {{"node", "20.2.0", "21.0.0", false},
                                              {"wget", "1.21", "1.24", false},
                                              {"firefox", "120.0", "121.0", true},
                                              {"visual-studio-code", "1.85.0", "1.85.1", true}};
    EXPECT_EQ(*list, want);
    // One package's key given twice is no reading; the same key in two packages is two figures.
    EXPECT_FALSE(brew::parse_outdated(R"({"formulae": [{"name": "a", "name": "b", "current_version": "1"}], "casks": []})"));
}

TEST(CutReplies, DfOfOneFolderOnAnyVolume) {
    const std::string head = "Filesystem   1024-blocks      Used Available Capacity iused     ifree %iused  Mounted on\n";
    const std::pair<std::string, std::optional<ops::Volume>> cases[] = {
        {head + "/dev/disk3s5   971350180 612345678 341234567    65% 2345678 3412345670    0%   /System/Volumes/Data\n",
         ops::Volume{971350180ull * 1024, 341234567ull * 1024}},
        {head + "//me@nas._smb._tcp.local/Share%20One  1953514584 976757292 976757292    50%  0  0  100%   /Volumes/Share One\n",
         ops::Volume{1953514584ull * 1024, 976757292ull * 1024}},
        {head + "/dev/disk3s5   971350180 612345678 341234567    65% 2345678 3412345670    0%   /System/Volumes/Data\r\n",
         ops::Volume{971350180ull * 1024, 341234567ull * 1024}},
        // A device name with a space shifts every column: no figure.
        {head + "map auto_home          0         0         0   100%       0          0  100%   /System/Volumes/Data/home\n",
         std::nullopt},
        // Cut inside the available column.
        {head + "/dev/disk3s5   971350180 612345678 3412", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [reply, volume] : cases) {
        EXPECT_EQ(ops::parse_df(reply), volume) << text::visible(reply);
    }
}
