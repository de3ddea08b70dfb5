#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

#include "test_support.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/process.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using test::log_args;
using test::ToolsReset;
namespace fs = std::filesystem;

namespace {

// Sets the modification time of a path without following a symbolic link.
void set_mtime(const fs::path& p, long secs) {
    const timespec times[2] = {{secs, 0}, {secs, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void set_all_mtimes(const fs::path& root, long secs) {
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        set_mtime(it->path(), secs);
    set_mtime(root, secs);
}

}  // namespace

TEST(BundleIdOf, Table) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"com.example.App.plist", "com.example.App"},
        {"ABCDE12345.com.example.shared", "com.example.shared"},
        {"group.com.example.app", "com.example.app"},
        {"systemgroup.com.apple.x", "com.apple.x"},
        {"groups.group.com.a.b", "com.a.b"},
        {"com.example.app.savedState", "com.example.app"},
        {"com.example.app.binarycookies", "com.example.app"},
        {"com.example.app.savedState.plist", "com.example.app"},
        {"com.ex-am_ple.app", "com.ex-am_ple.app"},
        {"uk.co.example", "uk.co.example"},
        {"de.example.tool", "de.example.tool"},
        {"software.a.b", "software.a.b"},
        {"com.example", "com.example"},            // two components: a vendor's own
        {"com.apple.plist", "com.apple"},
        {"com", std::nullopt},
        {"nodots", std::nullopt},
        // A case-blind volume: any case of a known first component, suffix, team or group prefix.
        {"Com.example.app", "Com.example.app"},
        {"UK.co.example", "UK.co.example"},
        {"abcde12345.com.apple.shared", "com.apple.shared"},
        {"COM.APPLE.SECURITY.PLIST", "COM.APPLE.SECURITY"},
        {"Group.Com.Apple.Notes", "Com.Apple.Notes"},
        {"com.x.y.SavedState", "com.x.y"},
        {"ABCDE1234.com.apple.shared", std::nullopt},   // nine characters: not a team prefix
        {"com..app", std::nullopt},
        {"com.exa mple.app", std::nullopt},
        {"com.example.app.", std::nullopt},
        {"abc.example.app", std::nullopt},
        {"com.example.caf\xEF\xBF\xBD", std::nullopt},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(leftovers::bundle_id_of(name), want) << name;
}

// The app a place below the home is kept for, as its way names it: the first folder whose name
// carries an app's identifier; none where only a vendor's identifier or none is named.
TEST(Leftovers, TheAppAPlaceIsKeptFor) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Library/Containers/com.docker.docker/Data", "com.docker.docker"},
        {"Library/Containers/com.utmapp.UTM/Data/Documents", "com.utmapp.UTM"},
        {"Library/Group Containers/ABCDE12345.com.one.shared/Data", "com.one.shared"},
        {"Library/Application Support/com.one.app/sub/org.two.app", "com.one.app"},
        {"Library/Preferences/com.one.app.plist", "com.one.app"},
        {"Library/Application Support/Claude/vm_bundles", std::nullopt},
        {"Library/Application Support/MobileSync/Backup", std::nullopt},
        {"Library/Application Support/com.vendor/x", std::nullopt},
        {".orbstack", std::nullopt},
        {"VirtualBox VMs", std::nullopt},
    };
    for (const auto& [place, app] : cases) EXPECT_EQ(leftovers::app_of_place(place), app) << place;
}

TEST(Leftovers, VendorAndOwnership) {
    EXPECT_EQ(leftovers::vendor("com.example.App"), "com.example");
    EXPECT_EQ(leftovers::vendor("Solo"), "solo");
    EXPECT_EQ(leftovers::vendor("a.B"), "a.b");

    const std::set<std::string> installed = {"com.example.editor", "org.one", "net.solo.app"};
    std::set<std::string> vendors;
    for (const auto& id : installed) vendors.insert(leftovers::vendor(id));
    const std::pair<const char*, bool> cases[] = {
        {"com.example.editor", true},
        {"Com.Example.Editor", true},
        {"com.example.editor.agent", true},  // below an installed identifier
        {"com.example.sync", true},          // same vendor
        {"com.examples.tool", false},
        {"org.one.helper", true},
        {"org", true},                       // an installed identifier starts with it and a dot
        {"net.solo", true},
        {"net.sol", false},
        {"com.apple.Safari", true},
        {"COM.APPLE.x", true},
        {"app.tidyvane.Helper", true},       // the app's own identifiers
        {"com.google.firebase.x", true},
        {"com.google.chrome", false},
        {"io.sentry.x", true},
    };
    for (const auto& [id, owned] : cases) EXPECT_EQ(leftovers::is_owned(id, installed, vendors), owned) << id;

    // A one-component identifier owns everything below it although no vendor matches.
    EXPECT_TRUE(leftovers::is_owned("com.zzz.yyy", {"com"}, {"com"}));

    // Apple's identifiers belong to macOS with nothing installed at all.
    for (const auto& [id, apple] : {std::pair{"com.apple.security", true}, {"COM.Apple.x", true},
                                    {"com.applesauce.x", false}, {"org.apple.x", false}, {"com.apple", true},
                                    {"Com.Apple", true}, {"com.appl", false}}) {
        EXPECT_EQ(leftovers::owned_by_macos(id), apple) << id;
        EXPECT_EQ(leftovers::is_owned(id, {}, {}), apple) << id;
    }
}

