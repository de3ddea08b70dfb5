#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <tuple>

#include "pages/apps/startup.hpp"
#include "tovel/launchd.hpp"
#include "test_support.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::apps;
namespace fs = std::filesystem;

// System Events' answer in source form: each name is the bytes between its quotes, escapes undone,
// in System Events' order; a reply that is not exactly such a list gives no names at all.
TEST(LoginItems, ReadAsTheSourceFormsList) {
    using Names = std::vector<std::string>;
    const std::pair<std::string, std::optional<Names>> cases[] = {
        {"{\"Zeta\", \"Beta Tool\", \"Alpha\"}\n", Names{"Zeta", "Beta Tool", "Alpha"}},
        {"{}\n", Names{}},
        {"{}", Names{}},
        {"{\"One\"}\n", Names{"One"}},
        {"{\"A, B\", \"C\"}\n", Names{"A, B", "C"}},
        {"{\"\\\", \\\"\"}\n", Names{"\", \""}},
        {"{\"say \\\"hi\\\"\"}", Names{"say \"hi\""}},
        {"{\"back\\\\slash\", \"ends\\\\\"}", Names{"back\\slash", "ends\\"}},
        {"{\"Caf\u00e9 \u2713 \u65e5\u672c\", \"\xF0\x9F\x93\xA6\"}\n", Names{"Caf\u00e9 \u2713 \u65e5\u672c", "\xF0\x9F\x93\xA6"}},
        {"{\"\"}", Names{""}},
        {"{\"tab\\tline\\nret\\r\", \"raw\tbyte\"}", Names{"tab\tline\nret\r", "raw\tbyte"}},
        {"{\"bad\xFFname\"}", Names{"bad\xFFname"}},
        // Not the form: nothing at all, the old plain form, broken lists, stray text.
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"Zeta, Beta Tool\n", std::nullopt},
        {"\"Zeta\"\n", std::nullopt},
        {"{\"A\", \"B\"\n", std::nullopt},
        {"{\"A\" \"B\"}", std::nullopt},
        {"{\"A\",\"B\"}", std::nullopt},
        {"{\"A\",  \"B\"}", std::nullopt},
        {"{\"A\", }", std::nullopt},
        {"{, \"A\"}", std::nullopt},
        {"{ }", std::nullopt},
        {"{\"open}", std::nullopt},
        {"{\"escaped end\\\"}", std::nullopt},
        {"{\"A\"}}", std::nullopt},
        {"{{\"A\"}}", std::nullopt},
        {"{\"A\"} ", std::nullopt},
        {" {\"A\"}", std::nullopt},
        {"{\"A\"}\n\n", std::nullopt},
        {"{\"A\"}\r\n", std::nullopt},
        {"{\"A\"}\n{\"B\"}\n", std::nullopt},
        {"{\"odd \\q escape\"}", std::nullopt},
        {"{missing value}", std::nullopt},
        {"{\"A\", missing value}", std::nullopt},
        {std::string("{\"nul\0\"}", 8), Names{std::string("nul\0", 4)}},
    };
    for (const auto& [reply, names] : cases) EXPECT_EQ(parse_login_items(reply), names) << text::visible(reply);
}

// Fake osascript, launchctl and plutil log their arguments; three temporary folders stand in
// for the launchd folders.
struct FakeLaunchd {
    test::TempDir dir;
    test::ToolsReset reset;
    fs::path log = dir / "calls.log";
    StartupFolders folders{{{StartupKind::UserAgent, dir / "user"},
                            {StartupKind::SystemAgent, dir / "agents"},
                            {StartupKind::SystemDaemon, dir / "daemons"}}};

    FakeLaunchd() {
        const std::string logging = "printf '%s' \"$(basename \"$0\")\" >> '" + log.string() + "'; " + test::log_args(log);
        tools::set_override(tools::osascript, test::write_script(dir / "bin/osascript", logging +
            "case \"$4\" in *'every login item'*) echo '{\"Zeta\", \"Beta Tool\", \"Alpha\"}' ;; esac\n").string());
        tools::set_override(tools::launchctl, test::write_script(dir / "bin/launchctl", logging +
            "case \"$1\" in\n"
            "print-disabled) printf '\\t\"com.off.agent\" => disabled\\n\\t\"com.on.agent\" => enabled\\n\\t\"org.old\" => true\\n' ;;\n"
            "list) printf 'PID\\tStatus\\tLabel\\n412\\t0\\tcom.on.agent\\n-\\t0\\tcom.off.agent\\n' ;;\n"
            "esac\n").string());
        // A plist's Label is its first line; a file holding "unreadable" makes plutil fail.
        tools::set_override(tools::plutil, test::write_script(dir / "bin/plutil",
            "[ \"$(head -n1 \"$6\")\" = unreadable ] && exit 1; head -n1 \"$6\"\n").string());
        test::write_file(dir / "user/b.plist", "com.on.agent\n");
        test::write_file(dir / "user/a.plist", "com.off.agent\n");
        test::write_file(dir / "user/named-by-file.plist", "unreadable\n");
        test::write_file(dir / "user/CAPS.PLIST", "com.caps\n");
        test::write_file(dir / "agents/1.plist", "beta\n");
        test::write_file(dir / "agents/2.plist", "Alpha\n");
        test::write_file(dir / "daemons/d.plist", "org.old\n");
    }
    std::string calls() const { return test::read_file(log); }
};

