#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "app_test_support.hpp"
#include "pages/doctor/checks.hpp"
#include "test_support.hpp"
#include "tovel/brew.hpp"
#include "tovel/ops/df.hpp"
#include "tovel/tools.hpp"

using namespace tovel::views::doctor;
namespace fs = std::filesystem;
namespace test = tovel::test;
namespace tools = tovel::tools;

namespace {

constexpr const char* DF_HEADER = "Filesystem 1024-blocks Used Available Capacity iused ifree %iused Mounted on\n";

std::optional<Status> status_of(const std::optional<Check>& c) {
    return c ? std::optional(c->status) : std::nullopt;
}

Fix url(std::string_view target) { return Fix{Fix::Kind::Url, std::string(target)}; }
Fix cli(std::string_view target) { return Fix{Fix::Kind::Cli, std::string(target)}; }

}  // namespace

TEST(DoctorChecks, FirstLine) {
    EXPECT_EQ(first_line(""), "Unknown");
    EXPECT_EQ(first_line("one\r\ntwo"), "one");
    EXPECT_EQ(first_line("one\r"), "one\r");  // no line ending: the carriage return is the line's
    EXPECT_EQ(first_line("only"), "only");
}

TEST(DoctorChecks, DiskSpaceBoundariesAndUnreadableReplies) {
    using tovel::ops::Volume;
    struct Case {
        std::expected<Volume, std::string> df;
        Status want;
    };
    const Case cases[] = {
        {Volume{10000, 999}, Status::Problem},   // 9.99 %
        {Volume{10000, 1000}, Status::Warning},  // 10 %
        {Volume{10000, 1990}, Status::Warning},  // 19.9 %
        {Volume{10000, 2000}, Status::Good},     // 20 %
        {std::unexpected(std::string("df: /: I/O error")), Status::Warning},
    };
    for (const auto& c : cases) EXPECT_EQ(disk_verdict(c.df).status, c.want) << (c.df ? c.df->available : 0);

    const auto row = disk_verdict(Volume{1048576ull * 1024, 262144ull * 1024});
    EXPECT_EQ(row, (Check{"Startup disk space", Status::Good, "256 MB free of 1.0 GB (25%)", std::nullopt}));
    EXPECT_EQ(disk_verdict(std::unexpected(std::string("df exited with status 1."))).detail,
              "Couldn't read the free space: df exited with status 1.");
}

