#include <gtest/gtest.h>

#include <QQuickWindow>

#include <chrono>
#include <regex>
#include <string>
#include <string_view>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "kit/bounds.hpp"
#include "test_support.hpp"
#include "tovel/brew.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using tovel::testing::wait_until;
namespace fs = std::filesystem;
namespace kit = tovel::views::kit;

namespace {

constexpr std::chrono::milliseconds SHORT{300};

// Every tool the app may run never answers: the Tovel tool, its status helper, brew and each
// system tool. Queries time out after SHORT; nothing waits out a real bound.
struct NothingAnswers {
    test::TempDir dir;
    test::ToolsReset reset;
    test::ScopedEnv home{"HOME", (dir / "home").string()};
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", (dir / "tovel").string()};
    test::ScopedEnv tmpdir{"TMPDIR", (dir / "tmp").string()};
    kit::BoundOverride shorter{kit::QUERY_BOUND, SHORT};

    NothingAnswers() {
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "tmp");
        const std::string hang = "exec sleep 600\n";
        test::write_script(dir / "tovel" / "tov", hang);
        test::write_script(dir / "tovel" / "bin" / "status-go", hang);
        const std::string hanging = test::write_script(dir / "hang", hang).string();
        for (std::string_view tool :
             {tools::du, tools::df, tools::ps, tools::top, tools::vm_stat, tools::sysctl, tools::ioreg, tools::pmset,
              tools::mdfind, tools::mdls, tools::plutil, tools::plistbuddy, tools::sips, tools::launchctl, tools::id,
              tools::osascript, tools::trash, tools::tmutil, tools::zipinfo, tools::kill, tools::route, tools::ipconfig,
              tools::networksetup, tools::scutil, tools::ping, tools::nettop, tools::network_quality, tools::curl,
              tools::shasum, tools::hdiutil, tools::codesign, tools::ditto, tools::memory_pressure, tools::csrutil,
              tools::fdesetup, tools::spctl, tools::xcode_select, tools::socketfilterfw})
            tools::set_override(tool, hanging);
        for (const auto p : brew::brew_paths) tools::set_override(p, hanging);
    }
};

}  // namespace

// With no tool answering, each page still answers: a query ends at its bound with the failure
// sentence; long work shows its Stop button, and stopping answers at once.
TEST(PagesBounds, EveryPageAnswersWhenNoToolDoes) {
    NothingAnswers nothing;
    const std::string timed_out = kit::timed_out_sentence(SHORT);
    const std::string stopped(kit::STOPPED_BY_USER);
    const struct Case {
        app::Page page;
        const char* press;  // starts the work, when the page does not on its own
        const char* stop;   // the Stop button of long work
        const char* shows;  // the item that answers, and its property
        const char* property;
        std::string says;
        const char* form = nullptr;  // what it says, as a pattern, where load may change a count
    } cases[] = {
        {app::Page::Home, nullptr, nullptr, "home-water-message", "text", "Couldn't measure your disk. " + timed_out},
        // Each check is bounded on its own: the page lists them, those that did not finish named so.
        {app::Page::Doctor, nullptr, nullptr, "doc-summary", "text", {}, "[0-9]+ checks didn't finish"},
        {app::Page::Optimize, nullptr, nullptr, "opt-error", "text", timed_out},
        {app::Page::Network, nullptr, nullptr, "net-reading", "text", "Couldn't read the network settings. " + timed_out},
        {app::Page::Network, "speed-run", "speed-stop", "speed-error", "text", stopped},
        {app::Page::Services, nullptr, nullptr, "sv-message", "text", timed_out},
        // A stopped scan has not failed: it is a notice, not the failure card.
        {app::Page::Purge, nullptr, "purge-loading-stop", "purge-notice", "text", stopped},
        {app::Page::Leftovers, "lo-scan", "lo-scan-stop", "lo-hero-message", "text", stopped},
    };
    tovel::testing::PageRoad road;
    road.open_window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        road.app()->set_page(c.page);
        if (c.press) road.click(QString::fromLatin1(c.press));
        if (c.stop) {
            ASSERT_TRUE(wait_until([&] { return road.shown(QString::fromLatin1(c.stop)); }));
            road.click(QString::fromLatin1(c.stop));
        }
        const auto says = [&] {
            QQuickItem* item = road.item(QString::fromLatin1(c.shows));
            return item ? item->property(c.property).toString().toStdString() : std::string("<missing>");
        };
        const auto answered = [&] { return c.form ? std::regex_match(says(), std::regex(c.form)) : says() == c.says; };
        EXPECT_TRUE(wait_until(answered)) << says();
    }

    // The title bar's version reads as not answering (the tool is there), and About says why.
    auto* shell = road.window->property("shell").value<app::shell::AppShell*>();
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(wait_until([&] { return shell->tool_not_answering(); }));
    EXPECT_FALSE(shell->tool_missing());
    shell->openAbout();
    ASSERT_TRUE(wait_until([&] { return shell->dialog_kind() == QStringLiteral("about"); }));
    EXPECT_EQ(shell->dialog_lines().value(1).toStdString(), "Tovel CLI: not answering (it timed out after 1 s).");
}
