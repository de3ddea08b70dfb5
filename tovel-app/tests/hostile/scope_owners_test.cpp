// The roads that act for an owner (Leftovers, Services with its administrator road, Startup,
// Homebrew) given what lies outside their scope: an owner that cannot be read, a place reached
// twice, a label two files carry, names that begin with "-", and launchctl lines in forms no
// reader takes. Every command a road builds is checked word for word, and nothing outside the
// road's own entries changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "hostile/hostile.hpp"
#include "kit/bounds.hpp"
#include "kit/list_model.hpp"
#include "kit/trash_pick.hpp"
#include "pages/apps/apps.hpp"
#include "pages/apps/startup.hpp"
#include "pages/homebrew/homebrew.hpp"
#include "pages/leftovers/leftovers.hpp"
#include "pages/services/services.hpp"
#include "test_support.hpp"
#include "tovel/brew.hpp"
#include "tovel/files.hpp"
#include "tovel/launchd.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using test::hostile::Home;
using views::to_qstring;
using test::hostile::Row;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

using test::hostile::WAIT_MS;
using Calls = std::vector<std::vector<std::string>>;

// A fake tool that notes each call (its word count, then its words, each ended by NUL) in `log`,
// then runs `body`.
std::string notes_calls(const fs::path& log) { return "printf '%s\\0' \"$#\" \"$@\" >> '" + log.string() + "'\n"; }

// The calls a fake noted, each as its words; those whose first word is in `skip` left out.
Calls noted(const fs::path& log, const std::vector<std::string>& skip = {}) {
    Calls out;
    if (!fs::exists(log)) return out;
    const auto words = test::hostile::nul_parts(test::read_file(log));
    for (std::size_t i = 0; i < words.size();) {
        const std::size_t count = std::stoul(words[i]);
        if (i + 1 + count > words.size()) {
            ADD_FAILURE() << "a call cut short";
            break;
        }
        std::vector<std::string> call(words.begin() + std::ptrdiff_t(i + 1), words.begin() + std::ptrdiff_t(i + 1 + count));
        if (call.empty() || std::ranges::find(skip, call.front()) == skip.end()) out.push_back(std::move(call));
        i += 1 + count;
    }
    return out;
}

// A row of a page's list model, by its index.
QVariantMap row_of(const QAbstractItemModel* model, int index) {
    return dynamic_cast<const views::kit::ListModel&>(*model).row(index);
}

const std::string UID = launchd::uid();

// ---------------------------------------------------------------- Leftovers

