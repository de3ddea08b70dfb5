#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stop_token>
#include <string>

#include "test_support.hpp"
#include "tovel/ops/kept.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/process.hpp"

using namespace tovel;
namespace fs = std::filesystem;

TEST(KeptPlaces, GlobsMatchAsTheToolsPatternsDo) {
    struct Case {
        const char* pattern;
        const char* text;
        bool prefix;
        bool matches;
    };
    const Case cases[] = {
        {"/h/.cache/keep*", "/h/.cache/keepme", false, true},
        {"/h/.cache/keep*", "/h/.cache/keep", false, true},
        // A star takes a "/" too, as the tool's case patterns do.
        {"/h/.cache/keep*", "/h/.cache/keepme/deep/x", false, true},
        {"/h/*/keep", "/h/a/b/keep", false, true},
        {"/h/.cache/keep*", "/h/.cache/kee", false, false},
        {"/h/.cache/k?ep", "/h/.cache/keep", false, true},
        {"/h/.cache/k?ep", "/h/.cache/k\u00e9ep", false, true},  // "?" is one character, not one byte
        {"/h/.cache/k?ep", "/h/.cache/kep", false, false},
        {"/h/[a-c]x", "/h/bx", false, true},
        {"/h/[!a-c]x", "/h/bx", false, false},
        {"/h/[]]x", "/h/]x", false, true},
        {"/h/[x", "/h/[x", false, true},  // an unclosed "[" is itself
        {"/h/\\*x", "/h/*x", false, true},
        {"/h/\\*x", "/h/ax", false, false},
        // With `prefix`: something that starts with the text matches.
        {"/h/.cache/keep*", "/h/.cache/", true, true},
        {"/h/.cache/keep*", "/h/", true, true},
        {"/h/*/keep", "/h/Library/Caches/", true, true},
        {"/h/.cache/keep*", "/h/.ca/", true, false},
        {"/h/.cache/keep*", "/h/.cachex/", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ops::glob_matches(c.pattern, c.text, c.prefix), c.matches) << c.pattern << " " << c.text;
}

TEST(KeptPlaces, AWhitelistLineWithAControlByteStandsForNothing) {
    struct Case {
        const char* text;
        std::vector<std::string> unclear;
    };
    const Case cases[] = {
        {"~/a\v\n", {"~/a"}},
        {"\f~/b\n", {"~/b"}},
        {"~/c\vd\n", {"~/c\vd"}},
        {"~/e\xc2\x85\n", {"~/e\xc2\x85"}},  // NEL
        {"~/f\r\r\n", {"~/f"}},
        {"~/g\tx\n", {"~/g\tx"}},
        // Spaces and tabs at the ends, and a CRLF line end, read one way.
        {"\t~/h \t\r\n  ~/i\n", {}},
        // One clear line is enough.
        {"~/j\v\n~/j\n", {}},
        {"# c\v\n\v\n", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& [entry, why] : ops::unclear_entries(c.text)) {
            got.push_back(entry);
            EXPECT_EQ(why, ops::TWO_READINGS);
        }
        EXPECT_EQ(got, c.unclear) << c.text;
    }
}

TEST(KeptPlaces, ASaveKeepsEveryLineAsItIsAndSaysWhichStandForNothing) {
    test::TempDir tmp;
    const fs::path list = tmp / "whitelist";
    const std::string text = "# mine\n~/.cache/keepme\v\n\f~/.cache/keepff\n~/plain\n";
    test::write_file(list, text);
    const auto read = ops::read_config_entries(list).value();
    EXPECT_EQ(read.entries, (std::vector<std::string>{"~/.cache/keepme", "~/.cache/keepff", "~/plain"}));
    EXPECT_EQ(read.unclear.size(), 2u);

    auto saved = ops::save_config_list(list, read.entries, {"~/.cache/keepme", "~/.cache/keepff", "~/plain", "~/new"},
                                       ops::WHITELIST_HEADER);
    ASSERT_TRUE(saved);
    EXPECT_EQ(test::read_file(list), text + "~/new\n");
    EXPECT_EQ(saved->unclear, read.unclear);
}

namespace {

struct KeptHome {
    KeptHome() {
        test::write_file(home / ".cache/huggingface/hub/model.bin", "m");
        test::write_file(home / ".cache/pip/wheel", "w");
        test::write_file(home / ".cache/keepme/f", "k");
        test::write_file(home / ".cache/keepglob-a/f", "g");
        test::write_file(home / ".cache/keepvt/f", "v");
        test::write_file(home / ".cache/keepff/f", "v");
        test::write_file(home / "Projects/app/f", "p");
        fs::create_directories(home / ".ollama");
        fs::create_directory_symlink(home / ".cache", home / "lnk");
        fs::create_directory_symlink(home / ".cache/huggingface", home / "hf");
        // Links at the end of a path lying in a kept place, reached through a link above.
        fs::create_directories(home / "Desktop");
        fs::create_directory_symlink(home / ".cache/huggingface/hub", home / "Desktop/l1");
        fs::create_directory_symlink(home / "Projects/app", home / ".cache/huggingface/hub/l0");
        fs::create_directory_symlink(home / ".cache/keepglob-a", home / "Desktop/g1");
        fs::create_directory_symlink(home / "Projects/app", home / ".cache/keepglob-a/l0");
        fs::create_directory_symlink(home / ".cache/pip", home / "Desktop/l2");
        fs::create_directory_symlink(home / "Projects/app", home / ".cache/pip/l0");
        test::write_file(ops::whitelist_file(home),
                         "# mine\n~/.cache/keepme\n$HOME/.cache/keepglob*\n~/.cache/keepvt\v\n\f~/.cache/keepff\n"
                         "relative/entry\n");
    }
    test::TempDir tmp;
    fs::path home = tmp / "home";
};

}  // namespace

TEST(KeptPlaces, APathIsKeptWhenItIsHoldsOrLiesInAKeptPlace) {
    KeptHome h;
    const auto kept = ops::KeptPlaces::of_home(h.home);
    const std::string hf = "Hugging Face cache, which Tidyvane won't clean: Run `huggingface-cli delete-cache`";
    const std::string mine = "~/.cache/keepme, one of your protected paths";
    const std::string glob = "$HOME/.cache/keepglob*, one of your protected paths";
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {".cache/huggingface", "it is " + hf},
        {".cache//huggingface/", "it is " + hf},
        {".cache/HuggingFace", "it is " + hf},
        {"lnk/huggingface", "it is " + hf},  // through a link above it
        {"hf", "it is " + hf},               // a link to it
        {".cache/huggingface/hub", "it is in " + hf},
        {"lnk/huggingface/hub/model.bin", "it is in " + hf},
        {"Desktop/l1/l0", "it is in " + hf},  // a link that lies there, reached through a link above
        {"Desktop/l1/l0/", "it is in " + hf},
        {"Desktop/g1/l0", "it is in " + glob},
        {".cache", "it holds " + hf},
        {"lnk", "it holds " + hf},
        {"", "it holds " + hf},
        {".cache/keepme", "it is " + mine},
        {".cache/keepme/f", "it is in " + mine},
        {".cache/keepglob-a", "it matches " + glob},
        {".cache/keepglob-a/f", "it is in " + glob},
        {".cache/keepglob-b", "it matches " + glob},  // not there: the pattern still matches it
        // Nothing kept: a line with two readings protects nothing, a folder that would only hold a
        // place that is not there holds nothing.
        {".cache/keepvt", std::nullopt},
        {".cache/keepff", std::nullopt},
        {".cache/pip", std::nullopt},
        {".ollama", std::nullopt},
        {"Projects/app", std::nullopt},
        {"Desktop/l2/l0", std::nullopt},  // a link lying in a place nobody keeps
        // A place that is not there still keeps what its spelling would lie in.
        {".ollama/models/blob", "it is in Ollama models, which Tidyvane won't clean: Run `ollama rm <model>` for models you no longer use"},
    };
    for (const auto& [rel, why] : cases)
        EXPECT_EQ(kept.reason(rel.empty() ? h.home : h.home / rel), why) << rel;
}

