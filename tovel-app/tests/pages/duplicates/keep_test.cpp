#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <set>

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

        // Recorded when found (before the meanwhile), as the search's worker does.
        const Found found = record({group});
        std::vector<views::kit::TrashItem> picked;
        std::set<std::string> leaving;
        for (const auto& name : c.picked) {
            const auto& copies = found[0].copies;
            const auto it = std::find_if(copies.begin(), copies.end(), [&](const Copy& copy) {
                return copy.file.path.filename() == name;
            });
            picked.push_back(it != copies.end() ? it->item : views::kit::found_item("stray", dir / name, 5));
            leaving.insert(picked.back().key);
        }
        c.meanwhile(dir.path());
        std::vector<std::string> asked;
        const views::kit::TrashMover mover = [&](const fs::path& path, const fs::path&) {
            asked.push_back(path.filename());
            fs::remove(path);
            return ops::TrashOutcome{{path}, {}};
        };
        views::kit::WorkProgress progress(picked.size(), 5 * picked.size());
        const auto out = views::kit::move_items(picked, progress, {}, keeping_copies(found, leaving, mover));

        EXPECT_EQ(asked, c.moved) << c.what;
        EXPECT_EQ(out.items.size(), c.picked.size()) << c.what;
        const auto snap = progress.snapshot();
        EXPECT_EQ(snap.items_done, c.picked.size()) << c.what;
        EXPECT_EQ(snap.bytes_done, 5 * c.moved.size()) << c.what;
        // However it went, one copy is still in place.
        bool left = false;
        for (const char* name : {"a", "b", "c"}) left = left || fs::exists(dir / name);
        EXPECT_TRUE(left) << c.what;
    }
}