TEST(Startup, GroupsInOrderWithTheirState) {
    FakeLaunchd fake;
    // No Label, named as a running service's label: launchd's answer is that service's, not its.
    test::write_file(fake.dir / "agents/com.on.agent.plist", "unreadable\n");
    const auto items = load_startup(fake.folders);
    struct Row {
        std::string label;
        StartupKind kind;
        bool enabled;
        bool running;
        bool has_plist;
    };
    const Row want[] = {
        {"Zeta", StartupKind::LoginItem, true, false, false},
        {"Beta Tool", StartupKind::LoginItem, true, false, false},
        {"Alpha", StartupKind::LoginItem, true, false, false},
        {"com.off.agent", StartupKind::UserAgent, false, false, true},
        {"com.on.agent", StartupKind::UserAgent, true, true, true},
        {"named-by-file", StartupKind::UserAgent, true, false, true},
        {"Alpha", StartupKind::SystemAgent, true, false, true},
        {"beta", StartupKind::SystemAgent, true, false, true},
        {"com.on.agent", StartupKind::SystemAgent, true, false, true},
        {"org.old", StartupKind::SystemDaemon, false, false, true},
    };
    ASSERT_EQ(items.size(), std::size(want));
    for (const std::size_t unread : {5, 8}) {
        EXPECT_EQ(items[unread].refused, launchd::LABEL_UNREAD) << unread;
        EXPECT_EQ(items[unread].running_unknown, launchd::LABEL_UNREAD) << unread;
        EXPECT_EQ(items[unread].enabled_unknown, launchd::LABEL_UNREAD) << unread;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].label, want[i].label) << i;
        EXPECT_EQ(items[i].kind, want[i].kind) << i;
        EXPECT_EQ(items[i].enabled, want[i].enabled) << i;
        EXPECT_EQ(items[i].running, want[i].running) << i;
        EXPECT_EQ(items[i].plist.has_value(), want[i].has_plist) << i;
    }
    EXPECT_EQ(items[3].plist, fake.dir / "user/a.plist");
    const std::string calls = fake.calls();
    EXPECT_NE(calls.find("osascript[-s][s][-e][tell application \"System Events\" to get the name of every login item]\n"),
              std::string::npos) << calls;
    EXPECT_NE(calls.find("launchctl[print-disabled][gui/" + std::to_string(::getuid()) + "]\n"), std::string::npos);
    EXPECT_NE(calls.find("launchctl[list]\n"), std::string::npos);
}