// An app only Spotlight knows (Spot, outside the Applications folders) left its cache, beside a
// removed app's. Spotlight's answer in each form it may take: where it gives Spot's identifier in
// a form it is read in, Spot's files are no leftovers and the removed app's group is offered and
// moves once, each path once (~/Library/Logs leads to Caches: each entry is one path of its group,
// counted once). Where the answer or Spot's line cannot be read, Spot may be any group's: no group
// is offered, each says why, the page says why, and nothing moves whatever the user clicks.
TEST(ScopeOwners, LeftoversWithAnUnreadableOwnerAndAPlaceReachedTwice) {
    struct Reply {
        const char* what;
        std::string mdfind;
        bool read;       // Spot's identifier is read
        bool app_named;  // the unread line names the app Spotlight gave no identifier for
    };
    const std::string spot = "printf '/Elsewhere/Spot.app   kMDItemCFBundleIdentifier = ";
    const Reply replies[] = {
        {"a bare identifier", spot + "com.spot.app\\n'", true, false},
        {"a quoted identifier", spot + "\"com.spot.app\"\\n'", true, false},
        {"the server is off", "echo 'Spotlight server is disabled.'", false, false},
        {"bytes that are no identifiers", "printf '\\377\\376\\001 \\033[0m\\n'", false, false},
        {"an identifier that is no text", spot + "com.spot\\377app\\n'", false, true},
        {"a quote cut short", spot + "\"com.spot.app\\n'", false, true},
        {"a list", spot + "(\\n    \"com.spot.app\",\\n    \"com.spot.helper\"\\n)\\n'", false, true},
        {"Spot given twice", spot + "com.spot.app\\n'; " + spot + "com.other.app\\n'", false, true},
        {"a null beside an unreadable line",
         "printf '/Elsewhere/Null.app   kMDItemCFBundleIdentifier = (null)\\n'; " + spot + "\"com.spot.app\\n'", false, true},
        {"nothing at all", "true", false, false},
        // A line in a form the reader does not know beside one it does.
        {"single quotes", spot + "\\047com.spot.app\\047\\n'", false, true},
        {"punctuation kept", spot + "com.spot.app;\\n'", false, true},
        {"two identifiers on one line", spot + "com.other.app   kMDItemCFBundleIdentifier = com.spot.app\\n'", false, false},
        {"a tab after =", "printf '/Elsewhere/Spot.app   kMDItemCFBundleIdentifier =\\tcom.spot.app\\n'", false, false},
        {"a lower-case key", "printf '/Elsewhere/Spot.app   kmditemcfbundleidentifier = com.spot.app\\n'", false, false},
        {"a chatty line", spot + "com.spot.app\\n'; echo 'Spotlight says hi'", false, false},
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.what);
        Home h;
        for (int i = 1; i <= 5; ++i)
            test::write_file(h.at("Applications/App" + std::to_string(i) + ".app/Contents/Info.plist"),
                             "com.installed.app" + std::to_string(i));
        tools::set_override(tools::plutil, test::write_script(h.tools() / "plutil", "cat -- \"$6\"\n").string());
        tools::set_override(tools::mdfind, test::write_script(h.tools() / "mdfind", reply.mdfind + "\n").string());
        const fs::path cache = h.entry_folder(h.at("Library/Caches/com.spot.app"), 2000);
        test::write_file(h.at("Library/Preferences/com.spot.app.plist"), std::string(48, 'p'));
        h.entry(h.at("Library/Preferences/com.spot.app.plist"));
        const fs::path gone = h.entry_folder(h.at("Library/Caches/org.gone.app"), 3000);
        test::write_file(h.at("Library/Preferences/org.gone.app.plist"), std::string(24, 'g'));
        h.entry(h.at("Library/Preferences/org.gone.app.plist"));
        fs::create_directory_symlink(h.at("Library/Caches"), h.at("Library/Logs"));
        h.fake_trash();

        views::leftovers::LeftoversView v;
        v.startScan();
        ASSERT_TRUE(wait_until([&] { return !v.scanning(); }, WAIT_MS));
        ASSERT_TRUE(v.leftovers()) << v.error().toStdString();
        std::vector<std::string> ids;
        for (const auto& l : *v.leftovers()) ids.push_back(l.bundle_id);
        const std::vector<std::string> listed =
            reply.read ? std::vector<std::string>{"org.gone.app"} : std::vector<std::string>{"org.gone.app", "com.spot.app"};
        EXPECT_EQ(ids, listed);
        const auto group = v.leftovers()->front();
        EXPECT_EQ(group.paths, (std::vector<fs::path>{gone, h.at("Library/Preferences/org.gone.app.plist")}));
        EXPECT_EQ(group.size, 3024u);
        EXPECT_EQ(v.unread().contains(QStringLiteral("Spot.app")), reply.app_named) << v.unread().toStdString();
        const auto rows = test::hostile::leftover_rows(v);
        h.check_rows(rows);
        for (const auto& row : rows) EXPECT_EQ(row.refused.has_value(), !reply.read) << row.path.native();
        if (!reply.read) {
            // Said, and no group offered: the owner may still be there.
            EXPECT_NE(v.message().toStdString().find("Spotlight could not be searched"), std::string::npos)
                << v.message().toStdString();
            for (const auto& row : rows) {
                EXPECT_NE(row.refused->find("it may belong to an app that is still here"), std::string::npos)
                    << *row.refused;
            }
        } else {
            EXPECT_TRUE(v.message().isEmpty()) << v.message().toStdString();
        }

        // The user ticks every group: the figure counts each byte once, and each path moves once.
        for (int i = 0; i < v.rowCount(); ++i) v.toggle(i);
        EXPECT_EQ(v.trashEnabled(), reply.read);
        if (reply.read) {
            EXPECT_EQ(v.trashLabel(), views::kit::trash_label(3024, false));
        }
        const auto ticked = test::hostile::leftover_rows(v);
        h.check_rows(ticked);
        h.snapshot();
        v.confirmTrash();
        if (reply.read) v.answer(true);
        ASSERT_TRUE(wait_until([&] { return !v.moving(); }, WAIT_MS));
        EXPECT_EQ(h.trashed(), reply.read ? group.paths : std::vector<fs::path>{});
        EXPECT_TRUE(v.error().isEmpty()) << v.error().toStdString();
        h.check_acted_only(ticked, h.trashed());
        EXPECT_TRUE(fs::exists(cache));
    }
}

