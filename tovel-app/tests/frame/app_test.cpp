/*
 * Tests the app object behind the main window. It checks how a start-up argument picks the first
 * page, and that page views are made on first showing and then kept. It checks when a page change
 * emits changed and unpauses the UI clock, and that menubar navigation waits for the event loop.
 * It checks that keep-awake starts and ends an outside process, and it reads the application-wide
 * palette, font and named theme slots. A script registered as the caffeinate tool writes its
 * arguments and pid to files, so the tests can check the process the app starts and that it is
 * gone afterwards.
 */
#include <QPalette>
#include <QGuiApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include "frame/app.hpp"
#include "app_test_support.hpp"
#include "test_support.hpp"
#include "frame/menubar_nav.hpp"
#include "kit/theme.hpp"
#include "tovel/tools.hpp"
#include "kit/ui_clock.hpp"

using namespace tovel;
using app::Page;
using tovel::testing::wait_until;

// Each case pairs a raw argument with the page it must pick. Surrounding whitespace is trimmed,
// and hyphen, underscore and space between words are all ignored, so " ai-tools " and "AI_TOOLS"
// both reach AiTools. An inner tab, an id such as "devtools" or a non-ASCII letter falls back to
// Home.
TEST(FirstPage, MatchesDisplayNamesLoosely) {
    const std::pair<std::optional<std::string>, Page> cases[] = {
        {std::nullopt, Page::Home},
        {" ai-tools ", Page::AiTools},
        {"AI_TOOLS", Page::AiTools},
        {"aitools", Page::AiTools},
        {"Ai Tools", Page::AiTools},
        {"status", Page::Status},
        {"\tSTATUS\n", Page::Status},
        {"developer", Page::Developer},
        {"dupli-cates", Page::Duplicates},
        {"devtools", Page::Home},        // ids do not count, only display names
        {"page-clean", Page::Home},
        {"Ai\tTools", Page::Home},       // a tab inside stays
        {"\u017Ftatus", Page::Home},     // long s folds to "s" in Unicode, but only ASCII case is ignored
        {"", Page::Home},
        {"\xff\xfe", Page::Home},        // not UTF-8
    };
    for (const auto& [value, page] : cases) {
        // Converts the string to a view only when one is set, so the unset case reaches first_page
        // as nullopt, apart from the empty-string case.
        const auto arg = value ? std::optional<std::string_view>(*value) : std::nullopt;
        EXPECT_EQ(app::first_page(arg), page) << (value ? *value : "<unset>");
    }
}

// view_slot reads the stored view without building it, while current_view builds the current
// page's view on its first call. Nothing is made at construction, set_page alone does not make
// Status, and going back to a page returns the same object.
TEST(TovelApp, CreatesEachViewOnItsFirstShowingAndKeepsIt) {
    app::TovelApp application(Page::Home, nullptr);
    for (const app::PageInfo& p : app::pages()) EXPECT_EQ(application.view_slot(p.page), nullptr);

    QObject* home = application.current_view();
    ASSERT_NE(home, nullptr);
    application.set_page(Page::Status);
    EXPECT_EQ(application.view_slot(Page::Status), nullptr);  // made when the page is drawn
    QObject* status = application.current_view();
    ASSERT_NE(status, nullptr);
    application.set_page(Page::Home);
    EXPECT_EQ(application.current_view(), home);
    application.set_page(Page::Status);
    EXPECT_EQ(application.current_view(), status);
    // Clean was never shown, so its slot stays empty.
    EXPECT_EQ(application.view_slot(Page::Clean), nullptr);
}

// Setting the page already shown must neither emit changed nor touch the paused UI clock. A real
// change emits once, unpauses the clock, and page_id then reports the new page's id string.
TEST(TovelApp, PageChangeRule) {
    app::TovelApp application(Page::Clean, nullptr);
    QSignalSpy changes(&application, &views::View::changed);

    views::ui::set_paused(true);
    application.set_page(Page::Clean);  // the current page: nothing at all
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(views::ui::paused());

    application.set_page(Page::Apps);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(views::ui::paused());
    EXPECT_EQ(application.page_id(), QStringLiteral("page-apps"));
}

// go_to queues the switch instead of applying it, so the page is still Home until processEvents
// runs the queued call.
TEST(TovelApp, GoToWaitsForTheNextTurn) {
    app::TovelApp application(Page::Home, nullptr);
    menubar::set_main_app(&application);
    menubar::go_to(Page::Doctor);
    EXPECT_EQ(application.current_page(), Page::Home);
    QCoreApplication::processEvents();
    EXPECT_EQ(application.current_page(), Page::Doctor);
    // With no main app registered, go_to and the event processing after it must complete without
    // effect.
    menubar::set_main_app(nullptr);
    menubar::go_to(Page::Clean);  // no application object: nothing happens
    QCoreApplication::processEvents();
}

// The expected colours are pinned exactly as HSL values, so changing the Apps entry of the page
// table means changing this test too.
TEST(Backdrop, ColoursFromThePageTable) {
    app::TovelApp application(Page::Apps, nullptr);
    EXPECT_EQ(application.backdrop_top(), QColor::fromHslF(0.99f, 0.30f, 0.15f));
    EXPECT_EQ(application.backdrop_bottom(), QColor::fromHslF(0.98f, 0.26f, 0.11f));
}