// A report that printed its rows and then failed decides nothing: launchctl list leaves running
// unknown, print-disabled leaves disabled unknown, for every agent and daemon it alone would judge;
// an osascript that failed, or whose reply is not the list form, gives no login items. Each
// failure is said beside the list.
TEST(Startup, AFailedReportGivesNoState) {
    struct Case {
        const char* what;
        const char *list_exit, *disabled_exit, *login_exit;
        const char* login_reply;
        std::vector<std::string> logins;
        // com.off.agent, com.on.agent: enabled and running, then what is not known of them.
        std::array<std::tuple<bool, bool, std::string, std::string>, 2> agents;
        files::Unreads unread;
    };
    const std::string list_failed = "launchctl list exited with status 1",
                      disabled_failed = "launchctl print-disabled exited with status 1";
    const std::vector<std::string> three{"Zeta", "Beta Tool", "Alpha"};
    const Case cases[] = {
        {"all sound", "0", "0", "0", "{\"Zeta\", \"Beta Tool\", \"Alpha\"}", three,
         {{{false, false, "", ""}, {true, true, "", ""}}}, {}},
        {"list fails", "1", "0", "0", "{\"Zeta\", \"Beta Tool\", \"Alpha\"}", three,
         {{{false, false, "", list_failed}, {true, false, "", list_failed}}},
         {{"launchctl list", "exited with status 1: Could not list"}}},
        {"print-disabled fails", "0", "1", "0", "{\"Zeta\", \"Beta Tool\", \"Alpha\"}", three,
         {{{true, false, disabled_failed, ""}, {true, true, disabled_failed, ""}}},
         // The user's report and the system's, read for the daemons.
         {{"launchctl print-disabled", "exited with status 1: Could not print"},
          {"launchctl print-disabled", "exited with status 1: Could not print"}}},
        {"osascript fails", "0", "0", "1", "{\"Zeta\"}", {},
         {{{false, false, "", ""}, {true, true, "", ""}}},
         {{"login items", "execution error: Not authorized to send Apple events to System Events. (-1743)"}}},
        {"osascript answers in another form", "0", "0", "0", "Zeta, Beta Tool", {},
         {{{false, false, "", ""}, {true, true, "", ""}}}, {{"login items", "System Events' reply could not be read"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLaunchd fake;
        tools::set_override(tools::launchctl, test::write_script(fake.dir / "bin2/launchctl", std::string(
            "case \"$1\" in\n"
            "print-disabled) printf '\\t\"com.off.agent\" => disabled\\n'; echo 'Could not print' >&2; exit ") + c.disabled_exit + " ;;\n"
            "list) printf 'PID\\tStatus\\tLabel\\n412\\t0\\tcom.on.agent\\n'; echo 'Could not list' >&2; exit " + c.list_exit + " ;;\n"
            "esac\n").string());
        tools::set_override(tools::osascript, test::write_script(fake.dir / "bin2/osascript", std::string(
            "printf '%s\\n' '") + c.login_reply + "'\n"
            "[ " + c.login_exit + " = 0 ] || echo 'execution error: Not authorized to send Apple events to System Events. (-1743)' >&2\n"
            "exit " + c.login_exit + "\n").string());
        for (const char* gone : {"agents", "daemons", "user/named-by-file.plist"}) fs::remove_all(fake.dir / gone);
        files::Unreads unread;
        const auto items = load_startup(fake.folders, &unread);
        ASSERT_EQ(items.size(), c.logins.size() + 2);
        for (std::size_t i = 0; i < c.logins.size(); ++i) {
            EXPECT_EQ(items[i].label, c.logins[i]);
            EXPECT_EQ(items[i].kind, StartupKind::LoginItem);
        }
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& item = items[c.logins.size() + i];
            const auto& [enabled, running, enabled_unknown, running_unknown] = c.agents[i];
            EXPECT_EQ(item.enabled, enabled) << item.label;
            EXPECT_EQ(item.running, running) << item.label;
            EXPECT_EQ(item.enabled_unknown.value_or(""), enabled_unknown) << item.label;
            EXPECT_EQ(item.running_unknown.value_or(""), running_unknown) << item.label;
        }
        EXPECT_EQ(unread, c.unread);
    }
}

// A login item whose name cannot be told to System Events as itself (a control character, bytes
// that are not UTF-8), or that shares its name with another as System Events finds them, is
// listed under its own name and refused: its removal asks nothing. Any other name is asked for
// exactly, quotes, backslashes, commas and all.
TEST(Startup, ALoginItemIsRemovedByExactlyItsName) {
    FakeLaunchd fake;
    // System Events' reply in source form, with a raw ESC, a byte that is not UTF-8, and é composed
    // and decomposed.
    test::write_file(fake.dir / "reply", std::string(R"({"A, B", "A", "B", "say \"hi\" \\o/", "line\nbreak", )") +
                                             "\"esc\033[0m\", \"bad\377\", \"Twin\", \"twin\", \"Caf\303\251\", "
                                             "\"Cafe\314\201\", \"\"}\n");
    tools::set_override(tools::osascript, test::write_script(fake.dir / "bin2/osascript", test::log_args(fake.log) +
        "[ \"$1\" = -s ] && cat '" + (fake.dir / "reply").string() + "'\nexit 0\n").string());
    for (const char* gone : {"agents", "daemons", "user"}) fs::remove_all(fake.dir / gone);
    const auto items = load_startup(fake.folders);
    const std::string control = "its name holds a control character", same = "another login item has the same name";
    const std::vector<std::pair<std::string, std::string>> want = {
        {"A, B", ""}, {"A", ""}, {"B", ""}, {"say \"hi\" \\o/", ""}, {"line\nbreak", control},
        {"esc\033[0m", control}, {"bad\377", "its name is not UTF-8 text"}, {"Twin", same}, {"twin", same},
        {"Caf\303\251", same}, {"Cafe\314\201", same}, {"", ""},
    };
    ASSERT_EQ(items.size(), want.size());
    fs::remove(fake.log);
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& [label, refused] = want[i];
        EXPECT_EQ(items[i].label, label) << i;
        EXPECT_EQ(items[i].refused.value_or(""), refused) << i;
        const auto removed = remove_login_item(items[i]);
        EXPECT_EQ(removed.has_value(), refused.empty()) << i;
        if (!refused.empty()) {
            EXPECT_EQ(removed.error(), "Couldn't remove the login item " + text::visible(label) + ": " + refused + ".");
        }
    }
    // Only the names that are said as themselves were asked for, each one exactly.
    const std::string del = "[-e][tell application \"System Events\" to delete login item ";
    EXPECT_EQ(fake.calls(), del + "\"A, B\"]\n" + del + "\"A\"]\n" + del + "\"B\"]\n" + del +
                                "\"say \\\"hi\\\" \\\\o/\"]\n" + del + "\"\"]\n");
    // A name refused as read is refused however it reaches the removal.
    EXPECT_FALSE(remove_login_item({"plain", std::nullopt, true, false, StartupKind::LoginItem, {}, {}, same}));
}

// A label is what launchctl is given back: its own bytes, spaces and all, never another label.
TEST(Startup, ALabelIsItsOwnBytes) {
    FakeLaunchd fake;
    const std::pair<std::string, std::string> cases[] = {
        {"com.on.agent\n", "com.on.agent"},
        {"com.on.agent \n", "com.on.agent "},
        {" com.on.agent\n", " com.on.agent"},
        {"com.bad\xFF.agent\n", "com.bad\xFF.agent"},
        {"\n", ""},
    };
    for (const auto& [file, label] : cases) {
        test::write_file(fake.dir / "x.plist", file);
        EXPECT_EQ(plist_label(fake.dir / "x.plist"), label) << file;
    }
}

// An agent whose file name or label holds a control character is listed under its own bytes and
// refused: switching it runs nothing. One beside it with a plain name is switched as usual.
TEST(Startup, AnAgentNamedWithAControlCharacterIsNeverSwitched) {
    FakeLaunchd fake;
    for (const char* gone : {"agents", "daemons", "user"}) fs::remove_all(fake.dir / gone);
    const std::pair<std::string, std::string> files[] = {
        {"user/cr\r.plist", "com.cr.file\n"},
        {"user/esc.plist", "com.\x1b[0mesc\n"},
        {"user/nl.plist", "com.bell\x07\n"},
        {"user/plain.plist", "com.plain\n"},
    };
    for (const auto& [file, body] : files) test::write_file(fake.dir / file, body);
    const auto items = load_startup(fake.folders);
    const std::string path = "its path holds a control character", label = "its label holds a control character";
    const std::vector<std::pair<std::string, std::string>> want = {
        {"com.\x1b[0mesc", label}, {"com.bell\x07", label}, {"com.cr.file", path}, {"com.plain", ""}};
    ASSERT_EQ(items.size(), 3 + want.size());
    fs::remove(fake.log);
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& item = items[3 + i];
        EXPECT_EQ(item.label, want[i].first) << i;
        EXPECT_EQ(item.refused.value_or(""), want[i].second) << i;
        for (const bool on : {true, false}) EXPECT_EQ(set_agent_enabled(item, on).has_value(), want[i].second.empty()) << i;
    }
    const std::string gui = "gui/" + std::to_string(::getuid());
    EXPECT_EQ(fake.calls(), "launchctl[enable][" + gui + "/com.plain]\nlaunchctl[bootstrap][" + gui + "][" +
                                (fake.dir / "user/plain.plist").string() + "]\nlaunchctl[disable][" + gui +
                                "/com.plain]\nlaunchctl[bootout][" + gui + "/com.plain]\n");
}

