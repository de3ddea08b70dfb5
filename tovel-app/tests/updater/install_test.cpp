/*
 * Tests the updater's install path inside UpdateWorld: a temporary home and Applications folder
 * holding an installed 1.0.2 bundle, with a tar as the disk image and scripts in place of the
 * macOS tools. The tests follow the order that install uses: find the running bundle, stage the
 * download as a hidden copy beside it, then hand swap_and_relaunch the old and new paths and a
 * process id to wait for. Each failure checks its sentence and what stays on disk: no image in the
 * cache, nothing mounted, no staged copy, and the old app untouched. Cancellation goes through the
 * Install object that the caller and the staging work share.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "install_fixture.hpp"

using namespace tovel;
using test::UpdateWorld;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

// bundle_of climbs from an executable to its enclosing .app and accepts a .app path as it is. It
// gives the move sentence for a path under AppTranslocation and treats a path outside any .app as
// a development build.
TEST(UpdateBundle, IsTheEnclosingAppUnlessTranslocatedOrAbsent) {
    const std::string dev =
        "This is a development build, not an installed app. Download the new version from https://tidyvane.app.";
    const std::string moved =
        "macOS is running Tidyvane from a temporary location. Move Tidyvane to your Applications folder, open it "
        "from there, and check again.";
    const std::pair<const char*, std::string> cases[] = {
        {"/Applications/Tidyvane.app/Contents/MacOS/Tidyvane", "/Applications/Tidyvane.app"},
        {"/Applications/Tidyvane.app", "/Applications/Tidyvane.app"},
        {"/private/var/folders/x/AppTranslocation/1A2B/d/Tidyvane.app/Contents/MacOS/Tidyvane", moved},
        {"/Users/ann/.app/bin/tidyvane", dev},
        {"/usr/local/bin/tidyvane", dev},
    };
    for (const auto& [exe, want] : cases) {
        auto got = updater::bundle_of(exe);
        EXPECT_EQ(got ? got->string() : got.error(), want) << exe;
    }
    auto here = updater::running_bundle();  // this test program is no bundle
    ASSERT_FALSE(here);
    EXPECT_EQ(here.error(), dev);
}

// Staging downloads, checks and mounts the image, copies the app to a hidden sibling of the
// target, then deletes the image, and it leaves the running app alone.
TEST(UpdateStage, DownloadsVerifiesAndStagesACopyBesideTheApp) {
    UpdateWorld w;
    // A leftover from an earlier attempt sits where the copy will go; staging must replace it
    // rather than merge into it.
    test::write_file(w.staged() / "left-from-an-earlier-try", "x");
    const updater::Release release = w.release();
    updater::Install install;
    // On success, stage returns the pair of target and staged path that the swap step takes.
    auto staged = updater::stage(release, w.target, install);
    ASSERT_TRUE(staged) << staged.error();
    EXPECT_EQ(staged->first, w.target);
    EXPECT_EQ(staged->second, w.staged());
    EXPECT_TRUE(fs::exists(w.staged() / "Contents/Info.plist"));
    EXPECT_FALSE(fs::exists(w.staged() / "left-from-an-earlier-try")) << "replaced, not merged";
    EXPECT_EQ(test::read_file(w.target / "Contents/MacOS/tidyvane"), "old") << "the running app is untouched";
    EXPECT_FALSE(fs::exists(w.cache() / "Tidyvane-2.0.0.dmg")) << "the image goes once staged";
    EXPECT_FALSE(fs::exists(w.apps / ".tidyvane-write-test"));
    // Progress ends at the restart stage with downloaded equal to total, and both equal the
    // release's byte size.
    const updater::InstallState state = install.get();
    EXPECT_EQ(state.stage, "Preparing to restart");
    EXPECT_EQ(state.downloaded, release.size);
    EXPECT_EQ(state.total, release.size);
}

// Each failure ends staging with its sentence, and leaves neither the image nor a staged copy.
TEST(UpdateStage, FailuresSayWhatWentWrong) {
    // Each case gets a fresh world, and setup changes the world or the release before staging
    // runs.
    struct Case {
        const char* name;
        std::function<void(UpdateWorld&, updater::Release&)> setup;
        std::string message;  // empty: the write test's, which names the folder
    };
    // The copy cases damage only the staged result, so they show that staging rechecks its own
    // copy rather than trusting the copy tool's exit status.
    const Case cases[] = {
        {"write test", [](UpdateWorld& w, updater::Release&) { fs::create_directories(w.apps / ".tidyvane-write-test/x"); },
         ""},
        {"download", [](UpdateWorld& w, updater::Release& r) { r.url = "file://" + (w.root / "gone.dmg").string(); },
         "Couldn't download the update: curl: (37)"},
        {"checksum", [](UpdateWorld&, updater::Release& r) { r.sha256 = std::string(64, '0'); },
         "The download didn't match its published checksum, so it wasn't installed. Try again later."},
        {"attach", [](UpdateWorld& w, updater::Release& r) {
             test::write_file(w.image, "not an image");
             // The corrupt image gets its real checksum so that staging passes the checksum step
             // and fails at attach.
             r.sha256 = proc::run_text("/usr/bin/sha256sum", {w.image.string()})->out.substr(0, 64);
         }, "Couldn't open the update disk image: hdiutil: attach failed - corrupt image"},
        {"no app", [](UpdateWorld& w, updater::Release& r) {
             fs::remove_all(w.image_src);
             // A .bundle folder is not an app, so the mounted image holds none.
             test::write_file(w.image_src / "Tidyvane.bundle/x", "");
             r = w.release();
         }, "The update disk image has no app inside."},
        {"identifier", [](UpdateWorld& w, updater::Release& r) {
             fs::remove_all(w.image_src);
             w.app("Other.app", "com.other.App", "2.0.0");
             r = w.release();
         }, "The downloaded app isn't Tidyvane."},
        {"version", [](UpdateWorld& w, updater::Release& r) {
             // Overwrites the image's app with version 1.9 while the release still claims 2.0.0.
             w.app("Tidyvane.app", "app.tidyvane.Tidyvane", "1.9");
             r = w.release();
         }, "The downloaded app is version 1.9, expected 2.0.0."},
        {"signature", [](UpdateWorld& w, updater::Release& r) {
             // The fake codesign fails --verify whenever a bad-signature file is inside the
             // bundle.
             test::write_file(w.image_src / "Tidyvane.app/bad-signature", "");
             r = w.release();
         }, "The downloaded app's signature is invalid, so it wasn't installed."},
        {"no executable", [](UpdateWorld& w, updater::Release& r) {
             fs::remove(w.image_src / "Tidyvane.app/Contents/MacOS/tidyvane");
             r = w.release();
         }, "The downloaded app is incomplete, so it wasn't installed."},
        {"team", [](UpdateWorld& w, updater::Release& r) {
             // The fake codesign reports the team from a team file, so the running app and the
             // image's app now differ.
             test::write_file(w.target / "team", "AAAA1111");
             test::write_file(w.image_src / "Tidyvane.app/team", "BBBB2222");
             r = w.release();
         }, "The downloaded app is signed by a different developer, so it wasn't installed."},
        {"copy that staged nothing", [](UpdateWorld& w, updater::Release&) {
             // A copy tool that reports success having copied nothing.
             tools::set_override(tools::ditto, test::write_script(w.root / "bin/ditto", "exit 0\n").string());
         }, "Couldn't copy the new version: the copy is missing or incomplete."},
        {"copy that staged only Info.plist", [](UpdateWorld& w, updater::Release&) {
             tools::set_override(tools::ditto, test::write_script(w.root / "bin/ditto",
                 "mkdir -p \"$2/Contents\" && cp \"$1/Contents/Info.plist\" \"$2/Contents/\"\n").string());
         }, "Couldn't copy the new version: the copy is missing or incomplete."},
        {"copy that cut a file short", [](UpdateWorld& w, updater::Release&) {
             // Copies everything, then empties engine.dat, so only a check of sizes or contents
             // finds the fault.
             tools::set_override(tools::ditto, test::write_script(w.root / "bin/ditto",
                 test::FAKE_DITTO + ": > \"$2/Contents/Resources/engine.dat\"\n").string());
         }, "Couldn't copy the new version: the copy is missing or incomplete."},
        {"copy whose signature fails", [](UpdateWorld& w, updater::Release&) {
             // Verification fails only for hidden staged copies, so the image's app passes and
             // only the copy made from it fails.
             tools::set_override(tools::codesign, test::write_script(w.root / "bin/codesign",
                 "case \"$4\" in */.Tidyvane-*) exit 1;; esac\n" + test::FAKE_CODESIGN).string());
         }, "Couldn't copy the new version: the copy is missing or incomplete."},
    };
    for (const Case& c : cases) {
        UpdateWorld w;
        updater::Release release = w.release();
        c.setup(w, release);
        updater::Install install;
        auto staged = updater::stage(release, w.target, install);
        ASSERT_FALSE(staged) << c.name;
        // An empty message means the write test's sentence, which is built here because it names
        // the temporary Applications folder.
        const std::string want = !c.message.empty() ? c.message
                                                    : "Tidyvane can't write to " + w.apps.string() +
                                                          ". Ask an administrator, or install the update from the DMG.";
        // A prefix match, because some sentences end with tool output such as curl's.
        EXPECT_TRUE(staged.error().starts_with(want)) << c.name << ": " << staged.error();
        EXPECT_FALSE(fs::exists(w.cache() / "Tidyvane-2.0.0.dmg")) << c.name;
        // The fake hdiutil's detach empties the mount folder, so an app still there means staging
        // never detached.
        EXPECT_FALSE(fs::exists(w.cache() / "mount/Tidyvane.app")) << c.name << ": detached";
        EXPECT_FALSE(fs::exists(w.staged())) << c.name;
    }
}