// ---------------------------------------------------------------- Services

// launchctl notes its calls and says nothing; osascript undoes the AppleScript string and runs the
// administrator's command line with sh; plutil gives a property list's Label as its bytes.
void fake_launchd(Home& h, const fs::path& log, const std::string& launchctl_body = {}) {
    tools::set_override(tools::launchctl,
                        test::write_script(h.tools() / "launchctl", notes_calls(log) + launchctl_body).string());
    tools::set_override(tools::ps, test::write_script(h.tools() / "ps", "true\n").string());
    // A property list holds its label's bytes; an empty one has no Label plutil can read.
    tools::set_override(tools::plutil, test::write_script(h.tools() / "plutil", R"(
[ "$2" = Label ] && [ -s "$6" ] || exit 1
cat -- "$6"; echo
)").string());
    tools::set_override(tools::osascript, test::write_script(h.tools() / "osascript", R"(
case "$*" in *'every login item'*) echo '{}'; exit 0 ;; esac
[ "$1" = "-e" ] || exit 9
s=${2#do shell script \"}
s=${s%\" with administrator privileges}
line=$(printf '%s' "$s" | sed 's/\\\(.\)/\1/g')
exec /bin/sh -c "$line"
)").string());
}

// The launchd folders of a test: the user's agents in the home, the system's beside it.
struct Folders {
    fs::path user, agents, daemons;
    explicit Folders(const Home& h)
        : user(h.at("Library/LaunchAgents")), agents(h.root() / "sys/LaunchAgents"), daemons(h.root() / "sys/LaunchDaemons") {}
};

fs::path plist(const fs::path& at, const std::string& label) {
    test::write_file(at, label);
    return at;
}

// Two files that carry one label (a link to the first, a second daemon), and a file whose Label
// cannot be read (listed by its name, which another file carries as its label), offer Remove
// alone; any other action changes nothing and says why; a removal moves the file alone, on the
// administrator's road too, and asks launchctl nothing. Labels and files that begin with "-"
// reach launchctl as the exact words of their targets. A file whose place ~/Documents took between
// the question and the answer stays, as does what took its place: "changed since it was found",
// and launchctl is not asked to stop it.
TEST(ScopeOwners, ServicesSharedLabelsAndNamesLikeOptions) {
    Home h;
    const Folders f(h);
    const fs::path log = h.root() / "bin/launchctl.log";
    fake_launchd(h, log);
    const fs::path kept = plist(f.user / "a.plist", "org.shared");
    const fs::path stale = f.user / "b.plist";
    fs::create_symlink(kept, stale);
    const fs::path dash = plist(f.user / "-rf.plist", "-rf");
    const fs::path global = plist(f.agents / "-g.plist", "-g");
    const fs::path daemon1 = plist(f.daemons / "d1.plist", "org.daemon.shared");
    const fs::path daemon2 = plist(f.daemons / "d2.plist", "org.daemon.shared");
    const fs::path dash_daemon = plist(f.daemons / "--.plist", "-daemon");
    const fs::path unread = plist(f.user / "org.named.plist", "");
    const fs::path named = plist(f.user / "n.plist", "org.named");
    const fs::path swapped = plist(f.user / "swapped.plist", "org.swapped");
    fs::create_directories(h.at(".Trash"));

    const auto load = [&](const std::string&, files::Unreads& unreads) {
        const std::pair<launchd::Scope, fs::path> folders[] = {{launchd::Scope::UserAgent, f.user},
                                                               {launchd::Scope::GlobalAgent, f.agents},
                                                               {launchd::Scope::SystemDaemon, f.daemons}};
        return launchd::load_from(folders, &unreads);
    };
    const auto apply = [](const launchd::Service& s, launchd::Action a, const std::string& home) {
        return launchd::apply(s, a, home);
    };
    const views::kit::BoundOverride unbound(views::kit::Bound::Query, std::chrono::milliseconds(0));
    views::services::ServicesView v(load, apply);
    const auto settle = [&] { return wait_until([&] { return !v.reading() && !v.acting(); }, WAIT_MS); };
    v.reload();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(v.services()) << v.error().toStdString();
    const auto row = [&](const fs::path& file) {
        const auto list = v.visible();
        const auto at = std::ranges::find(list, file, &launchd::Service::plist);
        EXPECT_NE(at, list.end()) << file;
        return int(at - list.begin());
    };

    // Told apart: each shared row shows its own file (and where a link leads) and why it is left be.
    for (const auto& [file, shown] : std::vector<std::pair<fs::path, std::string>>{
             {kept, "~/Library/LaunchAgents/a.plist"},
             {stale, "~/Library/LaunchAgents/b.plist \u2192 ~/Library/LaunchAgents/a.plist"},
             {daemon1, daemon1.string()},
             {daemon2, daemon2.string()}}) {
        SCOPED_TRACE(file);
        const int r = row(file);
        const auto s = v.visible()[std::size_t(r)];
        EXPECT_EQ(views::services::links_of(s, s.broken()), std::vector<launchd::Action>{launchd::Action::Remove});
        const QVariantMap shownRow = row_of(v.rowModel(), r);
        EXPECT_TRUE(shownRow["details"].toString().contains(to_qstring(shown))) << shownRow["details"].toString().toStdString();
        EXPECT_TRUE(shownRow["reason"].toString().contains(QStringLiteral("carries the same label")));
    }
    {
        const int r = row(unread);
        const auto s = v.visible()[std::size_t(r)];
        EXPECT_EQ(s.label, "org.named");
        EXPECT_EQ(views::services::links_of(s, s.broken()), std::vector<launchd::Action>{launchd::Action::Remove});
        EXPECT_TRUE(row_of(v.rowModel(), r)["reason"].toString().contains(QStringLiteral("Label could not be read")));
    }
    for (const auto& file : {dash, global, dash_daemon, named}) {
        const auto s = v.visible()[std::size_t(row(file))];
        EXPECT_TRUE(s.same_label.empty()) << file;
        EXPECT_EQ(views::services::links_of(s, s.broken()).size(), 3u) << file;  // Start, Disable, Remove
    }

    // Asked, then swapped: nothing of it moves, and nothing is stopped.
    test::write_file(log, "");
    const std::vector<std::string> reads = {"print-disabled", "list"};
    const std::string pid = std::to_string(::getpid());
    v.act(row(swapped), int(launchd::Action::Remove));
    h.protect(h.swap_in(swapped));
    h.snapshot();
    v.answer(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(v.error().toStdString(), views::kit::CHANGED_SINCE_FOUND);
    EXPECT_EQ(row_of(v.rowModel(), row(swapped))["reason"].toString().toStdString(), views::kit::CHANGED_SINCE_FOUND);
    EXPECT_EQ(noted(log, reads), Calls{});

    // Any other action on a shared or unread label changes nothing, on either road, and says why.
    for (const auto& file : {stale, daemon2, unread})
        for (const auto action : {launchd::Action::Stop, launchd::Action::Disable}) {
            v.act(row(file), int(action));
            ASSERT_TRUE(settle());
            EXPECT_TRUE(v.error().startsWith(QStringLiteral("Nothing was changed: its file"))) << v.error().toStdString();
        }
    EXPECT_EQ(noted(log, reads), Calls{});

    // Remove moves the stale file alone, the user's and the administrator's, and says what was left.
    for (const auto& file : {stale, daemon2, unread}) {
        v.act(row(file), int(launchd::Action::Remove));
        v.answer(true);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(v.message().contains(QStringLiteral("was not stopped or disabled"))) << v.message().toStdString();
    }
    EXPECT_EQ(noted(log, reads), Calls{});
    EXPECT_TRUE(fs::is_symlink(h.at(".Trash/b.plist." + pid)));
    EXPECT_EQ(test::read_file(h.at(".Trash/d2.plist." + pid)), "org.daemon.shared");
    EXPECT_TRUE(files::exists_no_follow(h.at(".Trash/org.named.plist." + pid)));
    // With its twin gone, the kept file is a service of its own again.
    EXPECT_TRUE(v.visible()[std::size_t(row(kept))].same_label.empty());

    // Names that begin with "-": each target one word, as launchctl is given it.
    v.act(row(dash), int(launchd::Action::Remove));
    v.answer(true);
    ASSERT_TRUE(settle());
    v.act(row(dash_daemon), int(launchd::Action::Disable));
    ASSERT_TRUE(settle());
    v.act(row(global), int(launchd::Action::Start));
    ASSERT_TRUE(settle());
    EXPECT_EQ(noted(log, reads), (Calls{
                                     {"bootout", "gui/" + UID + "/-rf"},
                                     {"disable", "gui/" + UID + "/-rf"},
                                     {"disable", "system/-daemon"},
                                     {"bootout", "system/-daemon"},
                                     {"enable", "gui/" + UID + "/-g"},
                                     {"bootstrap", "gui/" + UID, global.string()},
                                     {"kickstart", "gui/" + UID + "/-g"},
                                 }));
    EXPECT_EQ(test::read_file(h.at(".Trash/-rf.plist." + pid)), "-rf");

    h.check_changes({stale, daemon2, dash, unread, h.at(".Trash")});
}

// ---------------------------------------------------------------- Startup

// Agents that share a label are told apart by their files and never switched, nor is one whose
// Label cannot be read (its file's name is no label it is known to carry); an agent whose label
// begins with "-" is switched by its exact target; a daemon's disabled state is the system
// domain's, not the user's.
TEST(ScopeOwners, StartupSharedLabelsNamesLikeOptionsAndTheSystemDomain) {
    Home h;
    const Folders f(h);
    const fs::path log = h.root() / "bin/launchctl.log";
    fake_launchd(h, log, R"(
case "$1 $2" in
  "print-disabled gui/"*) printf 'disabled services = {\n\t"org.gui.off" => disabled\n}\n' ;;
  "print-disabled system") printf 'disabled services = {\n\t"org.sys.off" => disabled\n}\n' ;;
  "list "*) printf 'PID\tStatus\tLabel\n' ;;
esac
)");
    const fs::path kept = plist(f.user / "a.plist", "org.shared");
    const fs::path stale = f.user / "b.plist";
    fs::create_symlink(kept, stale);
    const fs::path twin = plist(f.agents / "s.plist", "ORG.Shared");
    const fs::path dash = plist(f.user / "-x.plist", "-x");
    const fs::path off_in_system = plist(f.daemons / "d.plist", "org.sys.off");
    const fs::path off_for_user = plist(f.daemons / "e.plist", "org.gui.off");
    const fs::path unread = plist(f.user / "org.named.plist", "");
    const fs::path named = plist(f.user / "n.plist", "org.named");

    views::apps::AppsSources sources;
    sources.load_apps = [] { return views::kit::TaskResult<std::vector<views::apps::AppInfo>>{}; };
    sources.measure = [](std::vector<views::apps::MeasureInput>) { return views::apps::MeasureMap{}; };
    sources.load_outdated = [] {
        return views::kit::TaskResult<std::vector<views::apps::Outdated>>(std::unexpected(std::string("none")));
    };
    sources.load_startup = [&](files::Unreads& unreads) {
        const views::apps::StartupFolders folders{{{views::apps::StartupKind::UserAgent, f.user},
                                                   {views::apps::StartupKind::SystemAgent, f.agents},
                                                   {views::apps::StartupKind::SystemDaemon, f.daemons}}};
        return views::apps::load_startup(folders, &unreads);
    };
    views::apps::AppsView apps(sources);
    auto& tab = *apps.startup();
    apps.setTab(int(views::apps::Tab::Startup));
    const auto settle = [&] { return wait_until([&] { return tab.loaded() && !apps.busy(); }, WAIT_MS); };
    ASSERT_TRUE(settle());
    const auto row = [&](const fs::path& file) {
        const auto& items = *tab.items();
        const auto at = std::ranges::find_if(items, [&](const views::apps::StartupItem& i) { return i.plist == file; });
        EXPECT_NE(at, items.end()) << file;
        return int(at - items.begin());
    };
    const auto item = [&](const fs::path& file) { return (*tab.items())[std::size_t(row(file))]; };

    for (const auto& [file, own] : std::vector<std::pair<fs::path, std::string>>{
             {kept, "~/Library/LaunchAgents/a.plist carries"},
             {stale, "~/Library/LaunchAgents/b.plist (a link to ~/Library/LaunchAgents/a.plist) carries"},
             {twin, twin.string() + " carries"}}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(item(file).refused);
        EXPECT_NE(item(file).refused->find(own), std::string::npos) << *item(file).refused;
    }
    EXPECT_FALSE(item(dash).refused);
    EXPECT_EQ(item(unread).label, "org.named");
    EXPECT_EQ(item(unread).refused, launchd::LABEL_UNREAD);
    EXPECT_FALSE(item(named).refused);
    EXPECT_FALSE(item(off_in_system).enabled);
    EXPECT_TRUE(item(off_for_user).enabled);
    EXPECT_FALSE(item(off_in_system).enabled_unknown);

    h.snapshot();
    test::write_file(log, "");
    for (const auto& file : {kept, stale, unread}) tab.switchAgent(row(file), false);
    ASSERT_TRUE(settle());
    tab.switchAgent(row(dash), false);
    ASSERT_TRUE(settle());
    tab.switchAgent(row(dash), true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(noted(log, {"print-disabled", "list"}), (Calls{
                                                          {"disable", "gui/" + UID + "/-x"},
                                                          {"bootout", "gui/" + UID + "/-x"},
                                                          {"enable", "gui/" + UID + "/-x"},
                                                          {"bootstrap", "gui/" + UID, dash.string()},
                                                      }));
    h.check_changes({});
}

// ---------------------------------------------------------------- launchctl replies

// Lines in forms no reader takes leave the state of each label they may name unknown, on the
// Services page and the Startup tab alike: never "enabled", never "not running", never another
// label's state. Sound lines keep theirs.
TEST(ScopeOwners, LaunchctlLinesInNoKnownFormLeaveTheirLabelsUnknown) {
    Home h;
    const Folders f(h);
    const fs::path log = h.root() / "bin/launchctl.log";
    fake_launchd(h, log, R"(
case "$1 $2" in
  "print-disabled gui/"*) printf 'disabled services = {\n\t"org.sound.off" => disabled\n\t"org.sound.on" => enabled\n\torg.noquotes => disabled\n'
    printf "\t'org.single' => disabled\n"
    printf '\t"org.trailing" => disabled \n\t"org.cr" => disabled\r\n\t"org.two" => enabled" => disabled\n}\n' ;;
  "print-disabled system") printf 'disabled services = {\n}\n' ;;
  "list "*) printf 'PID\tStatus\tLabel\n77\t0\torg.sound.run\n123\t0\torg.four\textra\n-\t0\torg.sound.off\n' ;;
esac
)");
    struct Want {
        const char* label;
        bool disabled, disabled_unknown, running, running_unknown;
    };
    const Want wants[] = {
        {"org.sound.off", true, false, false, false}, {"org.sound.on", false, false, false, false},
        {"org.noquotes", false, true, false, false},  {"org.single", false, true, false, false},
        {"org.trailing", false, true, false, false},  {"org.cr", false, true, false, false},
        {"org.two", false, true, false, false},       {"org.sound.run", false, false, true, false},
        {"org.four", false, false, false, true},      {"extra", false, false, false, true},
    };
    for (const auto& w : wants) plist(f.user / (std::string(w.label) + ".plist"), w.label);

    const std::pair<launchd::Scope, fs::path> folders[] = {{launchd::Scope::UserAgent, f.user}};
    files::Unreads unread;
    const auto services = launchd::load_from(folders, &unread);
    const views::apps::StartupFolders startup_folders{{{views::apps::StartupKind::UserAgent, f.user},
                                                       {views::apps::StartupKind::SystemAgent, f.agents},
                                                       {views::apps::StartupKind::SystemDaemon, f.daemons}}};
    const auto items = views::apps::load_startup(startup_folders);
    ASSERT_EQ(services.size(), std::size(wants));
    ASSERT_EQ(items.size(), std::size(wants));
    for (const auto& w : wants) {
        SCOPED_TRACE(w.label);
        const auto s = std::ranges::find(services, std::string(w.label), &launchd::Service::label);
        const auto i = std::ranges::find(items, std::string(w.label), &views::apps::StartupItem::label);
        ASSERT_NE(s, services.end());
        ASSERT_NE(i, items.end());
        EXPECT_EQ(s->disabled, w.disabled);
        EXPECT_EQ(s->disabled_unknown.has_value(), w.disabled_unknown);
        EXPECT_EQ(s->running, w.running);
        EXPECT_EQ(s->running_unknown.has_value(), w.running_unknown);
        EXPECT_EQ(i->enabled, !w.disabled);
        EXPECT_EQ(i->enabled_unknown.has_value(), w.disabled_unknown);
        EXPECT_EQ(i->running, w.running);
        EXPECT_EQ(i->running_unknown.has_value(), w.running_unknown);
        // The page never reads an unknown as a state: it says it.
        const std::string status = views::services::status_of(*s, false).text;
        if (w.disabled_unknown) {
            EXPECT_NE(status.find("disabled state unknown"), std::string::npos) << status;
        }
        if (w.running_unknown) {
            EXPECT_EQ(status, "Running state unknown");
        }
    }
    // Each reply with such a line is said beside the list.
    EXPECT_EQ(unread, (files::Unreads{{"launchctl print-disabled", "a line of its reply is in no known form"},
                                      {"launchctl list", "a line of its reply is in no known form"}}));
}

