/*
 * Drives the AI tools page through a real window with PageRoad: scanning, ticking rows, moving
 * them to the Trash through a confirmation, and the rescan that follows. HOME points at a
 * temporary folder filled with files. tools::set_override swaps du and trash for shell scripts
 * written into that home, so the tests control when the tools finish, whether they fail and what
 * they print. A "hold" file lets a du script wait until the test removes it, which is how busy
 * states are caught on screen. Results are read both from the view's model and from the window
 * items named "ai-…".
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>

#include <QQuickWindow>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "kit/list_model.hpp"
#include "pages/aitools/aitools.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// Writes a file of the given size and sets both its access and modification times to when, in
// seconds, so the scan's newest-first order is fixed.
void write_aged(const fs::path& p, std::size_t bytes, time_t when) {
    test::write_file(p, std::string(bytes, 'x'));
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

// Flattens the view's rows into comparable strings: a tool's header becomes "tool:" plus its name,
// and any other row becomes "path:" plus its path with the home folder shown as ~.
std::vector<std::string> row_keys(views::aitools::AiToolsView* view, const fs::path& home) {
    auto* rows = qobject_cast<views::kit::ListModel*>(view->rowModel());
    std::vector<std::string> out;
    for (int r = 0; r < rows->count(); ++r) {
        const QVariantMap row = rows->row(r);
        std::string key = row.value("kind") == "group" ? "tool:" + row.value("name").toString().toStdString()
                                                       : "path:" + row.value("path").toString().toStdString();
        // Only the first occurrence of the home path is replaced; for example, "/tmp/x/.cache/uv"
        // with home "/tmp/x" gives "~/.cache/uv".
        if (const auto at = key.find(home.string()); at != std::string::npos) key.replace(at, home.string().size(), "~");
        out.push_back(key);
    }
    return out;
}

}  // namespace

// Real du over written files, held while a "hold" file exists; a fake trash that moves into
// ~/.Trash and refuses the uv cache.
TEST(AiToolsPage, IntroductionScanMoveAndRescan) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ToolsReset reset;
    const fs::path hold = home / "hold";
    // The du script waits while hold exists, then runs the real du with the same arguments.
    tools::set_override(tools::du, test::write_script(home / "bin/du",
        test::wait_for_file(hold, false) + "\nexec /usr/bin/du \"$@\"\n").string());
    // The trash script fails with "in use" for any path ending in .cache/uv, and otherwise moves
    // its first argument into ~/.Trash.
    tools::set_override(tools::trash, test::write_script(home / "bin/trash",
        "case \"$1\" in */.cache/uv) echo 'in use' >&2; exit 1;; esac\n"
        "mkdir -p \"$HOME/.Trash\" && mv \"$1\" \"$HOME/.Trash/\"\n").string());
    const std::size_t kib100 = 100 * 1024;
    test::write_file(home / ".claude/todos/list.json", std::string(kib100, 'x'));
    test::write_file(home / ".claude/worktrees/feature/file", std::string(kib100, 'x'));
    // Three versions aged 1000, 2000 and 3000 seconds; the two newest, 1.0.2 and 1.0.3, are kept,
    // so only 1.0.1 is expected as a row.
    write_aged(home / ".local/share/claude/versions/1.0.1", kib100, 1000);
    write_aged(home / ".local/share/claude/versions/1.0.2", kib100, 2000);
    write_aged(home / ".local/share/claude/versions/1.0.3", kib100, 3000);
    test::write_file(home / ".cache/uv/wheels/a.whl", std::string(kib100, 'x'));

    tovel::testing::PageRoad road;
    road.open_window();
    auto* application = road.app();
    application->set_page(app::Page::AiTools);
    auto* view = qobject_cast<views::aitools::AiToolsView*>(application->view_slot(app::Page::AiTools));
    ASSERT_NE(view, nullptr);
    const auto item = [&](const std::string& name) { return road.item(QString::fromStdString(name)); };
    const auto text = [&](const std::string& name) { return road.text(QString::fromStdString(name)).toStdString(); };
    const auto click = [&](const std::string& name) { road.click(QString::fromStdString(name)); };
    const std::string h = home.path().string();

    // Gives the page time to start anything on its own; the next line checks that it started
    // nothing.
    QTest::qWait(300);
    EXPECT_FALSE(view->scanning());  // nothing runs before the user asks
    EXPECT_EQ(text("ai-scan"), "Scan AI data");
    EXPECT_EQ(text("ai-lead"), "AI tools, MCP servers and skills leave caches, old versions and downloads behind.");
    road.shot("page-aitools-hero");

    // The earth card leads to the Clean page; the test returns to the AI tools page afterwards to
    // run the scan.
    click("ai-earth-clean");
    ASSERT_TRUE(wait_until([&] { return application->current_page() == app::Page::Clean; }));
    application->set_page(app::Page::AiTools);

    // With hold present the du script blocks, so the scanning label and the disabled button can be
    // checked before hold is removed.
    test::write_file(hold, "");
    click("ai-scan");
    ASSERT_TRUE(wait_until([&] { return text("ai-scan") == "Scanning\u2026"; }));
    EXPECT_FALSE(item("ai-scan")->isEnabled());
    EXPECT_EQ(text("ai-lead"), "Looking through your AI tools\u2026");
    fs::remove(hold);
    ASSERT_TRUE(wait_until([&] { return view->showResults() && !view->scanning(); }));
    EXPECT_EQ(row_keys(view, home.path()),
              (std::vector<std::string>{"tool:Claude", "path:~/.claude/todos", "path:~/.claude/worktrees",
                                        "path:~/.local/share/claude/versions/1.0.1", "tool:MCP servers",
                                        "path:~/.cache/uv"}));
    // Row items are built after showResults turns true, so this waits for the last row before
    // reading any checkbox.
    ASSERT_TRUE(wait_until([&] { return item("ai-" + h + "/.cache/uv") != nullptr; }));
    EXPECT_TRUE(item("ai-" + h + "/.claude/todos")->property("checked").toBool());
    EXPECT_FALSE(item("ai-" + h + "/.claude/worktrees")->property("checked").toBool());
    EXPECT_EQ(text("ai-selected"), "3 selected");
    road.shot("page-aitools-results");
    // Shrinks the window for the small screenshot, then restores the larger size for the rest of
    // the test.
    tovel::testing::show_and_wait(road.window.get(), 880, 560);
    road.shot("page-aitools-results-small");
    tovel::testing::show_and_wait(road.window.get(), 1200, 760);

    std::uint64_t freed = 0;
    for (const auto& i : *view->items())
        if (i.path != home / ".cache/uv" && i.preselected) freed += i.bytes;
    click("ai-clean");
    ASSERT_TRUE(wait_until([&] { return item("ai-confirm-ok") && item("ai-confirm-ok")->isVisible(); }));
    test::write_file(hold, "");  // holds the rescan that follows the move
    click("ai-confirm-ok");
    // After the move the page clears its results and starts a rescan, which hold keeps running.
    ASSERT_TRUE(wait_until([&] { return !view->moving() && !view->showResults(); }));
    const std::string moved = "Moved 2 item(s), " + views::kit::format_bytes(freed) + ", to the Trash; 1 skipped.";
    // The move's summary shows in the hero while the rescan is still held, and the scan button
    // reads Scanning at the same time.
    ASSERT_TRUE(wait_until([&] { return text("ai-hero-status") == moved && item("ai-hero-status")->isVisible(); }));
    EXPECT_EQ(text("ai-scan"), "Scanning\u2026");
    road.shot("page-aitools-rescan");
    fs::remove(hold);

    ASSERT_TRUE(wait_until([&] { return view->showResults() && !view->scanning(); }));
    EXPECT_EQ(row_keys(view, home.path()),
              (std::vector<std::string>{"tool:Claude", "path:~/.claude/worktrees", "tool:MCP servers",
                                        "path:~/.cache/uv"}));
    // The move summary outlives the rescan and now shows in the status line under the results.
    EXPECT_EQ(text("ai-status"), moved);
    EXPECT_TRUE(fs::exists(home / ".Trash/todos"));
    EXPECT_TRUE(fs::exists(home / ".Trash/1.0.1"));

    road.close_window();
}