TEST(DoctorChecks, Memory) {
    const auto low = memory_verdict("The system has 17179869184 (4194304 pages with a page size of 4096).\n"
                                    "System-wide memory free percentage: 9%\n");
    ASSERT_TRUE(low);
    EXPECT_EQ(*low, (Check{"Memory", Status::Warning, "9% of memory is free or reclaimable",
                           std::pair{std::string("Optimize"), cli("optimize")}}));
    EXPECT_EQ(*memory_verdict("System-wide memory free percentage: 10%"),
              (Check{"Memory", Status::Good, "10% of memory is free or reclaimable", std::nullopt}));

    struct Case {
        const char* text;
        std::optional<Status> want;
    };
    const Case cases[] = {
        {"System-wide memory free percentage:   42%  ", Status::Good},
        {"The system has 17179869184\nSystem-wide memory free percentage: 42%\n", Status::Good},
        {"System-wide memory free percentage:   42%%  ", std::nullopt},
        // Without its percent sign the reply may have been cut inside the figure.
        {"System-wide memory free percentage: 42", std::nullopt},
        {"System-wide memory free percentage: 4", std::nullopt},
        // Given twice, with one value or two, on two lines or one: two readings, none taken.
        {"System-wide memory free percentage: 42%\nSystem-wide memory free percentage: 42%", std::nullopt},
        {"System-wide memory free percentage: 42%\nSystem-wide memory free percentage: 5%", std::nullopt},
        {"System-wide memory free percentage: 42% free percentage: 5%", std::nullopt},
        {"free percentage: 9.5%", Status::Warning},
        {"free percentage: many", std::nullopt},
        {"free percentage: 1e1%", std::nullopt},
        {"free percentage: inf%", std::nullopt},
        {"free percentage: +42%", Status::Good},
        {"free percentage: 42.%", Status::Good},
        {"free percentage: .%", std::nullopt},
        {"free percentage: 4.2.1%", std::nullopt},
        {"free percentage: 4 2%", std::nullopt},
        {"free percentage: 100.4%", std::nullopt},
        {"free percentage: 250%", std::nullopt},
        {"free percentage: -5%", std::nullopt},
        {"free percentage:", std::nullopt},
        {"no such report", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(status_of(memory_verdict(c.text)), c.want) << c.text;
}

TEST(DoctorChecks, Uptime) {
    const std::string boot = "{ sec = 1700000000, usec = 12 } Tue Nov 14 22:13:20 2023";
    const std::uint64_t at = 1'700'000'000;
    EXPECT_EQ(*uptime_verdict(boot, at + 1'209'600),
              (Check{"Uptime", Status::Warning,
                     "Up 14 days. A restart clears memory leaks and applies pending updates.", std::nullopt}));
    EXPECT_EQ(*uptime_verdict(boot, at + 1'209'599), (Check{"Uptime", Status::Good, "Up 13 day(s).", std::nullopt}));
    EXPECT_EQ(uptime_verdict(boot, at + 86'400)->detail, "Up 1 day(s).");
    EXPECT_EQ(uptime_verdict(boot, at)->detail, "Up 0 day(s).");
    // Boot times that cannot be right are no reading, never a fresh start.
    const std::pair<std::string, std::uint64_t> unread[] = {
        {"sysctl: unknown oid 'kern.boottime'", at},
        {"{ sec = soon, usec = 0 }", at},
        {boot, at - 1},                                      // a second ahead of the clock
        {boot, 0},                                           // a clock before the boot
        {"{ sec = 4102444800, usec = 0 }", at},              // 2100
        {"{ sec = 18446744073709551615, usec = 0 }", at},
        {"{ sec = 18446744073709551616, usec = 0 }", at},
        {"{ sec = 0, usec = 0 }", at},                       // before any Mac kept a clock
        {"{ sec = 978307199, usec = 0 }", at},
        {"{ sec = -5, usec = 0 }", at},
        {"{ sec = , usec = 0 }", at},
        // Given twice, alike or not, or cut short inside the figure: no reading.
        {boot + "\n" + boot, at},
        {boot + "\n{ sec = 1690000000, usec = 12 } Tue Jul 22 04:26:40 2023", at},
        {"{ sec = 1700000000, usec = 12 } { sec = 1690000000, usec = 12 }", at},
        {"{ sec = 1700000000", at},
        {"{ sec = 17000", at},
    };
    for (const auto& [text, now] : unread) EXPECT_FALSE(uptime_verdict(text, now)) << text << " at " << now;
    EXPECT_EQ(uptime_verdict("{ sec = 978307200, usec = 0 }", 978'307'200 + 86'400)->detail, "Up 1 day(s).");
}

// The security checks read the reply's status line in its exact form: a word found anywhere else
// in the reply is no verdict, and a reply without the line is one that cannot be read.
TEST(DoctorChecks, SecurityFeaturesReadTheStatusLine) {
    const std::string custom = "System Integrity Protection status: unknown (Custom Configuration).\n\n"
                               "Configuration:\n\tApple Internal: disabled\n\tKext Signing: disabled\n"
                               "\tFilesystem Protections: disabled\n\tDebugging Restrictions: enabled\n";
    struct Case {
        std::optional<Check> got;
        std::optional<Status> want;  // none: the reply could not be read
        std::string detail;
        std::optional<Fix> fix = {};
    };
    const Case cases[] = {
        {sip_verdict("System Integrity Protection status: enabled."), Status::Good,
         "System Integrity Protection status: enabled."},
        {sip_verdict("System Integrity Protection status: disabled."), Status::Warning,
         "System Integrity Protection status: disabled."},
        {sip_verdict(custom), Status::Warning, "System Integrity Protection status: unknown (Custom Configuration)."},
        {sip_verdict("System Integrity Protection status: enabled (Apple Internal)."), Status::Warning,
         "System Integrity Protection status: enabled (Apple Internal)."},
        {sip_verdict("csrutil: note: enabled\nSystem Integrity Protection status: enabled."), {}, ""},
        // The status line is the first line as shown: a CRLF ending is no part of it, a lone
        // carriage return at the end is.
        {sip_verdict("System Integrity Protection status: enabled.\r\n"), Status::Good,
         "System Integrity Protection status: enabled."},
        {sip_verdict("System Integrity Protection status: enabled.\r"), Status::Warning,
         "System Integrity Protection status: enabled.\r"},
        {sip_verdict("No such file or directory (os error 2)"), {}, ""},
        // A status given twice, alike or not, is two readings: none is taken.
        {sip_verdict("System Integrity Protection status: enabled.\nSystem Integrity Protection status: enabled."), {}, ""},
        {sip_verdict("System Integrity Protection status: enabled.\nSystem Integrity Protection status: disabled."), {}, ""},
        {filevault_verdict("FileVault is On.\nFileVault is Off."), {}, ""},
        {firewall_verdict("Firewall is enabled. (State = 1)\nFirewall is disabled. (State = 0)"), {}, ""},
        {gatekeeper_verdict("assessments enabled\nassessments enabled"), {}, ""},
        {filevault_verdict("FileVault is On.\nEncryption in progress: Percent completed = 40"), Status::Good, "FileVault is On."},
        {sip_verdict(""), {}, ""},
        {gatekeeper_verdict("assessments enabled"), Status::Good, "assessments enabled"},
        {gatekeeper_verdict("assessments disabled"), Status::Warning, "assessments disabled"},
        {gatekeeper_verdict("assessments enabled\x1b[0m"), Status::Warning, "assessments enabled\x1b[0m"},
        {gatekeeper_verdict("spctl: enabled"), {}, ""},
        {filevault_verdict("FileVault is On."), Status::Good, "FileVault is On."},
        {filevault_verdict("FileVault is Off."), Status::Warning, "FileVault is Off.", url(FILEVAULT_URL)},
        {filevault_verdict("FileVault is Off, but will be enabled after the next restart."), Status::Warning,
         "FileVault is Off, but will be enabled after the next restart.", url(FILEVAULT_URL)},
        {filevault_verdict("filevault is on"), {}, ""},  // case counts
        {filevault_verdict("Only an admin can tell: On"), {}, ""},
        {firewall_verdict("Firewall is enabled. (State = 1)"), Status::Good, "On"},
        {firewall_verdict("Firewall is on. (State = 1)"), Status::Good, "On"},
        {firewall_verdict("Firewall is blocking all non-essential incoming connections. (State = 2)"), Status::Good, "On"},
        {firewall_verdict("Firewall is enabled."), Status::Good, "On"},
        {firewall_verdict("Firewall is disabled. (State = 0)"), Status::Info,
         "Off. Turn it on if you use public networks.", url(FIREWALL_URL)},
        {firewall_verdict("Firewall is disabled. (State = 0)\nlogging enabled"), Status::Info,
         "Off. Turn it on if you use public networks.", url(FIREWALL_URL)},
        {firewall_verdict("Firewall is enabled. (State = 7)"), {}, ""},
        {firewall_verdict("State = 1"), {}, ""},
        {firewall_verdict("socketfilterfw: enabled"), {}, ""},
        {firewall_verdict(""), {}, ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.got.has_value(), c.want.has_value()) << (c.got ? c.got->detail : c.detail);
        if (!c.got) continue;
        EXPECT_EQ(c.got->status, *c.want) << c.got->name << ": " << c.got->detail;
        EXPECT_EQ(c.got->detail, c.detail);
        EXPECT_EQ(c.got->fix ? std::optional(c.got->fix->second) : std::nullopt, c.fix) << c.got->detail;
    }
}

TEST(DoctorChecks, TouchIdLines) {
    struct Case {
        std::optional<std::string> file;
        Status want;
    };
    const Case cases[] = {
        {std::nullopt, Status::Info},
        {"", Status::Info},
        {"auth       sufficient     pam_tid.so\n", Status::Good},
        {"# sudo_local\n    auth sufficient pam_tid.so\n", Status::Good},
        {"#auth sufficient pam_tid.so\n", Status::Info},
        {"account required pam_tid.so\nauth sufficient pam_opendirectory.so\n", Status::Info},
    };
    for (const auto& c : cases) {
        const Check got = touch_id_verdict(c.file);
        EXPECT_EQ(got.status, c.want) << c.file.value_or("<missing>");
        if (c.want == Status::Info)
            EXPECT_EQ(got.fix, (std::pair{std::string("Enable"), cli("touchid")}));
        else
            EXPECT_FALSE(got.fix);
    }
}

TEST(DoctorChecks, ToolsHomebrewAndTrash) {
    EXPECT_EQ(command_line_tools_verdict({true, "/Library/Developer/CommandLineTools"}).detail,
              "Installed at /Library/Developer/CommandLineTools");
    // A path given twice, alike or not, is no one answer.
    for (const char* twice : {"/Library/Developer/CommandLineTools\n/Library/Developer/CommandLineTools",
                              "/Library/Developer/CommandLineTools\n/Applications/Xcode.app/Contents/Developer"})
        EXPECT_EQ(command_line_tools_verdict({true, twice, true}),
                  (Check{"Command Line Tools", Status::Warning, "Could not be read: xcode-select's reply could not be read",
                         std::nullopt}));
    EXPECT_EQ(command_line_tools_verdict({true, "", true}),
              unread_check("Command Line Tools", "xcode-select's reply could not be read"));
    EXPECT_EQ(command_line_tools_verdict({false, "xcode-select: error: unable to get active developer directory", true,
                                          "xcode-select: error: unable to get active developer directory", 2}),
              (Check{"Command Line Tools", Status::Info, "Not installed (only needed for development).", std::nullopt}));
    // Without an exit of its own, xcode-select said nothing about the tools.
    EXPECT_EQ(command_line_tools_verdict({false, {}, true, "xcode-select did not finish: timed out after 8 s"}),
              unread_check("Command Line Tools", "xcode-select did not finish: timed out after 8 s"));
    EXPECT_EQ(command_line_tools_verdict({false, "No such file or directory", false,
                                          "xcode-select is not available: No such file or directory"}).status,
              Status::Warning);
    EXPECT_EQ(homebrew_verdict("/opt/homebrew/bin/brew").detail,
              "Installed at /opt/homebrew/bin/brew. Updates are listed in Apps \u203A Updates.");
    EXPECT_EQ(homebrew_verdict(std::nullopt), (Check{"Homebrew", Status::Info, "Not installed.", std::nullopt}));

    struct Case {
        const char* text;
        std::optional<Status> want;
    };
    const Case cases[] = {
        {"5242880\t/Users/me/.Trash", Status::Good},  // exactly 5 GiB
        {"5242881\t/Users/me/.Trash", Status::Warning},
        {"0\t/Users/me/.Trash", Status::Good},
        {"18014398509481984\t/Users/me/.Trash", std::nullopt},  // 2^54 KiB: no Trash holds it
        {"du: /Users/me/.Trash: No such file or directory", std::nullopt},
        {"", std::nullopt},
        {"18000000000000000\t/Users/me/.Trash", std::nullopt},  // no disk holds it
        {"1 000\t/Users/me/.Trash", std::nullopt},  // a space inside is no count
        {"12 KB\t/Users/me/.Trash", std::nullopt},
        {"12 /Users/me/.Trash", std::nullopt},      // not du's line
        {"1.5\t/Users/me/.Trash", std::nullopt},
        // Given twice, with one size or two: two readings, none taken. A folder whose name spans
        // lines is still one reading.
        {"12\t/Users/me/.Trash\n12\t/Users/me/.Trash", std::nullopt},
        {"12\t/Users/me/.Trash\n99999\t/Users/me/.Trash", std::nullopt},
        {"12\t/Users/me\nx/.Trash", Status::Good},
    };
    for (const auto& c : cases) EXPECT_EQ(status_of(trash_verdict(c.text)), c.want) << c.text;
    EXPECT_EQ(trash_verdict("1536\t/x")->detail, "1.5 MB in the Trash");
}

TEST(DoctorChecks, FullDiskAccessFolders) {
    const FolderState missing{false, false}, locked{true, false}, open{true, true};
    struct Case {
        std::vector<FolderState> folders;
        Status want;
    };
    const Case cases[] = {
        {{missing, missing, missing}, Status::Good},
        {{locked, missing, missing}, Status::Warning},
        {{missing, missing, locked}, Status::Warning},
        {{locked, locked, open}, Status::Good},
        {{open, locked, locked}, Status::Good},
    };
    for (const auto& c : cases) {
        const Check got = full_disk_access_verdict(c.folders);
        EXPECT_EQ(got.status, c.want);
        EXPECT_EQ(got.fix.has_value(), c.want == Status::Warning);
    }
    EXPECT_EQ(full_disk_access_verdict({locked}).fix->second, url(FULL_DISK_ACCESS_URL));

    // Running as root, a folder cannot be locked by its mode; a file in its place cannot be listed.
    test::TempDir home;
    fs::create_directories(home / "Library/Mail");
    test::write_file(home / "Library/Safari", "not a folder");
    EXPECT_EQ(folder_state((home / "Library/Mail").string()), open);
    EXPECT_EQ(folder_state((home / "Library/Safari").string()), locked);
    EXPECT_EQ(folder_state((home / "Library/Messages").string()), missing);
}

// The reply is the standard output, trimmed; the error stream only says why a run failed.
TEST(DoctorChecks, ShRepliesWithStandardOutputTrimmed) {
    test::TempDir dir;
    const auto script = test::write_script(dir / "probe", "printf '  out\\n'; printf 'err  \\n' >&2; exit 3\n");
    const Probe p = sh(script.string(), {"x"});
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.text, "out");
    EXPECT_EQ(p.failed, "err");
    const Probe quiet = sh(test::write_script(dir / "quiet", "echo 'assessments enabled' >&2\n").string(), {"x"});
    EXPECT_TRUE(quiet.ok);
    EXPECT_EQ(quiet.text, "");
    EXPECT_TRUE(sh(test::write_script(dir / "fine", "echo fine\n").string(), {"x"}).ok);
    const Probe missing = sh((dir / "nowhere").string(), {"x"});
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.text.empty());
    // A reply that stops inside its last line was cut short: no answer of the tool's, either way.
    const Probe cut = sh(test::write_script(dir / "cut", "printf 'System-wide memory free percentage: 5'\n").string(), {"x"});
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.failed, "cut's reply was cut short");
    EXPECT_FALSE(cut.exit_code);
}

// Every probe answered by a fake, in a home of the test's own.
class DoctorRun : public ::testing::Test {
protected:
    void SetUp() override {
        fake(tools::df, std::string("printf '") + DF_HEADER + "/dev/disk1 1000 1 500 50%% /\\n'");
        fake(tools::memory_pressure, "echo 'System-wide memory free percentage: 55%'");
        fake(tools::sysctl, "echo \"{ sec = $(date +%s), usec = 0 } now\"");
        fake(tools::csrutil, "echo 'System Integrity Protection status: enabled.'");
        fake(tools::fdesetup, "echo 'FileVault is Off.'");
        fake(tools::socketfilterfw, "echo 'Firewall is enabled. (State = 1)'");
        fake(tools::spctl, "echo 'assessments enabled'");
        fake(tools::xcode_select, "exit 2");
        fake(tools::du, "echo \"12\t$2\"");
        tools::set_override(tools::sudo_local, (dir / "sudo_local").string());
        for (const auto p : tovel::brew::brew_paths) tools::set_override(p, (dir / "no-brew").string());
    }
    void fake(std::string_view tool, const std::string& body) {
        const std::string name(tool.substr(tool.rfind('/') + 1));
        tools::set_override(tool, test::write_script(dir / "bin" / name, body + "\n").string());
    }

    test::TempDir dir;
    test::ToolsReset reset;
    test::ScopedEnv home{"HOME", (dir / "home").string()};
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", TOVEL_VENDOR_DIR};
};

TEST_F(DoctorRun, ThirteenRowsInOrder) {
    const auto rows = run_checks();
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Tovel CLI", "Full Disk Access", "Startup disk space", "Memory", "Uptime",
                                               "System Integrity Protection", "FileVault disk encryption", "Firewall",
                                               "Gatekeeper", "Touch ID for sudo", "Command Line Tools", "Homebrew",
                                               "Trash"}));
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0].status, Status::Good);
    EXPECT_TRUE(rows[0].detail.starts_with("Version ")) << rows[0].detail;
    EXPECT_EQ(rows[2].detail, "500 KB free of 1000 KB (50%)");
    EXPECT_EQ(rows[4].detail, "Up 0 day(s).");
    EXPECT_EQ(rows[6].status, Status::Warning);
    EXPECT_EQ(rows[9].status, Status::Info);  // no sudo_local
    EXPECT_EQ(rows[11].detail, "Not installed.");
    EXPECT_EQ(rows[12].detail, "12.0 KB in the Trash");
}

