#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "test_support.hpp"
#include "tovel/launchd.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/text.hpp"
#include "tovel/utf8.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using test::log_args;
using test::ToolsReset;
using launchd::Action;
using launchd::Scope;
using launchd::Service;
namespace fs = std::filesystem;

namespace {

const std::string UID = std::to_string(::getuid());

// Labels wanted in order, each with one state of it and why that is not known ("" when known).
using States = std::vector<std::tuple<std::string, bool, std::string>>;

// The services are the labels wanted, in order, each with its `state` and `unknown` reason.
void expect_states(const std::vector<Service>& services, const States& want, bool Service::*state,
                   std::optional<std::string> Service::*unknown) {
    ASSERT_EQ(services.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& [label, on, why] = want[i];
        EXPECT_EQ(services[i].label, label);
        EXPECT_EQ(services[i].*state, on) << label;
        EXPECT_EQ((services[i].*unknown).value_or(""), why) << label;
    }
}

}  // namespace

// A label is the exact bytes after a row's process id and status; a reply with a row of another
// form is not read at all, since a label spanning lines would make its rows lie. A row that may
// name more than one label (a fourth column, a carriage return that may end the line) names none
// and is kept as doubtful.
TEST(Launchd, RunningLabels) {
    using Set = std::set<std::string>;
    using Lines = std::vector<std::string>;
    const std::string head = "PID\tStatus\tLabel\n";
    struct Case {
        std::string reply;
        std::optional<Set> names;
        Lines doubtful = {};
    };
    const Case cases[] = {
        {head + "456\t0\torg.one.agent\n-\t0\torg.idle.agent\n0\t-15\torg.zero.pid\n", Set{"org.one.agent", "org.zero.pid"}},
        {head, Set{}},
        {"", Set{}},
        {head + "\n412\t-\torg.a\n\n", Set{"org.a"}},
        // Hostile labels are their own bytes: spaces, CR inside, ESC, bytes that are not UTF-8.
        {head + "1\t0\tmy agent \n", Set{"my agent "}},
        {head + "1\t0\torg.x\rorg.y\n", Set{"org.x\rorg.y"}},
        {head + "1\t0\torg.\x1b[0mesc\n", Set{"org.\x1b[0mesc"}},
        {head + "1\t0\tbad\xFF" "d\n", Set{"bad\xFF" "d"}},
        // Rows that may name more than one label: a fourth column, a CR at the end.
        {head + "1\t0\ta\tb\n2\t0\torg.b\n", Set{"org.b"}, {"1\t0\ta\tb"}},
        {head + "-\t0\torg.a\textra\n", Set{}, {"-\t0\torg.a\textra"}},
        {head + "1\t0\torg.cr\r\n", Set{}, {"1\t0\torg.cr\r"}},
        // Rows of another form: the old space-parted form, a label cut by a line feed, no label,
        // a process id or status that is not a number.
        {head + "789  -15   org.spaced.agent\n", std::nullopt},
        {head + "1\t0\torg.a\nb\n", std::nullopt},
        {head + "1\t0\t\n", std::nullopt},
        {head + "12\t0\n", std::nullopt},
        {head + "x1\t0\torg.a\n", std::nullopt},
        {head + "1\t--1\torg.a\n", std::nullopt},
        {head + " 1\t0\torg.a\n", std::nullopt},
    };
    for (const auto& c : cases) {
        Lines doubtful;
        EXPECT_EQ(launchd::parse_running(c.reply, &doubtful), c.names) << text::visible(c.reply);
        if (c.names) {
            EXPECT_EQ(doubtful, c.doubtful) << text::visible(c.reply);
        }
    }
}

// The label is what lies between the line's opening quote and its closing `" => state`, quotes
// and all. A line in none of the report's forms names nothing and is kept as doubtful.
TEST(Launchd, DisabledLabels) {
    const std::string text =
        "disabled services = {\n"
        "\t\"org.off.agent\" => disabled\n"
        "\t\"org.on.agent\" => enabled\n"
        "\t\"org.old.form\" => true\n"
        "\t\"org.old.on\" => false\n"
        "\t\"a\"b\" => disabled\n"
        "\t\"org.cr2\r\" => disabled\n"
        "\t\"org.\x1b[0mesc\" => disabled\n"
        "\t\"bad\xFF" "d\" => disabled\n"
        "\t\"\" => disabled\n"
        "\n"
        "\t\n"
        "}\n"
        "\tno.quotes => disabled\n"
        "\t'org.single' => disabled\n"
        "\t\"org.open.quote => disabled\n"
        "\t\"lie\" => enabled\" => disabled\n"
        "\t\"tricked\" => disabled\" => enabled\n"
        "\t\"org.cr\" => disabled\r\n"
        "\t\"trailing\" => disabled \n"
        "\t\"org.state\" => maybe\n"
        "  \"org.spaced\" => disabled\n";
    std::vector<std::string> doubtful;
    EXPECT_EQ(launchd::parse_disabled(text, &doubtful),
              (std::set<std::string>{"org.off.agent", "org.old.form", "a\"b", "org.cr2\r", "org.\x1b[0mesc",
                                     "bad\xFF" "d", ""}));
    EXPECT_EQ(doubtful, (std::vector<std::string>{"\tno.quotes => disabled", "\t'org.single' => disabled",
                                                   "\t\"org.open.quote => disabled",
                                                   "\t\"lie\" => enabled\" => disabled",
                                                   "\t\"tricked\" => disabled\" => enabled",
                                                   "\t\"org.cr\" => disabled\r", "\t\"trailing\" => disabled ",
                                                   "\t\"org.state\" => maybe", "  \"org.spaced\" => disabled"}));
}