// ---------------------------------------------------------------- Homebrew

// Packages whose names begin with "-" reach brew after the end of its options, in every command
// built from a name; a cleanup dry run that exits with a failure gives no figure and is said.
TEST(ScopeOwners, HomebrewNamesLikeOptionsAndAFailedDryRun) {
    Home h;
    const fs::path log = h.root() / "bin/brew.log";
    const fs::path brew = h.tools() / "homebrew/bin/brew";
    test::write_file(h.tools() / "info.json", R"({"formulae":[
  {"name":"-x","installed":[{"version":"1"}],"outdated":true,"versions":{"stable":"2"}},
  {"name":"--force","installed":[{"version":"1"}],"outdated":true,"versions":{"stable":"2"}}],
 "casks":[{"token":"--zap","installed":"1","outdated":true,"version":"2"},{"token":"-","installed":"1"}]})");
    test::write_script(brew, notes_calls(log) + "case \"$1\" in\n"
                                               "info) cat '" + (h.tools() / "info.json").string() + "' ;;\n"
                                               "cleanup) echo '==> This operation would free approximately 16GB of disk space.'; exit 1 ;;\n"
                                               "esac\n");
    tools::set_override(brew::brew_paths[0], brew.string());
    tools::set_override(brew::brew_paths[1], (h.root() / "none").string());
    tools::set_override(brew::brew_paths[2], (h.root() / "none").string());
    h.snapshot();

    const views::kit::BoundOverride unbound(views::kit::Bound::Query, std::chrono::milliseconds(0));
    views::homebrew::HomebrewView v;
    const auto settle = [&] { return wait_until([&] { return !v.scanning() && !v.running(); }, WAIT_MS); };
    const auto select_all = [&] {
        for (const auto& p : v.inventory()->packages) v.toggle(to_qstring(views::homebrew::package_key(p)));
    };
    v.scan();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(v.inventory()) << v.error().toStdString();
    ASSERT_EQ(v.inventory()->packages.size(), 4u);
    // No figure from a dry run that failed, and the failure said where the figure would be.
    EXPECT_TRUE(v.cleanupLabel().isEmpty()) << v.cleanupLabel().toStdString();
    EXPECT_TRUE(v.unread().contains(QStringLiteral("brew cleanup --dry-run --prune=all"))) << v.unread().toStdString();

    select_all();
    v.askUpgradeSelected();
    v.answer(true);
    ASSERT_TRUE(settle());
    select_all();
    v.askUninstall();
    v.answer(true);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(v.finished());
    EXPECT_EQ(v.finished()->ending, views::homebrew::Ending::Done);

    const Calls scan = {{"info", "--json=v2", "--installed"}, {"autoremove", "--dry-run"},
                        {"cleanup", "--dry-run", "--prune=all"}};
    Calls want = scan;
    for (const Calls& action : {Calls{{"upgrade", "--", "--force", "-x"}, {"upgrade", "--cask", "--", "--zap"}},
                                Calls{{"uninstall", "--", "--force", "-x"}, {"uninstall", "--cask", "--", "-", "--zap"}}}) {
        want.insert(want.end(), action.begin(), action.end());
        want.insert(want.end(), scan.begin(), scan.end());
    }
    EXPECT_EQ(noted(log), want);
    h.check_changes({});
}

}  // namespace
