/*
 * Tests the services page's model: the free helpers that turn a service's state into status text,
 * offered actions, password need and removal question, and ServicesView driven by shell scripts
 * that stand in for launchctl, plutil, ps and osascript. The Launchd fixture builds a temporary
 * home plus two more folders, installs those scripts as tool overrides and hands view() callbacks
 * that read the three folders and apply actions through launchd::apply. Each view test calls
 * reload() and waits in settled() before reading counts or rows. Rows are addressed by their index
 * in the filtered, sorted visible() list, which row_of recomputes after every change. A Remove
 * only runs after answer(true) replies to the askRequested question.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>
#include <sstream>

#include "app_test_support.hpp"
#include "pages/services/services.hpp"
#include "test_support.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::services;
using launchd::Action;
using launchd::Scope;
using launchd::Service;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// A home with its own agents, folders standing in for the agents of all users and the daemons,
// and fakes of launchctl, plutil and osascript that log what they are asked. The property lists
// are "key=value" lines; the fake plutil reads them.
struct Launchd {
    // Declared first because the members below are built from dir, and members are initialized in
    // declaration order.
    test::TempDir dir;
    // HOME points into the temporary folder, so the user's LaunchAgents folder and the .Trash that
    // removals move files into are the fixture's own.
    test::ScopedEnv home_env{"HOME", (dir / "home").string()};
    // The three folders view() maps to the user agent, all-users agent and daemon scopes.
    fs::path user = dir / "home/Library/LaunchAgents", global = dir / "global", daemons = dir / "daemons";
    // The log_args prefix appends each call's arguments to this file as "[arg][arg]…" lines; tests
    // search calls() for those bracketed strings to see what was or was not run.
    fs::path log = dir / "calls.log";

    // The Trash is made up front because a removal moves the property list there rather than
    // deleting it.
    Launchd() {
        fs::create_directories(dir / "home/.Trash");
        // With this list, org.run.agent and org.both.agent count as running; print-disabled marks
        // org.off.daemon and org.both.agent disabled, which gives the summary's 2 running and 2
        // disabled.
        tools::set_override(tools::launchctl, test::write_script(dir / "launchctl", test::log_args(log) + R"(
case "$1" in
  list) printf 'PID\tStatus\tLabel\n12\t0\torg.run.agent\n13\t0\torg.both.agent\n' ;;
  print-disabled) printf '\t"org.off.daemon" => disabled\n\t"org.both.agent" => disabled\n' ;;
esac
)").string());
        tools::set_override(tools::ps, test::write_script(dir / "ps", "true\n").string());
        tools::set_override(tools::plutil, test::write_script(dir / "plutil", test::PLUTIL_KEY_VALUES).string());
        // The administrator prompt: "cancel" in the script's text means the user cancelled.
        tools::set_override(tools::osascript, test::write_script(dir / "osascript", test::log_args(log) + R"(
case "$*" in *cancel*) echo 'execution error: User canceled. (-128)' >&2; exit 1 ;; esac
)").string());
        // An empty file is enough for a program to exist; only gone.plist points at a missing
        // path, so it is the single broken service.
        test::write_file(dir / "bin/prog", "");
        // Seven property lists follow, the summary's 7 services: four user agents, one all-users
        // agent and two daemons.
        const std::string prog = (dir / "bin/prog").string();
        test::write_file(user / "run.plist", "Label=org.run.agent\nProgram=" + prog + "\nRunAtLoad=true\n");
        test::write_file(user / "both.plist", "Label=org.both.agent\nProgram=" + prog + "\nKeepAlive=true\n");
        test::write_file(user / "gone.plist", "Label=org.gone.agent\nProgram=" + (dir / "bin/missing").string() + "\n");
        // A label full of quote, semicolon, space and "$(…)" characters, used to check that it
        // reaches launchctl as one argument and runs nothing.
        test::write_file(user / "odd.plist", "Label=it's a; $(touch pwned) label\nProgram=" + prog + "\n");
        // An all-users agent: its actions need the administrator prompt, so its row shows the
        // lock.
        test::write_file(global / "idle.plist", "Label=org.idle.agent\nProgram=" + prog + "\n");
        test::write_file(daemons / "off.plist", "Label=org.off.daemon\nProgram=" + prog + "\n");
        test::write_file(daemons / "cancel.plist", "Label=org.cancel.daemon\n");
    }
    // Clears the overrides so the next test does not run this fixture's scripts, which are removed
    // with the temporary folder.
    ~Launchd() { tools::clear_overrides(); }

    // The view starts reading only when reload() is called; until then its summary is the
    // "Reading…" text.
    std::unique_ptr<ServicesView> view() {
        // The string argument is ignored; the loader reads the three fixed folders and records
        // anything it could not read into unread.
        auto load = [this](const std::string&, files::Unreads& unread) {
            const std::pair<Scope, fs::path> folders[] = {
                {Scope::UserAgent, user}, {Scope::GlobalAgent, global}, {Scope::SystemDaemon, daemons}};
            return launchd::load_from(folders, &unread);
        };
        // Actions go to the real launchd::apply, which in turn runs the overridden tools.
        auto apply = [](const Service& s, Action a, const std::string& home) { return launchd::apply(s, a, home); };
        return std::make_unique<ServicesView>(load, apply);
    }

    // Reads the whole log, so each search covers every call made since the fixture was built.
    std::string calls() const { return test::read_file(log); }
};

// Each read runs the fakes a few times per property list: give a loaded machine time.
void settled(ServicesView& v) {
    // Waits until neither a read nor an action is in progress; a finished action starts a read, so
    // checking both avoids stopping in the gap between them.
    ASSERT_TRUE(wait_until([&] { return !v.reading() && !v.acting(); }, 60000));
}

// The position among the rows currently shown, or -1 when the label is not shown, as after its
// removal or under a filter that hides it.
int row_of(ServicesView& v, const std::string& label) {
    const auto list = v.visible();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].label == label) return int(i);
    return -1;
}

// The role number is found by name, -1 when no role has that name, so tests can read cells such as
// "details", "lock" or "reason" as QML would.
QVariant cell(ServicesView& v, const std::string& label, const QByteArray& role) {
    auto* m = v.rowModel();
    return m->data(m->index(row_of(v, label), 0), m->roleNames().key(role, -1));
}

}  // namespace

// Broken wins over every other state and leaves Remove alone; otherwise running offers Stop and
// not running offers Start, disabled offers Enable and enabled offers Disable, and Remove always
// comes last.
TEST(ServicesRows, StatusAndLinksFollowTheState) {
    struct Case {
        bool running, disabled, broken;
        const char* status;
        std::vector<Action> links;
    };
    // The status text shows Disabled over Running, as in the fourth case, while the links still
    // offer Stop.
    const Case cases[] = {
        {true, true, true, "Broken: its program is gone", {Action::Remove}},
        {false, false, true, "Broken: its program is gone", {Action::Remove}},
        {true, false, false, "Running", {Action::Stop, Action::Disable, Action::Remove}},
        {true, true, false, "Disabled", {Action::Stop, Action::Enable, Action::Remove}},
        {false, false, false, "Not running", {Action::Start, Action::Disable, Action::Remove}},
        {false, true, false, "Disabled", {Action::Enable, Action::Remove}},
    };
    for (const auto& c : cases) {
        // Designated initializers leave every other field at its default, so scope, program and
        // unknown reasons are empty here.
        const Service s{.running = c.running, .disabled = c.disabled};
        EXPECT_STREQ(status_of(s, c.broken).text, c.status);
        EXPECT_EQ(links_of(s, c.broken), c.links);
    }
    // A state a failed report left unknown is said, and both ways of it are offered.
    struct Unknown {
        bool running, running_unknown, disabled, disabled_unknown, broken;
        const char* status;
        std::vector<Action> links;
    };
    // An unknown state offers both ways of it: running unknown with disabled known false gives
    // Stop, Start, Disable, Remove; broken still reduces every case to Remove alone.
    const Unknown unknown[] = {
        {false, true, false, false, false, "Running state unknown", {Action::Stop, Action::Start, Action::Disable, Action::Remove}},
        {false, true, true, false, false, "Disabled", {Action::Stop, Action::Enable, Action::Remove}},
        {false, true, false, false, true, "Broken: its program is gone", {Action::Remove}},
        {true, false, false, true, false, "Running \u00B7 disabled state unknown",
         {Action::Stop, Action::Enable, Action::Disable, Action::Remove}},
        {false, false, false, true, false, "Not running \u00B7 disabled state unknown",
         {Action::Start, Action::Enable, Action::Disable, Action::Remove}},
        {false, true, false, true, false, "Running state unknown \u00B7 disabled state unknown",
         {Action::Stop, Action::Start, Action::Enable, Action::Disable, Action::Remove}},
        {false, false, false, true, true, "Broken: its program is gone", {Action::Remove}},
    };
    for (const auto& c : unknown) {
        Service s{.running = c.running, .disabled = c.disabled};
        // Only the presence of the reason string marks the state as unknown; the boolean beside it
        // is then left false.
        if (c.running_unknown) s.running_unknown = "launchctl list exited with status 1";
        if (c.disabled_unknown) s.disabled_unknown = "launchctl print-disabled exited with status 1";
        EXPECT_STREQ(status_of(s, c.broken).text, c.status);
        EXPECT_EQ(links_of(s, c.broken), c.links);
    }
    // A property list refused as read offers nothing, broken or not.
    for (const bool broken : {false, true})
        EXPECT_TRUE(links_of(Service{.running = true, .refused = "path contains `..`"}, broken).empty());
    // Only user agents act without the password; all-users agents and daemons both go through the
    // administrator prompt.
    EXPECT_FALSE(needs_password(Service{.scope = Scope::UserAgent}));
    EXPECT_TRUE(needs_password(Service{.scope = Scope::GlobalAgent}));
    EXPECT_TRUE(needs_password(Service{.scope = Scope::SystemDaemon}));
}

// Runs the whole read over the seven-service fixture and checks the summary, banner, rows, cell
// texts and filters.
TEST(ServicesView, ReadsCountsFiltersAndRows) {
    Launchd fx;
    auto v = fx.view();
    EXPECT_EQ(v->summary().toStdString(), "Reading launch agents and daemons\u2026");
    // Empty text belongs to an empty list, and no list has been read yet.
    EXPECT_TRUE(v->emptyText().isEmpty());  // no empty text before a list exists
    v->reload();
    // reload() marks the view busy at once and reads in the background, hence the settled() wait.
    EXPECT_TRUE(v->busy());
    settled(*v);
    // 7 files; running 2 from the list report; broken 1 (gone); disabled 2 from print-disabled.
    EXPECT_EQ(v->summary().toStdString(),
              "7 background services from other apps \u00B7 2 running \u00B7 1 broken \u00B7 2 disabled");
    EXPECT_EQ(v->bannerText().toStdString(),
              "1 service(s) point at programs that no longer exist. They usually belong to deleted apps and are "
              "safe to remove.");
    ASSERT_FALSE(v->visible().empty());
    // The broken row sorts to the top, which is why row 0 on the page is the one offering Remove
    // alone.
    EXPECT_EQ(v->visible().front().label, "org.gone.agent");  // broken first

    // Details join the scope's name, the status and a note from RunAtLoad ("starts at login") or
    // KeepAlive ("restarts itself").
    EXPECT_EQ(cell(*v, "org.run.agent", "details").toString().toStdString(),
              "Your agent \u00B7 Running \u00B7 starts at login");
    EXPECT_EQ(cell(*v, "org.both.agent", "details").toString().toStdString(),
              "Your agent \u00B7 Disabled \u00B7 restarts itself");
    EXPECT_FALSE(cell(*v, "org.run.agent", "lock").toBool());
    // The lock follows needs_password: the all-users agent has it, the user's own agent does not.
    EXPECT_TRUE(cell(*v, "org.idle.agent", "lock").toBool());
    EXPECT_EQ(cell(*v, "org.cancel.daemon", "program").toString().toStdString(), "no program listed");
    EXPECT_EQ(cell(*v, "org.run.agent", "program").toString().toStdString(), (fx.dir / "bin/prog").string());

    // Each filter's expected row count and the text shown when it leaves nothing; Running and
    // Disabled each show 2 rows here, so the empty text is checked apart from the rows.
    struct F { Filter f; std::size_t rows; const char* empty; };
    const F filters[] = {{Filter::Broken, 1, "No broken services. Every service's program is still there."},
                         {Filter::Running, 2, "No third-party services are running."},
                         {Filter::Disabled, 2, "Nothing is disabled."}};
    for (const auto& f : filters) {
        v->setFilter(int(f.f));
        EXPECT_EQ(v->visible().size(), f.rows);
        EXPECT_EQ(v->emptyText().toStdString(), f.empty);
    }
    // The banner points at broken services, so it is hidden once the Broken filter already shows
    // them.
    v->setFilter(int(Filter::Broken));
    EXPECT_TRUE(v->bannerText().isEmpty());  // the banner hides under Broken
    EXPECT_EQ(v->summary().toStdString(),   // counts ignore the filter
              "7 background services from other apps \u00B7 2 running \u00B7 1 broken \u00B7 2 disabled");
}

// A property list whose Label cannot be read is listed under its file's name, which launchd knows
// as another service's label (running, disabled): that service's state is not its own. Its state
// is unknown, and its Remove question claims neither a stop nor a state; one whose label another
// file carries too is not stopped either. An ordinary service's question is as it was.
TEST(ServicesView, AServiceWhoseLabelCannotBeReadHasNoStateOfAnother) {
    // Adds two files: one without a Label, named after a label launchctl reports as running and
    // disabled, and one repeating org.idle.agent's label.
    Launchd fx;
    test::write_file(fx.user / "org.both.agent.plist", "KeepAlive=true\n");
    test::write_file(fx.global / "twin.plist", "Label=org.idle.agent\n");
    auto v = fx.view();
    v->reload();
    settled(*v);
    const auto services = *v->services();
    // Found by label_unread, since its listed label is the one borrowed from its file name.
    const auto unread = std::ranges::find_if(services, [](const Service& s) { return s.label_unread.has_value(); });
    ASSERT_NE(unread, services.end());
    EXPECT_EQ(unread->label, "org.both.agent");
    // Both flags stay false although launchctl reports that label as running and disabled; its
    // states are marked unknown instead.
    EXPECT_FALSE(unread->running);
    EXPECT_FALSE(unread->disabled);
    EXPECT_TRUE(unread->running_unknown && unread->disabled_unknown);
    EXPECT_EQ(std::string(status_of(*unread, false).text), "Running state unknown \u00B7 disabled state unknown");
    // Remove is the only link even though both states are unknown, unlike the unknown cases in the
    // table above.
    EXPECT_EQ(links_of(*unread, false), std::vector<Action>{Action::Remove});

    const std::string home = (fx.dir / "home").string();
    const std::string back = " If the app that installed it is still here, it may put it back the next time it opens.";
    EXPECT_EQ(remove_question(*unread, home),
              "Its state could not be read: " + std::string(launchd::LABEL_UNREAD) +
                  ". It isn't stopped; only its file goes to the Trash." + back);
    // Each service's removal question: ones sharing a label with another file say they are not
    // stopped, the rest promise a stop, and none of them quotes a running state.
    for (const Service& s : services) {
        SCOPED_TRACE(s.plist.string());
        const std::string question = remove_question(s, home);
        // The question is still built first for the unread one, so building it must not fail for
        // any service.
        if (s.label_unread) continue;
        if (!s.same_label.empty()) {
            EXPECT_TRUE(question.starts_with("It isn't stopped: its file ")) << question;
            EXPECT_TRUE(question.ends_with(". Only its file goes to the Trash." + back)) << question;
        } else {
            EXPECT_EQ(question, "It's stopped and its file goes to the Trash, so it won't start again." + back);
        }
        EXPECT_EQ(question.find("Running"), std::string::npos);
    }

    // The summary counts neither its running nor its disabled state, and says why.
    EXPECT_EQ(v->summary().toStdString(),
              "9 background services from other apps \u00B7 at least 2 running (1 not known: " +
                  std::string(launchd::LABEL_UNREAD) + ") \u00B7 1 broken \u00B7 at least 2 disabled (1 not known: " +
                  std::string(launchd::LABEL_UNREAD) + ")");
    // The question the page asks is that one.
    QSignalSpy asked(v.get(), &ServicesView::askRequested);
    // Rows on the page are in visible() order, not services() order, so the index is taken from
    // the shown list.
    const auto shown = v->visible();
    const auto at = std::ranges::find_if(shown, [](const Service& s) { return s.label_unread.has_value(); });
    // A Remove only asks; the question map's body is the remove_question text checked above.
    v->act(int(at - shown.begin()), int(Action::Remove));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0][0].toMap()["body"].toString().startsWith("Its state could not be read: "));
}

// Stops a user agent, checks a second action is refused while it runs, then disables the agent
// with the odd label.
TEST(ServicesView, StopOfAnAgentRunsItsLineClearsTheMessageAndReads) {
    Launchd fx;
    auto v = fx.view();
    v->reload();
    settled(*v);
    v->act(row_of(*v, "org.run.agent"), int(Action::Stop));
    // The message is set as act() returns, before the tool has finished.
    EXPECT_EQ(v->message().toStdString(), "Stopping org.run.agent\u2026");
    // Refused while the Stop runs; the log below shows org.idle.agent was never passed to
    // launchctl.
    v->act(row_of(*v, "org.idle.agent"), int(Action::Start));  // ignored while one runs
    settled(*v);
    // A successful action clears its message and rereads the list.
    EXPECT_TRUE(v->message().isEmpty());
    // User agents are addressed as gui/<uid>/<label>.
    const std::string uid = launchd::uid();
    EXPECT_NE(fx.calls().find("[bootout][gui/" + uid + "/org.run.agent]"), std::string::npos);
    EXPECT_EQ(fx.calls().find("org.idle.agent"), std::string::npos);

    // A label with quotes, spaces, ";" and "$(…)" reaches launchctl as one word.
    v->act(row_of(*v, "it's a; $(touch pwned) label"), int(Action::Disable));
    settled(*v);
    // The whole label appears inside one pair of brackets, so launchctl got it as a single
    // argument.
    EXPECT_NE(fx.calls().find("[disable][gui/" + uid + "/it's a; $(touch pwned) label]"), std::string::npos);
    // Checked in the current directory: nothing ran the touch in the label.
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(ServicesView, DaemonsGoThroughThePromptAndACancelDoesNotRead) {
    Launchd fx;
    auto v = fx.view();
    v->reload();
    settled(*v);
    const auto before = *v->services();
    v->act(row_of(*v, "org.cancel.daemon"), int(Action::Disable));
    // Services that need the password say so in the progress message.
    EXPECT_EQ(v->message().toStdString(), "Disabling org.cancel.daemon (needs your password)\u2026");
    settled(*v);
    // The prompt's cancel error is shown as "Cancelled." and no reread follows, so the list equals
    // the one before.
    EXPECT_EQ(v->error().toStdString(), "Cancelled.");
    EXPECT_NE(fx.calls().find("with administrator privileges"), std::string::npos);
    EXPECT_FALSE(v->reading());  // a failed action reads nothing
    EXPECT_EQ(*v->services(), before);
}

// Linux has no osascript: a daemon's change says the prompt is missing, and nothing moves.
TEST(ServicesView, WithoutTheAdministratorPromptADaemonIsLeftAsItIs) {
    // Each action gets a fresh fixture so the log and the daemon's file start unchanged.
    for (const auto action : {Action::Disable, Action::Remove}) {
        SCOPED_TRACE(int(action));
        Launchd fx;
        // A path where no file exists, so the administrator prompt cannot be run.
        tools::set_override(tools::osascript, (fx.dir / "no-osascript").string());
        auto v = fx.view();
        v->reload();
        settled(*v);
        v->act(row_of(*v, "org.off.daemon"), int(action));
        // A Remove only proceeds after the question is answered yes.
        if (action == Action::Remove) v->answer(true);
        settled(*v);
        // The error names the missing prompt, the file stays, and launchctl never saw the label.
        EXPECT_EQ(v->error().toStdString(), launchd::NO_ADMIN_PROMPT);
        EXPECT_TRUE(fs::exists(fx.daemons / "off.plist"));
        EXPECT_EQ(fx.calls().find("org.off.daemon"), std::string::npos);
    }
}

// Checks the question's fields, that a newer question replaces an older one, and that the removed
// file lands in the Trash.
TEST(ServicesView, RemoveAsksFirstThenMovesThePlistToTheTrash) {
    Launchd fx;
    auto v = fx.view();
    v->reload();
    settled(*v);
    QSignalSpy asked(v.get(), &ServicesView::askRequested);
    v->act(row_of(*v, "org.off.daemon"), int(Action::Remove));
    ASSERT_EQ(asked.size(), 1);
    // The map QML shows: "id" names the dialog, "destructive" styles the Remove button.
    const auto question = asked[0][0].toMap();
    EXPECT_EQ(question["id"].toString(), "sv-confirm");
    EXPECT_EQ(question["title"].toString().toStdString(), "Remove org.off.daemon (needs your password)?");
    EXPECT_EQ(question["ok"].toString(), "Remove");
    EXPECT_TRUE(question["destructive"].toBool());
    // Asking starts nothing: the view is not acting until an answer comes.
    EXPECT_FALSE(v->acting());

    // A newer question replaces the first; its yes removes the service it asked about.
    v->act(row_of(*v, "org.gone.agent"), int(Action::Remove));
    // The yes answers the newer question, about org.gone.agent.
    v->answer(true);
    EXPECT_EQ(v->message().toStdString(), "Removing org.gone.agent\u2026");
    settled(*v);
    EXPECT_FALSE(fs::exists(fx.user / "gone.plist"));
    bool trashed = false;
    // The moved file keeps its name with a dot and a suffix added, the test process's id as the
    // last test shows.
    for (const auto& e : fs::directory_iterator(fx.dir / "home/.Trash"))
        trashed |= e.path().filename().string().starts_with("gone.plist.");
    EXPECT_TRUE(trashed);
    EXPECT_EQ(row_of(*v, "org.gone.agent"), -1);
    // The earlier, replaced question about org.off.daemon led to no launchctl call.
    EXPECT_EQ(fx.calls().find("off.plist"), std::string::npos);  // the replaced question ran nothing
}

// What was read is checked again before the removal: a property list swapped for a link to
// another file, rewritten, or gone since the read stays where it is and its row says why.
TEST(ServicesView, ARemovalOfAPlistChangedSinceTheReadMovesNothing) {
    // Each case changes the property list after the read and before the removal; the removal must
    // then refuse and leave every file alone.
    struct Case {
        const char* what;
        std::function<void(const fs::path& plist, const fs::path& elsewhere)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"swapped for a link",
         [](const fs::path& plist, const fs::path& elsewhere) {
             fs::remove(plist);
             fs::create_symlink(elsewhere, plist);
         },
         "changed since it was found"},
        {"rewritten", [](const fs::path& plist, const fs::path&) { test::write_file(plist, "Label=org.gone.agent\nProgram=/x/y/z\n"); },
         "changed since it was found"},
        {"gone", [](const fs::path& plist, const fs::path&) { fs::remove(plist); }, "no longer exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Launchd fx;
        const fs::path elsewhere = fx.dir / "precious.plist";
        test::write_file(elsewhere, "keep me");
        auto v = fx.view();
        v->reload();
        settled(*v);
        // Taken before the change, which happens between the read and the act.
        const int row = row_of(*v, "org.gone.agent");
        c.change(fx.user / "gone.plist", elsewhere);
        v->act(row, int(Action::Remove));
        v->answer(true);
        settled(*v);
        // The refusal reason is both the view's error and the row's "reason" cell.
        EXPECT_EQ(v->error().toStdString(), c.reason);
        EXPECT_EQ(cell(*v, "org.gone.agent", "reason").toString().toStdString(), c.reason);
        // The link is not followed: the file it points at keeps its content.
        EXPECT_EQ(test::read_file(elsewhere), "keep me");
        EXPECT_EQ(fx.calls().find("org.gone.agent"), std::string::npos);  // launchctl was never asked
        // Nothing was moved to the Trash in any case.
        EXPECT_TRUE(fs::is_empty(fx.dir / "home/.Trash"));
    }
}

// A launchctl report that printed its rows and exited 1 gives no figure: what it alone would say
// is not counted, the summary says how many are not known and why, each row says what is not
// known, and the filter for that state shows none of them.
TEST(ServicesView, AFailedReportGivesNoFigure) {
    // Each case makes one of the two launchctl reports exit 1 and names the filter for the state
    // it alone would tell.
    struct Case {
        const char* what;
        const char *list_exit, *disabled_exit;
        Filter filter;
        std::string summary, run_agent, off_daemon, unread;
    };
    const Case cases[] = {
        {"list fails", "1", "0", Filter::Running,
         "7 background services from other apps \u00B7 at least 0 running (5 not known: launchctl list exited with "
         "status 1) \u00B7 1 broken \u00B7 2 disabled",
         "Your agent \u00B7 Running state unknown \u00B7 starts at login", "System daemon \u00B7 Disabled",
         "Could not read launchctl list (exited with status 1: it failed)."},
        {"print-disabled fails", "0", "1", Filter::Disabled,
         "7 background services from other apps \u00B7 2 running \u00B7 1 broken \u00B7 at least 0 disabled (7 not "
         "known: launchctl print-disabled exited with status 1)",
         "Your agent \u00B7 Running \u00B7 disabled state unknown \u00B7 starts at login",
         "System daemon \u00B7 Not running \u00B7 disabled state unknown",
         "Could not read 2 places, among them launchctl print-disabled (exited with status 1: it failed)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Launchd fx;
        tools::set_override(tools::launchctl, test::write_script(fx.dir / "launchctl", test::log_args(fx.log) + R"(
case "$1" in
  list) printf 'PID\tStatus\tLabel\n12\t0\torg.run.agent\n13\t0\torg.both.agent\n'; echo 'it failed' >&2; exit )" +
            c.list_exit + R"( ;;
  print-disabled) printf '\t"org.off.daemon" => disabled\n\t"org.both.agent" => disabled\n'; echo 'it failed' >&2; exit )" +
            c.disabled_exit + R"( ;;
esac
)").string());
        auto v = fx.view();
        v->reload();
        settled(*v);
        // Rows printed before the failure are not counted: the figure becomes "at least 0" with
        // how many are not known and why.
        EXPECT_EQ(v->summary().toStdString(), c.summary);
        EXPECT_EQ(cell(*v, "org.run.agent", "details").toString().toStdString(), c.run_agent);
        EXPECT_EQ(cell(*v, "org.off.daemon", "details").toString().toStdString(), c.off_daemon);
        // unread() describes what could not be read, quoting the tool's stderr.
        EXPECT_EQ(v->unread().toStdString(), c.unread);
        v->setFilter(int(c.filter));
        // The filter for the unknown state shows no rows and the empty text says the list is
        // incomplete.
        EXPECT_EQ(v->rowCount(), 0);
        EXPECT_EQ(v->emptyText().toStdString(), "Nothing found in what could be read.");
    }
}

// "bad<FF>d.plist" beside its look-alike "bad<U+FFFD>d.plist" among the daemons: the look-alike
// shows why it is left alone and offers nothing; removing the other through the administrator
// prompt moves that file alone.
TEST(ServicesView, TheAdministratorRemovesTheFileWhoseBytesWereListed) {
    // The two daemon files' names differ only in bytes; only the one listed with exact bytes may
    // be removed.
    Launchd fx;
    // The prompt that grants: undo the AppleScript string's escapes and run the line.
    tools::set_override(tools::osascript, test::write_script(fx.dir / "osascript", R"(
s=${2#do shell script \"}
s=${s%\" with administrator privileges}
line=$(printf '%s' "$s" | sed 's/\\\(.\)/\1/g')
exec /bin/sh -c "$line"
)").string());
    // The string literals are split so "d" is not read as part of the hex escape.
    const fs::path mine = fx.daemons / "bad\xFF" "d.plist", other = fx.daemons / "bad\xEF\xBF\xBD" "d.plist";
    test::write_file(mine, "Label=com.bad.ffdaemon\n");
    test::write_file(other, "Label=com.bad.other\n");
    auto v = fx.view();
    v->reload();
    settled(*v);
    // The look-alike carries ops::UNSURE_BYTES as its reason and offers no links.
    EXPECT_EQ(cell(*v, "com.bad.other", "reason").toString().toStdString(), std::string(ops::UNSURE_BYTES));
    EXPECT_TRUE(cell(*v, "com.bad.other", "links").toList().isEmpty());
    EXPECT_TRUE(cell(*v, "com.bad.ffdaemon", "reason").toString().isEmpty());

    QSignalSpy asked(v.get(), &ServicesView::askRequested);
    // A Remove on a row offering nothing neither asks nor acts.
    v->act(row_of(*v, "com.bad.other"), int(Action::Remove));  // offered nothing, it does nothing
    EXPECT_EQ(asked.size(), 0);
    v->act(row_of(*v, "com.bad.ffdaemon"), int(Action::Remove));
    v->answer(true);
    settled(*v);
    EXPECT_TRUE(v->error().isEmpty()) << v->error().toStdString();
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_EQ(test::read_file(other), "Label=com.bad.other\n");
    // The Trash copy keeps the original bytes of its name, with the process id appended.
    EXPECT_EQ(test::read_file(fx.dir / "home/.Trash" / ("bad\xFF" "d.plist." + std::to_string(::getpid()))),
              "Label=com.bad.ffdaemon\n");
    // A daemon is addressed as system/<label>, and the look-alike's label never reached launchctl.
    EXPECT_NE(fx.calls().find("[bootout][system/com.bad.ffdaemon]"), std::string::npos);
    EXPECT_EQ(fx.calls().find("com.bad.other"), std::string::npos);
}
