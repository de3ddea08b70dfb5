// The hostile-figures table through the updater's manifest and download and the Settings page's
// recent activity, end to end: a manifest fetched with curl from a file:// address, a download by
// a curl that writes more than the manifest's size, a history from a fake Tovel tool. Each figure
// is read in its own form or the reader says it cannot be: never 0, never "up to date". Every
// wait on a command ends with a sentence.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <variant>

#include "app_test_support.hpp"
#include "frame/update_dialogs.hpp"
#include "hostile/figures.hpp"
#include "kit/bounds.hpp"
#include "kit/tasks.hpp"
#include "pages/settings/settings.hpp"
#include "test_support.hpp"
#include "tovel/bound.hpp"
#include "tovel/tools.hpp"
#include "updater/check.hpp"
#include "updater/install.hpp"
#include "updater/install_fixture.hpp"

using namespace tovel;
using test::hostile::Answer;
using test::hostile::Figure;
using test::hostile::figures;
using test::hostile::json_value;
using test::hostile::readable;
using test::hostile::with_figure;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

constexpr const char* SHA = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr const char* BAD_VERSION = "update information has a version that cannot be read";
constexpr const char* BAD_SIZE = "update information has a download size that cannot be read";
constexpr const char* NO_SIZE = "update information is missing its download size";
constexpr const char* BAD_MINIMUM = "update information has a minimum macOS version that cannot be read";
constexpr const char* MISMATCH =
    "The download didn't match its published checksum, so it wasn't installed. Try again later.";
// More than any figure a version or a macOS version part can hold is 2^64; 2^63 still reads.
constexpr double VERSION_PART_MAX = 1.8e19;

// "up" for up to date, "new <version>" for available, else the error message.
std::string outcome(const std::expected<updater::Check, std::string>& r) {
    if (!r) return r.error();
    if (auto* a = std::get_if<updater::Check::Available>(&r->outcome)) return "new " + a->release.version;
    return "up";
}

// A figure's text as a JSON string, whatever it holds.
std::string as_text(const Figure& f) { return json_value(Figure{f.what, f.text, std::nullopt}); }

// A manifest with a download size, unless `extra` gives its own.
std::string manifest(const std::string& version, const std::string& extra = "") {
    const std::string size = extra.find("\"size\"") == std::string::npos ? R"(,"size":1000)" : "";
    return R"({"version":)" + version + R"(,"url":"https://x.test/T.dmg","sha256":")" + SHA + "\"" + size + extra + "}";
}

// Serves manifests through file:// to the real curl.
struct ManifestServer {
    test::TempDir dir;
    test::ToolsReset reset;
    test::ScopedEnv url{"TIDYVANE_UPDATE_URL", "file://" + (dir / "latest.json").string()};

    std::expected<updater::Check, std::string> check(const std::string& text) {
        test::write_file(dir / "latest.json", text);
        return updater::check();
    }
};

// Forms a version or a macOS version takes beyond a plain number: "007" reads as 7 in both. A
// version with an empty piece ("5.", "1..5") is read no one way.
const std::set<std::string> VERSION_FORMS = {"leading zeros"};
const std::set<std::string> MACOS_FORMS = {"leading zeros"};
// The same for a size's number, read by the one size reader: "007 GB" is 7 GB, "5. GB" is 5 GB.
const std::set<std::string> SIZE_FORMS = {"leading zeros", "a trailing point"};

}  // namespace