// Each form a Spotlight value is printed in gives the identifier or is unreadable: one identifier
// bare, one in double quotes unquoted once, and "(null)" are read; a list, a quote cut short, left
// inside or of another kind, spaces, punctuation, nothing and bytes that are no text are not.
TEST(Leftovers, SpotlightValueForms) {
    using Value = std::optional<std::string>;
    struct Case {
        const char* what;
        std::string value;
        std::optional<Value> read;  // none: unreadable
    };
    const Case cases[] = {
        {"bare", "com.one.a", Value("com.one.a")},
        {"quoted", "\"com.one.a\"", Value("com.one.a")},
        {"quoted, case kept", "\"Com.One.A\"", Value("Com.One.A")},
        {"digits, hyphens and underscores", "org.my-app_2.Tool3", Value("org.my-app_2.Tool3")},
        {"letters beyond ASCII", "com.caf\xC3\xA9.app", Value("com.caf\xC3\xA9.app")},
        {"one part", "Steam", Value("Steam")},
        {"null", "(null)", Value()},
        {"spaces around", "  com.one.a ", std::nullopt},
        {"a space before", " com.one.a", std::nullopt},
        {"a carriage return after", "com.one.a\r", std::nullopt},
        {"quoted, spaces around", " \"com.one.a\"  ", std::nullopt},
        {"a space inside the quotes", "\" com.one.a\"", std::nullopt},
        {"single quotes", "'com.one.a'", std::nullopt},
        {"a comma after", "com.one.a,", std::nullopt},
        {"a semicolon after", "com.one.a;", std::nullopt},
        {"punctuation inside", "com.one!.a", std::nullopt},
        {"a slash", "com/one.a", std::nullopt},
        {"a dot at the end", "com.one.a.", std::nullopt},
        {"a dot at the start", ".com.one.a", std::nullopt},
        {"an empty part", "com..one", std::nullopt},
        {"a no-break space inside", "com.one\xC2\xA0.a", std::nullopt},
        {"a quoted null is a word", "\"(null)\"", std::nullopt},
        {"a list of two", "(\"com.one.a\", \"com.two.b\")", std::nullopt},
        {"a list of one", "(\"com.one.a\")", std::nullopt},
        {"a list opened on its line", "(", std::nullopt},
        {"cut short", "\"com.one.a", std::nullopt},
        {"a lone quote", "\"", std::nullopt},
        {"quoted nothing", "\"\"", std::nullopt},
        {"quoted twice", "\"\"com.one.a\"\"", std::nullopt},
        {"an escaped quote inside", "\"com.one\\\".a\"", std::nullopt},
        {"closing quote only", "com.one.a\"", std::nullopt},
        {"two words", "com.one.a com.two.b", std::nullopt},
        {"two quoted words", "\"com.one.a\" \"com.two.b\"", std::nullopt},
        {"a tab then the word", "\tcom.one.a", std::nullopt},
        {"nothing", "", std::nullopt},
        {"blanks", "   ", std::nullopt},
        {"not UTF-8", "com.one.\xFF", std::nullopt},
        {"a control byte", "com.one\x01.a", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = leftovers::spotlight_value(c.value);
        EXPECT_EQ(got.has_value(), c.read.has_value()) << c.what;
        if (got && c.read) {
            EXPECT_EQ(*got, *c.read) << c.what;
        }
        if (!got) {
            EXPECT_FALSE(got.error().empty()) << c.what;
        }
    }
}

// A reply is read only when every line is in its one form: a path, a space, the key, "= " and a
// value. The identifiers of such a reply, the apps whose value cannot be read (or that are named
// twice) named; a line in any other form beside good ones makes the whole answer count for
// nothing, whatever it exits with.
TEST(Leftovers, SpotlightRepliesThatCannotBeRead) {
    const auto unread = [](const char* app, const char* why) {
        return files::Unread{app, std::string("Spotlight gave no identifier that can be read (") + why + ")"};
    };
    const std::string good = "/Applications/B.app   kMDItemCFBundleIdentifier = org.b.app\n";
    struct Case {
        std::string what, reply;
        bool read;
        std::vector<std::string> ids;
        files::Unreads unreadable = {};
        std::vector<fs::path> nameless = {};  // the apps given without an identifier
    };
    const Case cases[] = {
        // The forms a Mac prints.
        {"only apps without ids", "/A.app   kMDItemCFBundleIdentifier = (null)\n", true, {}, {}, {"/A.app"}},
        {"an id", "/A.app   kMDItemCFBundleIdentifier = com.example.a\n", true, {"com.example.a"}},
        {"a quoted id", "/A.app   kMDItemCFBundleIdentifier = \"com.one.a\"\n", true, {"com.one.a"}},
        {"one space before the key", "/A.app kMDItemCFBundleIdentifier = com.one.a\n", true, {"com.one.a"}},
        {"lines of every form, a path with spaces, CRLF",
         "/Applications/A.app   kMDItemCFBundleIdentifier = com.example.a\r\n"
         "/Applications/B.app   kMDItemCFBundleIdentifier = (null)\n"
         "/Applications/My Q.app   kMDItemCFBundleIdentifier = \"org.quoted.q\"\n"
         "/Users/ann/Apps/D.app   kMDItemCFBundleIdentifier = Com.Example.D\n",
         true, {"com.example.a", "org.quoted.q", "Com.Example.D"}, {}, {"/Applications/B.app"}},
        {"one app given twice, two values",
         "/A.app   kMDItemCFBundleIdentifier = com.one.a\n/A.app   kMDItemCFBundleIdentifier = com.two.b\n" + good,
         true, {"org.b.app"}, {unread("/A.app", "it is given twice")}},
        {"one app given twice, one value",
         "/A.app   kMDItemCFBundleIdentifier = com.one.a\n/A.app   kMDItemCFBundleIdentifier = \"com.one.a\"\n", true, {},
         {unread("/A.app", "it is given twice")}},
        // No answer at all.
        {"nothing", "", false, {}},
        {"the server is off", "Spotlight server is disabled.\n", false, {}},
        {"bytes that are no ids", "\xFF\xFE\x01garbage\n\x1b[0m\n", false, {}},
        // A line in another form beside a good one: the whole answer is unread.
        {"a chatty line", "Spotlight says hi\n" + good, false, {}},
        {"a blank line", good + "\n/C.app   kMDItemCFBundleIdentifier = org.c.app\n", false, {}},
        {"no path", "kMDItemCFBundleIdentifier = com.one.a\n" + good, false, {}},
        {"a path that is not a full path", "A.app   kMDItemCFBundleIdentifier = com.one.a\n" + good, false, {}},
        {"no space before the key", "/A.appkMDItemCFBundleIdentifier = com.one.a\n" + good, false, {}},
        {"two identifiers on one line",
         "/A.app   kMDItemCFBundleIdentifier = com.one.a   kMDItemCFBundleIdentifier = com.two.b\n" + good, false, {}},
        {"the key inside the path", "/Apps/kMDItemCFBundleIdentifier = x.app   kMDItemCFBundleIdentifier = com.d.e\n" + good,
         false, {}},
        {"a tab after =", "/A.app   kMDItemCFBundleIdentifier =\tcom.one.a\n" + good, false, {}},
        {"no space after =", "/A.app   kMDItemCFBundleIdentifier =com.one.a\n" + good, false, {}},
        {"no spaces around =", "/A.app   kMDItemCFBundleIdentifier=com.one.a\n" + good, false, {}},
        {"two spaces before =", "/A.app   kMDItemCFBundleIdentifier  = com.one.a\n" + good, false, {}},
        {"a lower-case key", "/A.app   kmditemcfbundleidentifier = com.one.a\n" + good, false, {}},
        {"another key", "/A.app   kMDItemDisplayName = One\n" + good, false, {}},
        {"single quotes", "/A.app   kMDItemCFBundleIdentifier = 'com.one.a'\n" + good, false, {},
         {unread("/A.app", "it is not one identifier")}},
        {"punctuation kept", "/A.app   kMDItemCFBundleIdentifier = com.one.a;\n" + good, false, {},
         {unread("/A.app", "it is not one identifier")}},
        {"two spaces after =", "/A.app   kMDItemCFBundleIdentifier =  com.one.a\n" + good, false, {},
         {unread("/A.app", "it is not one identifier")}},
        {"a space after the value", "/A.app   kMDItemCFBundleIdentifier = com.one.a \n" + good, false, {},
         {unread("/A.app", "it is not one identifier")}},
        {"ids that are not text", "/A.app   kMDItemCFBundleIdentifier = com.\xFF\n/B.app   kMDItemCFBundleIdentifier = a\x01.b\n",
         false, {}, {unread("/A.app", "it is no text"), unread("/B.app", "it is no text")}},
        {"a quote cut short beside a good line", "/A.app   kMDItemCFBundleIdentifier = \"com.one.a\n" + good, false, {},
         {unread("/A.app", "its quote is left open")}},
        {"a list", "/A.app   kMDItemCFBundleIdentifier = (\n    \"com.one.a\",\n    \"com.two.b\"\n)\n", false, {},
         {unread("/A.app", "it gives a list")}},
        // Cut short inside a line: "com.one" may be the start of "com.one.a", and "(nu" of anything.
        {"cut inside a bare id", good + "/A.app   kMDItemCFBundleIdentifier = com.one", false, {}},
        {"cut inside (null)", good + "/A.app   kMDItemCFBundleIdentifier = (nu", false, {}},
        {"cut before its line end", good + "/A.app   kMDItemCFBundleIdentifier = com.one.a", false, {}},
        {"nothing after the marker", "/C.app   kMDItemCFBundleIdentifier = \n", false, {},
         {unread("/C.app", "it gives nothing")}},
    };
    for (const auto& c : cases) {
        const auto reply = leftovers::read_spotlight(c.reply);
        EXPECT_EQ(reply.read, c.read) << c.what;
        EXPECT_EQ(reply.ids, c.ids) << c.what;
        EXPECT_EQ(reply.unreadable, c.unreadable) << c.what;
        EXPECT_EQ(reply.nameless, c.nameless) << c.what;
    }
    EXPECT_TRUE(leftovers::parse_spotlight_ids("").empty());

    // mdfind exiting 0 with such a reply: Spotlight could not be searched, as when it fails.
    ToolsReset reset;
    test::TempDir dir;
    tools::set_override(tools::plutil, (dir / "missing").string());
    test::ScopedEnv env("HOME", dir.path().string());
    const std::pair<std::string, std::optional<std::string>> runs[] = {
        {"echo 'Spotlight server is disabled.'", std::string(leftovers::SPOTLIGHT_UNREADABLE)},
        {"true", std::string(leftovers::SPOTLIGHT_UNREADABLE)},
        {"printf '/A.app kMDItemCFBundleIdentifier = com.a.b\\n/B.app kMDItemCFBundleIdentifier =\\tcom.b.c\\n'",
         std::string(leftovers::SPOTLIGHT_UNREADABLE)},
        {"echo '/A.app kMDItemCFBundleIdentifier = com.a.b'; echo 'Index off' >&2; exit 1", "Index off"},
        {"echo '/A.app kMDItemCFBundleIdentifier = com.a.b'", std::nullopt},
        {"echo '/A.app kMDItemCFBundleIdentifier = \"com.a.b\"'", std::nullopt},
        // An app whose identifier cannot be read may be any group's: the answer is not known.
        {"echo '/A.app kMDItemCFBundleIdentifier = com.a.b'; echo '/B.app kMDItemCFBundleIdentifier = \"com.b'",
         std::string(leftovers::SPOTLIGHT_APP_UNREAD)},
    };
    for (const auto& [body, failed] : runs) {
        tools::set_override(tools::mdfind, test::write_script(dir / "mdfind", body + "\n").string());
        EXPECT_EQ(leftovers::installed_apps().spotlight_failed, failed) << body;
    }

    // No answer at all, whatever it wrote first: it could not be run, or a bound ended it.
    const std::string line = "echo '/A.app kMDItemCFBundleIdentifier = com.a.b'\n";
    test::write_file(dir / "plain/mdfind", "#!/bin/sh\n" + line);
    const struct {
        fs::path tool;
        std::string failed;
        std::chrono::milliseconds bound = leftovers::SPOTLIGHT_BOUND;  // Spotlight's time bound
    } unanswered[] = {
        {dir / "plain/mdfind", "mdfind could not be run: Permission denied"},
        {test::write_script(dir / "out/mdfind", line + "yes '/B.app kMDItemCFBundleIdentifier = com.b.c'\n"),
         "mdfind wrote more than 64 MB and was stopped"},
        {test::write_script(dir / "err/mdfind", line + "yes 'mdfind: no index' >&2\n"),
         "mdfind wrote more than 64 MB and was stopped"},
        {test::write_script(dir / "hangs/mdfind", line + "exec sleep 600\n"),
         "mdfind did not answer in time: timed out after 1 s", std::chrono::milliseconds(500)},
    };
    for (const auto& c : unanswered) {
        tools::set_override(tools::mdfind, c.tool.string());
        const leftovers::SpotlightBoundOverride bound(c.bound);
        const auto installed = leftovers::installed_apps();
        EXPECT_EQ(installed.spotlight_failed, c.failed) << c.tool;
        EXPECT_TRUE(installed.ids.empty()) << c.tool;
    }
}

TEST(Leftovers, InstalledIdsFromSpotlightAndApplicationFolders) {
    ToolsReset reset;
    test::TempDir dir;
    const auto log = dir / "calls.log";
    // Apps Spotlight gives without an identifier are read from their own Info.plist.
    const fs::path spot = dir / "Volumes/Ext/Spot.app", lost = dir / "Volumes/Ext/Lost.app";
    test::write_file(spot / "Contents/Info.plist", "io.spot.only");
    fs::create_directories(lost / "Contents");
    tools::set_override(tools::mdfind,
                        test::write_script(dir / "mdfind", log_args(log) +
                                           "printf '/A.app kMDItemCFBundleIdentifier = Com.Example.App\\n'\n"
                                           "printf '" + spot.string() + " kMDItemCFBundleIdentifier = (null)\\n'\n"
                                           "printf '" + lost.string() + " kMDItemCFBundleIdentifier = (null)\\n'\n"
                                           "printf '/Q.app kMDItemCFBundleIdentifier = \"com.one.a\"\\n'\n")
                            .string());
    // Info.plist files of the fixture hold the bare identifier.
    tools::set_override(tools::plutil, test::write_script(dir / "plutil", log_args(log) + "cat \"$6\"\n").string());
    const auto home = dir / "home";
    const auto apps = home / "Applications";
    test::write_file(apps / "One.app/Contents/Info.plist", "  org.One.App \n");
    test::write_file(apps / "Sub/Two.app/Contents/Info.plist", "net.two.app");
    test::write_file(apps / "Sub/Deeper/Three.app/Contents/Info.plist", "net.three.app");  // too deep
    test::write_file(apps / "Empty.app/Contents/Info.plist", "   ");
    fs::create_directories(apps / "Broken.app");
    test::write_file(dir / "elsewhere/Four.app/Contents/Info.plist", "io.four.app");
    test::write_file(apps / "Loud.APP/Contents/Info.plist", "Org.Loud.App");  // any case of the extension
    fs::create_directory_symlink(dir / "elsewhere", apps / "Linked");
    test::ScopedEnv env("HOME", home.string());

    const auto ids = leftovers::installed_bundle_ids();
    EXPECT_EQ(ids, (std::set<std::string>{"com.example.app", "com.one.a", "org.one.app", "net.two.app", "io.four.app",
                                          "org.loud.app", "io.spot.only"}));
    // An app whose identifier plutil could not give is named, not passed over; a bundle without
    // an Info.plist (Lost.app, Broken.app) owns no identifier, and plutil is not asked.
    const auto installed = leftovers::installed_apps();
    EXPECT_EQ(installed.apps_unread, (files::Unreads{{apps / "Empty.app", "plutil's reply could not be read"}}));
    EXPECT_EQ(installed.spotlight_failed, std::nullopt);

    const std::string calls = test::read_file(log);
    EXPECT_NE(calls.find("[-attr][kMDItemCFBundleIdentifier][kMDItemContentType == 'com.apple.application-bundle']\n"),
              std::string::npos);
    EXPECT_NE(calls.find("[-extract][CFBundleIdentifier][raw][-o][-][" + (apps / "One.app/Contents/Info.plist").string() + "]\n"),
              std::string::npos);
    EXPECT_EQ(calls.find("Three.app"), std::string::npos);
    EXPECT_EQ(calls.find("Lost.app"), std::string::npos);
    EXPECT_EQ(calls.find("Broken.app"), std::string::npos);

    // An installed identifier hides that application's leftovers.
    const auto library = dir / "Library";
    test::write_file(library / "Preferences/com.example.app.plist", "x");
    test::write_file(library / "Preferences/org.gone.app.plist", "x");
    test::write_file(library / "Caches/com.one.a/x", "x");  // the app Spotlight gave in quotes
    const auto found = leftovers::scan(library, ids, false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].bundle_id, "org.gone.app");
}