// A boot time the clock has not reached is said as unreadable on its row, never "Up 0 day(s).".
TEST_F(DoctorRun, ABootTimeInTheFutureCannotBeRead) {
    for (const char* sysctl : {"echo \"{ sec = $(( $(date +%s) + 3600 )), usec = 0 }\"",
                               "echo '{ sec = 99999999999, usec = 0 }'", "echo '{ sec = 0, usec = 0 }'"}) {
        fake(tools::sysctl, sysctl);
        const auto rows = run_checks();
        ASSERT_EQ(rows.size(), 13u) << sysctl;
        EXPECT_EQ(rows[4], (Check{"Uptime", Status::Warning, "Could not be read: sysctl's reply could not be read",
                                  std::nullopt})) << sysctl;
    }
}

// A df that fails after printing figures, like any probe that failed or gave a reply that cannot
// be read, says so on its row; the rest stay in order.
TEST_F(DoctorRun, UnreadableProbesAreSaidOnTheirRowsAndTheRestInOrder) {
    fake(tools::df, std::string("printf '") + DF_HEADER + "/dev/disk1 1000 1 500 50%% /\\n'; exit 1");
    fake(tools::memory_pressure, "exit 1");
    fake(tools::sysctl, "echo 'unknown oid'");
    fake(tools::du, "exit 1");
    fake(tools::socketfilterfw, "echo 'Firewall is enabled. (State = 1)'; echo 'socketfilterfw: no access' >&2; exit 3");
    // A flood of the status line is no status: the probe is ended long before its end.
    fake(tools::spctl, "yes 'assessments enabled' | head -c 419430400");
    test::write_file(dir / "sudo_local", "auth sufficient pam_tid.so\n");
    test::write_file(dir / "usr-local-brew", "");
    tools::set_override(tovel::brew::brew_paths[1], (dir / "usr-local-brew").string());
    // Found but not a program: it cannot tell its version.
    test::write_file(dir / "tool/tov", "not a program\n");
    test::ScopedEnv broken_tool{"TOVEL_GUI_CLI_ROOT", (dir / "tool").string()};

    const auto rows = run_checks();
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Tovel CLI", "Full Disk Access", "Startup disk space", "Memory",
                                               "Uptime", "System Integrity Protection", "FileVault disk encryption",
                                               "Firewall", "Gatekeeper", "Touch ID for sudo", "Command Line Tools",
                                               "Homebrew", "Trash"}));
    EXPECT_EQ(rows[0].status, Status::Problem);
    EXPECT_EQ(rows[2], (Check{"Startup disk space", Status::Warning,
                              "Couldn't read the free space: df exited with status 1.", std::nullopt}));
    // A probe that failed or gave a reply that cannot be read is no verdict, whatever it printed.
    const std::pair<std::size_t, const char*> unread[] = {
        {3, "Could not be read: memory_pressure exited with status 1"},
        {4, "Could not be read: sysctl's reply could not be read"},
        {7, "Could not be read: socketfilterfw: no access"},
        {8, "Could not be read: spctl wrote more than 8 MB and was stopped"},
        {12, "Could not be read: du exited with status 1"},
    };
    for (const auto& [row, detail] : unread) {
        EXPECT_EQ(rows[row].status, Status::Warning) << detail;
        EXPECT_EQ(rows[row].detail, detail);
    }
    EXPECT_EQ(rows[9].status, Status::Good);
    EXPECT_EQ(rows[11].detail, "Installed at " + (dir / "usr-local-brew").string() +
                                  ". Updates are listed in Apps \u203A Updates.");
}