// Every figure of the table as the manifest's version, download size and minimum macOS version.
// The release is read only when the figure is one in the field's own form; otherwise the check
// fails with the sentence for that field.
TEST(HostileFiguresUpdater, TheManifestReadsEachFigureInItsOwnFormOrFails) {
    ManifestServer server;
    for (const Figure& f : figures()) {
        SCOPED_TRACE(f.what);

        // The version, as text.
        const std::string version = outcome(server.check(manifest(as_text(f))));
        if (readable(f, 0, VERSION_PART_MAX))
            EXPECT_EQ(version, *f.number <= 1 ? "up" : "new " + f.text);
        else if (VERSION_FORMS.contains(f.what))
            EXPECT_EQ(version, "new " + f.text);
        else
            EXPECT_TRUE(version == BAD_VERSION ||
                        version == "update information is missing its version or download link")
                << version;

        // The size, as the number or text it is: a disk image has at least a byte.
        const auto sized = server.check(manifest(R"("2.0.0")", R"(,"size":)" + json_value(f)));
        if (readable(f, 1, double(bound::MAX_BYTES), true)) {
            ASSERT_TRUE(sized) << sized.error();
            EXPECT_EQ(std::get<updater::Check::Available>(sized->outcome).release.size, std::uint64_t(*f.number));
        } else {
            EXPECT_EQ(outcome(sized), BAD_SIZE);
        }

        // The minimum macOS version: a version as text, never a number.
        const auto minimum = server.check(manifest(R"("2.0.0")", R"(,"minimum_macos":)" + as_text(f)));
        if (readable(f, 0, VERSION_PART_MAX) || MACOS_FORMS.contains(f.what)) {
            ASSERT_TRUE(minimum) << minimum.error();
            EXPECT_EQ(std::get<updater::Check::Available>(minimum->outcome).release.minimum_macos, f.text);
        } else {
            EXPECT_EQ(outcome(minimum), BAD_MINIMUM);
        }
        if (f.number) {
            EXPECT_EQ(outcome(server.check(manifest(R"("2.0.0")", R"(,"minimum_macos":)" + json_value(f)))),
                      BAD_MINIMUM);
        }
    }
    // Left out, the minimum is none and the release is read; a size left out fails the check for
    // a newer version. For the version installed, or an older one, no download is offered: up to
    // date, whatever the size says.
    const auto plain = server.check(manifest(R"("2.0.0")"));
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(std::get<updater::Check::Available>(plain->outcome).release.minimum_macos, "");
    for (const auto& [version, read] : {std::pair{"2.0.0", NO_SIZE}, std::pair{"1.0.2", "up"}, std::pair{"0.9", "up"}})
        EXPECT_EQ(outcome(server.check(R"({"version":")" + std::string(version) + R"(","url":"https://x.test/T.dmg","sha256":")" +
                                       SHA + "\"}")),
                  read)
            << version;
    for (const Figure& f : figures())
        EXPECT_EQ(outcome(server.check(manifest(R"("1.0.2")", R"(,"size":)" + json_value(f) + R"(,"minimum_macos":)" +
                                                                   json_value(f)))),
                  "up")
            << f.what;
}