TEST(Startup, ToolsMissingGiveFileNamesAndNoLoginItems) {
    test::TempDir dir;
    test::ToolsReset reset;
    for (auto tool : {tools::osascript, tools::launchctl, tools::plutil})
        tools::set_override(tool, (dir / "missing").string());
    test::write_file(dir / "user/com.x.plist", "");
    const StartupFolders folders{{{StartupKind::UserAgent, dir / "user"},
                                  {StartupKind::SystemAgent, dir / "none"},
                                  {StartupKind::SystemDaemon, dir / "none"}}};
    const auto items = load_startup(folders);
    ASSERT_EQ(items.size(), 1u);
    // Listed under its file's name, which is no label it is known to carry: never switched.
    StartupItem by_name{"com.x", dir / "user/com.x.plist", true, false, StartupKind::UserAgent};
    by_name.refused = std::string(launchd::LABEL_UNREAD);
    // And its state is not known: launchd's answers about that name are another service's.
    by_name.running_unknown = by_name.enabled_unknown = std::string(launchd::LABEL_UNREAD);
    EXPECT_EQ(items[0], by_name);
    EXPECT_EQ(uid(), std::to_string(::getuid()));
}

TEST(Startup, SwitchAndRemovalRunTheExactCommands) {
    FakeLaunchd fake;
    const std::string gui = "gui/" + std::to_string(::getuid());
    const StartupItem agent{"com.on.agent", fake.dir / "user/b.plist", true, true, StartupKind::UserAgent};
    EXPECT_TRUE(set_agent_enabled(agent, false));
    EXPECT_TRUE(set_agent_enabled(agent, true));
    StartupItem no_plist = agent;
    no_plist.plist.reset();
    EXPECT_TRUE(set_agent_enabled(no_plist, true));
    EXPECT_TRUE(remove_login_item({"My \"Quoted\" App\\", std::nullopt, true, false, StartupKind::LoginItem}));
    EXPECT_EQ(fake.calls(),
              "launchctl[disable][" + gui + "/com.on.agent]\n"
              "launchctl[bootout][" + gui + "/com.on.agent]\n"
              "launchctl[enable][" + gui + "/com.on.agent]\n"
              "launchctl[bootstrap][" + gui + "][" + (fake.dir / "user/b.plist").string() + "]\n"
              "launchctl[enable][" + gui + "/com.on.agent]\n"
              "osascript[-e][tell application \"System Events\" to delete login item \"My \\\"Quoted\\\" App\\\\\"]\n");
}