// A path with markup in it shows as it is, below the home with ~, and a long multi-line failure
// is one line in its row.
TEST(AiToolsPage, DataShowsLiterallyAndAReasonOnOneLine) {
    test::TempDir root;
    // The home folder's name is markup, so any rich-text rendering would change what the path row
    // shows.
    const fs::path home = root / "<i>x</i>&amp;";
    test::ScopedEnv home_env("HOME", home.string());
    test::ToolsReset reset;
    // "\\n" in C++ puts a backslash-n pair into the printf format, and printf turns it into a line
    // feed; the script writes 31 lines to stderr, ending in "OSError: busy".
    std::string traceback = "Traceback (most recent call last):\\n";
    for (int i = 0; i < 30; ++i) traceback += "  File \"/usr/lib/python3/trash.py\", line 1, in move\\n";
    tools::set_override(tools::trash, test::write_script(root / "bin/trash",
        "printf '" + traceback + "OSError: busy\\n' >&2\nexit 1\n").string());
    // Two newer versions, and an old one named as markup.
    const fs::path versions = home / ".local/share/claude/versions";
    const auto now = fs::file_time_type::clock::now();
    // Ages of 72, 48 and 24 hours: the two newer versions stay, which leaves the markup-named one
    // as the only row.
    for (const auto& [name, age] : {std::pair{"<u>1.0&amp;", 72}, std::pair{"2.0.1", 48}, std::pair{"2.0.2", 24}}) {
        test::write_file(versions / name, std::string(100 * 1024, 'x'));
        fs::last_write_time(versions / name, now - std::chrono::hours(age));
    }

    tovel::testing::PageRoad road;
    road.open_window();
    auto* application = road.app();
    application->set_page(app::Page::AiTools);
    auto* view = qobject_cast<views::aitools::AiToolsView*>(application->view_slot(app::Page::AiTools));
    ASSERT_NE(view, nullptr);
    road.click("ai-scan");
    ASSERT_TRUE(wait_until([&] { return view->showResults() && !view->scanning(); }));
    // ai-path:0 is the first row's path text; it is looked up only after the rows exist.
    ASSERT_TRUE(wait_until([&] { return road.item("ai-path:0") != nullptr; }));
    QQuickItem* path = road.item("ai-path:0");
    EXPECT_EQ(path->property("text").toString().toStdString(), "~/.local/share/claude/versions/<u>1.0&amp;");
    // A textFormat of 0 is Text.PlainText in Qt Quick.
    EXPECT_EQ(path->property("textFormat").toInt(), 0) << "plain text";

    road.click("ai-clean");
    ASSERT_TRUE(wait_until([&] { return road.shown("ai-confirm-ok"); }));
    road.click("ai-confirm-ok");
    // The row's reason keeps only the last line of the trash tool's output, and it is checked here
    // as one line of plain text.
    ASSERT_TRUE(wait_until([&] { return road.shown("ai-reason:0"); }));
    QQuickItem* reason = road.item("ai-reason:0");
    EXPECT_EQ(reason->property("text").toString().toStdString(), "OSError: busy");
    EXPECT_EQ(reason->property("lineCount").toInt(), 1);
    EXPECT_EQ(reason->property("textFormat").toInt(), 0);
    EXPECT_EQ(road.text("ai-status").toStdString(), "Moved 0 item(s), 0 B, to the Trash; 1 skipped.");
    road.shot("page-aitools-reason");
    road.close_window();
}