// Every member of the manifest given more than once, with one value or two that each read alone,
// and the manifest cut short. What names the app or the release (its bundle id, version, link and
// checksum) given so is no one release: the check fails, never "up to date". The download's size
// and minimum macOS given so fail a newer release and leave the version installed up to date; the
// notes given so are none.
TEST(HostileFiguresUpdater, AManifestMemberGivenTwiceOrCutShortIsNoReading) {
    ManifestServer server;
    const struct {
        const char* key;
        std::string sound;
        std::string other;  // reads alone
    } members[] = {
        {"version", R"("2.0.0")", R"("3.0.0")"},
        {"url", R"("https://x.test/T.dmg")", R"("https://y.test/U.dmg")"},
        {"sha256", std::string("\"") + SHA + "\"", "\"" + std::string(64, 'f') + "\""},
        {"bundle_id", R"("app.tidyvane.Tidyvane")", "42"},
        {"size", "1000", "2000"},
        {"minimum_macos", R"("13.0")", R"("12")"},
        {"notes", R"("Faster.")", R"("")"},
    };
    // Every member given once, each in its own place: the template puts "{}" in one member's.
    const auto whole = [&members](std::string_view slot_key, std::string_view version) {
        std::string text = "{";
        for (const auto& m : members) {
            const std::string value = m.key == std::string_view("version") && version != "" ? std::string(version) : m.sound;
            text += (text.size() > 1 ? "," : "") + std::string("\"") + m.key + "\":" + (m.key == slot_key ? "{}" : value);
        }
        return text + "}";
    };
    {
        const auto read = server.check(with_figure(whole("", ""), ""));
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(std::get<updater::Check::Available>(read->outcome).release.notes, "Faster.");
    }
    for (const auto& m : members) {
        for (const auto& form : test::hostile::given_twice()) {
            SCOPED_TRACE(std::string(m.key) + " " + form.what);
            const std::string key(m.key);
            const std::string twice = "update information gives its " + key + " more than once";
            const auto newer = server.check(test::hostile::with_twice(whole(key, ""), form, m.sound, m.other));
            if (key == "notes") {
                ASSERT_TRUE(newer) << newer.error();
                EXPECT_EQ(std::get<updater::Check::Available>(newer->outcome).release.notes, "");
            } else {
                EXPECT_EQ(outcome(newer), twice);
            }
            if (key == "version") continue;
            // The version installed: nothing to download, so only what names the release counts.
            const auto same = server.check(test::hostile::with_twice(whole(key, R"("1.0.2")"), form, m.sound, m.other));
            const bool names_release = key == "url" || key == "sha256" || key == "bundle_id";
            EXPECT_EQ(outcome(same), names_release ? twice : "up");
        }
        for (const auto& cut : test::hostile::cut_short(whole(m.key, ""), m.sound)) {
            SCOPED_TRACE(std::string(m.key) + " " + cut.what);
            const std::string said = outcome(server.check(cut.text));
            EXPECT_TRUE(said.starts_with("update information is unreadable: ")) << said;
        }
    }
}

// curl that replies, replies on the wrong stream, fails with a good-looking manifest, is missing,
// never ends or floods: the check gives the release only from a curl that succeeded with it, and
// every other way ends with a sentence.
TEST(HostileFiguresUpdater, TheCheckEndsWithASentenceWhateverCurlDoes) {
    test::TempDir dir;
    test::ToolsReset reset;
    test::ScopedEnv url{"TIDYVANE_UPDATE_URL", "https://x.test/latest.json"};
    const std::string good = manifest(R"("2.0.0")", R"(,"size":1000)");
    for (const Answer answer : test::hostile::answers_and_flood()) {
        SCOPED_TRACE(std::string(test::hostile::answer_name(answer)));
        tools::set_override(tools::curl, test::hostile::fake_command(dir / "curl", good, answer).string());
        const std::string got = outcome(updater::check(std::chrono::seconds(3)));
        switch (answer) {
            case Answer::Replies: EXPECT_EQ(got, "new 2.0.0"); break;
            case Answer::RepliesOnStderr: EXPECT_TRUE(got.starts_with("update information is unreadable: ")) << got; break;
            case Answer::FailsWithReply: EXPECT_EQ(got, "Couldn't check for updates: curl exited with status 1"); break;
            case Answer::Missing: EXPECT_TRUE(got.starts_with("couldn't run curl: ")) << got; break;
            case Answer::NeverEnds:
                EXPECT_EQ(got, "Couldn't reach the update server. Check your internet connection.");
                break;
            case Answer::Floods:
                EXPECT_EQ(got, "update information is unreadable: curl wrote more than 8 MB and was stopped");
                break;
        }
    }
}

// A download longer than the manifest's size is cut at that size and fails as a wrong checksum
// does; the progress never shows more done than the whole. Sizes from the table that the manifest
// reads (0: none given) hold the download to them.
TEST(HostileFiguresUpdater, ADownloadStopsAtTheManifestsSize) {
    struct Size {
        std::string what;
        std::function<std::uint64_t(std::uint64_t image)> of;
    };
    std::vector<Size> sizes = {
        {"one byte short of the image", [](std::uint64_t image) { return image - 1; }},
        {"the image's own size", [](std::uint64_t image) { return image; }},
    };
    for (const Figure& f : figures())
        if (readable(f, 0, double(bound::MAX_BYTES), true))
            sizes.push_back({f.what, [n = std::uint64_t(*f.number)](std::uint64_t) { return n; }});

    for (const Size& s : sizes) {
        SCOPED_TRACE(s.what);
        test::UpdateWorld w;
        updater::Release release = w.release();
        const std::uint64_t image = release.size;
        const std::uint64_t size = s.of(image);
        release.size = size;

        updater::Install install;
        std::atomic<bool> done{false};
        std::atomic<std::uint64_t> most_past{0};  // the most the progress ever showed past the whole
        std::thread watch([&] {
            while (!done) {
                const auto now = install.get();
                if (now.total > 0 && now.downloaded > now.total)
                    most_past = std::max<std::uint64_t>(most_past, now.downloaded - now.total);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const auto staged = updater::stage(release, w.target, install);
        done = true;
        watch.join();

        const bool longer = size > 0 && image > size;
        if (longer) {
            ASSERT_FALSE(staged);
            EXPECT_EQ(staged.error(), MISMATCH);
            EXPECT_FALSE(fs::exists(w.staged()));
        } else {
            EXPECT_TRUE(staged) << staged.error();
        }
        EXPECT_EQ(most_past.load(), 0u);
        const auto state = install.get();
        EXPECT_EQ(state.total, size);
        if (size > 0) {
            EXPECT_LE(state.downloaded, size);
        }
        EXPECT_FALSE(fs::exists(w.cache() / "Tidyvane-2.0.0.dmg"));

        const app::shell::Dialog dialog = app::shell::progress_dialog(release.version, state);
        EXPECT_LE(dialog.fraction, 1.0);
        if (size > 0) {
            EXPECT_EQ(dialog.muted.toStdString(),
                      views::kit::format_bytes(state.downloaded) + " of " + views::kit::format_bytes(size));
        }
    }
}

// The download's curl replies, fails with the whole image, is missing, never ends or writes on past
// the image: only a curl that succeeded gives a staged copy, and every other way ends with a
// sentence. The image goes to its file, so a flood is held by the manifest's size.
TEST(HostileFiguresUpdater, TheDownloadEndsWithASentenceWhateverCurlDoes) {
    for (const Answer answer : test::hostile::answers_and_flood()) {
        SCOPED_TRACE(std::string(test::hostile::answer_name(answer)));
        test::UpdateWorld w;
        const updater::Release release = w.release();
        const std::string body = test::read_file(w.image);
        tools::set_override(tools::curl, test::hostile::fake_command(w.root / "bin/curl", body, answer).string());
        updater::Deadlines deadlines;
        deadlines.download = test::hostile::bound_for(answer);
        updater::Install install;
        const auto staged = updater::stage(release, w.target, install, deadlines);
        switch (answer) {
            case Answer::Replies: EXPECT_TRUE(staged) << staged.error(); break;
            case Answer::RepliesOnStderr:
            case Answer::Floods:
                ASSERT_FALSE(staged);
                EXPECT_EQ(staged.error(), MISMATCH);
                break;
            case Answer::FailsWithReply:
                ASSERT_FALSE(staged);
                EXPECT_EQ(staged.error(), "Couldn't download the update: curl exited with status 1");
                break;
            case Answer::Missing:
                ASSERT_FALSE(staged);
                EXPECT_TRUE(staged.error().starts_with("couldn't start the download: ")) << staged.error();
                break;
            case Answer::NeverEnds:
                ASSERT_FALSE(staged);
                EXPECT_TRUE(std::regex_match(staged.error(), std::regex("The download timed out after [0-9]+ s\\. Try again later\\.")))
                    << staged.error();
                break;
        }
        if (answer != Answer::Replies) {
            EXPECT_FALSE(fs::exists(w.staged()));
        }
    }
}

namespace {

// The Settings page over a fake Tovel tool whose history command is faked on its own.
class HostileFiguresSettings : public ::testing::Test {
protected:
    // Makes the tool's history answer `reply` as `answer` says; its other commands answer at once.
    void tool(const std::string& reply, Answer answer) {
        const fs::path history = test::hostile::fake_command(dir / "history", reply, answer);
        test::write_script(dir / "tool/tov", "case \"$1\" in\nhistory) exec '" + history.string() +
                                                 "' ;;\n*) echo 'Tovel version 9.1.0' ;;\nesac\n");
    }

    test::TempDir dir;
    test::ScopedEnv home{"HOME", (dir / "home").string()};
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", (dir / "tool").string()};
};

std::string history(const std::vector<std::string>& sessions) {
    std::string joined;
    for (const auto& s : sessions) joined += (joined.empty() ? "" : ",") + s;
    return R"({"limit":50,"sessions":[)" + joined + R"(],"deletions":[],"logs":{}})";
}

QStringList column(const views::settings::SettingsView& v, const char* name) {
    return v.historyColumns()[QString::fromLatin1(name)].toStringList();
}

}  // namespace

// Every figure of the table as a run's item count, failed-task count, size and start: a count is
// shown only when it is a whole number within the bound, a size only when its text reads as one
// within the bound; any other is "--", never 0 and never left out as if none had failed.
TEST_F(HostileFiguresSettings, RecentActivityReadsEachFigureInItsOwnFormOrUnknown) {
    std::vector<std::vector<const Figure*>> chunks(1);
    for (const Figure& f : figures()) {
        if (chunks.back().size() == views::settings::SHOWN_RUNS) chunks.emplace_back();
        chunks.back().push_back(&f);
    }
    views::settings::SettingsView v;
    bool first = true;
    for (const auto& chunk : chunks) {
        std::vector<std::string> sessions;
        for (const Figure* f : chunk)
            sessions.push_back(R"({"command":"clean","items":)" + json_value(*f) + R"(,"failed_tasks":)" +
                               json_value(*f) + R"(,"size":)" + as_text(Figure{"", f->text + " GB", {}}) +
                               R"(,"started_at":)" + as_text(*f) + "}");
        tool(history(sessions), Answer::Replies);
        if (first) v.shown();
        else v.reload();
        first = false;
        ASSERT_TRUE(wait_until([&] { return !v.loading() && v.history(); }));
        ASSERT_EQ(v.historyRows()->rowCount(), int(chunk.size()));
        const QStringList items = column(v, "items"), failed = column(v, "failed"), sizes = column(v, "size"),
                          started = column(v, "started");
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            const Figure& f = *chunk[i];
            SCOPED_TRACE(f.what);
            const int row = int(i);
            if (readable(f, 0, double(bound::MAX_COUNT), true)) {
                const std::string n = std::to_string(std::uint64_t(*f.number));
                EXPECT_EQ(items[row].toStdString(), n + " items");
                EXPECT_EQ(failed[row].toStdString(), *f.number > 0 ? n + " failed" : "");
            } else {
                EXPECT_EQ(items[row], "-- items");
                EXPECT_EQ(failed[row], "-- failed");
            }
            const bool size_read = readable(f, 0, double(bound::MAX_BYTES >> 30)) || SIZE_FORMS.contains(f.what);
            EXPECT_EQ(sizes[row].toStdString(), size_read ? f.text + " GB" : "--");
            EXPECT_EQ(started[row], "--") << "no figure is a time";
        }
    }
}

// A run's figure given more than once, with one value or two that each read alone, is "--" in its
// row, never the first nor the last; the history's own member given so, or the reply cut short,
// is no history at all.
TEST_F(HostileFiguresSettings, AFigureGivenTwiceOrAReplyCutShortIsNoReading) {
    const struct {
        const char* key;
        const char* sound;
        const char* other;
        const char* column;
        const char* unknown;
    } figures_of_a_run[] = {
        {"items", "3", "7", "items", "-- items"},
        {"failed_tasks", "1", "0", "failed", "-- failed"},
        {"size", R"("1 GB")", R"("2 GB")", "size", "--"},
        {"started_at", R"("2026-01-02 10:00")", R"("2026-01-03 11:00")", "started", "--"},
    };
    const auto session = [&figures_of_a_run](std::string_view key) {
        std::string text = R"({"command":"clean")";
        for (const auto& slot : figures_of_a_run)
            text += std::string(",\"") + slot.key + "\":" + (slot.key == key ? std::string("{}") : std::string(slot.sound));
        return text + "}";
    };
    views::settings::SettingsView v;
    bool first = true;
    const auto load = [&](const std::string& reply) {
        tool(reply, Answer::Replies);
        if (first) v.shown();
        else v.reload();
        first = false;
        return wait_until([&] { return !v.loading(); }, 20000);
    };
    for (const auto& slot : figures_of_a_run) {
        SCOPED_TRACE(slot.key);
        std::vector<std::string> sessions;
        for (const auto& form : test::hostile::given_twice())
            sessions.push_back(test::hostile::with_twice(session(slot.key), form, slot.sound, slot.other));
        ASSERT_TRUE(load(history(sessions)));
        ASSERT_EQ(v.historyRows()->rowCount(), int(sessions.size()));
        const QStringList shown = column(v, slot.column);
        for (int row = 0; row < int(sessions.size()); ++row)
            EXPECT_EQ(shown[row].toStdString(), slot.unknown) << test::hostile::given_twice()[std::size_t(row)].what;
        // The same run with the figure once reads.
        ASSERT_TRUE(load(history({with_figure(session(slot.key), slot.sound)})));
        ASSERT_EQ(v.historyRows()->rowCount(), 1);
        EXPECT_NE(column(v, slot.column).front().toStdString(), slot.unknown);

        for (const auto& cut : test::hostile::cut_short(history({session(slot.key)}), slot.sound)) {
            SCOPED_TRACE(cut.what);
            ASSERT_TRUE(load(cut.text));
            EXPECT_EQ(v.historyRows()->rowCount(), 0);
            EXPECT_EQ(v.historyNote(), "No history available.");
        }
    }
    // The history's own list given twice: no one list of runs.
    for (const auto& form : test::hostile::given_twice()) {
        SCOPED_TRACE(form.what);
        const std::string sound = "[" + with_figure(session(""), "") + "]";
        ASSERT_TRUE(load(test::hostile::with_twice(R"({"limit":50,"sessions":{},"deletions":[],"logs":{}})", form, sound, "[]")));
        EXPECT_EQ(v.historyRows()->rowCount(), 0);
        EXPECT_EQ(v.historyNote(), "No history available.");
    }
}

// The tool replies, fails with a good-looking history, is missing or never ends: rows come only
// from a run that succeeded, and every other way ends with a sentence.
TEST_F(HostileFiguresSettings, TheHistoryWaitEndsWithASentenceWhateverTheToolDoes) {
    const std::string reply =
        history({R"({"command":"clean","items":3,"size":"1 GB","started_at":"2026-12-01 10:00","failed_tasks":0})"});
    for (const Answer answer : test::hostile::answers()) {
        SCOPED_TRACE(std::string(test::hostile::answer_name(answer)));
        const views::kit::BoundOverride bound(views::kit::QUERY_BOUND, test::hostile::bound_for(answer));
        tool(reply, answer);
        views::settings::SettingsView v;
        v.shown();
        ASSERT_TRUE(wait_until([&] { return !v.loading(); }));
        if (answer == Answer::Replies) {
            ASSERT_EQ(v.historyRows()->rowCount(), 1);
            EXPECT_EQ(column(v, "items").front(), "3 items");
            EXPECT_EQ(v.historyNote(), "");
            continue;
        }
        EXPECT_EQ(v.historyRows()->rowCount(), 0) << "no row from a run that did not succeed";
        EXPECT_EQ(v.historyNote(), "No history available.");
        EXPECT_EQ(v.engineLine().toStdString(), "Tovel CLI 9.1.0 \u00B7 " + (dir / "tool").string());
    }
}
