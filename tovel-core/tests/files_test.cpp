#include "tovel/files.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.hpp"
#include "tovel/launchd.hpp"
#include "tovel/leftovers.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

struct FailEntry {
    explicit FailEntry(std::string name) { files::testing::fail_entry(std::move(name)); }
    ~FailEntry() { files::testing::fail_entry({}); }
};

std::vector<std::string> sorted_names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.filename());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// A damaged entry costs that entry only, in every listing that meets it.
TEST(ListFolder, AnEntryThatCannotBeReadIsPassedOver) {
    test::TempDir tmp;
    for (const char* name : {"a.app", "bad.app", "c.app", "z.plist", "b.plist"}) test::write_file(tmp / name, "");
    const FailEntry fail("bad.app");

    EXPECT_EQ(sorted_names(files::list_folder(tmp.path())),
              (std::vector<std::string>{"a.app", "b.plist", "c.app", "z.plist"}));
    EXPECT_EQ(sorted_names(leftovers::apps_in(tmp.path(), 1)), (std::vector<std::string>{"a.app", "c.app"}));
    std::vector<fs::path> plists;
    const std::pair<launchd::Scope, fs::path> folders[] = {{launchd::Scope::UserAgent, tmp.path()}};
    for (const auto& s : launchd::load_from(folders)) plists.push_back(s.plist);
    EXPECT_EQ(sorted_names(plists), (std::vector<std::string>{"b.plist", "z.plist"}));

    EXPECT_TRUE(files::list_folder(tmp / "missing").empty());
}