namespace {

// The window on the AI tools page over a made-up home holding the given files (100 KiB each),
// with a fake trash tool.
struct AiRoad : tovel::testing::PageRoad {
    // These members are built after the PageRoad base, so HOME and the tool overrides are in place
    // before the constructor opens the window.
    test::TempDir home;
    test::ScopedEnv home_env{"HOME", home.path().string()};
    test::ToolsReset reset;
    // Null if the page's slot does not hold an AiToolsView; each test asserts on it before use.
    views::aitools::AiToolsView* view = nullptr;

    // trash is the body of the fake trash script; files are paths below home, each written as 100
    // KiB.
    AiRoad(const std::string& trash, const std::vector<std::string>& files) {
        tools::set_override(tools::trash, test::write_script(home / "bin/trash", trash).string());
        for (const auto& f : files) test::write_file(home / f, std::string(100 * 1024, 'x'));
        open_window();
        app()->set_page(app::Page::AiTools);
        view = qobject_cast<views::aitools::AiToolsView*>(app()->view_slot(app::Page::AiTools));
    }
    // The window goes before the home it shows.
    ~AiRoad() { close_window(); }
};

}  // namespace

// A scan whose du never answers, and a move whose trash tool never answers, show their running
// time and a Stop; Stop ends the tool and the page answers: the scan that it stopped, the move
// with what it moved and why the rest stayed.
TEST(AiToolsPage, StopEndsAScanAndAMoveThatHang) {
    // The trash script records its own pid and then execs sleep, so the recorded pid is the very
    // process the page must end.
    AiRoad road("echo $$ > \"$HOME/trash.pid\"\nexec sleep 600\n",
                {".claude/todos/list.json", ".cache/uv/wheels/a.whl"});
    auto* view = road.view;
    ASSERT_NE(view, nullptr);
    const fs::path hold = road.home / "hold", du_pid = road.home / "du.pid";
    test::write_file(hold, "");
    // du records its pid before waiting on hold, and exec keeps that pid for the real du.
    tools::set_override(tools::du, test::write_script(road.home / "bin/du",
        "echo $$ > '" + du_pid.string() + "'\n" + test::wait_for_file(hold, false) + "\n"
        "exec /usr/bin/du \"$@\"\n").string());
    // Waits until the pid file holds a full line and the given Stop button is on screen, so the
    // pid read afterwards is complete.
    const auto started = [&](const fs::path& pid_file, const char* stop) {
        return wait_until([&] {
            return fs::exists(pid_file) && test::read_file(pid_file).ends_with('\n') && road.shown(stop);
        });
    };
    // kill with signal 0 sends nothing; it fails once the process no longer exists, which is how
    // the test sees that the tool ended.
    const auto ended = [&](const fs::path& pid_file) {
        const pid_t tool = std::stoi(test::read_file(pid_file));
        return wait_until([&] { return ::kill(tool, 0) != 0; });
    };

    road.click("ai-scan");
    ASSERT_TRUE(started(du_pid, "ai-scan-stop"));
    EXPECT_FALSE(road.text("ai-scan-elapsed").isEmpty());
    road.shot("page-aitools-scanning");
    road.click("ai-scan-stop");
    ASSERT_TRUE(wait_until([&] { return !view->scanning(); }));
    EXPECT_TRUE(ended(du_pid)) << "du still runs";
    // A stopped scan leaves no results and puts the stopped message in the hero.
    EXPECT_EQ(road.text("ai-hero-status").toStdString(), views::kit::STOPPED_BY_USER);
    EXPECT_FALSE(view->showResults());

    // With hold removed, the next scan runs to the end.
    fs::remove(hold);
    const fs::path pid_file = road.home / "trash.pid";
    road.click("ai-scan");
    ASSERT_TRUE(wait_until([&] { return view->showResults() && !view->scanning(); }));
    ASSERT_TRUE(wait_until([&] { return road.text("ai-selected") == "2 selected"; }));
    // The full rescan's list stands without the stopped scan's line above it.
    EXPECT_TRUE(view->error().isEmpty());
    EXPECT_TRUE(view->message().isEmpty());
    EXPECT_NE(road.text("ai-status").toStdString(), views::kit::STOPPED_BY_USER);
    EXPECT_NE(road.text("ai-hero-status").toStdString(), views::kit::STOPPED_BY_USER);
    road.click("ai-clean");
    ASSERT_TRUE(wait_until([&] { return road.shown("ai-confirm-ok"); }));
    road.click("ai-confirm-ok");
    // The trash script hangs on the first item it gets, so the second is never handed to it.
    ASSERT_TRUE(started(pid_file, "ai-work-panel-stop"));
    EXPECT_FALSE(road.text("ai-work-panel-elapsed").isEmpty());
    road.shot("page-aitools-moving");
    road.click("ai-work-panel-stop");
    ASSERT_TRUE(wait_until([&] { return !view->moving(); }));
    EXPECT_TRUE(ended(pid_file)) << "the trash tool still runs";
    // A stopped move is still followed by a rescan, whose results are awaited before the summary
    // is read.
    ASSERT_TRUE(wait_until([&] { return view->showResults() && !view->scanning(); }));
    // One item was being moved when Stop came and the other was never started; nothing moved, so 0
    // B.
    EXPECT_EQ(road.text("ai-status").toStdString(), "Moved 0 item(s), 0 B, to the Trash; 1 not moved (stopped); 1 not started (stopped).");
    ASSERT_TRUE(wait_until([&] { return road.shown("ai-reason:1"); }));
    // Reason row 1 is the item that the stopped move never started.
    EXPECT_EQ(road.text("ai-reason:1").toStdString(), views::kit::STOPPED_BEFORE_MOVE);
    EXPECT_TRUE(fs::exists(road.home / ".claude/todos"));
}