// du's line about a Trash it could not read names it as the user reads paths, in either form du
// writes: ~/.Trash, not the whole path of the home.
TEST_F(DoctorRun, TheTrashRowNamesWhatDuCouldNotReadBelowTheHome) {
    const std::pair<const char*, const char*> cases[] = {
        {"echo \"du: $2: Operation not permitted\" >&2; exit 1", "Could not be read: du: ~/.Trash: Operation not permitted"},
        {"echo \"du: cannot access '$2': No such file or directory\" >&2; exit 1",
         "Could not be read: du: cannot access '~/.Trash': No such file or directory"},
    };
    for (const auto& [du, detail] : cases) {
        fake(tools::du, du);
        const auto rows = run_checks();
        ASSERT_EQ(rows.size(), 13u) << du;
        EXPECT_EQ(rows[12], (Check{"Trash", Status::Warning, detail, std::nullopt})) << du;
    }
}

// Probes that never end (waiting themselves, waiting on a child they started, or giving their
// whole reply first) cost their own rows only: each is named as not finished with no verdict,
// every other row reads as it does on its own, and nothing they started is left running. The
// bound is generous: only a probe that never ends goes past it.
TEST_F(DoctorRun, AProbeThatNeverEndsCostsOnlyItsOwnRow) {
    constexpr std::chrono::milliseconds bound{5000};
    const auto answered = run_checks(bound);
    ASSERT_EQ(answered.size(), 13u);

    const fs::path pids = dir / "pids";
    const std::string mark = "echo $$ >> '" + pids.string() + "'; ";
    const std::string itself = mark + "exec sleep 600";
    const std::string on_a_child = mark + "sleep 600 & echo $! >> '" + pids.string() + "'; wait";
    test::write_script(dir / "hanging-tool/tov", on_a_child + "\n");
    test::ScopedEnv hanging_tool{"TOVEL_GUI_CLI_ROOT", (dir / "hanging-tool").string()};
    const std::pair<std::string_view, std::string> hangs[] = {
        {tools::df, std::string("printf '") + DF_HEADER + "/dev/disk1 1000 1 500 50%% /\\n'; " + itself},
        {tools::memory_pressure, itself},
        {tools::csrutil, "echo 'System Integrity Protection status: enabled.'; " + on_a_child},
        {tools::fdesetup, itself},
        {tools::spctl, "echo 'assessments enabled'; " + itself},
        {tools::xcode_select, itself},
        {tools::du, on_a_child},
    };
    for (const auto& [tool, body] : hangs) fake(tool, body);
    const std::set<std::size_t> unfinished = {0, 2, 3, 5, 6, 8, 10, 12};

    const auto rows = run_checks(bound);
    ASSERT_EQ(rows.size(), 13u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(answered[i].name);
        EXPECT_EQ(rows[i].name, answered[i].name);
        if (!unfinished.contains(i)) {
            EXPECT_EQ(rows[i], answered[i]);
            continue;
        }
        EXPECT_EQ(rows[i].status, Status::Unfinished);
        EXPECT_THAT(rows[i].detail, ::testing::MatchesRegex("Did not finish: timed out after [0-9]+ s"));
        EXPECT_FALSE(rows[i].fix);
    }

    std::vector<pid_t> started;
    std::istringstream in(test::read_file(pids));
    for (pid_t pid; in >> pid;) started.push_back(pid);
    // A script per hanging probe, and a child for each that started one.
    EXPECT_EQ(started.size(), unfinished.size() + 3);
    for (const pid_t pid : started)
        EXPECT_TRUE(tovel::testing::wait_until([&] { return !test::running(pid); }, 30000)) << pid;
}