// A team file on the running app turns the team check on, and an image app of the same team still
// stages.
TEST(UpdateStage, ARunningCopyWithATeamAcceptsOnlyThatTeam) {
    UpdateWorld w;
    test::write_file(w.target / "team", "AAAA1111");
    test::write_file(w.image_src / "Tidyvane.app/team", "AAAA1111");
    updater::Install install;
    auto staged = updater::stage(w.release(), w.target, install);
    EXPECT_TRUE(staged) << staged.error();
}

// This translocated path replaces the one the fixture set, so install must refuse before it
// reports any progress or makes any cache folder.
TEST(UpdateInstall, ATranslocatedCopyIsRefusedBeforeDownloading) {
    UpdateWorld w;
    updater::set_executable_path("/private/var/folders/AppTranslocation/X/d/Tidyvane.app/Contents/MacOS/t");
    const updater::Install progress;
    const auto result = updater::install(w.release(), progress);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("macOS is running Tidyvane from a temporary location."));
    EXPECT_TRUE(progress.get().stage.empty());
    EXPECT_FALSE(fs::exists(w.cache()));
}

// A tool that never answers is ended with everything it started once its step's bound has passed,
// and the failure names that step. Nothing is left mounted or half-copied, and the app is as it was.
TEST(UpdateStage, EachStepsToolIsEndedPastItsBound) {
    using std::chrono::milliseconds;
    using updater::Deadlines;
    // Makes the hanging body run for one subcommand only and the normal fake otherwise, so hdiutil
    // attach or codesign --verify hangs while other calls still work.
    const auto when = [](const char* test, const std::string& otherwise) {
        return [=](const std::string& body) { return std::string("if ") + test + "; then\n" + body + "fi\n" + otherwise; };
    };
    const auto always = [](const std::string& body) { return body; };
    const struct {
        const char* step;
        std::string_view tool;
        std::function<std::string(const std::string&)> script;  // given the hanging body
        // The Deadlines member to shorten, so that one table covers every step's bound.
        milliseconds Deadlines::*bound;
        std::string message;
    } cases[] = {
        {"download", tools::curl, always, &Deadlines::download, "The download timed out after 1 s. Try again later."},
        {"checksum", tools::shasum, always, &Deadlines::checksum,
         "Checking the download timed out after 1 s. Try again later."},
        {"mount", tools::hdiutil, when("[ \"$1\" = attach ]", test::FAKE_HDIUTIL), &Deadlines::mount,
         "Opening the update disk image timed out after 1 s. Try again later."},
        {"verify", tools::codesign, when("[ \"$1\" = --verify ]", test::FAKE_CODESIGN), &Deadlines::verify,
         "Verifying the new version timed out after 1 s. Try again later."},
        {"copy", tools::ditto, [](const std::string& body) { return test::FAKE_DITTO + body; }, &Deadlines::copy,
         "Copying the new version timed out after 1 s. Try again later."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        UpdateWorld w;
        const updater::Release release = w.release();
        const auto pids = w.root / "pids";
        // Only this case's tool hangs; every other tool stays as the fixture set it.
        tools::set_override(c.tool, test::write_script(w.root / "hanging", c.script(test::hang(pids))).string());
        // Default bounds for every step except the one under test, which is shortened just below.
        Deadlines deadlines;
        // Room for a loaded machine to start the script before the bound; still said as 1 s.
        deadlines.*c.bound = milliseconds(1400);
        updater::Install install;
        const auto staged = updater::stage(release, w.target, install, deadlines);
        ASSERT_FALSE(staged);
        EXPECT_EQ(staged.error(), c.message);
        // The hanging script wrote two ids, its own and its sleep child's. Both must end, which
        // shows that the child the tool started is ended too, and not only the tool.
        const auto started = test::pids_in(pids);
        EXPECT_EQ(started.size(), 2u);
        // Ending may lag, so the check waits for it rather than testing once.
        EXPECT_TRUE(wait_until([&] { return std::none_of(started.begin(), started.end(), test::running); }));
        EXPECT_FALSE(fs::exists(w.cache() / "mount/Tidyvane.app")) << "detached";
        EXPECT_FALSE(fs::exists(w.staged())) << "no half-made copy stays";
        EXPECT_EQ(test::read_file(w.target / "Contents/MacOS/tidyvane"), "old");
    }
}

// Every entry under `root` by its path there: "<dir>" for a folder, a file's bytes (a long one's
// count, so that a failure stays readable).
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    // The error_code form stops the walk at the first error instead of throwing, so a missing root
    // gives an empty map.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string bytes = it->is_directory() ? "<dir>" : test::read_file(it->path());
        // The 4096-byte engine.dat shows as <4096 bytes>.
        if (bytes.size() > 120) bytes = "<" + std::to_string(bytes.size()) + " bytes>";
        out[it->path().lexically_relative(root).string()] = std::move(bytes);
    }
    return out;
}

