#include <gtest/gtest.h>

#include <unistd.h>

#include "pages/apps/startup.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::apps;
namespace fs = std::filesystem;

TEST(LoginItems, SplitInSystemEventsOrder) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"Zeta, Beta Tool, Alpha\n", {"Zeta", "Beta Tool", "Alpha"}},
        {"  \n", {}},
        {"One", {"One"}},
        {"A, , B,C", {"A", "B,C"}},
    };
    for (const auto& [out, names] : cases) EXPECT_EQ(parse_login_items(out), names) << out;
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
            "case \"$2\" in *'every login item'*) echo 'Zeta, Beta Tool, Alpha' ;; esac\n").string());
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
        {"org.old", StartupKind::SystemDaemon, false, false, true},
    };
    ASSERT_EQ(items.size(), std::size(want));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].label, want[i].label) << i;
        EXPECT_EQ(items[i].kind, want[i].kind) << i;
        EXPECT_EQ(items[i].enabled, want[i].enabled) << i;
        EXPECT_EQ(items[i].running, want[i].running) << i;
        EXPECT_EQ(items[i].plist.has_value(), want[i].has_plist) << i;
    }
    EXPECT_EQ(items[3].plist, fake.dir / "user/a.plist");
    const std::string calls = fake.calls();
    EXPECT_NE(calls.find("osascript[-e][tell application \"System Events\" to get the name of every login item]\n"),
              std::string::npos) << calls;
    EXPECT_NE(calls.find("launchctl[print-disabled][gui/" + std::to_string(::getuid()) + "]\n"), std::string::npos);
    EXPECT_NE(calls.find("launchctl[list]\n"), std::string::npos);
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
    EXPECT_EQ(items[0], (StartupItem{"com.x", dir / "user/com.x.plist", true, false, StartupKind::UserAgent}));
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
              "osascript[-e][tell application \"System Events\" to delete login item \"My Quoted App\\\\\"]\n");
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
