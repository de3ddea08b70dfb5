#include <gtest/gtest.h>

#include <sys/stat.h>

#include "test_support.hpp"
#include "tovel/files.hpp"
#include "pages/duplicates/keep.hpp"

using namespace tovel;
using namespace tovel::views::duplicates;
namespace fs = std::filesystem;

namespace {

std::uint64_t mtime(const fs::path& p) {
    struct stat st;
    ::lstat(p.c_str(), &st);
    return files::modified_seconds(st);
}

}  // namespace

TEST(DuplicatesMove, APickedCopyGoesOnlyWhileAnUnchangedCopyStays) {
    struct Case {
        const char* what;
        std::vector<std::string> picked;
        std::function<void(const fs::path&)> meanwhile;
        std::vector<std::string> moved;
    };
    const auto rewrite = [](const char* name, std::string text) {
        return [=](const fs::path& d) { test::write_file(d / name, text); };
    };
    const Case cases[] = {
        {"the extras", {"b", "c"}, [](const fs::path&) {}, {"b", "c"}},
        {"kept copy deleted", {"b", "c"}, [](const fs::path& d) { fs::remove(d / "a"); }, {}},
        {"kept copy rewritten", {"b", "c"}, rewrite("a", "other"), {}},
        {"kept copy rewritten at the same size", {"b", "c"}, rewrite("a", "abcdf"), {}},  // its time moved on
        {"kept copy touched", {"b", "c"}, [](const fs::path& d) { test::set_mtime(d / "a", 9'000); }, {}},
        {"kept copy now a link to a picked one", {"b", "c"},
         [](const fs::path& d) {
             fs::remove(d / "a");
             fs::create_symlink(d / "b", d / "a");
         },
         {}},
        {"a picked copy changed", {"b", "c"}, rewrite("b", "other"), {"c"}},
        {"a picked copy gone", {"b", "c"}, [](const fs::path& d) { fs::remove(d / "b"); }, {"c"}},
        {"every copy picked", {"a", "b", "c"}, [](const fs::path&) {}, {}},
        {"the oldest picked, a newer kept", {"a", "c"}, [](const fs::path&) {}, {"a", "c"}},
        {"not in any group", {"stray"}, [](const fs::path&) {}, {}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        dupes::DupeGroup group;
        group.size = 5;
        for (const char* name : {"a", "b", "c"}) {
            test::write_file(dir / name, "abcde");
            test::set_mtime(dir / name, 1'000);
            group.files.push_back({dir / name, mtime(dir / name)});
        }
        test::write_file(dir / "stray", "abcde");
        c.meanwhile(dir.path());

        views::kit::TrashItems picked;
        for (const auto& name : c.picked) picked.emplace_back((dir / name).string(), 5);
        std::vector<std::string> asked;
        const Mover mover = [&](const std::string& path, const std::string&) {
            asked.push_back(fs::path(path).filename());
            fs::remove(path);
            return ops::TrashOutcome{{path}, {}};
        };
        views::kit::WorkProgress progress(picked.size(), 5 * picked.size());
        const auto out = trash_keeping_copies(picked, {group}, progress, mover);

        EXPECT_EQ(asked, c.moved) << c.what;
        EXPECT_EQ(out.trashed.size() + out.failed.size(), c.picked.size()) << c.what;
        const auto snap = progress.snapshot();
        EXPECT_EQ(snap.items_done, c.picked.size()) << c.what;
        EXPECT_EQ(snap.bytes_done, 5 * c.moved.size()) << c.what;
        // However it went, one copy is still in place.
        bool left = false;
        for (const char* name : {"a", "b", "c"}) left = left || fs::exists(dir / name);
        EXPECT_TRUE(left) << c.what;
    }
}