TEST(KeptPlaces, AWhitelistThatCannotBeReadKeepsEverything) {
    KeptHome h;
    test::write_file(ops::whitelist_file(h.home), "~/caf\xE9\n");
    const auto why = ops::KeptPlaces::of_home(h.home).reason(h.home / ".cache/pip");
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->starts_with(ops::WHITELIST_UNREAD)) << *why;
    // A missing one protects nothing of its own.
    fs::remove(ops::whitelist_file(h.home));
    EXPECT_EQ(ops::KeptPlaces::of_home(h.home).reason(h.home / ".cache/pip"), std::nullopt);
}

// A long run asks whether the whitelist changed before each item: written, replaced or removed.
TEST(KeptPlaces, AChangedWhitelistMakesTheReadingOutdated) {
    KeptHome h;
    const fs::path list = ops::whitelist_file(h.home);
    auto kept = ops::KeptPlaces::of_home(h.home);
    EXPECT_FALSE(kept.outdated());
    EXPECT_EQ(kept.reason(h.home / ".cache/pip"), std::nullopt);
    ASSERT_TRUE(ops::save_config_list(list, ops::read_config_list(list).value(), {"~/.cache/pip"}, ops::WHITELIST_HEADER));
    EXPECT_TRUE(kept.outdated());
    kept = ops::KeptPlaces::of_home(h.home);
    EXPECT_FALSE(kept.outdated());
    EXPECT_TRUE(kept.reason(h.home / ".cache/pip"));
    fs::remove(list);
    EXPECT_TRUE(kept.outdated());
}