namespace {

// Signal 0 sends nothing; kill returns 0 only while a process with this pid exists and may be
// signalled.
bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// Polls until the file holds a readable number or the default wait runs out. It returns 0 on
// timeout, which callers reject with ASSERT_GT.
pid_t read_pid(const std::filesystem::path& file) {
    pid_t pid = 0;
    wait_until([&] {
        std::ifstream in(file);
        return bool(in >> pid);
    });
    return pid;
}

// caffeinate stand-in: records its pid and its arguments, then waits.
struct FakeCaffeinate {
    test::TempDir dir;
    FakeCaffeinate() {
        // The script writes its arguments first, then its pid through a temporary file renamed
        // into place. read_pid therefore never sees a half-written pid, and once the pid shows,
        // the args file is complete. exec keeps the same pid for the sleep, so that pid is the
        // process the app started.
        const auto script = test::write_script(dir / "caffeinate", "echo \"$@\" > \"" + (dir.path() / "args").string() + "\"\n"
                                                     "echo $$ > \"" + (dir.path() / "pid.tmp").string() + "\"\n"
                                                     "mv \"" + (dir.path() / "pid.tmp").string() + "\" \"" +
                                                     (dir.path() / "pid").string() + "\"\n"
                                                     "exec sleep 60\n");
        // Registers the script as the caffeinate tool for every TovelApp made while this object
        // lives; the destructor clears the registration.
        tools::set_override(tools::caffeinate, script.string());
    }
    ~FakeCaffeinate() { tools::clear_override(tools::caffeinate); }
    pid_t pid() const { return read_pid(dir.path() / "pid"); }
    // Removing the pid file makes the next pid() wait for a newly started script instead of
    // returning the killed one's pid.
    void forget_pid() const { std::filesystem::remove(dir.path() / "pid"); }
};

}  // namespace

// The first toggle must start the tool with "-d -i -m -w" and this process's pid, and the second
// must stop it. Each toggle emits changed once, hence the count of two.
TEST(KeepAwake, TogglesAndLeavesNoProcessBehind) {
    FakeCaffeinate fake;
    app::TovelApp application(Page::Home, nullptr);
    QSignalSpy changes(&application, &views::View::changed);

    application.toggleKeepAwake();
    EXPECT_TRUE(application.keep_awake());
    const pid_t pid = fake.pid();
    ASSERT_GT(pid, 0);
    std::string args;
    std::getline(std::ifstream(fake.dir.path() / "args"), args);
    EXPECT_EQ(args, "-d -i -m -w " + std::to_string(QCoreApplication::applicationPid()));

    application.toggleKeepAwake();
    EXPECT_FALSE(application.keep_awake());
    // Checked straight after the toggle with no wait, so the process must already be gone when
    // toggleKeepAwake returns.
    EXPECT_FALSE(alive(pid));
    EXPECT_EQ(changes.count(), 2);
}

// A kill from outside must turn keep_awake off without a toggle; this happens asynchronously, so
// the test polls. A later toggle starts a second process, and destroying the application at the
// end of the inner block must end it.
TEST(KeepAwake, EndsWhenKilledFromOutsideOrWithTheApplicationObject) {
    FakeCaffeinate fake;
    pid_t second = 0;
    {
        app::TovelApp application(Page::Home, nullptr);
        application.toggleKeepAwake();
        const pid_t first = fake.pid();
        ASSERT_GT(first, 0);
        ::kill(first, SIGKILL);
        EXPECT_TRUE(wait_until([&] { return !application.keep_awake(); }));

        fake.forget_pid();
        application.toggleKeepAwake();
        EXPECT_TRUE(application.keep_awake());
        second = fake.pid();
        ASSERT_GT(second, 0);
    }
    // Checked after the inner scope closes, so the TovelApp destructor is what ended the second
    // process.
    EXPECT_FALSE(alive(second));
}

// The override names a path that does not exist. processEvents lets any queued failure arrive
// before keep_awake is checked.
TEST(KeepAwake, StaysOffWhenTheToolIsMissing) {
    test::TempDir dir;
    tools::set_override(tools::caffeinate, (dir.path() / "no-such-tool").string());
    app::TovelApp application(Page::Home, nullptr);
    application.toggleKeepAwake();
    QCoreApplication::processEvents();
    EXPECT_FALSE(application.keep_awake());
    // Cleared by hand here; a failed EXPECT above does not return, so this line still runs.
    tools::clear_override(tools::caffeinate);
}

// Reads the palette and font set on the whole application, then named theme slots. An unknown slot
// name gives an invalid QColor, not a fallback colour.
TEST(Theme, DarkControlsWithTheAppPalette) {
    const QPalette p = QGuiApplication::palette();
    EXPECT_EQ(p.color(QPalette::Window), QColor(0x1C1F27));
    EXPECT_EQ(p.color(QPalette::WindowText), QColor(0xF4F5F7));
    EXPECT_EQ(p.color(QPalette::Button), QColor(0x2A2E38));
    EXPECT_EQ(p.color(QPalette::Highlight), QColor(0x6FA8FF));
    EXPECT_EQ(QGuiApplication::font().pixelSize(), 14);

    const std::pair<const char*, QColor> named[] = {
        {"button.primary.background", QColor(0xF4F5F7)},
        {"button.primary.hover.background", QColor(0xFFFFFF)},
        {"button.primary.active.background", QColor(0xDADDE3)},
        {"button.primary.foreground", QColor(0x14161C)},
        {"primary.foreground", QColor(0x0D1424)},
        {"warning.foreground", QColor(0x241A06)},
    };
    for (const auto& [name, colour] : named) EXPECT_EQ(views::kit::theme::slot(name), colour) << name;
    EXPECT_FALSE(views::kit::theme::slot("tab.background").isValid());
}