// What a refused change says: the tool's own words, a fixed sentence when it says nothing, or why
// it did not start. Loading and unloading an agent fail harmlessly and are not failures.
TEST(Startup, ARefusedChangeSaysWhatFailed) {
    test::TempDir dir;
    test::ToolsReset reset;
    const StartupItem agent{"com.on.agent", dir / "a.plist", true, true, StartupKind::UserAgent};
    const StartupItem login{"Beta Tool", std::nullopt, true, false, StartupKind::LoginItem};
    struct Case {
        const char* script;  // of launchctl and osascript alike; none: the tool is missing
        bool on;
        std::string agent_answer;  // empty: the switch succeeds
        std::string login_answer;
    } cases[] = {
        {"echo 'Not privileged to set domain' >&2; exit 1\n", false,
         "Couldn't turn off com.on.agent: Not privileged to set domain",
         "Couldn't remove the login item Beta Tool: Not privileged to set domain"},
        {"exit 5\n", true, "Couldn't turn on com.on.agent: launchctl refused the change.",
         "Couldn't remove the login item Beta Tool: System Events refused the change."},
        {"case \"$1\" in bootstrap|bootout) echo 'Bootstrap failed: 5' >&2; exit 5 ;; esac\n", true, "", ""},
        {"case \"$1\" in bootstrap|bootout) echo 'Boot-out failed: 3' >&2; exit 3 ;; esac\n", false, "", ""},
        {nullptr, false, "Couldn't turn off com.on.agent: ", "Couldn't remove the login item Beta Tool: "},
    };
    for (const auto& c : cases) {
        for (const auto tool : {tools::launchctl, tools::osascript})
            tools::set_override(tool, c.script ? test::write_script(dir / "tool", c.script).string()
                                               : (dir / "missing").string());
        const auto switched = set_agent_enabled(agent, c.on);
        const auto removed = remove_login_item(login);
        const auto answer = [](const std::expected<void, std::string>& r) { return r ? std::string() : r.error(); };
        if (c.script) {
            EXPECT_EQ(answer(switched), c.agent_answer) << c.script;
            EXPECT_EQ(answer(removed), c.login_answer) << c.script;
        } else {
            // The system's reason for a tool that cannot start follows.
            EXPECT_TRUE(answer(switched).starts_with(c.agent_answer) && answer(switched).size() > c.agent_answer.size());
            EXPECT_TRUE(answer(removed).starts_with(c.login_answer) && answer(removed).size() > c.login_answer.size());
        }
    }
}