// A whitelist glob holds a folder only when something inside it matches, looked for as far as the
// folder holds until the worker's Stop: where the look cannot finish, the folder is kept and says so.
TEST(KeptPlaces, AGlobHoldsAFolderOnlyWhenSomethingInsideItMatches) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    for (const char* f : {".cache/junk/f", ".cache/pip/wheel", ".cache/has/sub/a.keep", "Projects/app/f"})
        test::write_file(home / f, "x");
    // A wide tree, none of it a match.
    for (int i = 0; i < 400; ++i) test::write_file(home / "big/in" / std::to_string(i % 20) / std::to_string(i), "x");
    fs::create_directory_symlink(home / ".cache", home / "lnk");
    fs::create_directory_symlink(home / ".cache/junk", home / "to-junk");
    test::write_file(ops::whitelist_file(home), "~/.cache/*.keep\n~/big/*.keep\n");
    const auto kept = ops::KeptPlaces::of_home(home);
    const std::string glob = "~/.cache/*.keep, one of your protected paths";
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {".cache/junk", std::nullopt},
        {".cache/junk/f", std::nullopt},
        {".cache/pip", std::nullopt},
        {".cache/ghost", std::nullopt},  // not there: it holds nothing
        {"to-junk", std::nullopt},
        {"Projects", std::nullopt},
        {".cache/has/sub/a.keep", "it matches " + glob},
        {".cache/has", "it holds " + glob},
        {".cache/has/sub", "it holds " + glob},
        {".cache", "it holds " + glob},
        {"lnk", "it holds " + glob},  // a link, by what it reaches
        {"", "it holds " + glob},
        {"big/in", std::nullopt},
    };
    for (const auto& [rel, why] : cases) EXPECT_EQ(kept.reason(rel.empty() ? home : home / rel), why) << rel;
    std::stop_source stop;
    stop.request_stop();
    const proc::StopScope stopped(stop.get_token());
    EXPECT_EQ(kept.reason(home / "big/in"),
              "it may hold ~/big/*.keep, one of your protected paths: " + std::string(files::LOOK_UNFINISHED));
}

// A glob a star lets reach any depth enters every folder below the one it is asked about; the look
// keeps the glob's states only for its way down (the folders entered and not yet listed through),
// never one for each folder of the tree.
TEST(KeptPlaces, AGlobsLookKeepsOnlyItsWayDown) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    const fs::path derived = home / "Library/Developer/Xcode/DerivedData";
    // 12 projects of 6 folders of 2: 228 folders, at most 12 + 6 + 2 side by side on the way down.
    constexpr int projects = 12, wide = 6, deep = 2;
    for (int p = 0; p < projects; ++p)
        for (int w = 0; w < wide; ++w)
            for (int d = 0; d < deep; ++d)
                fs::create_directories(derived / ("App-" + std::to_string(p)) / std::to_string(w) / std::to_string(d));
    test::write_file(ops::whitelist_file(home), "~/Library/Developer/Xcode/DerivedData/*/SourcePackages\n");
    std::size_t most = 0, met = 0;
    ops::testing::on_glob_states([&](std::size_t kept) {
        most = std::max(most, kept);
        ++met;
    });
    const auto kept = ops::KeptPlaces::of_home(home);
    EXPECT_EQ(kept.reason(derived), std::nullopt);
    EXPECT_EQ(met, std::size_t(projects * (1 + wide * (1 + deep))));  // every folder entered
    EXPECT_LE(most, std::size_t(projects + wide + deep + 1));

    fs::create_directories(derived / "App-0/5/1/SourcePackages");
    most = 0;
    EXPECT_EQ(kept.reason(derived),
              "it holds ~/Library/Developer/Xcode/DerivedData/*/SourcePackages, one of your protected paths");
    EXPECT_LE(most, std::size_t(projects + wide + deep + 1));
    ops::testing::on_glob_states({});
}

// A page's own rows meet only what the user protected: the folders the clean page shows apart
// are not kept for them.
TEST(KeptPlaces, APagesOwnRowsMeetOnlyTheWhitelist) {
    KeptHome h;
    const auto mine = ops::KeptPlaces::protected_of_home(h.home);
    EXPECT_EQ(mine.reason(h.home / ".cache/huggingface"), std::nullopt);
    EXPECT_EQ(mine.reason(h.home / "Library/Developer/Xcode/Archives"), std::nullopt);
    EXPECT_EQ(mine.reason(h.home / ".cache/keepme/f"), "it is in ~/.cache/keepme, one of your protected paths");
    EXPECT_TRUE(ops::KeptPlaces::of_home(h.home).reason(h.home / ".cache/huggingface"));
    test::write_file(ops::whitelist_file(h.home), "~/caf\xE9\n");
    const auto unread = ops::KeptPlaces::protected_of_home(h.home).reason(h.home / ".cache/pip");
    ASSERT_TRUE(unread);
    EXPECT_TRUE(unread->starts_with(ops::WHITELIST_UNREAD)) << *unread;
}
