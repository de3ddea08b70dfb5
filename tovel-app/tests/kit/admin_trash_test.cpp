#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "kit/admin_trash.hpp"
#include "test_support.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::kit;
namespace fs = std::filesystem;

namespace {

// The user the fake sudo becomes, where the test runs as root.
constexpr uid_t ADMIN = 4242;

// A sudo that runs the administrator's step as ADMIN, keeping root's right to write anywhere, so
// whatever that step makes is ADMIN's and the user's own part stays root's. Where the test is no
// root, or the system will not change users, the step runs as the user and only the rest is tried.
std::string fake_sudo() {
    const std::string become = "setpriv --reuid=" + std::to_string(ADMIN) + " --regid=" + std::to_string(ADMIN) +
                               " --clear-groups --inh-caps=+dac_override,+fowner --ambient-caps=+dac_override,+fowner --";
    const bool can = ::geteuid() == 0 && std::system((become + " true >/dev/null 2>&1").c_str()) == 0;
    return "[ \"$1\" = -- ] && shift\nexec " + (can ? become + " " : std::string()) + "\"$@\"\n";
}

// Every entry below `root`, links not followed, that `uid` owns.
std::vector<fs::path> owned_by(const fs::path& root, uid_t uid) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) == 0 && st.st_uid == uid) out.push_back(e.path());
    }
    return out;
}

}  // namespace

// The administrator's script makes nothing the user cannot then use: a missing Trash, and the
// desktop Trash's files/ and info/, are made by the user running the script, private to them,
// before anything runs as the administrator, whose step only moves the bundle in. Into a Trash
// that is a link or another user's folder, nothing is moved.
TEST(KitAdminTrash, TheTrashIsMadeByTheUserNeverByTheAdministrator) {
    enum Trash { Missing, Bare, There, Link, Theirs };
    const struct {
        const char* what;
        TrashLayout layout;
        const char* trash;  // under the home
        Trash state;
    } cases[] = {
        {"the Finder's Trash missing", TrashLayout::Mac, ".Trash", Missing},
        {"the Finder's Trash there", TrashLayout::Mac, ".Trash", There},
        {"the desktop's Trash and the folders above it missing", TrashLayout::Desktop, ".local/share/Trash", Missing},
        {"the desktop's Trash without files/ and info/", TrashLayout::Desktop, ".local/share/Trash", Bare},
        {"the desktop's Trash there", TrashLayout::Desktop, ".local/share/Trash", There},
        {"the Finder's Trash a link", TrashLayout::Mac, ".Trash", Link},
        {"the desktop's Trash a link", TrashLayout::Desktop, ".local/share/Trash", Link},
        {"the desktop's Trash another user's", TrashLayout::Desktop, ".local/share/Trash", Theirs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.state == Theirs && ::geteuid() != 0) continue;
        test::TempDir dir;
        test::ToolsReset reset;
        const fs::path home = dir / "home", trash = home / c.trash, elsewhere = dir / "elsewhere";
        fs::create_directories(home);
        fs::create_directories(elsewhere);
        if (c.state == There) fs::create_directories(c.layout == TrashLayout::Mac ? trash : trash / "files");
        if (c.state == There && c.layout == TrashLayout::Desktop) fs::create_directories(trash / "info");
        if (c.state == Bare || c.state == Theirs) fs::create_directories(trash);
        if (c.state == Theirs) {
            ASSERT_EQ(::chown(trash.c_str(), ADMIN, ADMIN), 0);
        }
        if (c.state == Link) {
            fs::create_directories(trash.parent_path());
            fs::create_directory_symlink(elsewhere, trash);
        }
        const fs::path bundle = dir / "Applications/Locked.app";
        test::write_file(bundle / "Contents/Info.plist", "<plist/>");
        tools::set_override(tools::sudo, test::write_script(dir / "sudo", fake_sudo()).string());
        // The macOS stat, as the GNU one answers it.
        if (c.layout == TrashLayout::Mac)
            tools::set_override(tools::stat, test::write_script(dir / "stat",
                "L=; [ \"$1\" = -L ] && { L=-L; shift; }\nshift\nf=$1; shift\n"
                "exec /usr/bin/stat $L -c \"$f\" \"$@\"\n").string());
        const auto script = admin_trash_script({{bundle, identify(bundle).value()}}, trash, c.layout);
        ASSERT_TRUE(script) << script.error();
        // The administrator's step makes nothing: every folder is made before it.
        const std::string sudo = shell_quote(tools::path(tools::sudo));
        const std::string mkdir = shell_quote(tools::path(tools::mkdir));
        ASSERT_NE(script->find(mkdir), std::string::npos);
        EXPECT_LT(script->find(mkdir), script->find(sudo));
        for (const auto line : text::lines(*script))
            if (line.find(sudo) != std::string_view::npos) {
                EXPECT_EQ(line.find(mkdir), std::string_view::npos) << line;
            }

        test::write_file(dir / "move.command", *script);
        const fs::path out = dir / "move.out";
        const int status = std::system(("/bin/sh " + shell_quote((dir / "move.command").native()) + " >" +
                                        shell_quote(out.native()) + " 2>&1").c_str());
        SCOPED_TRACE(text::visible(test::read_file(out)));
        const fs::path into = c.layout == TrashLayout::Mac ? trash : trash / "files";
        if (c.state == Link || c.state == Theirs) {
            EXPECT_NE(status, 0);
            EXPECT_NE(test::read_file(out).find("Your Trash is not a folder of your own, so nothing was moved."),
                      std::string::npos);
            EXPECT_TRUE(fs::exists(bundle / "Contents/Info.plist"));
            EXPECT_TRUE(fs::is_empty(elsewhere));
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_FALSE(fs::exists(bundle));
            EXPECT_TRUE(fs::exists(into / "Locked.app/Contents/Info.plist"));
        }
        // Nothing in the home is the administrator's but what was made so for the test.
        std::vector<fs::path> admins = owned_by(home, ADMIN);
        std::erase(admins, trash);
        EXPECT_EQ(admins, std::vector<fs::path>{});
        if (c.state == Link || c.state == Theirs) continue;
        // Each Trash folder is the user's own; one the script made is private to them.
        std::vector<fs::path> folders{trash};
        if (c.layout == TrashLayout::Desktop) folders.insert(folders.end(), {trash / "files", trash / "info"});
        for (const auto& f : folders) {
            struct stat st {};
            ASSERT_EQ(::lstat(f.c_str(), &st), 0) << f;
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << f;
            EXPECT_EQ(st.st_uid, ::geteuid()) << f;
            const bool made = c.state == Missing || (c.state == Bare && f != trash);
            if (made) {
                EXPECT_EQ(st.st_mode & 0777, 0700u) << f;
            }
        }
    }
}