// A label a doubtful line may name is neither named nor left out: not known, whatever a sound
// line said of it. One that spans lines may be named by any doubtful line.
TEST(Launchd, ADoubtfulLineLeavesTheLabelsItMayNameUnknown) {
    const std::string why = "a line of launchctl print-disabled in no known form may name it";
    const launchd::Labels labels{{"org.b", "org.other"}, std::nullopt, {{"\tORG.B => disabled", why}, {"\t'org.c' x", why}}};
    struct Case {
        std::string label;
        bool has;
        std::string unknown;
    };
    const Case cases[] = {
        {"org.b", false, why}, {"org.c", false, why}, {"org", false, why}, {"a\nb", false, why},
        {"org.other", true, ""}, {"org.d", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(labels.has(c.label), c.has) << text::visible(c.label);
        EXPECT_EQ(labels.unknown(c.label).value_or(""), c.unknown) << text::visible(c.label);
    }
    // A report that failed leaves unknown what it does not name; doubts of either report hold.
    launchd::Labels merged{{"org.x"}, "launchctl print-disabled exited with status 1"};
    merged.merge(labels);
    EXPECT_EQ(merged.unknown("org.y"), "launchctl print-disabled exited with status 1");
    EXPECT_EQ(merged.unknown("org.b"), why);
    EXPECT_TRUE(merged.has("org.x"));
}

TEST(Launchd, Vendor) {
    const std::pair<const char*, const char*> cases[] = {
        {"com.example.updater", "Example"}, {"us.example.agent", "Example"}, {"local.backup.daily", "Local"},
        {"solo", "Solo"}, {"io.x", "X"}, {"com", "Com"}, {"com.", ""}, {"", ""}, {".hidden", ""},
        {"org.\xC3\xA9quipe.sync", "\xC3\x89quipe"}, {"de.\xC3\x9F" "x.y", "SSx"},
    };
    for (const auto& [label, vendor] : cases) EXPECT_EQ(Service{.label = label}.vendor(), vendor) << label;
}

TEST(Launchd, BrokenOnlyWhenTheProgramIsGone) {
    test::TempDir dir;
    test::write_file(dir / "prog", "");
    EXPECT_FALSE(Service{}.broken());
    EXPECT_FALSE(Service{.program = (dir / "prog").string()}.broken());
    EXPECT_TRUE(Service{.program = (dir / "gone").string()}.broken());
    test::ScopedCwd cwd(dir.path());
    EXPECT_FALSE(Service{.program = "prog"}.broken());  // relative to the current folder
}

TEST(Launchd, LoadReadsFoldersToolsAndSorts) {
    ToolsReset reset;
    test::TempDir dir;
    const auto log = dir / "calls.log";
    const auto plog = dir / "plutil.log";
    tools::set_override(tools::launchctl, test::write_script(dir / "launchctl", log_args(log) + R"(
case "$1 $2" in
  "print-disabled gui/"*) printf '\t"beta" => true\n\t"Alpha" => enabled\n' ;;
  "print-disabled system") printf '\t"org.g.agent" => disabled\n\t"org.h.daemon" => disabled\n' ;;
  "list "*) printf '123\t0\tAlpha\n' ; printf '5\t0\tnolabel\n-\t0\torg.g.agent\n77\t0\torg.d.daemon\n' ;;
esac
)").string());
    tools::set_override(tools::ps, test::write_script(dir / "ps", log_args(log) + "printf '  " + (dir / "bin/twod").string() +
                                                                      "  \\n" + (dir / "bin/shd").string() + "\\n'\n")
                                       .string());
    // The fixture's property lists are "key=value" lines; a missing key fails like plutil.
    tools::set_override(tools::plutil, test::write_script(dir / "plutil", log_args(plog) + test::PLUTIL_KEY_VALUES).string());
    const auto user = dir / "user", global = dir / "global", daemons = dir / "daemons";
    const auto bin = dir / "bin";
    for (const char* p : {"agentd", "shd", "daemond", "twod"}) test::write_file(bin / p, "");
    test::write_file(user / "gone.plist", "Label=org.gone.agent\nProgram=" + (bin / "missing").string() + "\n");
    test::write_file(user / "beta.plist", "Label=beta\nProgram=" + (bin / "shd").string() +
                                              "\nRunAtLoad=YES\nKeepAlive={ SuccessfulExit = 0; }\n");
    test::write_file(user / "Alpha.plist", "Label=Alpha\nProgramArguments.0=" + (bin / "agentd").string() +
                                               "\nRunAtLoad=true\nKeepAlive=false\n");
    test::write_file(user / "nolabel.plist", "RunAtLoad=True\nKeepAlive=0\n");
    test::write_file(user / "apple.plist", "Label=com.apple.foo\n");
    test::write_file(user / "Apple2.plist", "Label=Com.Apple.foo\nKeepAlive=x = y\n");
    test::write_file(user / "Apple3.plist", "Label=com.apple\n");
    test::write_file(user / "Vendor.plist", "Label=Com.Vendor.foo\nKeepAlive=x = y\n");
    test::write_file(user / "notes.txt", "Label=not.a.plist\n");
    test::write_file(global / "g.plist", "Label=org.g.agent\nKeepAlive=1\n");
    // No Label, named as a disabled service's label: launchd's answer is that service's, not its.
    test::write_file(daemons / "org.h.daemon.plist", "Program=" + (bin / "shd").string() + "\n");
    test::write_file(daemons / "daemon.plist", "Label=org.d.daemon\nProgram=" + (bin / "daemond").string() +
                                                   "\nRunAtLoad=1\nKeepAlive=true\n");
    test::write_file(daemons / "two.plist", "Label=org.d.two\nProgram=" + (bin / "twod").string() + "\n");

    const std::pair<Scope, fs::path> folders[] = {
        {Scope::UserAgent, user}, {Scope::GlobalAgent, global}, {Scope::SystemDaemon, daemons}, {Scope::GlobalAgent, dir / "none"}};
    const auto services = launchd::load_from(folders);

    const auto prog = [&](const char* p) { return std::optional<std::string>((bin / p).string()); };
    const std::vector<Service> want = {
        {"org.gone.agent", user / "gone.plist", (bin / "missing").string(), false, false, false, false, Scope::UserAgent},
        {"Alpha", user / "Alpha.plist", prog("agentd"), false, false, true, false, Scope::UserAgent},
        {"beta", user / "beta.plist", prog("shd"), true, true, false, true, Scope::UserAgent},
        {"Com.Vendor.foo", user / "Vendor.plist", std::nullopt, false, false, false, true, Scope::UserAgent},
        {"nolabel", user / "nolabel.plist", std::nullopt, true, false, false, false, Scope::UserAgent},
        {"org.d.daemon", daemons / "daemon.plist", prog("daemond"), false, false, true, true, Scope::SystemDaemon},
        {"org.d.two", daemons / "two.plist", prog("twod"), true, false, false, false, Scope::SystemDaemon},
        {"org.g.agent", global / "g.plist", std::nullopt, false, true, false, true, Scope::GlobalAgent},
        {"org.h.daemon", daemons / "org.h.daemon.plist", prog("shd"), true, false, false, false, Scope::SystemDaemon},
    };
    // A file whose Label cannot be read is listed under its name, which launchctl is never given,
    // and whatever launchctl says of that name is not its state: whether it runs is known only by
    // its own program, and whether it is disabled not at all.
    const std::string unread(launchd::LABEL_UNREAD);
    std::vector<Service> wanted = want;
    wanted[4].label_unread = unread;
    wanted[4].running = false;
    wanted[4].running_unknown = unread;
    wanted[4].disabled_unknown = unread;
    wanted[8].label_unread = unread;
    wanted[8].disabled_unknown = unread;
    ASSERT_EQ(services.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) EXPECT_EQ(services[i], wanted[i]) << i << " " << services[i].label;

    // The user's domain comes from the process's own user id.
    EXPECT_EQ(test::read_file(log),
              "[print-disabled][gui/" + UID + "]\n[print-disabled][system]\n[list]\n[-axo][comm=]\n");
    EXPECT_NE(test::read_file(plog).find("[-extract][ProgramArguments.0][raw][-o][-][" + (user / "Alpha.plist").string() + "]\n"),
              std::string::npos);
}