// A probe that answers but leaves a process of its own behind, holding its output, gets its row as
// it answered; what it left goes once it has answered, whichever road ran it.
TEST_F(DoctorRun, AProbeThatAnswersLeavesNothingRunning) {
    const auto answered = run_checks();
    ASSERT_EQ(answered.size(), 13u);

    const fs::path pids = dir / "pids";
    const std::string leave = "sleep 600 & echo $! >> '" + pids.string() + "'; ";
    test::write_script(dir / "leaving-tool/tov", leave + "exec '" + TOVEL_VENDOR_DIR + "/tov' \"$@\"\n");
    test::ScopedEnv leaving_tool{"TOVEL_GUI_CLI_ROOT", (dir / "leaving-tool").string()};
    fake(tools::df, leave + std::string("printf '") + DF_HEADER + "/dev/disk1 1000 1 500 50%% /\\n'");
    fake(tools::csrutil, leave + "echo 'System Integrity Protection status: enabled.'");
    fake(tools::du, leave + "echo \"12\t$2\"");
    const std::pair<std::size_t, std::string> leaving[] = {
        {0, "the Tovel tool"}, {2, "df"}, {5, "csrutil"}, {12, "du"}};

    auto expected = answered;
    // The same version, from where this tool lies.
    expected[0].detail = expected[0].detail.substr(0, expected[0].detail.find(" at ")) + " at " +
                         (dir / "leaving-tool").string();
    const auto rows = run_checks();
    ASSERT_EQ(rows.size(), 13u);
    for (const auto& [row, what] : leaving) EXPECT_EQ(rows[row], expected[row]) << what;
    std::vector<pid_t> left;
    std::istringstream in(test::read_file(pids));
    for (pid_t pid; in >> pid;) left.push_back(pid);
    EXPECT_EQ(left.size(), std::size(leaving));
    for (const pid_t pid : left) {
        const bool gone = tovel::testing::wait_until([&] { return !test::running(pid); });
        if (!gone) ::kill(pid, SIGKILL);
        EXPECT_TRUE(gone) << pid;
    }
}