// Tools that cannot be run give no identifier, and say so: Spotlight's answer and the app are unread.
TEST(Leftovers, InstalledIdsWithoutToolsAreUnread) {
    ToolsReset reset;
    test::TempDir dir;
    tools::set_override(tools::mdfind, (dir / "missing").string());
    tools::set_override(tools::plutil, (dir / "missing").string());
    test::write_file(dir / "Applications/One.app/Contents/Info.plist", "org.one.app");
    test::ScopedEnv env("HOME", dir.path().string());
    const auto installed = leftovers::installed_apps();
    EXPECT_TRUE(installed.ids.empty());
    EXPECT_EQ(installed.spotlight_failed, "mdfind could not be run: No such file or directory");
    EXPECT_EQ(installed.apps_unread, (files::Unreads{{dir / "Applications/One.app",
                                                      "plutil could not be run: No such file or directory"}}));
}

// An app Spotlight names without an identifier ("(null)") that owns none is an answer, and the set
// stays whole: its bundle is gone (a stale index entry) or is a file, it has no Info.plist, or
// plutil says in its own words that the Info.plist holds no identifier. Anything else plutil
// answers, or its not answering, leaves the app unread.
TEST(Leftovers, ABundleWithoutAnIdentifierIsAnAnswer) {
    ToolsReset reset;
    test::TempDir dir;
    test::ScopedEnv env("HOME", (dir / "home").string());
    const std::string no_value = "No value at that key path or invalid key path";
    const auto says = [](const std::string& line, int status = 1) {
        return "echo \"" + line + "\" >&2\nexit " + std::to_string(status) + "\n";
    };
    // plutil's whole answer for a key that is not there; "$6" is the Info.plist asked about.
    const std::string holds_none = says("$6: Could not extract value, error: " + no_value + ": $2");
    // Where the bundle owns no identifier by what it is, plutil need not be asked.
    const std::string never_asked = says("plutil was asked", 3);
    enum class Bundle : std::uint8_t { Gone, File, NoContents, NoPlist, Plist };
    const struct {
        const char* what;
        Bundle bundle;
        std::optional<std::string> plutil;  // the fake's body; none: no such program
        std::optional<std::string> unread;  // why the app is unread ("PLIST": its Info.plist); none: it owns none
    } cases[] = {
        {"the bundle is gone", Bundle::Gone, never_asked, std::nullopt},
        {"a file named as a bundle", Bundle::File, never_asked, std::nullopt},
        {"no Contents folder", Bundle::NoContents, never_asked, std::nullopt},
        {"no Info.plist", Bundle::NoPlist, never_asked, std::nullopt},
        {"an Info.plist without the key", Bundle::Plist, holds_none, std::nullopt},
        {"an Info.plist that cannot be parsed", Bundle::Plist, says("$6: Property List error: Unexpected character"),
         "PLIST: Property List error: Unexpected character"},
        {"the words for another key", Bundle::Plist, says("$6: Could not extract value, error: " + no_value + ": Name"),
         "PLIST: Could not extract value, error: " + no_value + ": Name"},
        {"the words for another file", Bundle::Plist, says("/Other.plist: Could not extract value, error: " + no_value + ": $2"),
         "/Other.plist: Could not extract value, error: " + no_value + ": CFBundleIdentifier"},
        {"the words without the file", Bundle::Plist, says("Could not extract value, error: " + no_value + ": $2"),
         "Could not extract value, error: " + no_value + ": CFBundleIdentifier"},
        {"the words with another status", Bundle::Plist, says("$6: Could not extract value, error: " + no_value + ": $2", 2),
         "PLIST: Could not extract value, error: " + no_value + ": CFBundleIdentifier"},
        {"the words cut short", Bundle::Plist, "printf '%s' \"$6: Could not extract value, error: " + no_value + ": $2\" >&2\nexit 1\n",
         "PLIST: Could not extract value, error: " + no_value + ": CFBundleIdentifier"},
        {"the words beside a reply", Bundle::Plist, "echo com.a.b\n" + holds_none, "PLIST: Could not extract value, error: " + no_value + ": CFBundleIdentifier"},
        {"the words twice", Bundle::Plist, "echo \"$6: Could not extract value, error: " + no_value + ": $2\" >&2\n" + holds_none,
         "PLIST: Could not extract value, error: " + no_value + ": CFBundleIdentifier"},
        {"an empty reply", Bundle::Plist, "exit 0\n", "plutil's reply could not be read"},
        {"plutil missing", Bundle::Plist, std::nullopt, "plutil could not be run: No such file or directory"},
        {"its errors past its byte bound", Bundle::Plist, "yes 'plutil: warning' >&2\n",
         "plutil wrote more than 8 MB and was stopped"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const fs::path at = dir / std::to_string(i), app = at / "Sketch.app", plist = app / "Contents/Info.plist";
        switch (c.bundle) {
            case Bundle::Gone: fs::create_directories(at); break;
            case Bundle::File: test::write_file(app, "not a bundle"); break;
            case Bundle::NoContents: fs::create_directories(app); break;
            case Bundle::NoPlist: fs::create_directories(app / "Contents"); break;
            case Bundle::Plist: test::write_file(plist, "<plist/>"); break;
        }
        tools::set_override(tools::mdfind,
                            test::write_script(at / "mdfind", "echo '/A.app   kMDItemCFBundleIdentifier = com.a.app'\n"
                                                              "echo '" + app.string() + "   kMDItemCFBundleIdentifier = (null)'\n")
                                .string());
        tools::set_override(tools::plutil, c.plutil ? test::write_script(at / "plutil", *c.plutil).string() : (at / "missing").string());
        const auto installed = leftovers::installed_apps();
        EXPECT_EQ(installed.spotlight_failed, std::nullopt);
        EXPECT_EQ(installed.ids, std::set<std::string>{"com.a.app"});
        files::Unreads unread;
        if (c.unread) {
            std::string why = *c.unread;
            if (why.starts_with("PLIST")) why.replace(0, 5, plist.string());
            unread.push_back({app, why});
        }
        EXPECT_EQ(installed.apps_unread, unread);
    }
}

TEST(Leftovers, ScanGroupsMeasuresAndSorts) {
    test::TempDir dir;
    const auto lib = dir / "Library";
    // Grouped across folders, case differing: the first met keeps its case.
    test::write_file(lib / "Application Support/org.Acme.Tool/a.txt", std::string(100, 'a'));
    test::write_file(lib / "Application Support/org.Acme.Tool/sub/b.txt", std::string(50, 'b'));
    fs::create_directory_symlink("/usr", lib / "Application Support/org.Acme.Tool/link");  // counts 4 bytes
    test::write_file(lib / "Caches/org.acme.tool/c", std::string(25, 'c'));
    // Preferences and saved state of one removed app.
    test::write_file(lib / "Preferences/io.left.app.plist", std::string(10, 'p'));
    test::write_file(lib / "Saved Application State/io.left.app.savedState/data", std::string(20, 's'));
    test::write_file(lib / "Containers/io.left.app/Data/big", std::string(500, 'x'));
    test::write_file(lib / "Containers/xyz.cont.app/Data/big", std::string(1000, 'x'));
    // Equal sizes come out by identifier.
    test::write_file(lib / "Caches/com.examples.tool", std::string(10, 't'));
    test::write_file(lib / "Logs/biz.ten.app", std::string(10, 'l'));
    test::write_file(lib / "Cookies/net.zero.one.binarycookies", "");
    // Owned or not identifiers.
    test::write_file(lib / "Preferences/com.example.editor.plist", "x");
    test::write_file(lib / "Preferences/com.example.editor.agent.plist", "x");
    test::write_file(lib / "Preferences/com.example.sync.plist", "x");
    test::write_file(lib / "Preferences/com.example.plist", "x");
    test::write_file(lib / "Caches/com.apple.Safari/x", "x");
    test::write_file(lib / "Group Containers/group.com.apple.notes/x", "x");
    test::write_file(lib / "Group Containers/ABCDE12345.com.apple.shared/x", "x");
    test::write_file(lib / "Logs/nodots.log", "x");
    test::write_file(lib / "Unlisted Folder/org.never.seen", "x");
    set_all_mtimes(lib, 1'000'000'000);
    set_mtime(lib / "Application Support/org.Acme.Tool/sub/b.txt", 2'000'000'000);
    set_mtime(lib / "Saved Application State/io.left.app.savedState", 1'500'000'000);
    set_mtime(lib / "Containers/io.left.app/Data/big", 1'900'000'000);

    const std::set<std::string> installed = {"com.example.editor"};
    const auto L = [&](const char* rel) { return lib / rel; };
    using leftovers::Leftover;
    const std::vector<Leftover> without = {
        {"org.Acme.Tool", {L("Application Support/org.Acme.Tool"), L("Caches/org.acme.tool")}, 179, 2'000'000'000, true},
        {"io.left.app",
         {L("Containers/io.left.app"), L("Preferences/io.left.app.plist"), L("Saved Application State/io.left.app.savedState")},
         30, 1'500'000'000, false},
        {"biz.ten.app", {L("Logs/biz.ten.app")}, 10, 1'000'000'000, true},
        {"com.examples.tool", {L("Caches/com.examples.tool")}, 10, 1'000'000'000, true},
        {"net.zero.one", {L("Cookies/net.zero.one.binarycookies")}, 0, 1'000'000'000, true},
        {"xyz.cont.app", {L("Containers/xyz.cont.app")}, 0, 0, false},
    };
    // The figures of each group; each entry's own measure is checked apart.
    const auto figures = [](std::vector<Leftover> found) {
        for (auto& l : found) {
            std::uint64_t sum = 0;
            EXPECT_EQ(l.parts.size(), l.paths.size()) << l.bundle_id;
            for (const auto& part : l.parts) sum += part.size;
            EXPECT_EQ(sum, l.size) << l.bundle_id;
            l.parts.clear();
        }
        return found;
    };
    EXPECT_EQ(figures(leftovers::scan(lib, installed, false)), without);

    const std::vector<Leftover> with = {
        {"xyz.cont.app", {L("Containers/xyz.cont.app")}, 1000, 1'000'000'000, true},
        {"io.left.app",
         {L("Containers/io.left.app"), L("Preferences/io.left.app.plist"), L("Saved Application State/io.left.app.savedState")},
         530, 1'900'000'000, true},
        without[0], without[2], without[3], without[4],
    };
    EXPECT_EQ(figures(leftovers::scan(lib, installed, true)), with);
    // Each entry's own: a container left unmeasured is no complete part.
    const auto found = leftovers::scan(lib, installed, false);
    const auto left = std::ranges::find(found, std::string("io.left.app"), &Leftover::bundle_id);
    ASSERT_NE(left, found.end());
    EXPECT_EQ(left->parts, (std::vector<leftovers::Part>{{0, false, {}}, {10, true, {}}, {20, true, {}}}));
}

TEST(Leftovers, EmptyOrMissingLibraryGivesNothing) {
    test::TempDir dir;
    files::Unreads unread;
    EXPECT_TRUE(leftovers::scan(dir.path(), {}, true, &unread).empty());
    EXPECT_TRUE(leftovers::scan(dir / "missing", {}, true, &unread).empty());
    EXPECT_TRUE(unread.empty());  // a folder that is not there is no failure
}

// The Library folders that cannot be listed are named; what the others hold is still found.
TEST(Leftovers, FoldersThatCannotBeListedAreNamed) {
    test::ModesHold hold;
    if (!hold.active()) GTEST_SKIP() << "folder modes do not hold here";
    test::TempDir dir;
    const fs::path lib = dir / "Library";
    test::write_file(lib / "Caches/org.gone.app/x", "x");
    for (const char* locked : {"Logs", "Application Support"}) {
        test::write_file(lib / locked / "org.hidden.app/x", "x");
        ::chmod((lib / locked).c_str(), 0);
    }
    files::Unreads unread;
    const auto found = leftovers::scan(lib, {}, true, &unread);
    for (const char* locked : {"Logs", "Application Support"}) ::chmod((lib / locked).c_str(), 0755);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].bundle_id, "org.gone.app");
    const files::Unreads want = {{lib / "Application Support", "Permission denied"}, {lib / "Logs", "Permission denied"}};
    EXPECT_EQ(unread, want);
}

// A file reached through several hard links frees its bytes once: within one group (two links in
// one entry, or in two of its entries) its size counts it once, and across groups the sum of
// their sizes gives the repeat back.
TEST(Leftovers, HardLinkedFilesCountOnce) {
    test::TempDir dir;
    const fs::path lib = dir / "Library";
    const std::string mb(1 << 20, 'x');
    test::write_file(lib / "Caches/org.one.app/blob", mb);
    const auto link = [&](const char* rel) {
        fs::create_directories((lib / rel).parent_path());
        std::error_code ec;
        fs::create_hard_link(lib / "Caches/org.one.app/blob", lib / rel, ec);
        return !ec;
    };
    if (!link("Caches/org.one.app/again")) GTEST_SKIP() << "no hard links here";
    ASSERT_TRUE(link("Application Support/org.one.app/third"));
    ASSERT_TRUE(link("Logs/org.two.app/shared"));
    ASSERT_TRUE(link("Preferences/org.two.app.plist"));
    test::write_file(lib / "Logs/org.two.app/own", std::string(100, 'y'));
    // A plain file of the same size in a third group is another file.
    test::write_file(lib / "Caches/org.three.app", mb);

    const auto found = leftovers::scan(lib, {}, true);
    ASSERT_EQ(found.size(), 3u);
    std::map<std::string, const leftovers::Leftover*> by_id;
    for (const auto& l : found) by_id[l.bundle_id] = &l;
    const auto& one = *by_id.at("org.one.app");
    const auto& two = *by_id.at("org.two.app");
    const auto& three = *by_id.at("org.three.app");
    EXPECT_EQ(one.size, mb.size());
    EXPECT_EQ(two.size, mb.size() + 100);
    EXPECT_EQ(three.size, mb.size());
    ASSERT_EQ(one.linked.size(), 1u);
    ASSERT_EQ(two.linked.size(), 1u);
    EXPECT_EQ(std::tie(one.linked[0].device, one.linked[0].inode), std::tie(two.linked[0].device, two.linked[0].inode));
    EXPECT_TRUE(three.linked.empty());
    // Each group holds some of its five names; each entry counts its own, the file once in one of them.
    EXPECT_EQ(one.linked[0].names, 3u);
    EXPECT_EQ(two.linked[0].names, 2u);
    EXPECT_EQ(one.linked[0].links, 5u);
    ASSERT_EQ(one.parts.size(), 2u);
    EXPECT_EQ(one.parts[0].size + one.parts[1].size, 2 * mb.size());
    EXPECT_EQ(one.parts[0].linked[0].names + one.parts[1].linked[0].names, 3u);

    const struct {
        std::vector<const leftovers::Leftover*> groups;
        std::uint64_t repeated;
    } sums[] = {
        {{&one}, 0},
        {{&one, &two}, mb.size()},
        {{&two, &one, &three}, mb.size()},
        {{&three}, 0},
        {{}, 0},
    };
    for (const auto& s : sums) EXPECT_EQ(leftovers::repeated_bytes(s.groups), s.repeated) << s.groups.size();
    // Moving some of the groups frees the file only when all five of its names go with them.
    const struct {
        std::vector<const leftovers::Leftover*> groups;
        std::uint64_t unfreed;
    } frees[] = {
        {{&one}, mb.size()},
        {{&two}, mb.size()},
        {{&one, &two}, mb.size()},  // counted twice, freed once
        {{&three}, 0},
    };
    for (const auto& f : frees) {
        std::vector<const std::vector<files::LinkedFile>*> linked;
        for (const auto* g : f.groups) linked.push_back(&g->linked);
        EXPECT_EQ(files::unfreed_bytes(linked), f.unfreed) << f.groups.size();
    }
}

// A Library folder reached twice (a link to another of them, or into an entry of another) is
// listed once, where it lies: each entry is one path of one group, its bytes counted once.
TEST(Leftovers, APlaceReachedTwiceCountsOnce) {
    struct Case {
        const char* what;
        const char* logs_to;  // where Logs leads, below the Library
    };
    const Case cases[] = {{"Logs a link to Caches", "Caches"}, {"Logs a link into an entry", "Caches/org.gone.app"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path lib = dir / "Library";
        test::write_file(lib / "Caches/org.gone.app/org.gone.app.log", std::string(1000, 'x'));
        test::write_file(lib / "Caches/org.gone.app/blob", std::string(500, 'y'));
        test::write_file(lib / "Preferences/org.gone.app.plist", std::string(20, 'p'));
        fs::create_directory_symlink(lib / c.logs_to, lib / "Logs");

        const auto found = leftovers::scan(lib, {}, true);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].bundle_id, "org.gone.app");
        EXPECT_EQ(found[0].paths, (std::vector<fs::path>{lib / "Caches/org.gone.app", lib / "Preferences/org.gone.app.plist"}));
        EXPECT_EQ(found[0].size, 1520u);
    }
}

// A removed app's entries in every Library folder the scan reads, its identifier in any case and
// wrapped as each folder wraps it, are one group; a group container its team shares with an app
// still installed, an installed app's folder in another case, and places the scan does not read
// (per-host preferences, launch agents) are none.
TEST(Leftovers, ARemovedAppsEntriesAreOneGroupWhateverTheirWrapping) {
    test::TempDir dir;
    const auto lib = dir / "Library";
    const char* gone[] = {"Application Support/com.gone.App", "Caches/com.gone.app",
                          "Containers/com.gone.app", "Group Containers/ABCDE12345.com.gone.app",
                          "Preferences/com.gone.app.plist", "Saved Application State/com.gone.app.savedState",
                          "HTTPStorages/com.gone.app", "HTTPStorages/com.gone.app.binarycookies", "WebKit/com.gone.app",
                          "Logs/COM.gone.app", "Application Scripts/com.gone.app", "Cookies/com.gone.app.binarycookies",
                          "Preferences/Com.gone.app.plist"};
    for (const char* rel : gone) test::write_file(lib / rel / "f", "x");
    for (const char* rel : {"Group Containers/ABCDE12345.com.team.shared/f", "Application Support/com.Team.Editor/f",
                            "Preferences/ByHost/com.gone.app.0A1B2C3D-0000-0000-0000-000000000000.plist",
                            "LaunchAgents/com.gone.app.agent.plist"})
        test::write_file(lib / rel, "x");
    const auto found = leftovers::scan(lib, {"com.team.editor"}, true);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].bundle_id, "com.gone.App");
    std::set<fs::path> paths(found[0].paths.begin(), found[0].paths.end()), expected;
    for (const char* rel : gone) expected.insert(lib / rel);
    EXPECT_EQ(paths, expected);
}