TEST(Launchd, LoadWithoutToolsFallsBackToFileNames) {
    ToolsReset reset;
    test::TempDir dir;
    for (auto t : {tools::launchctl, tools::ps, tools::plutil}) tools::set_override(t, (dir / "missing").string());
    test::write_file(dir / "Library/LaunchAgents/b.agent.plist", "");
    test::write_file(dir / "Library/LaunchAgents/A.agent.plist", "");
    const auto services = launchd::load(dir.path());
    ASSERT_EQ(services.size(), 2u);
    const std::string unread(launchd::LABEL_UNREAD);
    EXPECT_EQ(services[0], (Service{.label = "A.agent",
                                    .plist = dir / "Library/LaunchAgents/A.agent.plist",
                                    .running_unknown = unread,
                                    .disabled_unknown = unread,
                                    .label_unread = unread}));
    EXPECT_EQ(services[1].label, "b.agent");
    EXPECT_FALSE(launchd::plist_value(dir / "x.plist", "Label").has_value());
    // A launchctl that cannot start names nothing and leaves nothing unknown.
    EXPECT_EQ(launchd::running_labels(), launchd::Labels{});
    EXPECT_EQ(launchd::disabled_labels("system"), launchd::Labels{});
}

TEST(LaunchdScript, EachActionAndScope) {
    const std::string pid = std::to_string(::getpid());
    const Service user{.label = "org.x.agent", .plist = "/Users/ann/Library/LaunchAgents/x.plist", .scope = Scope::UserAgent};
    Service global = user;
    global.plist = "/Library/LaunchAgents/x.plist";
    global.scope = Scope::GlobalAgent;
    Service daemon = global;
    daemon.plist = "/Library/LaunchDaemons/x.plist";
    daemon.scope = Scope::SystemDaemon;

    struct Case {
        const Service* service;
        Action action;
        std::string line;
    };
    const Case cases[] = {
        {&user, Action::Stop, "/bin/launchctl bootout 'gui/501/org.x.agent' 2>/dev/null; true"},
        {&user, Action::Start,
         "/bin/launchctl enable 'gui/501/org.x.agent'; /bin/launchctl bootstrap 'gui/501' "
         "'/Users/ann/Library/LaunchAgents/x.plist' 2>/dev/null; /bin/launchctl kickstart 'gui/501/org.x.agent'"},
        {&user, Action::Disable,
         "/bin/launchctl disable 'gui/501/org.x.agent'; /bin/launchctl bootout 'gui/501/org.x.agent' 2>/dev/null; true"},
        {&user, Action::Enable,
         "/bin/launchctl enable 'gui/501/org.x.agent'; /bin/launchctl bootstrap 'gui/501' "
         "'/Users/ann/Library/LaunchAgents/x.plist' 2>/dev/null; true"},
        {&user, Action::Remove,
         "/bin/launchctl bootout 'gui/501/org.x.agent' 2>/dev/null; /bin/launchctl disable 'gui/501/org.x.agent'; "
         "/bin/mv '/Users/ann/Library/LaunchAgents/x.plist' '/Users/ann/.Trash/x.plist." + pid + "'"},
        {&global, Action::Stop, "/bin/launchctl bootout 'gui/501/org.x.agent' 2>/dev/null; true"},
        {&global, Action::Enable,
         "/bin/launchctl enable 'gui/501/org.x.agent'; /bin/launchctl bootstrap 'gui/501' "
         "'/Library/LaunchAgents/x.plist' 2>/dev/null; true"},
        {&daemon, Action::Start,
         "/bin/launchctl enable 'system/org.x.agent'; /bin/launchctl bootstrap 'system' "
         "'/Library/LaunchDaemons/x.plist' 2>/dev/null; /bin/launchctl kickstart 'system/org.x.agent'"},
        {&daemon, Action::Disable,
         "/bin/launchctl disable 'system/org.x.agent'; /bin/launchctl bootout 'system/org.x.agent' 2>/dev/null; true"},
        {&daemon, Action::Remove,
         "/bin/launchctl bootout 'system/org.x.agent' 2>/dev/null; /bin/launchctl disable 'system/org.x.agent'; "
         "/bin/mv '/Library/LaunchDaemons/x.plist' '/Users/ann/.Trash/x.plist." + pid + "'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(launchd::script(*c.service, c.action, "501", "/Users/ann"), c.line) << static_cast<int>(c.action);

    Service quoted = user;
    quoted.label = "it's";
    quoted.plist = "/tmp/a'b.plist";
    EXPECT_EQ(launchd::script(quoted, Action::Enable, "501", "/h"),
              "/bin/launchctl enable 'gui/501/it'\\''s'; /bin/launchctl bootstrap 'gui/501' '/tmp/a'\\''b.plist' 2>/dev/null; true");

    // A label or path that is not UTF-8 is written so the shell rebuilds its bytes: never as the
    // look-alike its shown text would name.
    Service bytes = global;
    bytes.label = "com.bad.\xFF";
    bytes.plist = "/Library/LaunchAgents/bad\xFF" "d.plist";
    EXPECT_EQ(launchd::script(bytes, Action::Enable, "501", "/h"),
              "/bin/launchctl enable 'gui/501/com.bad.'\"$(printf '\\377')\"; /bin/launchctl bootstrap 'gui/501' "
              "'/Library/LaunchAgents/bad'\"$(printf '\\377')\"'d.plist' 2>/dev/null; true");
    bytes.label = std::string("a\0b", 3);
    EXPECT_FALSE(launchd::script(bytes, Action::Stop, "501", "/h").has_value());

    EXPECT_EQ(launchd::admin_script("echo \"a\\b\" 'c'"),
              "do shell script \"echo \\\"a\\\\b\\\" 'c'\" with administrator privileges");
}

// The fakes: launchctl logs its arguments and fails the way the real one does for kickstart and
// bootout; osascript undoes the AppleScript string escaping and runs the command line with sh.
class LaunchdApply : public ::testing::Test {
protected:
    void SetUp() override {
        tools::set_override(tools::launchctl, test::write_script(dir / "launchctl", log_args(log) + R"(
case "$1" in
  kickstart) echo "Could not kickstart service: 113: Could not find service" >&2; exit 113 ;;
  bootout) echo "Boot-out failed: 3: No such process" >&2; exit 3 ;;
esac
)").string());
        tools::set_override(tools::osascript, test::write_script(dir / "osascript", R"(
printf '%s' "$2" > ')" + (dir / "applescript.txt").string() + R"('
[ "$1" = "-e" ] || exit 9
s=${2#do shell script \"}
s=${s%\" with administrator privileges}
line=$(printf '%s' "$s" | sed 's/\\\(.\)/\1/g')
exec /bin/sh -c "$line"
)").string());
        fs::create_directories(home / ".Trash");
    }
    void TearDown() override { tools::clear_overrides(); }

    std::string calls() const { return fs::exists(log) ? test::read_file(log) : std::string(); }

    test::TempDir dir;
    fs::path log = dir / "calls.log";
    fs::path home = dir / "home";
};

TEST_F(LaunchdApply, HostileLabelReachesLaunchctlAsOneWord) {
    const std::string label = "evil'\"; touch PWNED; $(touch PWNED2) `touch PWNED3` a\\b";
    test::ScopedCwd cwd(dir.path());
    for (const Scope scope : {Scope::UserAgent, Scope::GlobalAgent}) {
        fs::remove(log);
        const Service s{.label = label, .plist = dir / "it's a $(x).plist", .scope = scope};
        ASSERT_TRUE(launchd::apply(s, Action::Enable, home).has_value()) << static_cast<int>(scope);
        EXPECT_EQ(calls(), "[enable][gui/" + UID + "/" + label + "]\n[bootstrap][gui/" + UID + "][" +
                               (dir / "it's a $(x).plist").string() + "]\n");
    }
    EXPECT_EQ(test::read_file(dir / "applescript.txt"),
              launchd::admin_script(launchd::script({.label = label, .plist = dir / "it's a $(x).plist", .scope = Scope::GlobalAgent},
                                                    Action::Enable, UID, home)
                                        .value()));
    for (const char* f : {"PWNED", "PWNED2", "PWNED3"}) EXPECT_FALSE(fs::exists(dir / f)) << f;
}

TEST_F(LaunchdApply, ControlCharactersAreRefused) {
    const std::pair<Service, Action> cases[] = {
        {{.label = "a\nb", .plist = dir / "x.plist"}, Action::Stop},
        {{.label = "a\tb", .plist = dir / "x.plist", .scope = Scope::SystemDaemon}, Action::Disable},
        {{.label = "a\x7f", .plist = dir / "x.plist"}, Action::Start},
        {{.label = "a\xC2\x85" "b", .plist = dir / "x.plist"}, Action::Enable},
        {{.label = "ok", .plist = dir / "line\nbreak.plist"}, Action::Remove},
    };
    for (const auto& [s, action] : cases) {
        auto r = launchd::apply(s, action, home);
        ASSERT_FALSE(r.has_value()) << s.label;
        EXPECT_EQ(r.error(), "The service's label or file path holds a control character; nothing was changed.");
    }
    EXPECT_EQ(calls(), "");
    EXPECT_FALSE(fs::exists(dir / "applescript.txt"));
}

TEST_F(LaunchdApply, OutcomesAndFailureTexts) {
    const Service agent{.label = "org.x.agent", .plist = dir / "x.plist"};
    const Service daemon{.label = "org.x.agent", .plist = dir / "x.plist", .scope = Scope::SystemDaemon};

    // Stopping what is not loaded succeeds; a failed kickstart reports launchctl's text.
    EXPECT_TRUE(launchd::apply(agent, Action::Stop, home).has_value());
    EXPECT_TRUE(launchd::apply(daemon, Action::Disable, home).has_value());
    EXPECT_EQ(launchd::apply(agent, Action::Start, home).error(), "Could not kickstart service: 113: Could not find service");
    EXPECT_EQ(calls(), "[bootout][gui/" + UID + "/org.x.agent]\n"
                       "[disable][system/org.x.agent]\n[bootout][system/org.x.agent]\n"
                       "[enable][gui/" + UID + "/org.x.agent]\n[bootstrap][gui/" + UID + "][" + (dir / "x.plist").string() +
                       "]\n[kickstart][gui/" + UID + "/org.x.agent]\n");

    struct Case {
        std::string body;
        std::string error;
    };
    const Case prompts[] = {
        {"echo '0:42: execution error: User canceled. (-128)' >&2; exit 1", "Cancelled."},
        {"exit 1", "launchctl refused the change."},
        {"printf '  \\n' >&2; exit 1", "launchctl refused the change."},
        {"echo '  not permitted  ' >&2; exit 1", "not permitted"},
    };
    for (const auto& c : prompts) {
        tools::set_override(tools::osascript, test::write_script(dir / "prompt", c.body + "\n").string());
        EXPECT_EQ(launchd::apply(daemon, Action::Stop, home).error(), c.error) << c.body;
    }
    // No osascript, as on Linux: no prompt to ask through, said as such.
    tools::set_override(tools::osascript, (dir / "missing").string());
    for (const auto action : {Action::Stop, Action::Disable, Action::Remove})
        EXPECT_EQ(launchd::apply(daemon, action, home).error(), launchd::NO_ADMIN_PROMPT);
}

TEST_F(LaunchdApply, RemoveNeverOverwritesTheTrash) {
    const std::string name = "x.plist." + std::to_string(::getpid());
    test::write_file(home / ".Trash" / name, "already there");
    test::write_file(dir / "agents/x.plist", "first");
    test::write_file(dir / "daemons/x.plist", "second");

    ASSERT_TRUE(launchd::apply({.label = "org.x", .plist = dir / "agents/x.plist"}, Action::Remove, home).has_value());
    // A system daemon's list goes to the same user Trash, behind the administrator prompt.
    ASSERT_TRUE(launchd::apply({.label = "org.x", .plist = dir / "daemons/x.plist", .scope = Scope::SystemDaemon},
                               Action::Remove, home).has_value());

    EXPECT_EQ(test::read_file(home / ".Trash" / name), "already there");
    EXPECT_EQ(test::read_file(home / ".Trash" / (name + "-2")), "first");
    EXPECT_EQ(test::read_file(home / ".Trash" / (name + "-3")), "second");
    EXPECT_FALSE(fs::exists(dir / "agents/x.plist"));
    EXPECT_FALSE(fs::exists(dir / "daemons/x.plist"));
    EXPECT_EQ(calls(), "[bootout][gui/" + UID + "/org.x]\n[disable][gui/" + UID + "/org.x]\n"
                       "[bootout][system/org.x]\n[disable][system/org.x]\n");

    // A failed move is the failure of the whole removal.
    const auto r = launchd::apply({.label = "org.x", .plist = dir / "agents/gone.plist"}, Action::Remove, home);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().find("gone.plist"), std::string::npos);
}

// The daemon "bad<FF>d.plist" beside its look-alike "bad<U+FFFD>d.plist": every road, the
// administrator's included, acts on the file whose bytes it was given and leaves the other be.
TEST_F(LaunchdApply, EveryRoadActsOnTheExactBytes) {
    const std::string pid = std::to_string(::getpid());
    for (const Scope scope : {Scope::UserAgent, Scope::GlobalAgent, Scope::SystemDaemon}) {
        SCOPED_TRACE(static_cast<int>(scope));
        fs::remove(log);
        fs::remove_all(home / ".Trash");
        fs::create_directories(home / ".Trash");
        const fs::path folder = dir / ("scope" + std::to_string(static_cast<int>(scope)));
        const fs::path mine = folder / "bad\xFF" "d.plist", other = folder / "bad\xEF\xBF\xBD" "d.plist";
        test::write_file(mine, "mine");
        test::write_file(other, "other");
        const Service s{.label = "com.bad.ffdaemon", .plist = mine, .scope = scope};
        const std::string domain = scope == Scope::SystemDaemon ? "system" : "gui/" + UID;

        ASSERT_TRUE(launchd::apply(s, Action::Enable, home).has_value());
        ASSERT_TRUE(launchd::apply(s, Action::Remove, home).has_value());
        EXPECT_EQ(calls(), "[enable][" + domain + "/com.bad.ffdaemon]\n[bootstrap][" + domain + "][" + mine.native() +
                               "]\n[bootout][" + domain + "/com.bad.ffdaemon]\n[disable][" + domain + "/com.bad.ffdaemon]\n");
        EXPECT_FALSE(fs::exists(mine));
        EXPECT_EQ(test::read_file(home / ".Trash" / ("bad\xFF" "d.plist." + pid)), "mine");
        EXPECT_EQ(test::read_file(other), "other");
    }
    // The administrator's script is text: the byte travels as an escape the shell turns back.
    const std::string script = test::read_file(dir / "applescript.txt");
    EXPECT_TRUE(utf8::is_valid(script)) << script;
    EXPECT_NE(script.find("printf '\\\\377'"), std::string::npos) << script;
}

// A property list whose path may not be the file it spells is listed with why, and no action
// touches it or asks launchctl anything about it.
TEST_F(LaunchdApply, ARefusedListingIsNeverActedOn) {
    tools::set_override(tools::ps, test::write_script(dir / "ps", "true\n").string());
    tools::set_override(tools::plutil, test::write_script(dir / "plutil", "exit 1\n").string());
    const fs::path daemons = dir / "daemons";
    test::write_file(daemons / "bad\xFF" "d.plist", "");
    test::write_file(daemons / "bad\xEF\xBF\xBD" "d.plist", "");
    test::write_file(dir / "agents/ok.plist", "");
    const std::pair<Scope, fs::path> folders[] = {{Scope::UserAgent, dir / "agents/../agents"},
                                                  {Scope::SystemDaemon, daemons}};
    const auto services = launchd::load_from(folders);
    ASSERT_EQ(services.size(), 3u);
    std::map<std::string, std::optional<std::string>> refused;
    for (const auto& s : services) refused[s.plist.filename().native()] = s.refused;
    EXPECT_EQ(refused["ok.plist"], "path contains `..`");
    EXPECT_EQ(refused["bad\xEF\xBF\xBD" "d.plist"], std::string(ops::UNSURE_BYTES));
    EXPECT_EQ(refused["bad\xFF" "d.plist"], std::nullopt);  // its bytes came from the folder itself

    fs::remove(log);
    for (const auto& s : services) {
        if (!s.refused) continue;
        for (const auto action : {Action::Start, Action::Remove}) {
            const auto r = launchd::apply(s, action, home);
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), "Nothing was changed: " + *s.refused + ".");
        }
    }
    EXPECT_EQ(calls(), "");
    EXPECT_FALSE(fs::exists(dir / "applescript.txt"));
    EXPECT_TRUE(fs::exists(daemons / "bad\xEF\xBF\xBD" "d.plist"));
    EXPECT_TRUE(fs::exists(dir / "agents/ok.plist"));
}

// A launchctl list or ps that printed its reply and then failed decides nothing: what it
// alone would say runs is not known, with the failure named; a sound reply still counts.
TEST(Launchd, AFailedReplyLeavesRunningUnknown) {
    struct Case {
        const char* what;
        const char* list_exit;
        const char* ps_exit;
        // Label, then whether it runs, and why that is not known ("" when known).
        States want;
    };
    const std::string list_failed = "launchctl list exited with status 1", ps_failed = "ps -axo exited with status 2";
    const Case cases[] = {
        {"list fails", "1", "0",
         {{"org.a.listed", false, list_failed},
          {"org.b.byps", true, ""},
          {"org.c.noprog", false, list_failed},
          {"org.d.daemon", false, ""},
          {"org.e.daemon", true, ""}}},
        {"ps fails", "0", "2",
         {{"org.a.listed", true, ""},
          {"org.b.byps", false, ps_failed},
          {"org.c.noprog", false, ""},
          {"org.d.daemon", false, ps_failed},
          {"org.e.daemon", false, ps_failed}}},
        {"both sound", "0", "0",
         {{"org.a.listed", true, ""},
          {"org.b.byps", true, ""},
          {"org.c.noprog", false, ""},
          {"org.d.daemon", false, ""},
          {"org.e.daemon", true, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolsReset reset;
        test::TempDir dir;
        const auto bin = dir / "bin";
        tools::set_override(tools::launchctl, test::write_script(dir / "launchctl", std::string(R"(
case "$1" in list) printf 'PID\tStatus\tLabel\n12\t0\torg.a.listed\n'; echo 'Unsupported' >&2; exit )") +
                                                                                  c.list_exit + " ;; esac\n")
                                                  .string());
        tools::set_override(tools::ps, test::write_script(dir / "ps", "printf '%s\\n' '" + (bin / "b").string() + "' '" +
                                                                          (bin / "e").string() + "'; exit " + c.ps_exit + "\n")
                                           .string());
        tools::set_override(tools::plutil, test::write_script(dir / "plutil", test::PLUTIL_KEY_VALUES).string());
        for (const char* p : {"a", "b", "d", "e"}) test::write_file(bin / p, "");
        const auto user = dir / "user", daemons = dir / "daemons";
        test::write_file(user / "a.plist", "Label=org.a.listed\nProgram=" + (bin / "a").string() + "\n");
        test::write_file(user / "b.plist", "Label=org.b.byps\nProgram=" + (bin / "b").string() + "\n");
        test::write_file(user / "c.plist", "Label=org.c.noprog\n");
        test::write_file(daemons / "d.plist", "Label=org.d.daemon\nProgram=" + (bin / "d").string() + "\n");
        test::write_file(daemons / "e.plist", "Label=org.e.daemon\nProgram=" + (bin / "e").string() + "\n");
        const std::pair<Scope, fs::path> folders[] = {{Scope::UserAgent, user}, {Scope::SystemDaemon, daemons}};
        files::Unreads unread;
        const auto services = launchd::load_from(folders, &unread);
        ASSERT_NO_FATAL_FAILURE(expect_states(services, c.want, &Service::running, &Service::running_unknown));
        // The failure is said beside the list as well, with what the tool said.
        if (c.list_exit == std::string("1")) {
            ASSERT_FALSE(unread.empty());
            EXPECT_EQ(unread.front().reason, "exited with status 1: Unsupported");
        }
    }
}

// A print-disabled that printed its rows and exited non-zero decides nothing: a label only it
// could name disabled is neither disabled nor enabled, with the failure named; a sound report of
// the other domain still counts.
TEST(Launchd, AFailedPrintDisabledLeavesDisabledUnknown) {
    struct Case {
        const char* what;
        const char* gui_exit;
        const char* system_exit;
        // Label, then whether it is disabled, and why that is not known ("" when known).
        States want;
    };
    const std::string gui_failed = "launchctl print-disabled exited with status 1",
                      system_failed = "launchctl print-disabled exited with status 113";
    const Case cases[] = {
        {"gui fails", "1", "0", {{"org.a.guioff", false, gui_failed}, {"org.b.sysoff", true, ""}, {"org.c.on", false, gui_failed}}},
        {"system fails", "0", "113",
         {{"org.a.guioff", true, ""}, {"org.b.sysoff", false, system_failed}, {"org.c.on", false, system_failed}}},
        {"both fail", "1", "113",
         {{"org.a.guioff", false, gui_failed + "; " + system_failed},
          {"org.b.sysoff", false, gui_failed + "; " + system_failed},
          {"org.c.on", false, gui_failed + "; " + system_failed}}},
        {"both sound", "0", "0", {{"org.a.guioff", true, ""}, {"org.b.sysoff", true, ""}, {"org.c.on", false, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolsReset reset;
        test::TempDir dir;
        tools::set_override(tools::launchctl, test::write_script(dir / "launchctl", std::string(R"(
case "$1 $2" in
  "print-disabled gui/"*) printf '\t"org.a.guioff" => disabled\n\t"org.c.on" => enabled\n'; exit )") + c.gui_exit + R"( ;;
  "print-disabled system") printf '\t"org.b.sysoff" => disabled\n'; echo 'Could not print' >&2; exit )" + c.system_exit + R"( ;;
esac
)").string());
        tools::set_override(tools::ps, test::write_script(dir / "ps", "true\n").string());
        tools::set_override(tools::plutil, test::write_script(dir / "plutil", test::PLUTIL_KEY_VALUES).string());
        for (const char* label : {"org.a.guioff", "org.b.sysoff", "org.c.on"})
            test::write_file(dir / "user" / (std::string(label) + ".plist"), "Label=" + std::string(label) + "\n");
        const std::pair<Scope, fs::path> folders[] = {{Scope::UserAgent, dir / "user"}};
        files::Unreads unread;
        const auto services = launchd::load_from(folders, &unread);
        ASSERT_NO_FATAL_FAILURE(expect_states(services, c.want, &Service::disabled, &Service::disabled_unknown));
        // Each failure is said beside the list as well, with what the tool said.
        files::Unreads want;
        if (c.gui_exit != std::string("0")) want.push_back({"launchctl print-disabled", "exited with status 1"});
        if (c.system_exit != std::string("0"))
            want.push_back({"launchctl print-disabled", "exited with status 113: Could not print"});
        EXPECT_EQ(unread, want);
    }
}

// A label is what plutil printed, less its closing line feed: one with spaces around it is not
// read, nor acted on, as the label of the service it would spell once trimmed.
TEST_F(LaunchdApply, ALabelIsNeverTrimmedIntoAnother) {
    tools::set_override(tools::ps, test::write_script(dir / "ps", "true\n").string());
    tools::set_override(tools::plutil, test::write_script(dir / "plutil", test::PLUTIL_KEY_VALUES).string());
    test::write_file(dir / "agents/a.plist", "Label=com.victim \n");
    test::write_file(dir / "agents/b.plist", "Label= com.victim\n");
    test::write_file(dir / "agents/c.plist", "Label=\n");
    const std::pair<Scope, fs::path> folders[] = {{Scope::UserAgent, dir / "agents"}};
    const auto services = launchd::load_from(folders);
    std::vector<std::string> labels;
    for (const auto& s : services) labels.push_back(s.label);
    EXPECT_EQ(labels, (std::vector<std::string>{" com.victim", "c", "com.victim "}));

    fs::remove(log);
    // An empty Label is none: "c" is only its file's name, and launchctl never hears it.
    for (const auto& s : services)
        EXPECT_EQ(launchd::apply(s, Action::Disable, home).has_value(), s.label != "c") << s.label;
    EXPECT_EQ(calls(), "[disable][gui/" + UID + "/ com.victim]\n[bootout][gui/" + UID + "/ com.victim]\n"
                       "[disable][gui/" + UID + "/com.victim ]\n[bootout][gui/" + UID + "/com.victim ]\n");
}

// Files that carry one label in one domain (a second file, a link to the first, the same label in
// another case, an agent for all users beside the user's own) each name the others and, when a
// link, where it leads; a daemon of that label lives in another domain and shares nothing.
TEST(Launchd, FilesSharingALabelNameEachOther) {
    ToolsReset reset;
    test::TempDir dir;
    tools::set_override(tools::launchctl, test::write_script(dir / "launchctl", "true\n").string());
    tools::set_override(tools::ps, test::write_script(dir / "ps", "true\n").string());
    tools::set_override(tools::plutil, test::write_script(dir / "plutil", test::PLUTIL_KEY_VALUES).string());
    const auto user = dir / "user", global = dir / "global", daemons = dir / "daemons";
    test::write_file(user / "a.plist", "Label=org.shared\n");
    fs::create_symlink(user / "a.plist", user / "b.plist");
    test::write_file(user / "c.plist", "Label=ORG.Shared\n");
    test::write_file(global / "g.plist", "Label=org.shared\n");
    test::write_file(daemons / "d.plist", "Label=org.shared\n");
    test::write_file(user / "alone.plist", "Label=org.alone\n");
    // Named like that label, its own Label unread: it carries no label known, and shares none.
    test::write_file(user / "org.alone.plist", "Program=/bin/true\n");
    const std::pair<Scope, fs::path> folders[] = {
        {Scope::UserAgent, user}, {Scope::GlobalAgent, global}, {Scope::SystemDaemon, daemons}};
    std::map<fs::path, const Service*> by_file;
    const auto services = launchd::load_from(folders);
    for (const auto& s : services) by_file[s.plist] = &s;
    ASSERT_EQ(by_file.size(), 7u);
    EXPECT_TRUE(by_file.at(user / "org.alone.plist")->same_label.empty());
    EXPECT_EQ(by_file.at(user / "org.alone.plist")->label_unread, launchd::LABEL_UNREAD);
    EXPECT_FALSE(by_file.at(user / "org.alone.plist")->askable());
    EXPECT_TRUE(by_file.at(user / "alone.plist")->askable());

    const auto others = [&](const fs::path& file) {
        auto list = by_file.at(file)->same_label;
        std::ranges::sort(list);
        return list;
    };
    EXPECT_EQ(others(user / "a.plist"), (std::vector<fs::path>{global / "g.plist", user / "b.plist", user / "c.plist"}));
    EXPECT_EQ(others(user / "b.plist"), (std::vector<fs::path>{global / "g.plist", user / "a.plist", user / "c.plist"}));
    EXPECT_EQ(others(global / "g.plist"), (std::vector<fs::path>{user / "a.plist", user / "b.plist", user / "c.plist"}));
    EXPECT_TRUE(others(daemons / "d.plist").empty());
    EXPECT_TRUE(others(user / "alone.plist").empty());
    EXPECT_EQ(by_file.at(user / "b.plist")->link_to, user / "a.plist");
    EXPECT_EQ(by_file.at(user / "a.plist")->link_to, std::nullopt);

    EXPECT_EQ(launchd::same_label_reason(dir / "home/L/b.plist", dir / "home/L/a.plist", {dir / "home/L/a.plist"}, dir / "home"),
              "its file ~/L/b.plist (a link to ~/L/a.plist) carries the same label as ~/L/a.plist, so launchctl is "
              "not asked about it");
}

// A label the file is not known to carry alone (another kept file carries it too, or the file's
// own Label could not be read and it goes by its file name): on every road, the administrator's
// included, launchctl is asked nothing. Remove moves the file alone; the other actions change
// nothing and say why.
TEST_F(LaunchdApply, ALabelTheFileDoesNotCarryAloneIsNeverSentToLaunchctl) {
    const std::string pid = std::to_string(::getpid());
    for (const bool unread : {false, true})
    for (const Scope scope : {Scope::UserAgent, Scope::GlobalAgent, Scope::SystemDaemon}) {
        SCOPED_TRACE(static_cast<int>(scope));
        SCOPED_TRACE(unread ? "its Label unread" : "a shared label");
        fs::remove(log);
        fs::remove(dir / "applescript.txt");
        fs::remove_all(home / ".Trash");
        fs::create_directories(home / ".Trash");
        const fs::path folder = dir / ("scope" + std::to_string(static_cast<int>(scope)));
        fs::remove_all(folder);
        test::write_file(folder / "kept.plist", "kept");
        fs::create_symlink(folder / "kept.plist", folder / "stale.plist");
        Service stale{.label = "org.shared", .plist = folder / "stale.plist", .scope = scope};
        if (unread) {
            stale.label = "stale";
            stale.label_unread = std::string(launchd::LABEL_UNREAD);
        } else {
            stale.same_label = {folder / "kept.plist"};
            stale.link_to = folder / "kept.plist";
        }
        const std::string why = unread ? std::string(launchd::LABEL_UNREAD)
                                       : launchd::same_label_reason(stale.plist, stale.link_to, stale.same_label, home);
        EXPECT_EQ(stale.unasked(home), why);

        for (const Action action : {Action::Stop, Action::Start, Action::Disable, Action::Enable}) {
            EXPECT_FALSE(launchd::script(stale, action, UID, home).has_value());
            const auto r = launchd::apply(stale, action, home);
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), "Nothing was changed: " + why + ".");
        }
        EXPECT_EQ(launchd::script(stale, Action::Remove, UID, home),
                  "/bin/mv '" + (folder / "stale.plist").string() + "' '" + (home / ".Trash/stale.plist.").string() + pid + "'");
        ASSERT_TRUE(launchd::apply(stale, Action::Remove, home).has_value());
        EXPECT_EQ(calls(), "");
        EXPECT_TRUE(fs::is_symlink(home / ".Trash" / ("stale.plist." + pid)));
        EXPECT_FALSE(files::exists_no_follow(folder / "stale.plist"));
        EXPECT_EQ(test::read_file(folder / "kept.plist"), "kept");
        // The administrator's script, where one ran, holds the move alone.
        if (scope != Scope::UserAgent)
            EXPECT_EQ(test::read_file(dir / "applescript.txt").find("launchctl"), std::string::npos);
        else
            EXPECT_FALSE(fs::exists(dir / "applescript.txt"));
    }
}