// The main road with the keys alone: scan, the arrows between rows (past a tool's header),
// Space to tick and untick, the move, and the confirmation, which opens on Cancel.
TEST(AiToolsPage, TheKeysAlone) {
    // This trash tool moves every path it gets into ~/.Trash.
    AiRoad road("mkdir -p \"$HOME/.Trash\" && mv \"$1\" \"$HOME/.Trash/\"\n",
                {".claude/todos/list.json", ".claude/worktrees/feature/file", ".cache/uv/wheels/a.whl"});
    auto* view = road.view;
    ASSERT_NE(view, nullptr);
    const fs::path& home = road.home.path();
    const QString h = QString::fromStdString(home.string());
    // Row items are named "ai-" plus the row's full path.
    const QString todos = "ai-" + h + "/.claude/todos", worktrees = "ai-" + h + "/.claude/worktrees",
                  uv = "ai-" + h + "/.cache/uv";
    // True only when the item exists and holds active focus.
    const auto focused = [&](const QString& name) { return road.item(name) && road.item(name)->hasActiveFocus(); };

    ASSERT_TRUE(road.tab_to("ai-scan"));
    road.press_key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return view->showResults() && !view->scanning(); }));
    ASSERT_TRUE(wait_until([&] { return road.text("ai-selected") == "2 selected"; }));

    // Tab goes in reading order: again, then a row at a time; Right reaches a row's Finder button.
    ASSERT_TRUE(road.tab_to("ai-rescan"));
    for (const QString& name : {todos, worktrees}) {
        road.press_key(Qt::Key_Tab);
        EXPECT_TRUE(focused(name)) << name.toStdString();
    }
    road.press_key(Qt::Key_Right);
    // mid(3) drops the "ai-" prefix, so the row's button is named "ai-r-" plus the path.
    EXPECT_TRUE(focused("ai-r-" + worktrees.mid(3)));
    ASSERT_TRUE(tovel::testing::tab_to(road.window.get(), todos, 10, /*backward=*/true));
    road.press_key(Qt::Key_Down);
    EXPECT_TRUE(focused(worktrees));
    road.press_key(Qt::Key_Down);  // past the MCP servers header
    EXPECT_TRUE(focused(uv));
    road.press_key(Qt::Key_Up);
    ASSERT_TRUE(focused(worktrees));
    // Ticks worktrees, so 2 selected becomes 3.
    road.press_key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return road.text("ai-selected") == "3 selected"; }));
    road.press_key(Qt::Key_Up);
    ASSERT_TRUE(focused(todos));
    road.press_key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return road.text("ai-selected") == "2 selected"; }));
    EXPECT_FALSE(road.item(todos)->property("checked").toBool());
    road.shot("page-aitools-keys");

    ASSERT_TRUE(road.tab_to("ai-clean"));
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.shown("ai-confirm-ok"); }));
    // The confirmation opens with focus on Cancel, so Return alone would not move anything.
    EXPECT_TRUE(wait_until([&] { return focused("ai-confirm-cancel"); }));
    // At most 3 Tab presses to reach OK.
    ASSERT_TRUE(road.tab_to("ai-confirm-ok", 3));
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return !view->moving() && view->showResults() && !view->scanning(); }));
    EXPECT_TRUE(road.text("ai-status").startsWith("Moved 2 item(s), "));
    EXPECT_TRUE(fs::exists(home / ".Trash/worktrees"));
    EXPECT_TRUE(fs::exists(home / ".Trash/uv"));
    EXPECT_TRUE(fs::exists(home / ".claude/todos"));
}