// The script waits for the process, swaps the staged copy in, checks it there and opens the app.
// Whatever fails on the way (a leftover old copy that cannot go, a move that stops half-way, a
// new version refused once in place, a fragment that cannot be removed), the old app ends whole in
// its place, never inside another folder, the staged copy goes, and the note saying why is read by
// the app in place at its next start, once.
TEST(UpdateSwap, ReplacesTheAppOnlyWithAWholeCopyAndOtherwiseKeepsTheOld) {
    // Stages a complete 2.0.0 bundle whose executable holds new.
    const auto whole = [](const fs::path& at) { UpdateWorld::bundle(at, "app.tidyvane.Tidyvane", "2.0.0", "new"); };
    // Fakes on PATH ahead of the real tools: each acts on the paths it is given, else hands over.
    const std::string stale_stays =  // removes what it can of a stale copy; a locked part stays
        "case \"$2\" in *.previous) /bin/rm -rf \"$2/stale\"; echo \"rm: $2/locked: Operation not permitted\" >&2; "
        "exit 1;; esac\nexec /bin/rm \"$@\"\n";
    // Refuses to remove anything at the app's own name, so a fragment that reached the target
    // cannot be deleted.
    const std::string target_stays = "case \"$2\" in */Tidyvane.app) exit 1;; esac\nexec /bin/rm \"$@\"\n";
    // For sources matching `from`, it leaves a destination holding only Info.plist, which the swap
    // must not keep as an app.
    const auto half_move = [](const char* from) {  // copies the Info.plist over, then fails
        return std::string("case \"$1\" in ") + from +
               ") /bin/mkdir -p \"$2/Contents\" && /bin/cp \"$1/Contents/Info.plist\" \"$2/Contents/\"; "
               "echo 'mv: rename failed' >&2; exit 1;; esac\nexec /bin/mv \"$@\"\n";
    };
    // What stale_stays leaves at .previous: the locked folder and its file, with stale gone.
    const std::map<std::string, std::string> locked = {{"locked", "<dir>"}, {"locked/held", "x"}};
    // An empty note, unlike none, stands for the sentence about a .previous copy that could not be
    // removed; that sentence is built below because it names the path.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> stage;  // given the staged path
        std::string rm, mv;                          // fake bodies; empty: the real tool
        std::optional<std::string> note;             // none: the new version is in place
        std::map<std::string, std::string> previous;  // what stays at ".previous"
        bool aside = false;                           // a fragment that could not go was put aside
    } cases[] = {
        {"whole", whole, "", "", std::nullopt, {}},
        {"missing", [](const fs::path&) {}, "", "", "The new version was not found where it was staged.", {}},
        {"without its executable", [&](const fs::path& at) {
             whole(at);
             fs::remove(at / "Contents/MacOS/tidyvane");
         }, "", "", "The new version was incomplete once in place, so the old one was kept.", {}},
        {"badly signed", [&](const fs::path& at) {
             whole(at);
             test::write_file(at / "bad-signature", "");
         }, "", "", "The new version was incomplete once in place, so the old one was kept.", {}},
        {"stale old copy that cannot be removed", whole, stale_stays, "", "", locked},
        {"stale old copy and a badly signed new one", [&](const fs::path& at) {
             whole(at);
             test::write_file(at / "bad-signature", "");
         }, stale_stays, "", "", locked},
        {"old app set aside half-way", whole, "", half_move("*/Tidyvane.app"),
         "The old version could not be moved aside, so it was kept.", {}},
        {"new app moved half-way", whole, "", half_move("*/.Tidyvane-2.0.0.app"),
         "The new version could not be put in place, so the old one was kept.", {}},
        {"new app moved half-way, its fragment cannot be removed", whole, target_stays,
         half_move("*/.Tidyvane-2.0.0.app"), "The new version could not be put in place, so the old one was kept.",
         {}, true},
        {"badly signed and cannot be removed", [&](const fs::path& at) {
             whole(at);
             test::write_file(at / "bad-signature", "");
         }, target_stays, "", "The new version was incomplete once in place, so the old one was kept.", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateWorld w;
        const fs::path previous = w.target.string() + ".previous";
        const auto log = w.root / "opened";
        // A fake open logs the path it is asked to open, which shows that the relaunch targets the
        // app's place whatever happened.
        test::write_script(w.root / "path/open", test::log_args(log));
        if (!c.rm.empty()) test::write_script(w.root / "path/rm", c.rm);
        if (!c.mv.empty()) test::write_script(w.root / "path/mv", c.mv);
        // The fakes come first on PATH, then /usr/bin and /bin, so the real tools answer wherever
        // no fake was written.
        test::ScopedEnv path("PATH", (w.root / "path").string() + ":/usr/bin:/bin");
        c.stage(w.staged());
        // Every case starts with a stale .previous copy holding a removable file and a locked
        // folder, so each case also shows whether that copy gets cleared.
        test::write_file(previous / "stale", "");
        test::write_file(previous / "locked/held", "x");
        // A snapshot of the old app, to compare with after a failed swap.
        const auto old_app = tree(w.target);
        // A short sleep stands in for the running app, whose exit the script waits for.
        auto sleeper = proc::spawn("/bin/sleep", {"0.3"});
        ASSERT_TRUE(sleeper);
        ASSERT_TRUE(updater::swap_and_relaunch(w.target, w.staged(), sleeper->pid()));
        EXPECT_TRUE(proc::wait(sleeper->pid()));
        // Opening the app is the script's last act, so its logged line marks the end of the run.
        ASSERT_TRUE(wait_until([&] { return test::read_file(log).ends_with("\n"); }));
        EXPECT_EQ(test::read_file(log), "[" + w.target.string() + "]\n");
        if (c.note) {
            EXPECT_EQ(tree(w.target), old_app) << "the old app, whole, in its place";
        } else {
            EXPECT_EQ(test::read_file(w.target / "Contents/MacOS/tidyvane"), "new");
            // The new app must replace the target, not land inside it the way a move into an
            // existing folder would put it.
            EXPECT_FALSE(fs::exists(w.target / "Tidyvane.app"));
        }
        EXPECT_EQ(tree(previous), c.previous) << "nothing moved into a copy that stayed";
        // The .previous copy survives only when a locked part kept it from going.
        EXPECT_EQ(fs::exists(previous), !c.previous.empty());
        EXPECT_FALSE(fs::exists(w.staged()));
        std::vector<std::string> beside;
        // Anything else in Applications may only be one fragment set aside under the
        // failed-fragment prefix, and only when the case expects one.
        for (const auto& e : fs::directory_iterator(w.apps)) {
            const std::string name = e.path().filename().string();
            if (name.starts_with(".tidyvane-failed.")) {
                EXPECT_NE(test::read_file(e.path() / "app/Contents/MacOS/tidyvane"), "old") << "only the new went aside";
            }
            if (name != "Tidyvane.app" && name != "Tidyvane.app.previous")
                beside.push_back(name.starts_with(".tidyvane-failed.") ? "aside" : name);
        }
        EXPECT_EQ(beside, c.aside ? std::vector<std::string>{"aside"} : std::vector<std::string>{});
        // take_swap_failure hands back the note left for the next start and clears it, so the
        // second call finds nothing.
        EXPECT_EQ(updater::take_swap_failure(),
                  c.note && c.note->empty()
                      ? "An earlier copy at " + previous.string() + " could not be removed, so the old version was kept."
                      : c.note);
        EXPECT_EQ(updater::take_swap_failure(), std::nullopt) << "said once";
    }
}

// A Cancel that comes as staging ends: the copy staged after it is removed; one offered before it
// is handed back for removal.
TEST(UpdateInstall, ACopyStagedAroundACancelIsNotKept) {
    // Abandoned before install starts: install fails, its copy does not remain, and no ready path
    // is recorded.
    UpdateWorld w;
    const updater::Install cancelled;
    cancelled.abandon();
    const auto late = updater::install(w.release(), cancelled);
    EXPECT_FALSE(late);
    EXPECT_FALSE(fs::exists(w.staged()));
    EXPECT_EQ(cancelled.get().ready, std::nullopt);

    // When not cancelled, install returns the staged path and records it as ready; the first
    // abandon hands that path back for removal, and a second abandon finds nothing.
    const updater::Install progress;
    const auto staged = updater::install(w.release(), progress);
    ASSERT_TRUE(staged) << staged.error();
    EXPECT_EQ(progress.get().ready, *staged);
    EXPECT_EQ(progress.abandon(), *staged);
    EXPECT_EQ(progress.abandon(), std::nullopt);
}
